// The display adjustments as the render stages draw them: contrast, channel
// offsets, black and white points, colour maps, the adjustments mask, the
// alpha weight and the per-format conversions.
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/blend_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A one-row image of the given format with the given bytes.
std::unique_ptr<TIEBitmap> RowImage(TIEPixelFormat f, int32_t w, const std::vector<uint8_t>& bytes) {
  auto b = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(b->Allocate(w, 1, f, 0, 255));
  std::memcpy(b->GetScanline(0), bytes.data(), bytes.size());
  return b;
}

// Draws Src 1:1 at (0, 0) into a fresh black ie24RGB destination.
std::unique_ptr<TIEBitmap> Draw(TIEBitmap& Src, int32_t Transparency = 255, double Opacity = 1.0,
                                bool EnableAlpha = true) {
  auto d = std::make_unique<TIEBitmap>(Src.Width(), Src.Height(), ie24RGB, 0, 255);
  Src.RenderToTIEBitmapEx(d.get(), 0, 0, Src.Width(), Src.Height(), 0, 0, Src.Width(), Src.Height(), EnableAlpha,
                          Transparency, rfNone, ielNormal, Opacity);
  return d;
}

TRGB At(TIEBitmap& b, int32_t x, int32_t y) {
  TRGB p;
  std::memcpy(&p, static_cast<uint8_t*>(b.GetScanline(y)) + size_t(x) * 3, 3);
  return p;
}

struct ContrastCase {
  int32_t Contrast;
  uint8_t In, Out;
};

class RenderContrast : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(RenderContrast, AppliesTheFixedPointFactorToEveryChannel) {
  const ContrastCase c = GetParam();
  auto src = RowImage(ie24RGB, 1, {c.In, c.In, c.In});
  src->SetContrast(c.Contrast);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0), (TRGB{c.Out, c.Out, c.Out}));
  // The container's own pixels never change.
  EXPECT_EQ(static_cast<uint8_t*>(src->GetScanline(0))[0], c.In);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderContrast,
                         ::testing::Values(ContrastCase{10, 200, 255}, ContrastCase{10, 100, 72},
                                           ContrastCase{-100, 200, 128}, ContrastCase{-100, 3, 128},
                                           ContrastCase{5, 100, 86},  // K = 98304: (-28 * 1.5) truncated
                                           ContrastCase{-1, 0, 13}, ContrastCase{2000000000, 129, 255},
                                           ContrastCase{2000000000, 127, 0}));

TEST(RenderAdjustments, ChannelOffsetRaisesOneChannelAndTracksTheFlag) {
  auto src = RowImage(ie24RGB, 2, {10, 20, 100, 10, 20, 250});  // b, g, r
  int changes = 0;
  src->SetOnChanged([&](TObject*) { ++changes; });
  src->SetChannelOffset(iecRed, 20);
  EXPECT_TRUE(src->EnableChannelOffset());
  EXPECT_EQ(changes, 1);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0), (TRGB{10, 20, 120}));
  EXPECT_EQ(At(*d, 1, 0), (TRGB{10, 20, 255}));
  src->SetChannelOffset(iecRed, 0);
  EXPECT_FALSE(src->EnableChannelOffset());
}

struct StretchCase {
  uint8_t In, Out;
};

class RenderStretch8g : public ::testing::TestWithParam<StretchCase> {};

TEST_P(RenderStretch8g, MapsBlackAndWhitePoints) {
  const StretchCase c = GetParam();
  auto src = RowImage(ie8g, 1, {c.In});
  src->SetBlackValue(50);
  src->SetWhiteValue(200);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0), (TRGB{c.Out, c.Out, c.Out}));
}

INSTANTIATE_TEST_SUITE_P(Table, RenderStretch8g,
                         ::testing::Values(StretchCase{0, 0}, StretchCase{50, 0}, StretchCase{51, 2},
                                           StretchCase{125, 128}, StretchCase{200, 255}, StretchCase{201, 255},
                                           StretchCase{255, 255}));

TEST(RenderAdjustments, StretchOf16BitAndFloatGreyUsesTheirOwnScale) {
  auto g16 = RowImage(ie16g, 3, {0, 0, 0x00, 0x80, 0xFF, 0xFF});  // 0, 32768, 65535 little-endian
  g16->SetBlackValue(16384);
  g16->SetWhiteValue(49152);
  auto d = Draw(*g16);
  EXPECT_EQ(At(*d, 0, 0).g, 0);
  EXPECT_EQ(At(*d, 1, 0).g, 128);
  EXPECT_EQ(At(*d, 2, 0).g, 255);

  const float f[3] = {0.25f, 0.5f, 2.0f};
  std::vector<uint8_t> fb(12);
  std::memcpy(fb.data(), f, 12);
  auto g32 = RowImage(ie32f, 3, fb);
  auto plain = Draw(*g32);
  EXPECT_EQ(At(*plain, 0, 0).g, 63);  // Trunc(0.25 x 255)
  EXPECT_EQ(At(*plain, 2, 0).g, 255);  // clamped to 1
  g32->SetBlackValue(0.25);
  g32->SetWhiteValue(0.75);
  auto stretched = Draw(*g32);
  EXPECT_EQ(At(*stretched, 0, 0).g, 0);
  EXPECT_EQ(At(*stretched, 1, 0).g, 128);
}

TEST(RenderAdjustments, BlackEqualsWhiteLeavesPixelsUnchanged) {
  auto src = RowImage(ie24RGB, 2, {1, 2, 3, 200, 100, 50});
  src->SetBlackValue(5);
  src->SetWhiteValue(5);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(At(*d, 1, 0), (TRGB{200, 100, 50}));
}

TEST(RenderColorMap, FullMapIndexesByGreyAndShortMapScales) {
  TIEArrayOfTRGB full(256);
  for (int i = 0; i < 256; ++i) full[size_t(i)] = TRGB{uint8_t(255 - i), uint8_t(i), 7};
  auto src = RowImage(ie8g, 3, {0, 100, 255});
  src->AssignColorMap(full);
  auto d = Draw(*src);
  for (int x = 0; x < 3; ++x) {
    const uint8_t g = static_cast<uint8_t*>(src->GetScanline(0))[x];
    EXPECT_EQ(At(*d, x, 0), full[g]) << x;
  }

  TIEArrayOfTRGB sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  src->AssignColorMap(sixteen);
  auto d16 = Draw(*src);
  EXPECT_EQ(At(*d16, 0, 0).r, 0);
  EXPECT_EQ(At(*d16, 1, 0).r, 6);   // Trunc(100 / 256 x 16)
  EXPECT_EQ(At(*d16, 2, 0).r, 15);  // Trunc(255 / 256 x 16)

  src->AssignColorMap({});
  EXPECT_TRUE(src->ColorMap().empty());
}

TEST(RenderColorMap, GreyCoefficientsAboveOneHundredStayInsideTheMap) {
  TIEArrayOfTRGB full(256, TRGB{1, 2, 3});
  full[255] = TRGB{9, 9, 9};
  TRGB p{255, 255, 255};
  TIEBitmap::ApplyColorMap(p, full, 90, 90, 90);  // grey 688
  EXPECT_EQ(p, (TRGB{9, 9, 9}));
  TRGB q{0, 0, 0};
  TIEBitmap::ApplyColorMap(q, TIEArrayOfTRGB(3, TRGB{4, 4, 4}), -50, 0, 0);
  EXPECT_EQ(q, (TRGB{4, 4, 4}));
}

TEST(RenderAdjustments, MaskLimitsTheAdjustmentsToItsPixels) {
  auto src = RowImage(ie24RGB, 4, std::vector<uint8_t>(12, 200));
  src->SetContrast(-100);
  TIEMask* m = src->AdjustmentsMask();
  m->AllocateBits(4, 1, 8, 0, true);
  m->SetPixel(0, 0, 255);
  m->SetPixel(1, 0, 255);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0).r, 128);
  EXPECT_EQ(At(*d, 1, 0).r, 128);
  EXPECT_EQ(At(*d, 2, 0).r, 200);
  EXPECT_EQ(At(*d, 3, 0).r, 200);
}

TEST(RenderAlphaWeight, OpaqueWhiteOverBlackReaches254) {
  auto src = RowImage(ie24RGB, 1, {255, 255, 255});
  TIEBitmap* a = src->AlphaChannel();
  a->Fill(255.0);
  a->SetFull(false);  // take the alpha stage
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0), (TRGB{254, 254, 254}));
}

struct WeightCase {
  int32_t Transparency;
  double Opacity;
  int32_t Alpha;  // -1: no alpha channel
  uint8_t Out;    // white drawn over black
};

class RenderAlphaWeights : public ::testing::TestWithParam<WeightCase> {};

// Opacity scales the weight once: an image without alpha at opacity 0.5
// blends with 127 / 256, not 63 / 256.
TEST_P(RenderAlphaWeights, WeightIsMinOfTransparencyAndAlphaTimesOpacity) {
  const WeightCase c = GetParam();
  auto src = RowImage(ie24RGB, 1, {255, 255, 255});
  if (c.Alpha >= 0) {
    src->AlphaChannel()->Fill(double(c.Alpha));
    src->AlphaChannel()->SetFull(false);
  }
  auto d = Draw(*src, c.Transparency, c.Opacity);
  EXPECT_EQ(At(*d, 0, 0).g, c.Out);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderAlphaWeights,
                         ::testing::Values(WeightCase{255, 0.5, -1, 126},  // 255 x 127 / 256
                                           WeightCase{128, 1.0, -1, 127}, WeightCase{255, 1.0, 0, 0},
                                           WeightCase{255, 0.5, 128, 63},  // Trunc(128 x 0.5) = 64
                                           WeightCase{100, 1.0, 200, 99}, WeightCase{0, 1.0, -1, 0},
                                           WeightCase{400, 1.0, 128, 127},  // transparency clamped to 255
                                           WeightCase{255, -3.0, -1, 0}));

TEST(RenderAlphaWeight, RgbaPixelsCarryTheirOwnAlpha) {
  // b, g, r, a: opaque, half, transparent.
  auto src = RowImage(ie32RGB, 3, {255, 255, 255, 255, 255, 255, 255, 128, 255, 255, 255, 0});
  src->SetAlphaLocation(iaRGBA);
  ASSERT_EQ(src->AlphaLocation(), iaRGBA);
  auto d = Draw(*src);
  EXPECT_EQ(At(*d, 0, 0).r, 254);
  EXPECT_EQ(At(*d, 1, 0).r, 127);
  EXPECT_EQ(At(*d, 2, 0).r, 0);
}

TEST(RenderAlphaWeight, DrawingNeverGivesTheSourceAnAlphaChannel) {
  for (TIEPixelFormat f : {ie24RGB, ie8g, ie32RGB, ie48RGB, ieCMYK, ie1g}) {
    TIEBitmap src(4, 4, f, 0, 255);
    Draw(src, 100, 0.5, true);
    EXPECT_FALSE(src.HasAlphaChannel(false)) << int(f);
    TIEBitmap d(2, 2, ie24RGB, 0, 255);
    src.RenderToTIEBitmapEx(&d, 0, 0, 2, 2, 0, 0, 4, 4, true, 128, rfTriangle, ielNormal, 0.5);
    EXPECT_FALSE(src.HasAlphaChannel(false)) << int(f);
  }
}

struct FormatCase {
  const char* Name;
  TIEPixelFormat Format;
  std::vector<uint8_t> Bytes;  // one pixel
  TRGB Out;
};

class RenderFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RenderFormats, ConvertsOnePixel) {
  const FormatCase& c = GetParam();
  auto src = RowImage(c.Format, 1, c.Bytes);
  if (c.Format == ie8p) src->SetPalette(3, TRGB{10, 20, 30});
  EXPECT_EQ(At(*Draw(*src), 0, 0), c.Out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderFormats,
    ::testing::Values(FormatCase{"gray1", ie1g, {0x80}, TRGB{255, 255, 255}},
                      FormatCase{"gray1off", ie1g, {0x7F}, TRGB{0, 0, 0}},
                      FormatCase{"gray8", ie8g, {77}, TRGB{77, 77, 77}},
                      FormatCase{"pal", ie8p, {3}, TRGB{10, 20, 30}},
                      FormatCase{"gray16", ie16g, {0xFF, 0x12}, TRGB{0x12, 0x12, 0x12}},
                      FormatCase{"rgb48", ie48RGB, {0, 0x11, 0, 0x22, 0, 0x33}, TRGB{0x33, 0x22, 0x11}},
                      FormatCase{"rgb32", ie32RGB, {1, 2, 3, 4}, TRGB{1, 2, 3}},
                      FormatCase{"cmyk_white", ieCMYK, {255, 255, 255, 255}, TRGB{255, 255, 255}}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.Name); });

TEST(RenderFormats, CmykRowsMatchThePixelConversion) {
  const std::vector<uint8_t> px = {255, 255, 255, 0, 0, 128, 255, 200, 30, 60, 90, 120};
  auto src = RowImage(ieCMYK, 3, px);
  auto d = Draw(*src);
  for (int x = 0; x < 3; ++x) {
    TCMYK c;
    std::memcpy(&c, &px[size_t(x) * 4], 4);
    EXPECT_EQ(At(*d, x, 0), IECMYKToRGB(c)) << x;
  }
}

TEST(RenderAdjustments, Contrast48BitUsesTheUnscaledFactor) {
  // r = 0x9000, F = 2: (36864 - 32768) x 2 + 32768 = 40960 -> 160.
  auto src = RowImage(ie48RGB, 1, {0x00, 0x90, 0x00, 0x80, 0x00, 0x10});
  src->SetContrast(10);
  EXPECT_EQ(At(*Draw(*src), 0, 0), (TRGB{0, 128, 160}));
}

TEST(RenderRows, OneBitEnlargedOnSolidBackgroundRepeatsRows) {
  TIEBitmap src(8, 2, ie1g, 0, 255);
  static_cast<uint8_t*>(src.GetScanline(0))[0] = 0xAA;
  static_cast<uint8_t*>(src.GetScanline(1))[0] = 0x0F;
  TIEBitmap d(8, 8, ie24RGB, 0, 255);
  src.RenderToTIEBitmap(&d, nullptr, nullptr, nullptr, 0, 0, 8, 8, 0, 0, 8, 2, false, true, 255, rfNone, true,
                        ielNormal, 1.0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t bits = y < 4 ? 0xAA : 0x0F;
      const uint8_t v = (bits & (0x80 >> x)) ? 255 : 0;
      EXPECT_EQ(At(d, x, y), (TRGB{v, v, v})) << x << "," << y;
    }
}

TEST(RenderBlend, BlendModeReachesTheDestination) {
  auto src = RowImage(ie24RGB, 1, {100, 100, 100});
  TIEBitmap d(1, 1, ie24RGB, 0, 255);
  std::memset(d.GetScanline(0), 50, 3);
  src->RenderToTIEBitmapEx(&d, 0, 0, 1, 1, 0, 0, 1, 1, false, 255, rfNone, ielNormal, 1.0);
  EXPECT_EQ(At(d, 0, 0).r, 100);
  // Another mode combines both, as the blend routine itself does.
  std::memset(d.GetScanline(0), 200, 3);
  TRGB expect{200, 200, 200};
  TRGB s{100, 100, 100};
  BlendRGBPixel(s, expect, ielMul, 0);
  src->RenderToTIEBitmapEx(&d, 0, 0, 1, 1, 0, 0, 1, 1, false, 255, rfNone, ielMul, 1.0);
  EXPECT_EQ(At(d, 0, 0), expect);
}

}  // namespace

namespace {

TEST(RenderBlend, PixelsOutsideTheAdjustmentsMaskAreCopiedUnblended) {
  auto src = RowImage(ie24RGB, 2, {100, 100, 100, 100, 100, 100});
  TIEMask* m = src->AdjustmentsMask();
  m->AllocateBits(2, 1, 8, 0, true);
  m->SetPixel(0, 0, 255);
  TIEBitmap d(2, 1, ie24RGB, 0, 255);
  std::memset(d.GetScanline(0), 200, 6);
  TRGB blended{200, 200, 200};
  BlendRGBPixel(TRGB{100, 100, 100}, blended, ielMul, 0);
  src->RenderToTIEBitmapEx(&d, 0, 0, 2, 1, 0, 0, 2, 1, false, 255, rfNone, ielMul, 1.0);
  EXPECT_EQ(At(d, 0, 0), blended);
  EXPECT_EQ(At(d, 1, 0), (TRGB{100, 100, 100}));
}

}  // namespace
