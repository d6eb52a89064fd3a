// Sharpening by an edge map: against the fixed sharpening worker where the
// map is flat, the map's extremes, thin images and the corner window.
#include "imaging/processing/filter/auto_sharp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/filter/sharpen_redeye.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

TEST(AutoSharpByMap, FlatMapsMatchTheFixedSharpening) {
  // A flat map value g gives every pixel the amount Round((255 - g) / 255 *
  // Intensity): the fixed sharpening with a 4-pixel neighbourhood.
  const struct {
    int32_t W, H, Intensity;
    uint8_t Map;
  } cases[] = {{17, 11, 68, 0}, {17, 11, 68, 128}, {9, 13, 25, 40}, {5, 4, 100, 0}, {23, 19, 15, 200}};
  for (const auto& c : cases) {
    TIEBitmap src;
    FillPattern(src, c.W, c.H, 5);
    TIEBitmap want(&src), got(&src);
    const int32_t amount = int32_t(std::nearbyint((255 - c.Map) / 255.0 * c.Intensity));
    SharpenBitmap(&want, 0, 0, c.W, c.H, amount, 4, {}, nullptr);
    TIEBitmap map(c.W, c.H, ie8g, double(c.Map));
    AutoSharpByMap(&got, &map, c.Intensity, {}, nullptr);
    EXPECT_EQ(AllBytes(got), AllBytes(want)) << c.W << "x" << c.H << " map " << int(c.Map);
  }
}

TEST(AutoSharpByMap, ExtremesThinImagesAndCorners) {
  TIEBitmap src;
  FillPattern(src, 12, 10, 9);
  // Intensity 0 and a white map change nothing; neither does a flat image.
  TIEBitmap a(&src), b(&src);
  TIEBitmap black(12, 10, ie8g, 0.0), white(12, 10, ie8g, 255.0);
  AutoSharpByMap(&a, &black, 0, {}, nullptr);
  AutoSharpByMap(&b, &white, 68, {}, nullptr);
  EXPECT_EQ(AllBytes(a), AllBytes(src));
  EXPECT_EQ(AllBytes(b), AllBytes(src));
  TIEBitmap flat(12, 10, ie24RGB, double(TColor(0x30A0F0)));
  AutoSharpByMap(&flat, &black, 68, {}, nullptr);
  EXPECT_EQ(flat.GetPixels_ie24RGB(5, 5), (TRGB{0x30, 0xA0, 0xF0}));
  // One pixel wide or high: no window pixels, mean 0, v * (1 + amount / 10).
  for (auto [w, h] : {std::pair{1, 6}, {6, 1}}) {
    TIEBitmap thin(w, h, ie24RGB, double(TColor(0x142850)));
    TIEBitmap map(w, h, ie8g, 0.0);
    AutoSharpByMap(&thin, &map, 5, {}, nullptr);
    EXPECT_EQ(thin.GetPixels_ie24RGB(0, 0), (TRGB{0x14 * 3 / 2, 0x28 * 3 / 2, 0x50 * 3 / 2})) << w << "x" << h;
  }
  // A corner pixel's mean is that of the 2 x 2 block one and two steps away.
  TIEBitmap c(&src);
  AutoSharpByMap(&c, &black, 10, {}, nullptr);
  for (int ch = 0; ch < 3; ++ch) {
    auto at = [&](int32_t x, int32_t y) { return int32_t(static_cast<uint8_t*>(src.GetScanline(y))[x * 3 + ch]); };
    const int32_t mean = (at(1, 1) + at(2, 1) + at(1, 2) + at(2, 2)) / 4;
    EXPECT_EQ(static_cast<uint8_t*>(c.GetScanline(0))[ch], ClampByte(2 * at(0, 0) - mean)) << ch;
  }
  // Maps of another size or format leave the image alone.
  TIEBitmap d(&src), small(5, 5, ie8g, 0.0), colour(12, 10, ie24RGB, 0.0);
  AutoSharpByMap(&d, &small, 68, {}, nullptr);
  AutoSharpByMap(&d, &colour, 68, {}, nullptr);
  EXPECT_EQ(AllBytes(d), AllBytes(src));
}

TEST(AutoSharp, EdgesSharpenFlatPartsStay) {
  // A soft step from dark to bright: across it the dark side gets darker
  // and the bright side brighter; far from it nothing changes.
  TFakeView view;
  view.Image.Allocate(80, 60, ie24RGB, 0.0);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const uint8_t v = uint8_t(std::clamp(60 + (x - 40) * 30, 60, 190));
      view.Image.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  TIEBitmap before(&view.Image);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.AutoSharp(68, 0.035);
  ASSERT_EQ(proc.UndoCount(), 1);
  TIEUndoSource src;
  int32_t id = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, id, caption, index);
  EXPECT_EQ(id, 13);
  EXPECT_EQ(caption, QStringLiteral("Auto Sharpen"));
  EXPECT_LT(view.Image.GetPixels_ie24RGB(40, 30).g, before.GetPixels_ie24RGB(40, 30).g);
  EXPECT_GT(view.Image.GetPixels_ie24RGB(43, 30).g, before.GetPixels_ie24RGB(43, 30).g);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(5, 30), before.GetPixels_ie24RGB(5, 30));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(75, 30), before.GetPixels_ie24RGB(75, 30));
  // Intensity 0 leaves the image as it was.
  TIEBitmap pattern;
  FillPattern(pattern, 40, 30, 2);
  TIEBitmap copy(&pattern);
  AutoSharpBitmap(&copy, 0, 0.035, {}, nullptr);
  EXPECT_EQ(AllBytes(copy), AllBytes(pattern));
  // A rate that is not a number is refused before the undo entry.
  TFakeView other;
  FillPattern(other.Image, 40, 30, 2);
  TVazuzAdProc p2;
  p2.SetAttachedVazuzAd(&other);
  for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    try {
      p2.AutoSharp(68, rate);
      ADD_FAILURE() << rate;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "The edge ratio must be a number");
    }
  }
  EXPECT_EQ(p2.UndoCount(), 0);
}

}  // namespace
