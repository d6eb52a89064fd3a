// Fills: opaque and translucent colour, gradients and alpha, each only over
// the selected pixels of its rectangle, and the solid-fill worker per pixel
// format.
#include "imaging/processing/drawing/fills.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const TRGB kGrey{200, 200, 200};

TEST(Fill, OpacityChoosesOpaqueOrBlended) {
  const TRGB colour{10, 20, 250};
  struct Case {
    double Opacity;
    TRGB Expected;
    int32_t Slack;  // blending may round either way
  } cases[] = {{1, colour, 0}, {2.5, colour, 0}, {0.999, colour, 0}, {0, kGrey, 0},
               {0.5, TRGB{105, 110, 225}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Opacity);
    TIEBitmap image;
    image.Allocate(4, 3, ie24RGB, 0);
    IEFillRectRGB(&image, 0, 0, 4, 3, kGrey, nullptr, nullptr);
    TVazuzAdProc proc;
    proc.SetAttachedIEBitmap(&image);
    proc.SetUndoLocation(ieMemory);
    proc.Fill(colour, c.Opacity);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const TRGB p = image.GetPixels(x, y);
        ASSERT_NEAR(p.b, c.Expected.b, c.Slack) << x << "," << y;
        ASSERT_NEAR(p.g, c.Expected.g, c.Slack);
        ASSERT_NEAR(p.r, c.Expected.r, c.Slack);
      }
    EXPECT_EQ(proc.UndoCount(), 1) << "the snapshot is taken even when nothing changes";
    EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Fill"));
    TIEUndoSource source;
    int32_t op, index;
    String caption;
    proc.GetUndoInfo(0, source, op, caption, index);
    EXPECT_EQ(op, 47);
    EXPECT_FALSE(image.HasAlphaChannel(false)) << "a colour fill leaves the alpha alone";
  }
}

TEST(Fill, SolidFillPerPixelFormat) {
  int32_t cR, cG, cB;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  const TRGB blue{255, 0, 0}, red{0, 0, 255}, orange{0, 128, 255};
  struct Case {
    const char* Name;
    TIEPixelFormat Format;
    TRGB Colour;
    std::function<bool(TIEBitmap&)> Check;
    int32_t Background = 100;
  } cases[] = {
      {"1 bit, blue clears", ie1g, blue, [](TIEBitmap& b) { return !b.GetPixels_ie1g(2, 1); }, 1},
      {"1 bit, red sets", ie1g, red, [](TIEBitmap& b) { return b.GetPixels_ie1g(2, 1); }, 0},
      {"grey takes the colour's grey", ie8g, orange,
       [=](TIEBitmap& b) { return b.GetPixels_ie8(2, 1) == (255 * cR + 128 * cG) / 100; }},
      {"24 bit", ie24RGB, orange, [=](TIEBitmap& b) { return b.GetPixels_ie24RGB(2, 1) == orange; }},
      {"48 bit through the container's fill", ie48RGB, orange,
       [](TIEBitmap& b) {
         const TRGB48 p = b.GetPixels_ie48RGB(2, 1);
         return p.r >> 8 == 255 && p.g >> 8 == 128 && p.b == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    b.Allocate(9, 4, c.Format, c.Background);
    std::vector<int32_t> seen;
    // Two rows: progress must still stop at 100.
    IEFillRectRGB(&b, 1, 1, 8, 3, c.Colour, [&](TObject*, int32_t p) { seen.push_back(p); }, nullptr);
    EXPECT_TRUE(c.Check(b));
    // Column 8 and row 3 lie outside: right and bottom are exclusive.
    const TRGB outside = b.GetPixels(8, 1), below = b.GetPixels(2, 3), inside = b.GetPixels(7, 2);
    EXPECT_EQ(outside, b.GetPixels(0, 0));
    EXPECT_EQ(below, b.GetPixels(0, 0));
    EXPECT_NE(inside, b.GetPixels(0, 0)) << "the last column and row of the rectangle are filled";
    if (c.Format != ie48RGB) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), 100);
    }
  }
}

// Every fill through a selection: pixels of the bounding box outside the
// selection keep colour and alpha, and so does everything past it.
TEST(Fill, OnlySelectedPixelsChange) {
  struct Case {
    const char* Name;
    std::function<void(TVazuzAdProc&)> Run;
  } cases[] = {
      {"Fill", [](TVazuzAdProc& p) { p.Fill(TColor(clRed)); }},
      {"translucent Fill", [](TVazuzAdProc& p) { p.Fill(TColor(clRed), 0.5); }},
      {"GradientFill", [](TVazuzAdProc& p) { p.GradientFill(clRed, clBlue, gdHorizontal); }},
      {"GradientFill diagonal", [](TVazuzAdProc& p) { p.GradientFill(clRed, clBlue, gpgDiagonal); }},
      {"AlphaFill", [](TVazuzAdProc& p) { p.AlphaFill(uint8_t(40)); }},
      {"AlphaFill opaque", [](TVazuzAdProc& p) { p.AlphaFill(uint8_t(255)); }},
      {"AlphaFill gradient", [](TVazuzAdProc& p) { p.AlphaFill(uint8_t(0), uint8_t(200), gdVertical); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeView view;
    view.Image.Allocate(6, 5, ie24RGB, 0);
    view.Image.Fill(TRGBA{200, 200, 200, 255});
    TIEBitmap* alpha = view.Image.EnsureAlphaChannel();
    alpha->Fill(100);
    alpha->SetFull(false);
    // A selection of two pixels at opposite corners of the box (1,1)-(3,3).
    view.Mask.AllocateBits(6, 5, 1, 0, true);
    view.Mask.SetPixel(1, 1, 255);
    view.Mask.SetPixel(3, 3, 255);
    view.HasSelection = true;
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    proc.SetUndoLocation(ieMemory);
    c.Run(proc);
    const bool alphaFill = std::string(c.Name).starts_with("AlphaFill");
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const bool selected = (x == 1 && y == 1) || (x == 3 && y == 3);
        const TRGB p = view.Image.GetPixels(x, y);
        const uint8_t a = view.Image.AlphaChannel()->GetPixels_ie8(x, y);
        if (!selected || alphaFill) {
          EXPECT_EQ(p, kGrey) << x << "," << y;
        }
        if (!selected || !alphaFill) {
          EXPECT_EQ(a, 100) << x << "," << y;
        }
        if (selected && !alphaFill) {
          EXPECT_NE(p, kGrey) << x << "," << y;
        }
      }
    if (c.Name == std::string("AlphaFill opaque")) {
      EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(1, 1), 255);
      EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(3, 3), 255);
    }
  }
}

TEST(Fill, AlphaFillGivesAnImageItsAlphaChannel) {
  TFakeView view;
  view.Image.Allocate(5, 4, ie24RGB, 0);
  view.Select(1, 1, 2, 2);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  proc.AlphaFill(uint8_t(128));
  ASSERT_TRUE(view.Image.HasAlphaChannel(false));
  EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(1, 1), 128);
  EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(2, 2), 128);
  EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(3, 2), 255);
  EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(0, 0), 255);
}

TEST(Fill, GradientKindsAlongTheAxesAreTheStraightGradients) {
  for (auto [kind, dir] : {std::pair{gpgVertical, gdVertical}, std::pair{gpgHorizontal, gdHorizontal}}) {
    TIEBitmap a, b;
    a.Allocate(7, 9, ie24RGB, 0);
    b.Allocate(7, 9, ie24RGB, 0);
    auto pa = TVazuzAdProc::CreateFromBitmap(&a);
    auto pb = TVazuzAdProc::CreateFromBitmap(&b);
    pa->GradientFill(clYellow, clNavy, kind);
    pb->GradientFill(clYellow, clNavy, dir);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(a.GetPixels(x, y), b.GetPixels(x, y)) << x << "," << y;
    EXPECT_EQ(a.GetPixels(0, 0), (TRGB{0, 255, 255}));
    EXPECT_EQ(a.GetPixels(6, 8), (TRGB{128, 0, 0}));
  }
  // The other kinds start and end with the two colours where their course
  // does: the diagonal from the top-left to the bottom-right corner.
  TIEBitmap d;
  d.Allocate(5, 5, ie24RGB, 0);
  TVazuzAdProc::CreateFromBitmap(&d)->GradientFill(clWhite, clBlack, gpgDiagonal);
  EXPECT_EQ(d.GetPixels(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(d.GetPixels(4, 4), (TRGB{0, 0, 0}));
  EXPECT_EQ(d.GetPixels(4, 0), d.GetPixels(0, 4));
}

TEST(Fill, TranslucentFillOfAFormatWithoutCanvas) {
  TIEBitmap b;
  b.Allocate(3, 2, ie48RGB, 0);
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  proc->Fill(TRGB{0, 0, 255}, 0.5);
  const TRGB48 p = b.GetPixels_ie48RGB(1, 1);
  EXPECT_NEAR(p.r >> 8, 128, 1);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(b.PixelFormat(), ie48RGB);
}

}  // namespace
