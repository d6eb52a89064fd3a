#include "imaging/pixel/blend_modes.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/color_packing.h"

#include <gtest/gtest.h>

namespace {

class BlendModes : public ::testing::Test {
 protected:
  // The start-up sequence builds the table; building it again is harmless.
  static void SetUpTestSuite() { BuildInterpolationTable(); }

  static TRGB Grey(int v) { return MakeRGB(uint8_t(v), uint8_t(v), uint8_t(v)); }
  static TRGB Blend(TIERenderOperation op, TRGB s, TRGB d, int32_t row = 0) {
    BlendRGBPixel(s, d, op, row);
    return d;
  }
};

struct ChannelCase {
  TIERenderOperation op;
  int s, d, expected;
};

constexpr ChannelCase kChannelCases[] = {
    {ielAdd, 100, 200, 255},
    {ielAdd, 10, 20, 30},
    {ielSub, 30, 10, 20},
    {ielSub, 10, 30, 20},
    {ielDiv, 0, 77, 77},
    {ielDiv, 10, 100, 10},
    {ielMul, 255, 255, 254},
    {ielMul, 128, 100, 50},
    {ielOR, 0xF0, 0x0F, 0xFF},
    {ielAND, 0xF0, 0x3C, 0x30},
    {ielXOR, 0xFF, 0x0F, 0xF0},
    {ielMAX, 3, 9, 9},
    {ielMIN, 3, 9, 3},
    {ielAverage, 255, 254, 254},
    {ielScreen, 0, 0, 0},
    {ielScreen, 255, 13, 255},
    {ielScreen, 13, 255, 255},
    {ielScreen, 100, 100, 160},
    {ielNegation, 255, 255, 0},
    {ielNegation, 100, 100, 200},
    {ielExclusion, 255, 255, 2},
    {ielExclusion, 0, 200, 200},
    {ielOverlay, 200, 127, 198},  // D = 127: multiply branch
    {ielOverlay, 200, 128, 201},  // D = 128: screen branch
    {ielHardLight, 127, 200, 198},
    {ielHardLight, 128, 200, 201},
    {ielSoftLight, 0, 128, 64},
    {ielSoftLight, 255, 128, 180},
    {ielSoftLight, 100, 100, 86},
    {ielSoftLight, 127, 200, 199},
    {ielSoftLight, 128, 200, 200},
    {ielXFader, 100, 100, 87},
    {ielXFader, 0, 0, 0},
    {ielColorEdge, 255, 0, 255},
    {ielColorEdge, 100, 50, 82},
    {ielColorEdge, 200, 200, 255},
    {ielColorBurn, 0, 255, 0},
    {ielColorBurn, 200, 100, 57},
    {ielColorBurn, 10, 100, 0},
    {ielInverseColorDodge, 0, 255, 255},
    {ielInverseColorDodge, 50, 100, 82},
    {ielInverseColorBurn, 255, 0, 0},
    {ielInverseColorBurn, 100, 200, 57},
    {ielSoftDodge, 100, 100, 82},
    {ielSoftDodge, 100, 200, 156},
    {ielSoftDodge, 255, 0, 255},
    {ielSoftBurn, 100, 100, 82},
    {ielSoftBurn, 100, 200, 185},
    {ielSoftBurn, 0, 255, 255},
    {ielReflect, 255, 0, 255},
    {ielReflect, 100, 100, 64},
    {ielGlow, 0, 255, 255},
    {ielGlow, 100, 100, 64},
    {ielFreeze, 0, 200, 0},
    {ielFreeze, 100, 200, 225},
    {ielEat, 200, 0, 0},
    {ielEat, 200, 100, 225},
    {ielSubtractive, 100, 200, 44},
    {ielSubtractive, 100, 100, 0},
    {ielInterpolation, 255, 255, 255},
    {ielInterpolation, 0, 0, 0},
    {ielInterpolation, 128, 128, 128},
    {ielInterpolation, 127, 0, 64},
    {ielStamp, 50, 100, 0},
    {ielStamp, 200, 100, 244},
    {ielStamp, 255, 255, 255},
};

TEST_F(BlendModes, ChannelModesGoldenValues) {
  for (const ChannelCase& c : kChannelCases) {
    EXPECT_EQ(Blend(c.op, Grey(c.s), Grey(c.d)), Grey(c.expected))
        << "mode " << int(c.op) << " S " << c.s << " D " << c.d;
  }
}

TEST_F(BlendModes, ChannelModesPairEachChannelWithItsOwn) {
  const TRGB s = MakeRGB(10, 200, 100);
  const TRGB d = MakeRGB(200, 50, 128);
  for (int op = ielAdd; op <= ielStamp; ++op) {
    const auto mode = TIERenderOperation(op);
    const TRGB got = Blend(mode, s, d);
    EXPECT_EQ(got.r, Blend(mode, Grey(s.r), Grey(d.r)).r) << op;
    EXPECT_EQ(got.g, Blend(mode, Grey(s.g), Grey(d.g)).g) << op;
    EXPECT_EQ(got.b, Blend(mode, Grey(s.b), Grey(d.b)).b) << op;
  }
}

TEST_F(BlendModes, ChannelModesAreDefinedForEveryPair) {
  // The divisions are guarded: the sanitizers would stop on a division by
  // zero or an overflow anywhere in the 256 x 256 domain.
  unsigned sum = 0;
  for (int op = ielAdd; op <= ielStamp; ++op)
    for (int s = 0; s < 256; ++s)
      for (int d = 0; d < 256; ++d) sum += Blend(TIERenderOperation(op), Grey(s), Grey(d)).g;
  EXPECT_GT(sum, 0u);
}

struct PixelCase {
  TIERenderOperation op;
  TRGB s, d, expected;
  int32_t row;
};

TEST_F(BlendModes, WholePixelModes) {
  const TRGB s = MakeRGB(40, 50, 60);
  const TRGB d = MakeRGB(10, 20, 30);
  const PixelCase cases[] = {
      {ielNormal, s, d, s, 0},
      {ielRed, s, d, MakeRGB(40, 20, 30), 0},
      {ielGreen, s, d, MakeRGB(10, 50, 30), 0},
      {ielBlue, s, d, MakeRGB(10, 20, 60), 0},
      {ielHue, MakeRGB(255, 0, 0), MakeRGB(0, 0, 200), MakeRGB(200, 0, 0), 0},
      {ielSaturation, Grey(7), MakeRGB(200, 0, 0), Grey(100), 0},
      {ielColor, MakeRGB(0, 255, 0), Grey(100), MakeRGB(0, 200, 0), 0},
      {ielLuminosity, Grey(255), MakeRGB(255, 0, 0), Grey(255), 0},
      {ielLuminosity, Grey(100), MakeRGB(255, 0, 0), MakeRGB(200, 0, 0), 0},
      {ielStereoBW, MakeRGB(0, 0, 200), MakeRGB(100, 50, 0), MakeRGB(56, 16, 16), 0},
      {ielStereoColor, s, d, MakeRGB(10, 50, 60), 0},
      {ielStereoColorDubois, Grey(0), Grey(255), MakeRGB(255, 0, 0), 0},
      {ielStereoColorDubois, Grey(255), Grey(0), MakeRGB(0, 255, 255), 0},
      {ielStereoColorDubois, Grey(100), Grey(100), Grey(100), 0},
      // Every sum reads the old destination: green would be 90 otherwise.
      {ielStereoColorDubois, Grey(100), Grey(200), MakeRGB(213, 91, 96), 0},
      {ielStereoEven, s, d, s, 0},
      {ielStereoEven, s, d, d, 1},
      {ielStereoEven, s, d, d, -1},
      {ielStereoOdd, s, d, d, 0},
      {ielStereoOdd, s, d, s, 1},
      {ielStereoOdd, s, d, s, -1},
      {ielLuminosity2, Grey(255), Grey(0), Grey(255), 0},
      {ielLuminosity2, Grey(0), MakeRGB(255, 0, 0), MakeRGB(178, 0, 0), 0},
      {ielStereoRedGreen, s, d, MakeRGB(10, 50, 0), 0},
      {ielStereoRedGreen, Grey(255), Grey(255), MakeRGB(255, 255, 0), 0},
      {TIERenderOperation(45), s, d, d, 0},
      {TIERenderOperation(255), s, d, d, 0},
  };
  for (const PixelCase& c : cases) {
    const TRGB got = Blend(c.op, c.s, c.d, c.row);
    EXPECT_EQ(got, c.expected) << "mode " << int(c.op) << " row " << c.row << " got " << int(got.r) << ","
                               << int(got.g) << "," << int(got.b);
  }
}

TEST_F(BlendModes, StereoBWReadsTheGreyCoefficientsOnEveryCall) {
  TIEGlobalSettings* gs = IEGetGlobalSettings();
  ASSERT_NE(gs, nullptr);
  int32_t r, g, b;
  gs->GetColorToGrayCoefficients(r, g, b);
  gs->SetRedToGrayCoef(100);
  gs->SetGreenToGrayCoef(0);
  gs->SetBlueToGrayCoef(0);
  const TRGB got = Blend(ielStereoBW, MakeRGB(0, 0, 200), MakeRGB(100, 50, 0));
  gs->SetRedToGrayCoef(r);
  gs->SetGreenToGrayCoef(g);
  gs->SetBlueToGrayCoef(b);
  EXPECT_EQ(got, MakeRGB(100, 0, 0));
}

TEST_F(BlendModes, PointerAndForwardingEntries) {
  const TRGB s = MakeRGB(100, 100, 100);
  TRGB d = MakeRGB(200, 200, 200);
  ApplyRenderOperation(&s, &d, ielSubtractive, 0);
  EXPECT_EQ(d, Grey(44));
  BlendRGBPixel(&s, &d, ielAdd, 0);
  EXPECT_EQ(d, Grey(144));
  ApplyRenderOperation(s, d, ielNormal, 0);
  EXPECT_EQ(d, s);
}

TEST_F(BlendModes, InterpolationTableGoldenValues) {
  const auto& t = InterpolationTable();
  struct { int i, v; } golden[] = {{0, 0}, {1, 0}, {2, 0}, {126, 63}, {127, 64}, {128, 64}, {255, 128}};
  for (auto g : golden) EXPECT_EQ(t[size_t(g.i)], g.v) << g.i;
  for (size_t i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
  const auto before = t;
  BuildInterpolationTable();
  EXPECT_EQ(InterpolationTable(), before);
}

}  // namespace
