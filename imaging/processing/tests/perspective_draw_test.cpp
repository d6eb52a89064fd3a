// Drawing a bitmap into a quadrilateral and as a projected card: exact
// copies for axis-aligned corners, mirroring by the winding, the alpha that
// goes along, the fading reflection, and ImageMagick's perspective distort
// as the oracle of a general quadrilateral.
#include "imaging/processing/geometry/perspective_draw.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using proc_test::FillPattern;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }

// Every pixel a colour of its own.
void Coordinates(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7 + y), uint8_t(y * 10), uint8_t(x * 10)});
}

TEST(PerspectiveDraw, AxisAlignedCornersCopyOrScaleTheSource) {
  constexpr int32_t W = 12, H = 9;
  TIEBitmap src;
  Coordinates(src, W, H);
  // Destination pixel px samples source position u x width + 0.5 (u its
  // place along the edge), so a turned source starts one pixel in and a
  // magnified one rounds to the nearest; -1 marks a pixel left as it was.
  struct {
    const char* Name;
    TIEQuadCoords Q;
    // destination (x, y) -> source pixel expected there
    std::function<TPoint(int32_t, int32_t)> From;
  } cases[] = {
      {"same size", {0, 0, W, 0, W, H, 0, H}, [](int32_t x, int32_t y) { return TPoint(x, y); }},
      {"mirrored by the winding", {W, 0, 0, 0, 0, H, W, H},
       [](int32_t x, int32_t y) { return x == 0 ? TPoint(-1, -1) : TPoint(W - x, y); }},
      {"upside down", {0, H, W, H, W, 0, 0, 0},
       [](int32_t x, int32_t y) { return y == 0 ? TPoint(-1, -1) : TPoint(x, H - y); }},
      // (three times, so that no position falls on an exact half)
      {"triple size", {0, 0, 3 * W, 0, 3 * W, 3 * H, 0, 3 * H},
       [](int32_t x, int32_t y) {
         const TPoint p((2 * x + 3) / 6, (2 * y + 3) / 6);
         return p.X >= W || p.Y >= H ? TPoint(-1, -1) : p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t dw = std::max({c.Q.x0, c.Q.x1, c.Q.x2}), dh = std::max({c.Q.y0, c.Q.y2, c.Q.y3});
    TIEBitmap dst(dw, dh, ie24RGB, 0.0);
    PerspectiveDrawBitmap(&src, &dst, c.Q.x0, c.Q.y0, c.Q.x1, c.Q.y1, c.Q.x2, c.Q.y2, c.Q.x3, c.Q.y3, -1, -1, true,
                          255);
    for (int32_t y = 0; y < dh; ++y)
      for (int32_t x = 0; x < dw; ++x) {
        const TPoint s = c.From(x, y);
        if (s.X < 0) {
          EXPECT_EQ(Px(dst, x, y), (TRGB{0, 0, 0})) << x << "," << y;
        } else {
          EXPECT_EQ(Px(dst, x, y), Px(src, s.X, s.Y)) << x << "," << y;
        }
      }
  }
}

TEST(PerspectiveDraw, CornersOnTheLastPixelScaleTheSourceUp) {
  constexpr int32_t W = 10, H = 8;
  TIEBitmap src;
  Coordinates(src, W, H);
  TIEBitmap dst(W, H, ie24RGB, 0.0);
  PerspectiveDrawBitmap(&src, &dst, 0, 0, W - 1, 0, W - 1, H - 1, 0, H - 1, -1, -1, true, 255);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // u = x / (W - 1), sampled at u * W + 0.5
      const int32_t sx = int32_t(std::trunc(double(x) / (W - 1) * W + 0.5));
      const int32_t sy = int32_t(std::trunc(double(y) / (H - 1) * H + 0.5));
      if (sx >= W || sy >= H) {
        EXPECT_EQ(Px(dst, x, y), (TRGB{0, 0, 0})) << x << "," << y;
      } else {
        EXPECT_EQ(Px(dst, x, y), Px(src, sx, sy)) << x << "," << y;
      }
    }
}

TEST(PerspectiveDraw, DegenerateQuadrilateralsAndEmptySourcesDrawNothing) {
  TIEBitmap src;
  Coordinates(src, 6, 6);
  TIEBitmap empty;
  struct {
    const char* Name;
    TIEBitmap* Source;
    TIEQuadCoords Q;
    int32_t Cap;
  } cases[] = {
      {"x0 = x1", &src, {3, 0, 3, 0, 6, 6, 0, 6}, 255},
      {"y0 = y2", &src, {0, 2, 6, 0, 6, 2, 0, 6}, 255},
      {"all left of the image", &src, {-8, 0, -1, 0, -1, 6, -8, 6}, 255},
      {"cap 0", &src, {0, 0, 6, 0, 6, 6, 0, 6}, 0},
      {"empty source", &empty, {0, 0, 6, 0, 6, 6, 0, 6}, 255},
      {"huge corners", &src, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX},
       255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap dst(6, 6, ie24RGB, 0.0);
    const std::vector<uint8_t> before = proc_test::AllBytes(dst);
    PerspectiveDrawBitmap(c.Source, &dst, c.Q.x0, c.Q.y0, c.Q.x1, c.Q.y1, c.Q.x2, c.Q.y2, c.Q.x3, c.Q.y3, -1, -1, false,
                          c.Cap);
    if (std::string(c.Name) == "huge corners") continue;  // must only not crash or hang
    EXPECT_EQ(proc_test::AllBytes(dst), before);
  }
}

TEST(PerspectiveDraw, AlphaIsBlendedOrCarriedOver) {
  TIEBitmap src(4, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) src.SetPixels_ie24RGB(x, y, TRGB{200, 200, 200});
  TIEBitmap* a = src.AlphaChannel();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) a->SetPixels_ie8(x, y, uint8_t(x * 64));
  a->SetFull(false);

  // Merged: dst + floor((src - dst) * a / 255), alpha limited by the cap.
  for (int32_t cap : {255, 100}) {
    TIEBitmap dst(4, 4, ie24RGB, 0.0);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) dst.SetPixels_ie24RGB(x, y, TRGB{40, 40, 40});
    PerspectiveDrawBitmap(&src, &dst, 0, 0, 4, 0, 4, 4, 0, 4, -1, -1, true, cap);
    for (int32_t x = 0; x < 4; ++x) {
      const int32_t al = std::min(x * 64, cap);
      EXPECT_EQ(Px(dst, x, 1).r, 40 + (160 * al) / 255) << "cap " << cap << " x " << x;
    }
    EXPECT_FALSE(dst.HasAlphaChannel(false));
  }
  // Not merged: the pixels are copied and the opacity goes to the alpha.
  TIEBitmap dst(4, 4, ie24RGB, 0.0);
  PerspectiveDrawBitmap(&src, &dst, 0, 0, 4, 0, 4, 4, 0, 4, -1, -1, false, 255);
  ASSERT_TRUE(dst.HasAlphaChannel(false));
  EXPECT_FALSE(dst.AlphaChannel()->Full());
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(Px(dst, x, 2), (TRGB{200, 200, 200}));
    EXPECT_EQ(dst.AlphaChannel()->GetPixels_ie8(x, 2), x * 64);
  }
}

TEST(PerspectiveDraw, FadingRunsAlongTheSourceRowsWithinTheLimits) {
  constexpr int32_t S = 16;
  TIEBitmap src;
  FillPattern(src, S, S);
  struct {
    const char* Name;
    bool Merge, Down;
    int32_t Min, Max;
  } cases[] = {{"merged, fading down", true, true, 0, 128},
               {"merged, fading up", true, false, 10, 200},
               {"copied, fading down", false, true, 0, 128},
               {"copied, fading up", false, false, 30, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap dst(S, S, ie24RGB, 0.0);
    if (c.Down)
      PerspectiveDrawBitmap(&src, &dst, 0, 0, S, 0, S, S, 0, S, c.Min, c.Max, c.Merge, 255);
    else  // y0 below y3: the source is upside down and fades the other way
      PerspectiveDrawBitmap(&src, &dst, 0, S, S, S, S, 0, 0, 0, c.Min, c.Max, c.Merge, 255);
    // Upside down, row 0 samples just past the source and stays black.
    for (int32_t y = c.Down ? 0 : 1; y < S; ++y) {
      const int32_t iy = c.Down ? y : S - y;
      int32_t a;
      if (c.Merge)
        a = c.Down ? 255 - iy * 255 / S : iy * 255 / S;
      else
        a = int32_t(std::trunc(c.Down ? 255 * (1 - double(iy) / S) : 255 * double(iy) / S));
      a = std::clamp(a, c.Min, c.Max);
      if (c.Merge) {
        const TRGB s = Px(src, 3, iy);
        EXPECT_EQ(Px(dst, 3, y).g, (s.g * a) / 255) << y;
      } else {
        EXPECT_EQ(Px(dst, 3, y), Px(src, 3, iy)) << y;
        EXPECT_EQ(dst.AlphaChannel()->GetPixels_ie8(3, y), a) << y;
      }
    }
  }
}

// ImageMagick's perspective distort through the same corners, its pixel
// centres at +0.5 on both sides, nearest neighbour, black outside.
TEST(PerspectiveDraw, AGeneralQuadrilateralMatchesImageMagick) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  constexpr int32_t SW = 40, SH = 30, DW = 64, DH = 48;
  TIEBitmap src;
  FillPattern(src, SW, SH, 7);
  struct {
    const char* Name;
    TIEQuadCoords Q;
  } cases[] = {{"trapezium", {10, 4, 50, 8, 60, 40, 2, 44}},
               {"tilted", {20, 2, 62, 20, 40, 46, 4, 26}},
               {"reaching out of the image", {-10, -5, 70, 3, 58, 60, 6, 40}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap dst(DW, DH, ie24RGB, 0.0);
    const TIEQuadCoords& q = c.Q;
    PerspectiveDrawBitmap(&src, &dst, q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, -1, -1, true, 255);
    const auto pt = [](double x, double y) { return QStringLiteral("%1,%2").arg(x + 0.5).arg(y + 0.5); };
    const QString points = QStringList{pt(0, 0), pt(q.x0, q.y0), pt(SW, 0), pt(q.x1, q.y1), pt(SW, SH), pt(q.x2, q.y2),
                                       pt(0, SH), pt(q.x3, q.y3)}
                               .join(' ');
    proc_test::TPnm ref;
    ASSERT_TRUE(proc_test::Magick(proc_test::ToPnm(src),
                                  {"-background", "black", "-virtual-pixel", "background", "-filter", "point",
                                   "-interpolate", "nearest-neighbor", "-define",
                                   QStringLiteral("distort:viewport=%1x%2+0+0").arg(DW).arg(DH), "-distort",
                                   "Perspective", points},
                                  ref));
    const proc_test::TPnm ours = proc_test::ToPnm(dst);
    ASSERT_EQ(ref.Width, DW);
    ASSERT_EQ(ref.Height, DH);
    int32_t differ = 0;
    for (int32_t y = 0; y < DH; ++y)
      for (int32_t x = 0; x < DW; ++x)
        if (std::memcmp(ours.Row(y) + x * 3, ref.Row(y) + x * 3, 3) != 0) ++differ;
    // Only pixels whose source position falls on a rounding edge may differ.
    EXPECT_LE(differ, 3) << differ << " pixels differ";
  }
}

TEST(ProjectDraw, WithoutRotationTheCardIsARectangleCentredOnTheTarget) {
  TIEQuadCoords q;
  for (const TPoint t : {TPoint(0, 0), TPoint(7, -3), TPoint(-20, 11)}) {
    for (double depth : {50.0, 1000.0}) {
      SCOPED_TRACE(QStringLiteral("translate %1,%2 depth %3").arg(t.X).arg(t.Y).arg(depth).toStdString());
      ProjectDrawCore(nullptr, nullptr, 40, 30, 20, 10, t.X, t.Y, depth, 0, 0, -1, -1, q, iepdCornersOnly, true, 255);
      EXPECT_EQ(q, (TIEQuadCoords{30, 25, 50, 25, 50, 35, 30, 35}));
    }
  }
  // Turned about the vertical axis the near edge grows and the far one
  // shrinks; about the horizontal axis the same for top and bottom.
  ProjectDrawCore(nullptr, nullptr, 0, 0, 100, 100, 0, 0, 200, 0, 30, -1, -1, q, iepdCornersOnly, true, 255);
  // The left edge turns away from the viewer (z grows) and shrinks.
  EXPECT_LT(q.y3 - q.y0, q.y2 - q.y1);
  EXPECT_EQ(q.y0, -q.y3);
  ProjectDrawCore(nullptr, nullptr, 0, 0, 100, 100, 0, 0, 200, 30, 0, -1, -1, q, iepdCornersOnly, true, 255);
  EXPECT_NE(q.x1 - q.x0, q.x2 - q.x3);
}

TEST(ProjectDraw, CornersBehindTheViewerAreRefused) {
  TIEQuadCoords q{1, 2, 3, 4, 5, 6, 7, 8};
  const TIEQuadCoords before = q;
  // A card of 100 turned by 90 degrees reaches z = 50 toward the viewer.
  for (double depth : {0.0, -10.0, 50.0, std::nan("")}) {
    SCOPED_TRACE(depth);
    try {
      ProjectDrawCore(nullptr, nullptr, 0, 0, 100, 100, 0, 0, depth, 0, 90, -1, -1, q, iepdCornersOnly, true, 255);
      FAIL() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid projection");
    }
    EXPECT_EQ(q, before);
  }
}

TEST(ProjectDraw, TheFittedCardKeepsTheAspectRatio) {
  struct {
    int32_t SW, SH, DW, DH, W, H;
  } cases[] = {{40, 20, 100, 100, 100, 50}, {20, 40, 100, 100, 50, 100}, {3, 1000, 10, 10, 1, 10}, {5, 5, 0, 0, 1, 1}};
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ProjectDrawFittedSize(c.SW, c.SH, c.DW, c.DH, w, h));
    EXPECT_EQ(w, c.W) << c.SW << "x" << c.SH;
    EXPECT_EQ(h, c.H) << c.SW << "x" << c.SH;
  }
  int32_t w = 0, h = 0;
  EXPECT_FALSE(ProjectDrawFittedSize(0, 5, 10, 10, w, h));
  EXPECT_FALSE(ProjectDrawScaledSize(100, 100, 1e300, w, h));
  EXPECT_FALSE(ProjectDrawScaledSize(100, 100, std::nan(""), w, h));
}

TEST(ProjectDraw, TheProcessingObjectDrawsTheCardAndItsReflectionIntoTheSelection) {
  TIEBitmap src(10, 10, ie24RGB, 0.0);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) src.SetPixels_ie24RGB(x, y, TRGB{255, 255, 255});
  TFakeView view;
  view.Image.Allocate(60, 60, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  proc.SetUndoLimit(5);
  view.Select(10, 5, 49, 54);
  // A 20 x 20 card centred on (20, 15) of the selection: columns 20 .. 38
  // and rows 10 .. 28 of the image (the last of each samples past the
  // source), the reflection upside down from row 32 down to row 50.
  const TIEQuadCoords q = proc.ProjectDraw(&src, 20, 15, 20, 20, 500.0, 5, 5, 0, 0, 0, 128, true);
  EXPECT_EQ(q, (TIEQuadCoords{10, 5, 30, 5, 30, 25, 10, 25}));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(20, 10), (TRGB{255, 255, 255}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(38, 28), (TRGB{255, 255, 255}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(39, 20), (TRGB{0, 0, 0}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 30), (TRGB{0, 0, 0}));
  // The reflection is half opaque next to the card (iy 9 of 10, alpha
  // limited to 128) and fades to nothing at its far end (iy 1, then 0).
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 32).r, 128);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 49).r, 25);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 50).r, 0);
  // Outside the selection nothing changed.
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(5, 10), (TRGB{0, 0, 0}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 56), (TRGB{0, 0, 0}));

  // A projection that cannot be made takes no undo entry.
  try {
    proc.ProjectDraw(&src, 20, 15, 20, 20, 0.0, 0, 0, 0.0, 90.0);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid projection");
  }
  EXPECT_EQ(proc.UndoCount(), 1);

  // The scaled form: a card of 10 x 2.5 = 25 pixels a side about (30, 30)
  // of the whole image.
  view.Deselect();
  const TIEQuadCoords s = proc.ProjectDraw(&src, 30, 30, 2.5, 500.0, 0, 0, 0.0, 0.0);
  EXPECT_EQ(s, (TIEQuadCoords{18, 18, 42, 18, 42, 42, 18, 42}));  // +-12.5 truncated
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_THROW(proc.ProjectDraw(&src, 30, 30, 1e300, 500.0, 0, 0, 0.0, 0.0), EIEException);
  EXPECT_EQ(proc.UndoCount(), 2);
}

TEST(PerspectiveDraw, TheProcessingObjectWorksInSelectionCoordinatesAndGivesAlpha) {
  TIEBitmap src;
  Coordinates(src, 8, 8);
  TFakeView view;
  view.Image.Allocate(30, 30, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  view.Select(10, 10, 25, 25);
  proc.PerspectiveDraw(&src, 0, 0, 8, 0, 8, 8, 0, 8, -1, -1, false);
  EXPECT_EQ(proc.UndoCount(), 1);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(view.Image.GetPixels_ie24RGB(10 + x, 10 + y), Px(src, x, y));
  ASSERT_TRUE(view.Image.HasAlphaChannel(false));
  EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(12, 12), 255);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(9, 9), (TRGB{0, 0, 0}));
  // Without a source there is nothing to draw and nothing to undo.
  proc.PerspectiveDraw(nullptr, 0, 0, 8, 0, 8, 8, 0, 8);
  EXPECT_EQ(proc.UndoCount(), 1);
}

}  // namespace
