// Single-pixel access of the container: the typed accessors' layout and
// their Full rule, the any-format pair, the alpha of one pixel and the
// palette.
#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "imaging/container/cmyk_conversion.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// A small image in memory, or in the temporary file (MinFileSize -1).
struct Image {
  TIEBitmap b;
  Image(int32_t w, int32_t h, TIEPixelFormat f, TIELocation where = ieMemory) {
    b.SetMinFileSize(where == ieFile ? -1 : int64_t(1) << 40);
    EXPECT_TRUE(b.Allocate(w, h, f, 0.0));
    EXPECT_EQ(b.Location(), where);
  }
};

uint8_t* RowBytes(TIEBitmap& b, int32_t y) { return static_cast<uint8_t*>(b.GetScanline(y)); }

class PixelAccessTest : public ContainerSettingsTest {
 protected:
  void SetUp() override {
    ContainerSettingsTest::SetUp();
    IEGetGlobalSettings()->GetColorToGrayCoefficients(fR, fG, fB);
  }
  void TearDown() override {
    auto* s = IEGetGlobalSettings();
    s->SetRedToGrayCoef(fR);
    s->SetGreenToGrayCoef(fG);
    s->SetBlueToGrayCoef(fB);
    ContainerSettingsTest::TearDown();
  }
  int32_t fR = 0, fG = 0, fB = 0;
};

// ---- 1-bit pixels --------------------------------------------------------------

struct BitCase {
  const char* Name;
  uint8_t Before;  // byte 1 of row 0
  bool Value;
  uint8_t After;
};

class OneBitWrite : public PixelAccessTest, public ::testing::WithParamInterface<BitCase> {};

// Pixel 9 is bit 0x40 of byte 1; the other seven bits keep their values.
TEST_P(OneBitWrite, TouchesOnlyItsBit) {
  const BitCase& c = GetParam();
  Image img(16, 2, ie1g);
  RowBytes(img.b, 0)[0] = 0x5A;
  RowBytes(img.b, 0)[1] = c.Before;
  img.b.SetPixels_ie1g(9, 0, c.Value);
  EXPECT_EQ(RowBytes(img.b, 0)[1], c.After);
  EXPECT_EQ(RowBytes(img.b, 0)[0], 0x5A);
  EXPECT_EQ(RowBytes(img.b, 1)[1], 0);
  EXPECT_EQ(img.b.GetPixels_ie1g(9, 0), c.Value);
}

INSTANTIATE_TEST_SUITE_P(Golden, OneBitWrite,
                         ::testing::Values(BitCase{"SetOnZero", 0x00, true, 0x40},
                                           BitCase{"SetOnOthers", 0xBF, true, 0xFF},
                                           BitCase{"ClearOnAll", 0xFF, false, 0xBF},
                                           BitCase{"ClearOnZero", 0x00, false, 0x00}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The Full rule of the typed writers ---------------------------------------------

struct FullCase {
  const char* Name;
  TIEPixelFormat Format;
  std::function<void(TIEBitmap&)> Write;
  bool FullAfter;
};

class TypedWriterFull : public PixelAccessTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(TypedWriterFull, ClearsFullOnlyBelowTheMaximum) {
  const FullCase& c = GetParam();
  Image img(4, 3, c.Format);
  img.b.SetFull(true);
  c.Write(img.b);
  EXPECT_EQ(img.b.Full(), c.FullAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TypedWriterFull,
    ::testing::Values(
        FullCase{"OneBitSet", ie1g, [](TIEBitmap& b) { b.SetPixels_ie1g(1, 1, true); }, true},
        FullCase{"OneBitClear", ie1g, [](TIEBitmap& b) { b.SetPixels_ie1g(1, 1, false); }, false},
        FullCase{"Byte255", ie8g, [](TIEBitmap& b) { b.SetPixels_ie8(1, 1, 255); }, true},
        FullCase{"Byte254", ie8g, [](TIEBitmap& b) { b.SetPixels_ie8(1, 1, 254); }, false},
        FullCase{"Word65535", ie16g, [](TIEBitmap& b) { b.SetPixels_ie16g(1, 1, 65535); }, true},
        FullCase{"Word65534", ie16g, [](TIEBitmap& b) { b.SetPixels_ie16g(1, 1, 65534); }, false},
        FullCase{"RGBWhite", ie24RGB, [](TIEBitmap& b) { b.SetPixels_ie24RGB(1, 1, {255, 255, 255}); }, true},
        FullCase{"RGBGreenBelow", ie24RGB, [](TIEBitmap& b) { b.SetPixels_ie24RGB(1, 1, {255, 254, 255}); },
                 false},
        // The fourth byte is not looked at.
        FullCase{"RGBAWhiteTransparent", ie32RGB,
                 [](TIEBitmap& b) { b.SetPixels_ie32RGB(1, 1, {255, 255, 255, 0}); }, true},
        FullCase{"RGBABlueBelow", ie32RGB, [](TIEBitmap& b) { b.SetPixels_ie32RGB(1, 1, {254, 255, 255, 255}); },
                 false},
        FullCase{"FloatOne", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(1, 1, 1.0f); }, true},
        FullCase{"FloatBelowOne", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(1, 1, 0.999f); }, false},
        FullCase{"CMYKNever", ieCMYK, [](TIEBitmap& b) { b.SetPixels_ieCMYK(1, 1, {0, 0, 0, 0}); }, true},
        FullCase{"LabNever", ieCIELab, [](TIEBitmap& b) { b.SetPixels_ieCIELab(1, 1, {0, 0, 0}); }, true},
        FullCase{"RGB48White", ie48RGB, [](TIEBitmap& b) { b.SetPixels_ie48RGB(1, 1, {65535, 65535, 65535}); },
                 true},
        FullCase{"RGB48BlueBelow", ie48RGB,
                 [](TIEBitmap& b) { b.SetPixels_ie48RGB(1, 1, {65535, 65535, 65534}); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// On an alpha channel with Full set: 255 keeps it, 254 clears it, and a later
// 255 does not bring it back.
TEST_F(PixelAccessTest, AlphaChannelFullIsNeverSetAgain) {
  auto alpha = TIEBitmap::CreateAsAlphaChannel(3, 3, ieMemory);
  alpha->SetFull(true);
  alpha->SetPixels_ie8(0, 0, 255);
  EXPECT_TRUE(alpha->Full());
  alpha->SetPixels_ie8(0, 0, 254);
  EXPECT_FALSE(alpha->Full());
  alpha->SetPixels_ie8(0, 0, 255);
  EXPECT_FALSE(alpha->Full());
}

// ---- Layout of the typed accessors, in memory and in the temporary file -------------

class TypedLayout : public PixelAccessTest, public ::testing::WithParamInterface<TIELocation> {};

// Each writer stores its value at its place in row y; the bytes
// are checked through the row, the value read back through the getter.
TEST_P(TypedLayout, WritersStoreWhereTheRowSays) {
  const TIELocation where = GetParam();
  {
    Image img(5, 3, ie24RGB, where);
    img.b.SetPixels_ie24RGB(2, 1, {10, 20, 30});
    const uint8_t* row = RowBytes(img.b, 1);
    EXPECT_EQ(row[6], 10);
    EXPECT_EQ(row[7], 20);
    EXPECT_EQ(row[8], 30);
    EXPECT_EQ(img.b.GetPixels_ie24RGB(2, 1), (TRGB{10, 20, 30}));
    EXPECT_EQ(*img.b.GetPPixels_ie24RGB(2, 1), (TRGB{10, 20, 30}));
    EXPECT_EQ(img.b.GetPixels_ie24RGB(2, 0), (TRGB{}));
  }
  {
    Image img(5, 3, ie32RGB, where);
    img.b.SetPixels_ie32RGB(4, 2, {1, 2, 3, 4});
    const uint8_t* row = RowBytes(img.b, 2);
    EXPECT_EQ(std::memcmp(row + 16, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(img.b.GetPixels_ie32RGB(4, 2), (TRGBA{1, 2, 3, 4}));
    img.b.GetPPixels_ie32RGB(4, 2)->a = 9;
    EXPECT_EQ(img.b.GetPixels_ie32RGB(4, 2).a, 9);
  }
  {
    Image img(5, 3, ie16g, where);
    img.b.SetPixels_ie16g(3, 0, 0xBEEF);
    const uint8_t* row = RowBytes(img.b, 0);
    EXPECT_EQ(row[6] | (row[7] << 8), 0xBEEF);
    EXPECT_EQ(img.b.GetPixels_ie16g(3, 0), 0xBEEF);
  }
  {
    Image img(5, 3, ie48RGB, where);
    img.b.SetPixels_ie48RGB(1, 2, {0x0102, 0x0304, 0x0506});
    const uint8_t* row = RowBytes(img.b, 2);
    // Words r, g, b, little-endian.
    EXPECT_EQ(std::memcmp(row + 6, "\x02\x01\x04\x03\x06\x05", 6), 0);
    EXPECT_EQ(img.b.GetPixels_ie48RGB(1, 2), (TRGB48{0x0102, 0x0304, 0x0506}));
    // A packed record: its member is copied, not bound to a reference.
    const uint16_t green = img.b.GetPPixels_ie48RGB(1, 2)->g;
    EXPECT_EQ(green, 0x0304);
  }
  {
    Image img(5, 3, ie32f, where);
    img.b.SetPixels_ie32f(4, 1, 0.25f);
    float v = 0;
    std::memcpy(&v, RowBytes(img.b, 1) + 16, 4);
    EXPECT_EQ(v, 0.25f);
    EXPECT_EQ(img.b.GetPixels_ie32f(4, 1), 0.25f);
  }
  {
    Image img(5, 3, ieCMYK, where);
    img.b.SetPixels_ieCMYK(1, 1, {5, 6, 7, 8});
    EXPECT_EQ(std::memcmp(RowBytes(img.b, 1) + 4, "\x05\x06\x07\x08", 4), 0);
    EXPECT_EQ(img.b.GetPixels_ieCMYK(1, 1), (TCMYK{5, 6, 7, 8}));
  }
  {
    Image img(5, 3, ieCIELab, where);
    img.b.SetPixels_ieCIELab(2, 2, {50, -3, 4});
    const uint8_t* row = RowBytes(img.b, 2);
    EXPECT_EQ(row[6], 50);
    EXPECT_EQ(int8_t(row[7]), -3);
    EXPECT_EQ(int8_t(row[8]), 4);
    EXPECT_EQ(img.b.GetPixels_ieCIELab(2, 2), (TCIELab{50, -3, 4}));
  }
  {
    Image img(5, 3, ie8g, where);
    img.b.SetPixels_ie8(3, 2, 77);
    EXPECT_EQ(RowBytes(img.b, 2)[3], 77);
    EXPECT_EQ(img.b.GetPixels_ie8(3, 2), 77);
    EXPECT_EQ(img.b.GetPixels_ie8(3, 1), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, TypedLayout, ::testing::Values(ieMemory, ieFile),
                         [](const auto& info) { return info.param == ieMemory ? "Memory" : "File"; });

// ---- Any format as TRGB ---------------------------------------------------------

struct ReadCase {
  const char* Name;
  TIEPixelFormat Format;
  std::function<void(TIEBitmap&)> Prepare;  // writes pixel (1, 1)
  TRGB Expected;
};

class AnyFormatRead : public PixelAccessTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(AnyFormatRead, GivesTheFormatsColour) {
  const ReadCase& c = GetParam();
  Image img(3, 2, c.Format);
  c.Prepare(img.b);
  EXPECT_EQ(img.b.GetPixels(1, 1), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AnyFormatRead,
    ::testing::Values(
        ReadCase{"OneBitWhite", ie1g, [](TIEBitmap& b) { b.SetPixels_ie1g(1, 1, true); }, {255, 255, 255}},
        ReadCase{"OneBitBlack", ie1g, [](TIEBitmap&) {}, {0, 0, 0}},
        ReadCase{"PaletteEntry", ie8p,
                 [](TIEBitmap& b) {
                   b.SetPalette(5, {1, 2, 3});
                   b.SetPixels_ie8(1, 1, 5);
                 },
                 {1, 2, 3}},
        ReadCase{"Grey", ie8g, [](TIEBitmap& b) { b.SetPixels_ie8(1, 1, 77); }, {77, 77, 77}},
        ReadCase{"WordHighByte", ie16g, [](TIEBitmap& b) { b.SetPixels_ie16g(1, 1, 0x12FF); }, {0x12, 0x12, 0x12}},
        ReadCase{"RGB", ie24RGB, [](TIEBitmap& b) { b.SetPixels_ie24RGB(1, 1, {7, 8, 9}); }, {7, 8, 9}},
        ReadCase{"FloatHalf", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(1, 1, 0.5f); }, {127, 127, 127}},
        ReadCase{"FloatOne", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(1, 1, 1.0f); }, {255, 255, 255}},
        // Trunc(2 * 255) = 510 keeps its low byte.
        ReadCase{"FloatTwoKeepsLowByte", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(1, 1, 2.0f); }, {254, 254, 254}},
        ReadCase{"CMYKNoInkIsWhite", ieCMYK, [](TIEBitmap& b) { b.SetPixels_ieCMYK(1, 1, {255, 255, 255, 255}); },
                 {255, 255, 255}},
        ReadCase{"RGB48HighBytes", ie48RGB,
                 [](TIEBitmap& b) { b.SetPixels_ie48RGB(1, 1, {0x1234, 0x5678, 0x9ABC}); },
                 {0x9A, 0x56, 0x12}},
        ReadCase{"LabBlack", ieCIELab, [](TIEBitmap& b) { b.SetPixels_ieCIELab(1, 1, {0, 0, 0}); }, {0, 0, 0}},
        ReadCase{"RGBAWithoutAlpha", ie32RGB, [](TIEBitmap& b) { b.SetPixels_ie32RGB(1, 1, {1, 2, 3, 4}); },
                 {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelAccessTest, EmptyImageReadsBlack) {
  TIEBitmap b;
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{}));
}

// ---- Any format from TRGB -----------------------------------------------------------

// (r 100, g 50, b 200) with the default coefficients 21, 71, 8:
// (2100 + 3550 + 1600) div 100 = 72.
constexpr TRGB kColour{200, 50, 100};

struct WriteCase {
  const char* Name;
  TIEPixelFormat Format;
  TRGB Value;
  std::function<void(TIEBitmap&)> Check;  // of pixel (1, 1)
};

class AnyFormatWrite : public PixelAccessTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(AnyFormatWrite, StoresTheFormatsValue) {
  const WriteCase& c = GetParam();
  auto* s = IEGetGlobalSettings();
  s->SetRedToGrayCoef(21);
  s->SetGreenToGrayCoef(71);
  s->SetBlueToGrayCoef(8);
  Image img(3, 2, c.Format);
  img.b.SetPixels(1, 1, c.Value);
  c.Check(img.b);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AnyFormatWrite,
    ::testing::Values(
        WriteCase{"GreyOfCoefficients", ie8g, kColour, [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie8(1, 1), 72); }},
        WriteCase{"WordIsGreyTimes257", ie16g, kColour,
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie16g(1, 1), 72 * 257); }},
        WriteCase{"FloatIsGreyOver255", ie32f, kColour,
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie32f(1, 1), 72.0f / 255.0f); }},
        WriteCase{"RGB", ie24RGB, kColour, [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), kColour); }},
        WriteCase{"RGBAOpaque", ie32RGB, kColour,
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie32RGB(1, 1), (TRGBA{200, 50, 100, 255})); }},
        WriteCase{"RGB48Times257", ie48RGB, kColour,
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie48RGB(1, 1), (TRGB48{25700, 12850, 51400})); }},
        WriteCase{"CMYKOfWhiteIsNoInk", ieCMYK, {255, 255, 255},
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ieCMYK(1, 1), (TCMYK{255, 255, 255, 255})); }},
        // Any non-zero channel sets the bit.
        WriteCase{"OneBitAnyChannel", ie1g, {0, 0, 1}, [](TIEBitmap& b) { EXPECT_TRUE(b.GetPixels_ie1g(1, 1)); }},
        WriteCase{"OneBitBlackClears", ie1g, {0, 0, 0}, [](TIEBitmap& b) { EXPECT_FALSE(b.GetPixels_ie1g(1, 1)); }},
        // No palette search: the index stays.
        WriteCase{"PaletteUnchanged", ie8p, {255, 255, 255},
                  [](TIEBitmap& b) { EXPECT_EQ(b.GetPixels_ie8(1, 1), 0); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PixelAccessTest, SetPixelsOnOneBitLeavesFullAlone) {
  Image img(8, 1, ie1g);
  img.b.SetFull(true);
  img.b.SetPixels(0, 0, {0, 0, 0});
  EXPECT_TRUE(img.b.Full());
  EXPECT_FALSE(img.b.GetPixels_ie1g(0, 0));
}

TEST_F(PixelAccessTest, SetPixelsReadsTheCoefficientsOnEveryCall) {
  Image img(2, 1, ie8g);
  img.b.SetPixels(0, 0, kColour);
  auto* s = IEGetGlobalSettings();
  s->SetRedToGrayCoef(30);
  s->SetGreenToGrayCoef(59);
  s->SetBlueToGrayCoef(11);
  img.b.SetPixels(1, 0, kColour);
  EXPECT_EQ(img.b.GetPixels_ie8(0, 0), 72);
  // (3000 + 2950 + 2200) div 100 = 81.
  EXPECT_EQ(img.b.GetPixels_ie8(1, 0), 81);
}

// ---- Alpha of one pixel -----------------------------------------------------------

TEST_F(PixelAccessTest, GetAlphaCreatesAnOpaqueChannel) {
  Image img(4, 4, ie24RGB);
  ASSERT_FALSE(img.b.HasAlphaChannel(false));
  EXPECT_EQ(img.b.GetAlpha(2, 3), 255);
  ASSERT_TRUE(img.b.HasAlphaChannel(false));
  EXPECT_EQ(img.b.AlphaChannel()->GetPixels_ie8(0, 0), 255);
}

TEST_F(PixelAccessTest, SetAlphaWritesTheChannelAndRaisesChanged) {
  Image img(4, 4, ie24RGB);
  int changes = 0;
  img.b.SetOnChanged([&](TObject*) { ++changes; });
  img.b.SetAlpha(1, 2, 40);
  EXPECT_EQ(img.b.GetAlpha(1, 2), 40);
  EXPECT_EQ(img.b.AlphaChannel()->GetPixels_ie8(1, 2), 40);
  EXPECT_EQ(img.b.GetAlpha(2, 1), 255);
  EXPECT_FALSE(img.b.AlphaChannel()->Full());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(img.b.Modified());
}

TEST_F(PixelAccessTest, AlphaOfAnAlphaChannelIsItsOwnPixel) {
  auto alpha = TIEBitmap::CreateAsAlphaChannel(3, 3, ieMemory);
  alpha->SetFull(true);
  alpha->SetAlpha(2, 2, 9);
  EXPECT_EQ(alpha->GetPixels_ie8(2, 2), 9);
  EXPECT_EQ(alpha->GetAlpha(2, 2), 9);
  EXPECT_FALSE(alpha->Full());
}

TEST_F(PixelAccessTest, AlphaInsideRGBAPixels) {
  Image img(3, 3, ie32RGB);
  img.b.SetPixels_ie32RGB(1, 1, {10, 20, 30, 255});
  img.b.SetAlphaLocation(iaRGBA);
  ASSERT_EQ(img.b.AlphaLocation(), iaRGBA);
  img.b.SetAlpha(1, 1, 77);
  EXPECT_EQ(img.b.GetPixels_ie32RGB(1, 1), (TRGBA{10, 20, 30, 77}));
  EXPECT_EQ(img.b.GetAlpha(1, 1), 77);
  EXPECT_FALSE(img.b.HasAlphaChannel(false));
}

// ---- Virtual pixels --------------------------------------------------------------

TEST_F(PixelAccessTest, ByteReaderAsksTheVirtualPixelEvent) {
  Image img(4, 4, ie8g);
  img.b.SetPixels_ie8(1, 2, 5);
  int calls = 0;
  try {
    img.b.SetOnRenderVirtualPixel([&](TObject* Sender, int32_t x, int32_t y, void* out) {
      ++calls;
      EXPECT_EQ(Sender, &img.b);
      *static_cast<uint8_t*>(out) = uint8_t(x * 10 + y);
    });
  } catch (const EIEException& e) {
    GTEST_SKIP() << e.what();
  }
  EXPECT_EQ(img.b.GetPixels_ie8(1, 2), 12);
  EXPECT_EQ(calls, 1);
}

// ---- Palette ---------------------------------------------------------------------

TEST_F(PixelAccessTest, PaletteIndexOutsideIsIgnored) {
  Image img(2, 2, ie8p);
  ASSERT_EQ(img.b.PaletteLength(), 256);
  img.b.SetPalette(255, {1, 2, 3});
  int changes = 0;
  img.b.SetOnChanged([&](TObject*) { ++changes; });
  for (int32_t index : {256, -1, 100000}) {
    img.b.SetPalette(index, {9, 9, 9});
    // No entry to give: the default (black) record.
    EXPECT_EQ(img.b.GetPalette(index), (TRGB{})) << index;
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(img.b.GetPalette(255), (TRGB{1, 2, 3}));
  img.b.SetPalette(0, {4, 5, 6});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(static_cast<const TRGB*>(img.b.PaletteBuffer())[0], (TRGB{4, 5, 6}));
}

TEST_F(PixelAccessTest, PaletteOfAPlatformBitmapFollows) {
  TIEBitmap b;
  b.SetLocation(ieTBitmap);
  ASSERT_TRUE(b.Allocate(2, 2, ie8p, 0.0));
  ASSERT_EQ(b.Location(), ieTBitmap);
  b.SetPalette(3, {10, 20, 30});
  TRGBQuad entry;
  ASSERT_EQ(b.VclBitmap()->GetDIBColorTable(3, 1, &entry), 1);
  EXPECT_EQ(entry, (TRGBQuad{10, 20, 30, 0}));
}

TEST_F(PixelAccessTest, PaletteUsedIsStoredAsGiven) {
  TIEBitmap b;
  EXPECT_EQ(b.PaletteUsed(), 256);
  EXPECT_EQ(b.PaletteBuffer(), nullptr);
  EXPECT_EQ(b.PaletteLength(), 0);
  b.SetPaletteUsed(-5);
  EXPECT_EQ(b.PaletteUsed(), -5);
}

TEST_F(PixelAccessTest, CopyPaletteTo) {
  Image src(2, 2, ie8p), dst(2, 2, ie8p);
  src.b.SetPalette(7, {1, 1, 1});
  src.b.SetPaletteUsed(16);
  src.b.CopyPaletteTo(&dst.b);
  EXPECT_EQ(dst.b.GetPalette(7), (TRGB{1, 1, 1}));
  EXPECT_EQ(dst.b.PaletteUsed(), 16);
  // Onto itself nothing is lost.
  src.b.CopyPaletteTo(&src.b);
  EXPECT_EQ(src.b.GetPalette(7), (TRGB{1, 1, 1}));
  // An empty palette empties the destination's.
  TIEBitmap empty;
  empty.CopyPaletteTo(&dst.b);
  EXPECT_EQ(dst.b.PaletteLength(), 0);
  EXPECT_EQ(dst.b.PaletteUsed(), 256);
  EXPECT_TRUE(dst.b.IsPaletteNull());
  EXPECT_FALSE(src.b.IsPaletteNull());
}

}  // namespace
