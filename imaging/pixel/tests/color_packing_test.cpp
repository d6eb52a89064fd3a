#include "imaging/pixel/color_packing.h"

#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ColorPacking, PackersPutEachChannelInItsPlace) {
  const TRGB c = MakeRGB(0x11, 0x22, 0x33);
  EXPECT_EQ(c.r, 0x11);
  EXPECT_EQ(c.g, 0x22);
  EXPECT_EQ(c.b, 0x33);
  TRGB filled;
  MakeRGB(filled, 0x11, 0x22, 0x33);
  EXPECT_EQ(filled, c);
  EXPECT_EQ(MakeRGB48(1, 2, 65535), (TRGB48{1, 2, 65535}));
  EXPECT_EQ(MakeTColor(0x11, 0x22, 0x33), 0x332211);
  EXPECT_EQ(RGBToTColor(c), 0x332211);
  EXPECT_EQ(MakeARGB(0x11, 0x22, 0x33, 0x44), 0x44112233u);
  // An ARGB value lies in memory as a TRGBA.
  const uint32_t argb = MakeARGB(0x11, 0x22, 0x33, 0x44);
  TRGBA px;
  std::memcpy(static_cast<void*>(&px), &argb, 4);
  EXPECT_EQ(px, (TRGBA{0x33, 0x22, 0x11, 0x44}));
}

TEST(ColorPacking, ValueLayoutConversions) {
  struct { TColor color; uint32_t rgbValue; uint32_t argb80; uint32_t swapped; } cases[] = {
      {0x332211, 0x112233u, 0x80112233u, 0x112233u},
      {clRed, 0xFF0000u, 0x80FF0000u, 0xFF0000u},
      {clBlue, 0x0000FFu, 0x800000FFu, 0x0000FFu},
      // The transparent marker is no system colour: its top byte is kept by
      // the swap and dropped by the others.
      {clNone, 0xFFFFFFu, 0x80FFFFFFu, 0x1FFFFFFFu},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(TColorToRGBValue(c.color), c.rgbValue);
    EXPECT_EQ(ColorToARGB(c.color, 0x80), c.argb80);
    EXPECT_EQ(ColorToRGBSwapped(c.color), c.swapped);
    EXPECT_EQ(RGBValueToTColor(c.rgbValue), c.color & 0xFFFFFF);
    EXPECT_EQ(RGBToTColor(RGBValueToTRGB(c.rgbValue)), c.color & 0xFFFFFF);
  }
  EXPECT_EQ(ColorRefToARGB(0xAA332211u, 0xFF), 0xFF112233u);
  uint32_t v = 0;
  ColorToOpaqueARGB(v, 0x332211);
  EXPECT_EQ(v, 0xFF112233u);
}

TEST(ColorPacking, TColorToRGBTakesRedFromTheLowByte) {
  EXPECT_EQ(TColorToRGB(0x332211), MakeRGB(0x11, 0x22, 0x33));
  EXPECT_EQ(TColorToRGBRecord(0x332211), MakeRGB(0x11, 0x22, 0x33));
  EXPECT_EQ(TColorToRGB(clNone), MakeRGB(255, 255, 255));
}

TEST(ColorPacking, SystemColorsResolveThroughThePlatform) {
  for (int i = 0; i < kSystemColorCount; ++i) {
    const TColor sys = TColor(0xFF000000u | uint32_t(i));
    const TColor rgb = GetSysColor(i);
    ASSERT_EQ(uint32_t(rgb) >> 24, 0u) << i;
    EXPECT_EQ(ResolveColor(sys), rgb) << i;
    EXPECT_EQ(TColorToRGB(sys), MakeRGB(uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16))) << i;
    EXPECT_EQ(ColorToARGB(sys, 0xFF), ColorRefToARGB(uint32_t(rgb), 0xFF)) << i;
  }
  // An index the platform does not know is black; plain colours pass through.
  EXPECT_EQ(ResolveColor(TColor(0xFF0000C8u)), 0);
  EXPECT_EQ(ResolveColor(0x123456), 0x123456);
  EXPECT_EQ(ResolveColor(clNone), clNone);
  EXPECT_TRUE(IsSystemColor(TColor(0x80000000u)));
  EXPECT_FALSE(IsSystemColor(clNone));
}

TEST(ColorPacking, EqualityAndAverages) {
  EXPECT_TRUE(RGBEqual(MakeRGB(1, 2, 3), MakeRGB(1, 2, 3)));
  EXPECT_FALSE(RGBEqual(MakeRGB(1, 2, 3), MakeRGB(1, 2, 4)));
  EXPECT_TRUE(RGBAEqual(0x01020304u, 0x01020304u));
  EXPECT_FALSE(RGBAEqual(0x01020304u, 0x02020304u));
  EXPECT_FALSE(RGBAEqual(TRGBA{1, 2, 3, 4}, TRGBA{1, 2, 3, 5}));
  // Halves round down.
  EXPECT_EQ(AverageRGB(MakeRGB(255, 0, 3), MakeRGB(254, 1, 4)), MakeRGB(254, 0, 3));
  EXPECT_EQ(AverageColor(clWhite, clBlack), 0x7F7F7F);
}

TEST(ColorPacking, OffsetRGBHoldsChannelsInRange) {
  struct { TRGB in; int32_t amount; TRGB out; } cases[] = {
      {MakeRGB(250, 10, 0), 10, MakeRGB(255, 20, 10)},
      {MakeRGB(250, 10, 0), -20, MakeRGB(230, 0, 0)},
      {MakeRGB(1, 2, 3), 0, MakeRGB(1, 2, 3)},
      {MakeRGB(1, 2, 3), INT32_MAX, MakeRGB(255, 255, 255)},
      {MakeRGB(1, 2, 3), INT32_MIN, MakeRGB(0, 0, 0)},
  };
  for (auto c : cases) EXPECT_EQ(OffsetRGB(c.in, c.amount), c.out) << c.amount;
}

TEST(ColorPacking, RandomColorStaysInItsRanges) {
  for (int i = 0; i < 500; ++i) {
    const TRGB light = TColorToRGB(RandomColor(true));
    for (uint8_t ch : {light.r, light.g, light.b}) {
      ASSERT_GE(ch, 105);
      ASSERT_LE(ch, 254);
    }
    const TRGB any = TColorToRGB(RandomColor(false));
    for (uint8_t ch : {any.r, any.g, any.b}) ASSERT_LE(ch, 254);
    ASSERT_EQ(uint32_t(RandomColor(false)) >> 24, 0u);
  }
}

}  // namespace
