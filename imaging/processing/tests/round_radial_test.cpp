// Rounded corners against the block-by-block rule, and the radial stretch
// against ImageMagick's barrel distortion, its worked values and the
// commands.
#include "imaging/processing/drawing/round_radial.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/pixel/geometry.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"

namespace {

using namespace proc_test;

// Which pixels the corners clear, block by block as the method reads.
std::vector<bool> CornersByHand(int32_t W, int32_t H, int32_t RW, int32_t RH) {
  std::vector<bool> clear(size_t(W) * H, false);
  auto set = [&](int32_t x, int32_t y) {
    clear[size_t(y) * W + x] = true;
    clear[size_t(y) * W + (W - 1 - x)] = true;
  };
  TIEArrayOfTPoint pts;
  const int32_t n = RW + RH;
  BezierPoints(TPoint{0, RH}, TPoint{0, 0}, TPoint{RW, 0}, TPoint{RW, 0}, pts, n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t y = 0; y <= std::min(pts[i].Y, H - 1); ++y)
      for (int32_t x = 0; x <= std::min(pts[i].X, W - 1); ++x) set(x, y);
  BezierPoints(TPoint{W, H - RH}, TPoint{W, H}, TPoint{W - RW, H}, TPoint{W - RW, H}, pts, n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t tx = std::max(pts[i].X, 1), ty = std::max(pts[i].Y, 1);
    for (int32_t y = ty - 1; y < H; ++y)
      for (int32_t x = tx - 1; x < W; ++x) set(x, y);
  }
  return clear;
}

TEST(RoundImage, ClearsTheUnionOfTheCornerBlocks) {
  const struct {
    int32_t W, H, RW, RH;
  } cases[] = {{100, 100, 20, 20}, {37, 23, 9, 5}, {30, 12, 40, 30}, {8, 8, 1, 1}, {1, 5, 3, 3}, {64, 48, 10, 30}};
  for (const auto& c : cases) {
    TIEBitmap b(c.W, c.H, ie24RGB, double(TColor(0x808080)));
    RoundImageBitmap(&b, c.RW, c.RH);
    ASSERT_TRUE(b.HasAlphaChannel(false));
    const std::vector<bool> want = CornersByHand(c.W, c.H, c.RW, c.RH);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x)
        ASSERT_EQ(b.GetAlpha(x, y), want[size_t(y) * c.W + x] ? 0 : 255)
            << c.W << "x" << c.H << " r " << c.RW << "," << c.RH << " at " << x << "," << y;
    EXPECT_FALSE(b.AlphaChannel()->Full());
  }
  // The worked example: the four corners go, the top middle stays.
  TIEBitmap b(100, 100, ie24RGB, 0.0);
  RoundImageBitmap(&b, 20, 20);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}}) EXPECT_EQ(b.GetAlpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(b.GetAlpha(50, 0), 255);
  EXPECT_EQ(b.GetAlpha(50, 50), 255);
}

TEST(RoundImage, ZeroSizesFormatsAndRefusals) {
  TIEBitmap b(20, 20, ie24RGB, 0.0);
  RoundImageBitmap(&b, 0, 10);
  RoundImageBitmap(&b, 10, 0);
  EXPECT_FALSE(b.HasAlphaChannel(false));
  // ie32RGB keeps the alpha in its fourth byte, an 8-bit image gets a channel.
  TIEBitmap g(20, 20, ie8g, 100.0);
  RoundImageBitmap(&g, 5, 5);
  EXPECT_EQ(g.GetAlpha(0, 0), 0);
  EXPECT_EQ(g.GetAlpha(10, 10), 255);
  EXPECT_EQ(g.GetPixels_ie8(0, 0), 100);
  for (auto [w, h] : {std::pair{-1, 5}, {5, -1}, {4194304, 1}, {2147483647, 2147483647}}) {
    try {
      RoundImageBitmap(&b, w, h);
      ADD_FAILURE() << w << "," << h;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid corner size");
    }
  }
  EXPECT_FALSE(b.HasAlphaChannel(false));
  // The largest corners run (cut by the image) and clear it all.
  TIEBitmap big(6, 4, ie24RGB, 0.0);
  RoundImageBitmap(&big, 4194303, 1);
  EXPECT_EQ(big.GetAlpha(3, 2), 0);
  // The command refuses before it takes an undo entry.
  TFakeView view;
  view.Image.Allocate(20, 20, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  try {
    proc.RoundImage(-3, 4);
    ADD_FAILURE();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid corner size");
  }
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.RoundImage(6, 6);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Round Image"));
  EXPECT_EQ(view.Image.GetAlpha(0, 0), 0);
  EXPECT_EQ(view.Image.GetAlpha(10, 10), 255);
}

void Stretch(TIEBitmap& b, double D, double A = 0, double B = 0, double C = 0) {
  RadialStretchBitmap(&b, A, B, C, D, A, B, C, D, A, B, C, D, {}, nullptr);
}

TEST(RadialStretch, WorkedValues) {
  TIEBitmap src;
  FillPattern(src, 100, 100, 2);
  // The identity.
  TIEBitmap same(&src);
  Stretch(same, 1);
  EXPECT_EQ(AllBytes(same), AllBytes(src));
  // D = 0.5 magnifies twofold about the centre: (75, 50) reads (62, 50).
  TIEBitmap half(&src);
  Stretch(half, 0.5);
  EXPECT_EQ(half.GetPixels_ie24RGB(75, 50), src.GetPixels_ie24RGB(62, 50));
  EXPECT_EQ(half.GetPixels_ie24RGB(50, 50), src.GetPixels_ie24RGB(50, 50));
  EXPECT_EQ(half.GetPixels_ie24RGB(0, 0), src.GetPixels_ie24RGB(25, 25));
  // D = 2: the outer part is black and, with an alpha channel, transparent.
  TIEBitmap twice(&src);
  twice.EnsureAlphaChannel();
  Stretch(twice, 2);
  EXPECT_EQ(twice.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(twice.GetAlpha(0, 0), 0);
  EXPECT_EQ(twice.GetPixels_ie24RGB(50, 50), src.GetPixels_ie24RGB(50, 50));
  EXPECT_EQ(twice.GetAlpha(50, 50), 255);
  EXPECT_EQ(twice.GetPixels_ie24RGB(60, 50), src.GetPixels_ie24RGB(70, 50));
  // Different D per channel: red and blue move against each other.
  TIEBitmap fringe(&src);
  RadialStretchBitmap(&fringe, 0, 0, 0, 0.5, 0, 0, 0, 1, 0, 0, 0, 2, {}, nullptr);
  EXPECT_EQ(fringe.GetPixels_ie24RGB(75, 50).r, src.GetPixels_ie24RGB(62, 50).r);
  EXPECT_EQ(fringe.GetPixels_ie24RGB(75, 50).g, src.GetPixels_ie24RGB(75, 50).g);
  EXPECT_EQ(fringe.GetPixels_ie24RGB(75, 50).b, 0);
  EXPECT_EQ(fringe.GetPixels_ie24RGB(60, 50).b, src.GetPixels_ie24RGB(70, 50).b);
  // Coefficients that are not numbers or far too large give black, not a
  // wild read.
  TIEBitmap wild(&src);
  Stretch(wild, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(wild.GetPixels_ie24RGB(10, 10), (TRGB{0, 0, 0}));
  TIEBitmap huge(&src);
  Stretch(huge, 1e300, 1e300);
  EXPECT_EQ(huge.GetPixels_ie24RGB(10, 10), (TRGB{0, 0, 0}));
  EXPECT_EQ(huge.GetPixels_ie24RGB(50, 50), src.GetPixels_ie24RGB(50, 50));
}

TEST(RadialStretch, AgreesWithImageMagickBarrel) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick convert is not installed";
  // Odd sizes put both centres on one pixel; nearest sampling on both sides.
  const struct {
    int32_t W, H;
    double A, B, C, D;
  } cases[] = {{101, 81, 0, 0, 0, 0.5}, {101, 81, 0.05, 0, 0.1, 0.85}, {81, 101, -0.1, 0.05, 0, 1.05}};
  for (const auto& c : cases) {
    TIEBitmap b;
    FillPattern(b, c.W, c.H, 4);
    TPnm in = ToPnm(b), want;
    ASSERT_TRUE(Magick(in,
                       {"-virtual-pixel", "black", "-filter", "point", "-interpolate", "nearest-neighbor", "-distort",
                        "Barrel", QStringLiteral("%1 %2 %3 %4").arg(c.A).arg(c.B).arg(c.C).arg(c.D)},
                       want));
    Stretch(b, c.D, c.A, c.B, c.C);
    // Ties between two source pixels may fall either way; the borders of
    // the covered area too.
    EXPECT_GT(PsnrInner(ToPnm(b), want, 4), 28) << c.A << " " << c.B << " " << c.C << " " << c.D;
  }
}

TEST(RadialStretch, CommandTakesOneUndoEntry) {
  TFakeView view;
  FillPattern(view.Image, 21, 21, 9);
  TIEBitmap before(&view.Image);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.RadialStretch(0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Radial Stretch"));
  TIEUndoSource src;
  int32_t id = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, id, caption, index);
  EXPECT_EQ(id, 75);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0), before.GetPixels_ie24RGB(5, 5));
}

}  // namespace
