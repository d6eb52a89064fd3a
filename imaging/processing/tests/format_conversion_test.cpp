// The 1-bit expansion, the two-colour shortcut of the 1-bit writers and the
// conversion commands.
#include "imaging/processing/exchange/format_conversion.h"

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

namespace {

using namespace proc_test;

TEST(Expand1Bit, TenPixelsWideGiveTenPixelRows) {
  TIEBitmap bits(10, 2, ie1g, 0.0);
  bits.SetPixels_ie1g(0, 0, true);
  bits.SetPixels_ie1g(9, 1, true);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&bits);
  proc.ConvertTo24Bit();
  ASSERT_EQ(bits.PixelFormat(), ie24RGB);
  EXPECT_EQ(bits.Width(), 10);
  EXPECT_EQ(bits.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(bits.GetPixels_ie24RGB(8, 1), (TRGB{0, 0, 0}));
  EXPECT_EQ(bits.GetPixels_ie24RGB(9, 1), (TRGB{255, 255, 255}));
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Convert to 24bit"));
  proc.ConvertTo24Bit();  // no longer 1-bit: nothing, no second entry
  EXPECT_EQ(proc.UndoCount(), 1);
}

TEST(TwoColours, BitZeroIsTheDarkerColour) {
  for (bool whiteFirst : {true, false}) {
    TIEBitmap image(4, 1, ie24RGB, 0.0);
    image.SetPixels_ie24RGB(whiteFirst ? 0 : 3, 0, TRGB{255, 255, 255});
    TRGB c0, c1;
    auto bits = IETwoColorBitmapTo1Bit(&image, c0, c1);
    ASSERT_TRUE(bits);
    EXPECT_EQ(c0, (TRGB{0, 0, 0}));
    EXPECT_EQ(c1, (TRGB{255, 255, 255}));
    EXPECT_EQ(bits->GetPixels_ie1g(whiteFirst ? 0 : 3, 0), true);
    EXPECT_EQ(bits->GetPixels_ie1g(1, 0), false);
  }
  TIEBitmap one(4, 4, ie24RGB, 0.0), three(3, 1, ie24RGB, 0.0);
  three.SetPixels_ie24RGB(1, 0, TRGB{1, 1, 1});
  three.SetPixels_ie24RGB(2, 0, TRGB{2, 2, 2});
  TRGB c0, c1;
  EXPECT_FALSE(IETwoColorBitmapTo1Bit(&one, c0, c1));
  EXPECT_FALSE(IETwoColorBitmapTo1Bit(&three, c0, c1));
  auto always = IEBitmapTo1Bit(&three, c0, c1, false);
  ASSERT_TRUE(always);
  EXPECT_EQ(always->PixelFormat(), ie1g);
}

TEST(Invert, BuffersAndRows) {
  uint8_t b[3] = {0, 0x0F, 0xFF};
  IEInvertBuffer(b, 3);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xF0);
  EXPECT_EQ(b[2], 0);
  IEInvertBuffer(b, 0);
  IEInvertBuffer(nullptr, 5);
  TIEBitmap bits(9, 1, ie1g, 0.0);
  IEInvertRowBits(&bits);
  for (int32_t x = 0; x < 9; ++x) EXPECT_TRUE(bits.GetPixels_ie1g(x, 0));
}

TEST(ConvertTo, WithoutTheSystemConverterRefusesAndKeepsTheUndoStore) {
  TIEBitmap image;
  FillPattern(image, 8, 8);
  const std::vector<uint8_t> before = AllBytes(image);
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&image);
  EXPECT_FALSE(proc.ConvertTo(ie8p, ieptMedianCut, iedtErrorDiffusion));
  EXPECT_FALSE(proc.ConvertTo(ie8p, std::vector<TRGB>{TRGB{}, TRGB{255, 255, 255}}, iedtSolid, true));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(AllBytes(image), before);
}

}  // namespace
