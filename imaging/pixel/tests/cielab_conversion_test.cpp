#include "imaging/pixel/cielab_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct LabCase {
  TRGB rgb;
  TCIELab lab;
};

// Reference values of sRGB primaries under D65 (L*, a*, b*), stored as
// Trunc(L* x 2.55), Trunc(a*), Trunc(b*): red 53.24 / 80.09 / 67.20,
// green 87.74 / -86.18 / 83.18, blue 32.30 / 79.19 / -107.86,
// magenta 60.32 / 98.23 / -60.82. White is L* 100, whose 100 x 2.55 is
// just below 255 in doubles, so it stores 254.
const LabCase kLabCases[] = {
    {{255, 255, 255}, {254, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}},
    {{0, 0, 255}, {135, 80, 67}},     // TRGB is b, g, r: this is red
    {{0, 255, 0}, {223, -86, 83}},
    {{255, 0, 0}, {82, 79, -107}},    // blue
    {{255, 0, 255}, {153, 98, -60}},  // magenta
};

class RGBToCIELabTest : public ::testing::TestWithParam<LabCase> {};

TEST_P(RGBToCIELabTest, MatchesReferenceLab) {
  const LabCase& c = GetParam();
  const TCIELab lab = RGBToCIELab(c.rgb);
  EXPECT_EQ(int(lab.l), int(c.lab.l));
  EXPECT_EQ(int(lab.a), int(c.lab.a));
  EXPECT_EQ(int(lab.b), int(c.lab.b));
}

INSTANTIATE_TEST_SUITE_P(Primaries, RGBToCIELabTest, ::testing::ValuesIn(kLabCases));

TEST(CIELabToRGB, ExtremesOfLightness) {
  EXPECT_EQ(CIELabToRGB(TCIELab{0, 0, 0}), (TRGB{0, 0, 0}));
  EXPECT_EQ(CIELabToRGB(TCIELab{255, 0, 0}), (TRGB{255, 255, 255}));
}

// Colours far outside sRGB are held to 0..255 per channel, not wrapped: the
// most negative a at full lightness is strongly green-cyan.
TEST(CIELabToRGB, OutOfGamutChannelsAreClamped) {
  const TRGB c = CIELabToRGB(TCIELab{255, -128, 0});
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.g, 255);
  const TRGB dark = CIELabToRGB(TCIELab{0, 127, 127});
  EXPECT_EQ(dark.b, 0);
}

// Both overloads give the same colour.
TEST(CIELabToRGB, OutParameterFormAgrees) {
  TRGB out;
  CIELabToRGB(135, 80, 67, out);
  EXPECT_EQ(out, CIELabToRGB(TCIELab{135, 80, 67}));
}

// Stored Lab values are truncated, so RGB does not come back exactly (dark
// saturated colours move most); but a stored Lab value sent to RGB and back
// lands within one unit of itself in every component.
TEST(CIELabConversion, StoredLabSurvivesARoundTrip) {
  int worst = 0;
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) {
        const TCIELab lab = RGBToCIELab(TRGB{uint8_t(b), uint8_t(g), uint8_t(r)});
        const TCIELab back = RGBToCIELab(CIELabToRGB(lab));
        worst = std::max({worst, std::abs(back.l - lab.l), std::abs(back.a - lab.a), std::abs(back.b - lab.b)});
      }
  EXPECT_LE(worst, 1);
}

}  // namespace
