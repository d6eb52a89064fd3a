#include "imaging/pixel/color_conversion.h"

#include "imaging/pixel/color_packing.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cstdlib>

namespace {

// Every third channel value, 0 and 255 included: 86^3 colours.
template <typename F>
void ForGridColors(F f) {
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) f(MakeRGB(uint8_t(r), uint8_t(g), uint8_t(b)));
}

int MaxChannelError(const TRGB& a, const TRGB& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

struct HslCase {
  TRGB rgb;
  double h, s, l;
};

TEST(ColorConversion, RGBToHSLGoldenValues) {
  const HslCase cases[] = {
      {MakeRGB(0, 0, 0), 0, 0, 0},          {MakeRGB(255, 255, 255), 0, 0, 1},
      {MakeRGB(77, 77, 77), 0, 0, 77 / 255.0}, {MakeRGB(255, 0, 0), 0, 1, 0.5},
      {MakeRGB(0, 255, 0), 1 / 3.0, 1, 0.5}, {MakeRGB(0, 0, 255), 2 / 3.0, 1, 0.5},
      {MakeRGB(255, 0, 255), 5 / 6.0, 1, 0.5}, {MakeRGB(255, 255, 0), 1 / 6.0, 1, 0.5},
  };
  for (const auto& c : cases) {
    double h, s, l;
    RGBToHSL(c.rgb, h, s, l);
    EXPECT_NEAR(h, c.h, 1e-12) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_NEAR(s, c.s, 1e-12);
    EXPECT_NEAR(l, c.l, 1e-12);
  }
}

TEST(ColorConversion, RGBToHSLAgreesWithQt) {
  ForGridColors([](const TRGB& c) {
    double h, s, l;
    RGBToHSL(c, h, s, l);
    float qh, qs, ql;
    QColor::fromRgb(c.r, c.g, c.b).getHslF(&qh, &qs, &ql);
    if (qh < 0) qh = 0;  // Qt's mark for "no hue"
    ASSERT_NEAR(l, ql, 1e-4);
    ASSERT_NEAR(s, qs, 1e-4);
    ASSERT_TRUE(std::abs(h - qh) < 1e-4 || std::abs(std::abs(h - qh) - 1) < 1e-4) << h << " vs " << qh;
  });
}

TEST(ColorConversion, HSLRoundTripIsExact) {
  ForGridColors([](const TRGB& c) {
    double h, s, l;
    RGBToHSL(c, h, s, l);
    ASSERT_EQ(HSLToRGB(h, s, l), c) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  });
  EXPECT_EQ(HSLToTColor(0, 1, 0.5), clRed);
  double h, s, l;
  TColorToHSL(clBlue, h, s, l);
  EXPECT_NEAR(h, 2 / 3.0, 1e-12);
}

TEST(ColorConversion, HSLToRGBBringsArgumentsIntoRange) {
  EXPECT_EQ(HSLToRGB(-0.25, 1, 0.5), HSLToRGB(0.75, 1, 0.5));
  EXPECT_EQ(HSLToRGB(1.25, 1, 0.5), HSLToRGB(0.25, 1, 0.5));
  EXPECT_EQ(HSLToRGB(0.3, 1.5, 0.4), HSLToRGB(0.3, 1, 0.4));
  EXPECT_EQ(HSLToRGB(0.3, 0.5, 2), MakeRGB(255, 255, 255));
  EXPECT_EQ(HSLToRGB(0.3, -1, 0.2), HSLToRGB(0.3, 0, 0.2));
  TRGB out;
  HSLToRGB(out, 0, 1, 0.5);
  EXPECT_EQ(out, MakeRGB(255, 0, 0));
  // Nonsense stays defined.
  const double nan = std::nan("");
  (void)HSLToRGB(nan, nan, nan);
  (void)HSLToRGB(1e300, 1e300, -1e300);
}

TEST(ColorConversion, HueToChannelBranches) {
  struct { double h, expected; } cases[] = {
      {0.1, 0.2 + 0.6 * 0.1 * 6}, {0.4, 0.8}, {0.6, 0.2 + 0.6 * (2.0 / 3 - 0.6) * 6}, {0.9, 0.2},
      {-0.9, 0.2 + 0.6 * 0.1 * 6}, {1.4, 0.8},
  };
  for (auto c : cases) EXPECT_NEAR(HueToChannel(0.2, 0.8, c.h), c.expected, 1e-12) << c.h;
}

TEST(ColorConversion, LightnessAndMinMax) {
  EXPECT_EQ(RGBLightness(MakeRGB(255, 0, 100)), 127.5);
  EXPECT_EQ(RGBLightness(MakeRGB(10, 10, 10)), 10);
  int32_t mn, mx;
  MinMax3(5, -2, 9, mn, mx);
  EXPECT_EQ(mn, -2);
  EXPECT_EQ(mx, 9);
}

struct Hsv99Case {
  TRGB rgb;
  int32_t h, s, v;
};

TEST(ColorConversion, RGBToHSV99GoldenValues) {
  const Hsv99Case cases[] = {
      {MakeRGB(255, 255, 255), 0, 0, 99}, {MakeRGB(0, 0, 0), 0, 0, 0},     {MakeRGB(255, 0, 0), 0, 99, 99},
      {MakeRGB(0, 255, 0), 120, 99, 99},  {MakeRGB(0, 0, 255), 240, 99, 99}, {MakeRGB(255, 0, 128), 330, 99, 99},
      {MakeRGB(128, 128, 128), 0, 0, 50},
  };
  for (const auto& c : cases) {
    int32_t h, s, v;
    RGBToHSV99(c.rgb, h, s, v);
    EXPECT_EQ(h, c.h) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
  }
}

TEST(ColorConversion, HSV99ToRGBGoldenValuesAndWrap) {
  EXPECT_EQ(HSV99ToRGB(0, 99, 99), MakeRGB(255, 0, 0));
  EXPECT_EQ(HSV99ToRGB(120, 99, 99), MakeRGB(0, 255, 0));
  EXPECT_EQ(HSV99ToRGB(240, 99, 99), MakeRGB(0, 0, 255));
  EXPECT_EQ(HSV99ToRGB(77, 0, 50), MakeRGB(129, 129, 129));  // 50 / 99 * 255 = 128.79
  EXPECT_EQ(HSV99ToRGB(-30, 50, 50), HSV99ToRGB(330, 50, 50));
  EXPECT_EQ(HSV99ToRGB(360, 50, 50), HSV99ToRGB(0, 50, 50));
  EXPECT_EQ(HSV99ToRGB(700, 50, 50), HSV99ToRGB(340, 50, 50));
  EXPECT_EQ(HSV99ToRGB(0, 150, 300), HSV99ToRGB(0, 99, 99));
  // Outside one turn of correction every hue still finds its sector.
  EXPECT_EQ(HSV99ToRGB(1000, 99, 99), HSV99ToRGB(280, 99, 99));
  EXPECT_EQ(HSV99ToRGB(-1000, 99, 99), HSV99ToRGB(80, 99, 99));
  TRGB out;
  HSV99ToRGB(out, 0, 99, 99);
  EXPECT_EQ(out, MakeRGB(255, 0, 0));
}

TEST(ColorConversion, HSV360GoldenValues) {
  struct { uint8_t r, g, b; uint16_t h, s, v; } cases[] = {
      {255, 0, 1, 0, 255, 255},  // -60 div 255 truncates to 0 before the sign test
      {255, 0, 0, 0, 255, 255},   {0, 255, 0, 120, 255, 255}, {0, 0, 255, 240, 255, 255},
      {0, 0, 0, 0, 0, 0},         {200, 200, 200, 0, 0, 200}, {255, 0, 128, 330, 255, 255},
  };
  for (auto c : cases) {
    uint16_t h, s, v;
    RGBToHSV360(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
  }
  uint8_t r, g, b;
  HSV360ToRGB(360, 255, 255, r, g, b);
  EXPECT_EQ((TRGB{b, g, r}), MakeRGB(255, 0, 0));
  HSV360ToRGB(240, 255, 255, r, g, b);
  EXPECT_EQ((TRGB{b, g, r}), MakeRGB(0, 0, 255));
  HSV360ToRGB(100, 0, 77, r, g, b);
  EXPECT_EQ((TRGB{b, g, r}), MakeRGB(77, 77, 77));
  // Out-of-range words stay within the byte range.
  HSV360ToRGB(65535, 65535, 65535, r, g, b);
  uint8_t r2, g2, b2;
  HSV360ToRGB(65535 % 360, 255, 255, r2, g2, b2);
  EXPECT_EQ((TRGB{b, g, r}), (TRGB{b2, g2, r2}));
}

TEST(ColorConversion, HSVRoundTripsStayClose) {
  // Integer hue sectors lose a little; a swapped sector or channel would lose
  // far more than this.
  ForGridColors([](const TRGB& c) {
    uint16_t h, s, v;
    uint8_t r, g, b;
    RGBToHSV360(c.r, c.g, c.b, h, s, v);
    ASSERT_LE(h, 359);
    HSV360ToRGB(h, s, v, r, g, b);
    ASSERT_LE(MaxChannelError(c, TRGB{b, g, r}), 4) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    int32_t h99, s99, v99;
    RGBToHSV99(c, h99, s99, v99);
    ASSERT_GE(h99, 0);
    ASSERT_LE(h99, 359);
    ASSERT_LE(MaxChannelError(c, HSV99ToRGB(h99, s99, v99)), 4) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  });
}

TEST(ColorConversion, YCbCrGoldenValues) {
  struct { TRGB rgb; int32_t y, cb, cr; } cases[] = {
      {MakeRGB(255, 255, 255), 255, 128, 128},
      {MakeRGB(0, 0, 0), 0, 128, 128},
      {MakeRGB(255, 0, 0), 76, 84, 255},
      {MakeRGB(0, 0, 255), 29, 255, 107},
  };
  for (auto c : cases) {
    int32_t y, cb, cr;
    RGBToYCbCr(c.rgb, y, cb, cr);
    EXPECT_EQ(y, c.y) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(cb, c.cb);
    EXPECT_EQ(cr, c.cr);
  }
  // Negative results clamp; G = 135.46 truncated.
  EXPECT_EQ(YCbCrToRGB(0, 0, 0), MakeRGB(0, 135, 0));
  EXPECT_EQ(YCbCrToRGB(255, 128, 128), MakeRGB(255, 255, 255));
  EXPECT_EQ(YCbCrToRGB(INT32_MAX, INT32_MIN, INT32_MAX), MakeRGB(255, 255, 0));
  TRGB px;
  YCbCrToRGB(px, 0, 128, 128);
  EXPECT_EQ(px, MakeRGB(0, 0, 0));
}

TEST(ColorConversion, YCbCrRoundTripStaysClose) {
  ForGridColors([](const TRGB& c) {
    int32_t y, cb, cr;
    RGBToYCbCr(c, y, cb, cr);
    ASSERT_LE(MaxChannelError(c, YCbCrToRGB(y, cb, cr)), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  });
}

TEST(ColorConversion, YUVVideoRange) {
  struct { int32_t y, u, v; TRGB rgb; } cases[] = {
      {235, 128, 128, MakeRGB(255, 255, 255)},  // 254.916 rounds up
      {16, 128, 128, MakeRGB(0, 0, 0)},
      {0, 128, 128, MakeRGB(0, 0, 0)},
      {126, 128, 128, MakeRGB(128, 128, 128)},  // 128.04
      {81, 90, 240, MakeRGB(254, 0, 0)},
  };
  for (auto c : cases) {
    TRGB px;
    YUVToRGB(c.y, c.u, c.v, px);
    EXPECT_EQ(px, c.rgb) << c.y << "," << c.u << "," << c.v;
  }
}

}  // namespace
