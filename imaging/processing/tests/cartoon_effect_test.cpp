// Cartoon effect: outlines on the dark side of an edge, speck removal and
// blur switches, the whole image whatever the selection, and the coloured
// forms over the picture and on white.
#include "imaging/processing/filter/cartoon_effect.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A light ground (200) with a dark square (40) at (10, 10) .. (29, 29).
void Square(TIEBitmap& b, TIEPixelFormat Format = ie24RGB) {
  b.Allocate(40, 40, ie24RGB, double(TColor(0xC8C8C8)));
  for (int32_t y = 10; y < 30; ++y)
    for (int32_t x = 10; x < 30; ++x) b.SetPixels_ie24RGB(x, y, TRGB{40, 40, 40});
  if (Format != ie24RGB) b.SetPixelFormat(Format);
}

TEST(Cartoonify, OutlinesOnTheDarkSide) {
  TIEBitmap b;
  Square(b);
  CartoonifyBitmap(&b, 0, 0, 4, 4, 0);
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  struct {
    int32_t x, y;
  } cases[] = {{10, 10}, {10, 20}, {29, 20}, {20, 29}};
  for (const auto& c : cases) EXPECT_EQ(b.GetPixels_ie24RGB(c.x, c.y).g, 0) << c.x << "," << c.y;
  // Uniform areas inside and out are white, and the light side of the
  // edge too.
  for (auto [x, y] : {std::pair{20, 20}, std::pair{3, 3}, std::pair{9, 20}, std::pair{35, 35}})
    EXPECT_EQ(b.GetPixels_ie24RGB(x, y).g, 255) << x << "," << y;
}

TEST(Cartoonify, SpeckRemovalAndBlurSwitches) {
  for (int32_t noise : {0, 1}) {
    TIEBitmap b(20, 20, ie24RGB, double(TColor(0xC8C8C8)));
    b.SetPixels_ie24RGB(8, 8, TRGB{30, 30, 30});
    CartoonifyBitmap(&b, 0, noise, 4, 4, 0);
    EXPECT_EQ(b.GetPixels_ie24RGB(8, 8).r, noise == 0 ? 0 : 255) << noise;
  }
  // A blur softens the outline's edge into grey levels.
  TIEBitmap sharp, soft;
  Square(sharp);
  Square(soft);
  CartoonifyBitmap(&sharp, 0, 0, 4, 4, 0);
  CartoonifyBitmap(&soft, 2, 0, 4, 4, 0);
  auto greys = [](TIEBitmap& b) {
    int n = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint8_t v = b.GetPixels_ie24RGB(x, y).g;
        n += v != 0 && v != 255;
      }
    return n;
  };
  EXPECT_EQ(greys(sharp), 0);
  EXPECT_GT(greys(soft), 0);
}

TEST(Cartoonify, WholeImageWhateverTheSelection) {
  TFakeView view;
  Square(view.Image, ie8g);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  view.Select(0, 0, 4, 4);
  proc.Cartoonify(0, 0, 4, 4, 0);
  EXPECT_EQ(proc.UndoCount(), 1);
  ASSERT_EQ(view.Image.PixelFormat(), ie24RGB);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(10, 20).g, 0);  // outside the selection
  proc.Undo();
  EXPECT_EQ(view.Image.PixelFormat(), ie8g);
  EXPECT_EQ(view.Image.GetPixels_ie8(10, 20), 40);
}

TEST(Cartoonify, ColouredOutlines) {
  const TColor line = TColor(0x0000FF);  // red
  TIEBitmap photo;
  Square(photo);
  for (int32_t x = 0; x < 40; ++x) photo.SetPixels_ie24RGB(x, 2, TRGB{10, 200, 90});
  TIEBitmap onWhite(&photo), over(&photo);
  CartoonifyOverlayBitmap(&onWhite, line, false, 1, 0, 4, 4, 0);
  bool sawLine = false;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // Every pixel between red (255, 0, 0) and white.
      const TRGB p = onWhite.GetPixels_ie24RGB(x, y);
      ASSERT_EQ(p.r, 255) << x << "," << y;
      ASSERT_EQ(p.g, p.b) << x << "," << y;
      sawLine = sawLine || p.g < 64;
    }
  EXPECT_TRUE(sawLine);
  EXPECT_FALSE(onWhite.HasAlphaChannel(false));

  CartoonifyOverlayBitmap(&over, line, true, 0, 0, 4, 4, 0);
  // Light outline ground: the picture's own colours.
  EXPECT_EQ(over.GetPixels_ie24RGB(20, 20), photo.GetPixels_ie24RGB(20, 20));
  EXPECT_EQ(over.GetPixels_ie24RGB(35, 36), photo.GetPixels_ie24RGB(35, 36));
  // On the outline: the line colour.
  const TRGB o = over.GetPixels_ie24RGB(10, 20);
  // Full opacity, up to the renderer's rounding of the blend.
  EXPECT_GE(o.r, 253);
  EXPECT_LE(o.g, 2);

  // The coloured command takes any format.
  TFakeView view;
  Square(view.Image, ie8g);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetAutoConvertFormat(false);
  proc.Cartoonify(line, false, 0, 0, 4, 4, 0);
  EXPECT_EQ(proc.UndoCount(), 1);
  ASSERT_EQ(view.Image.PixelFormat(), ie24RGB);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(20, 20), (TRGB{255, 255, 255}));
  EXPECT_LT(view.Image.GetPixels_ie24RGB(10, 20).g, 64);
}

}  // namespace
