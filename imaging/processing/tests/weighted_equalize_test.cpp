// Weighted histogram equalisation: the table against the formula on small
// histograms, the fixed points (exponent 0, and any exponent without a usable
// total, keeps every level; levels below the first one present map to 0; the
// top one present maps to 255), the limits of the exponent and the commands'
// bracket.
#include "imaging/processing/color/weighted_equalize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

TEST(WeightedEqualize, TableFollowsTheFormula) {
  std::array<int64_t, 256> counts{};
  counts[10] = 4;
  counts[100] = 9;
  counts[200] = 3;
  struct {
    float x;
    uint8_t at10, at100, at200;
  } cases[] = {
      // Classic equalisation: running sums 4, 13, 16 of 16.
      {1, uint8_t(255.0 * 4 / 16), uint8_t(255.0 * 13 / 16), 255},
      // Squares: 16, 81, 9 of 106.
      {2, uint8_t(255.0 * 16 / 106), uint8_t(255.0 * 97 / 106), 255},  // 255 / 106 * 106 would give 254,
  };
  for (const auto& c : cases) {
    const auto t = IEWeightedEqualizeTable(counts, c.x);
    EXPECT_EQ(t[10], c.at10) << c.x;
    EXPECT_EQ(t[100], c.at100) << c.x;
    EXPECT_EQ(t[200], c.at200) << c.x;
    EXPECT_EQ(t[0], 0) << c.x;          // nothing below the first level
    EXPECT_EQ(t[150], c.at100) << c.x;  // empty bins keep the running sum
  }
  // A fractional exponent: exp(x ln count) in single precision.
  const float w10 = std::exp(0.5f * std::log(4.0f)), w100 = std::exp(0.5f * std::log(9.0f)),
              w200 = std::exp(0.5f * std::log(3.0f));
  const float total = w10 + w100 + w200;
  const auto half = IEWeightedEqualizeTable(counts, 0.5f);
  EXPECT_EQ(half[10], uint8_t(std::trunc(255.0 * double(w10) / double(total))));
  EXPECT_EQ(half[100], uint8_t(std::trunc(255.0 * double(float(w10 + w100)) / double(total))));
  EXPECT_EQ(half[200], 255);
  // Exponent 0: every level stays.
  const auto same = IEWeightedEqualizeTable(counts, 0);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(same[size_t(v)], v);
  // Exponents that give no usable total keep every level; a negative one
  // counts empty bins as 0 and is never NaN cast to a byte.
  for (float x : {std::numeric_limits<float>::quiet_NaN(), 1000.0f, -1000.0f}) {
    const auto t = IEWeightedEqualizeTable(counts, x);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(t[size_t(v)], v) << x;
  }
  const auto neg = IEWeightedEqualizeTable(counts, -1);
  const double tot = 1.0f / 4 + 1.0f / 9 + 1.0f / 3;
  EXPECT_EQ(neg[10], uint8_t(std::trunc(255.0 * (1.0f / 4) / tot)));
  EXPECT_EQ(neg[200], 255);
}

TEST(WeightedEqualize, FixedPointsOfTheOperations) {
  TIEBitmap img;
  FillPattern(img, 40, 30, 5);
  // Exponent 0: value (and saturation) levels stay; only the HSV round
  // trip may move a pixel.
  TIEBitmap ref;
  ref.Assign(&img);
  auto p = TVazuzAdProc::CreateFromBitmap(&img);
  p->AdjustLumSatHistogram(0, 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const TRGB o = ref.GetPixels_ie24RGB(x, y);
      uint16_t h, s, v;
      RGBToHSV360(o.r, o.g, o.b, h, s, v);
      TRGB e;
      HSV360ToRGB(h, s, v, e.r, e.g, e.b);
      ASSERT_EQ(img.GetPixels_ie24RGB(x, y), e) << x << "," << y;
    }
  img.Assign(&ref);
  p->Contrast2(0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const TRGB o = ref.GetPixels_ie24RGB(x, y), n = img.GetPixels_ie24RGB(x, y);
      ASSERT_EQ(std::max({n.r, n.g, n.b}), std::max({o.r, o.g, o.b}));
    }

  // One value everywhere (any hues), Amount 1: that value maps to 255.
  TIEBitmap one(3, 1, ie24RGB, 0.0);
  one.SetPixels_ie24RGB(0, 0, TRGB{100, 20, 50});
  one.SetPixels_ie24RGB(1, 0, TRGB{0, 100, 0});
  one.SetPixels_ie24RGB(2, 0, TRGB{100, 100, 100});
  auto po = TVazuzAdProc::CreateFromBitmap(&one);
  po->Contrast2(1);
  for (int32_t x = 0; x < 3; ++x) {
    const TRGB n = one.GetPixels_ie24RGB(x, 0);
    EXPECT_EQ(std::max({n.r, n.g, n.b}), 255) << x;
  }
  EXPECT_EQ(one.GetPixels_ie24RGB(2, 0), (TRGB{255, 255, 255}));

  // Amount -5 acts as -0.999.
  TIEBitmap a, b;
  FillPattern(a, 30, 20, 8);
  b.Assign(&a);
  TVazuzAdProc::CreateFromBitmap(&a)->Contrast2(-5);
  TVazuzAdProc::CreateFromBitmap(&b)->Contrast2(-0.999);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(a.GetPixels_ie24RGB(x, y), b.GetPixels_ie24RGB(x, y));

  // A grey image under a positive saturation exponent turns red.
  TIEBitmap g(4, 2, ie24RGB, double(TColor(0x606060)));
  TVazuzAdProc::CreateFromBitmap(&g)->AdjustLumSatHistogram(1, 0);
  EXPECT_EQ(g.GetPixels_ie24RGB(1, 1), (TRGB{0, 0, 0x60}));
}

TEST(WeightedEqualize, BracketSelectionAndProgress) {
  TFakeView view;
  view.Image.Allocate(6, 2, ie24RGB, double(TColor(0x404040)));
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  std::vector<int32_t> seen;
  proc.OnProgress = [&](TObject*, int32_t v) { seen.push_back(v); };
  view.Select(1, 0, 2, 1);
  proc.Contrast2(1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0), (TRGB{0x40, 0x40, 0x40}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(3, 1), (TRGB{0x40, 0x40, 0x40}));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Contrast"));
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 50, 100}));
  proc.AdjustLumSatHistogram(1, 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Adjust Luminance/Saturation"));
  // A rectangle selection without a view.
  TIEBitmap b(4, 1, ie24RGB, double(TColor(0x404040)));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(1, 0, 2, 1));
  p->Contrast2(1);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0).r, 0x40);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0).r, 255);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0).r, 0x40);
  // Refused without conversion: no snapshot.
  TIEBitmap g(2, 2, ie8g, 0.0);
  auto pg = TVazuzAdProc::CreateFromBitmap(&g);
  pg->SetAutoUndo(true);
  pg->SetAutoConvertFormat(false);
  pg->Contrast2(1);
  pg->AdjustLumSatHistogram(1, 1);
  EXPECT_EQ(pg->UndoCount(), 0);
}

}  // namespace
