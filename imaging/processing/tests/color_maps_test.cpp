// Colour temperature (the black-body rows, truncation and clamping of the
// temperature, the channel scaling), the grey-to-colour map and the random
// fill (constant values, statistics, independence of channels, formats).
#include "imaging/processing/color/color_temperature.h"
#include "imaging/processing/color/gray_map_random.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ColorTemperature, BlackBodyRows) {
  struct {
    int32_t Kelvin;
    int R, G, B;
  } rows[] = {{1000, 255, 56, 0},     {1500, 255, 109, 0},   {2000, 255, 137, 18},  {3000, 255, 180, 107},
              {4000, 255, 209, 163},  {5000, 255, 228, 206}, {5500, 255, 236, 224}, {6000, 255, 243, 239},
              {6500, 255, 249, 253},  {6600, 254, 249, 255}, {7000, 245, 243, 255}, {8000, 227, 233, 255},
              {9000, 214, 225, 255},  {10000, 204, 219, 255}, {15000, 179, 204, 255}, {20000, 168, 197, 255},
              {30000, 159, 191, 255}, {40000, 155, 188, 255}, {1050, 255, 56, 0},    {999, 255, 56, 0},
              {-5, 255, 56, 0},       {40099, 155, 188, 255}, {1000000, 155, 188, 255}};
  for (const auto& r : rows) {
    const TRGB c = IEBlackBodyColor(r.Kelvin);
    EXPECT_EQ(c.r, r.R) << r.Kelvin;
    EXPECT_EQ(c.g, r.G) << r.Kelvin;
    EXPECT_EQ(c.b, r.B) << r.Kelvin;
  }
  // Every row: brightest channel 255 (red below 6600 K, blue from there),
  // blue and green rising toward 6600 K, red and green falling after it.
  TRGB prev = IEBlackBodyColor(1000);
  for (int32_t t = 1100; t <= 40000; t += 100) {
    const TRGB c = IEBlackBodyColor(t);
    if (t < 6600) {
      ASSERT_EQ(c.r, 255) << t;
      ASSERT_GE(c.g, prev.g) << t;
      ASSERT_GE(c.b, prev.b) << t;
    } else {
      ASSERT_EQ(c.b, 255) << t;
      if (t > 6600) {
        ASSERT_LE(c.r, prev.r) << t;
        ASSERT_LE(c.g, prev.g) << t;
      }
    }
    prev = c;
  }
}

TEST(ColorTemperature, ScalesChannelsDown) {
  TIEBitmap b(4, 3, ie24RGB, 0.0);
  for (int32_t x = 0; x < 4; ++x) b.SetPixels_ie24RGB(x, 1, TRGB{uint8_t(x * 80), uint8_t(255 - x), 200});
  TIEBitmap before(&b);
  std::vector<int32_t> reports;
  AdjustTemperatureBitmap(&b, 1, 1, 3, 2, 6500, [&](TObject*, int32_t p) { reports.push_back(p); }, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const TRGB o = before.GetPixels_ie24RGB(x, y), p = b.GetPixels_ie24RGB(x, y);
      const bool inside = y == 1 && x >= 1 && x < 3;
      EXPECT_EQ(p.r, o.r);
      EXPECT_EQ(p.g, inside ? o.g * 249 / 255 : o.g) << x << "," << y;
      EXPECT_EQ(p.b, inside ? o.b * 253 / 255 : o.b) << x << "," << y;
    }
  EXPECT_EQ(reports, std::vector<int32_t>{100});

  TFakeView view;
  view.Image.Allocate(3, 3, ie24RGB, double(TColor(0xFFFFFF)));
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  view.Select(0, 0, 0, 0);
  proc.AdjustTemperature(1000);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).g, 56);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 0).g, 255);
}

TEST(MapGrayToColor, GreyRampsAndTwoEntries) {
  TIEBitmap b(256, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 256; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x / 2), uint8_t(x), uint8_t(255 - x)});
  TIEBitmap before(&b);
  std::vector<TRGB> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  MapGrayToColorBitmap(&b, ramp, 0, 0, 256, 1);
  TIEGlobalSettings* g = IEGetGlobalSettings();
  for (int32_t x = 0; x < 256; ++x) {
    const TRGB o = before.GetPixels_ie24RGB(x, 0);
    const int grey = (o.r * g->RedToGrayCoef() + o.g * g->GreenToGrayCoef() + o.b * g->BlueToGrayCoef()) / 100;
    ASSERT_EQ(b.GetPixels_ie24RGB(x, 0).g, grey) << x;
  }
  // Two entries: grey 0..127 to the first, 128..255 to the second.
  TIEBitmap two(256, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 256; ++x) two.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
  MapGrayToColorBitmap(&two, {TRGB{10, 20, 30}, TRGB{40, 50, 60}}, 0, 0, 256, 1);
  for (int32_t x = 0; x < 256; ++x) {
    // Grey of (x, x, x) with coefficients summing to 100 is x.
    ASSERT_EQ(two.GetPixels_ie24RGB(x, 0).r, x < 128 ? 30 : 60) << x;
  }
  // An empty map is refused before the bracket.
  TFakeView view;
  view.Image.Allocate(2, 2, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.MapGrayToColor({});
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.MapGrayToColor({TRGB{1, 2, 3}});
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 1).r, 3);
}

TEST(RandomFill, ConstantValuesAndFormats) {
  TIEBitmap g(5, 4, ie8g, 0.0);
  RandomBitmap(&g, 0.5, 0, 0, 0, 5, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(g.GetPixels_ie8(x, y), 128);  // 127.5 to even
  TIEBitmap bits(11, 2, ie1g, 0.0);
  for (int32_t x = 0; x < 11; ++x) bits.SetPixels_ie1g(x, 0, true);
  RandomBitmap(&bits, 0.5, 0, 1, 0, 9, 1);
  for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(bits.GetPixels_ie1g(x, 0), x < 1 || x >= 9) << x;
  RandomBitmap(&bits, 0.9, 0, 0, 1, 11, 2);
  for (int32_t x = 0; x < 11; ++x) EXPECT_TRUE(bits.GetPixels_ie1g(x, 1)) << x;
  // Values far outside 0 .. 1 and values that are no number clamp.
  for (auto [mean, want] : {std::pair{5.0, 255}, std::pair{-3.0, 0}, std::pair{std::nan(""), 0}}) {
    RandomBitmap(&g, mean, 0, 0, 0, 5, 4);
    EXPECT_EQ(g.GetPixels_ie8(4, 3), want) << mean;
  }
  TIEBitmap wide(2, 2, ie48RGB, 0.0);
  RandomBitmap(&wide, 0.5, 0, 0, 0, 2, 2);
  const auto* raw = static_cast<const uint8_t*>(wide.GetScanline(0));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[i], 0) << i;
}

TEST(RandomFill, NoiseStatisticsAndChannels) {
  TFakeView view;
  view.Image.Allocate(200, 100, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Random(0.5, 0.1);
  EXPECT_EQ(proc.UndoCount(), 1);
  // 20000 samples per channel: the mean 127.5 within a few tenths of a
  // level, the deviation 25.5 within a level; channels uncorrelated.
  double sum[3] = {}, sq[3] = {}, rg = 0;
  const double n = 200.0 * 100;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const TRGB p = view.Image.GetPixels_ie24RGB(x, y);
      const double v[3] = {double(p.r), double(p.g), double(p.b)};
      for (int c = 0; c < 3; ++c) {
        sum[c] += v[c];
        sq[c] += v[c] * v[c];
      }
      rg += (v[0] - 127.5) * (v[1] - 127.5);
    }
  for (int c = 0; c < 3; ++c) {
    const double mean = sum[c] / n, sd = std::sqrt(sq[c] / n - mean * mean);
    EXPECT_NEAR(mean, 127.5, 1.0) << c;
    EXPECT_NEAR(sd, 25.5, 1.0) << c;
  }
  EXPECT_LT(std::fabs(rg / n / (25.5 * 25.5)), 0.05);
}

}  // namespace
