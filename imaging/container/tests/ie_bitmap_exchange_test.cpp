// Exchange with the platform bitmap: every container format written into a
// TBitmap, and every platform format taken back, with the golden values of
// the packed 15- and 16-bit words and the sub-byte layouts.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>

#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/image_memory.h"
#include "platform/graphics/bitmap.h"
#include "platform/widgets/image_list.h"

namespace {

uint8_t ByteAt(TBitmap& b, int32_t x, int32_t y) { return static_cast<const uint8_t*>(b.ScanLine(y))[x]; }

void PutWord(TBitmap& b, int32_t x, int32_t y, uint16_t w) {
  auto* row = static_cast<uint8_t*>(b.ScanLine(y));
  row[2 * x] = uint8_t(w & 0xFFu);
  row[2 * x + 1] = uint8_t(w >> 8);
}

// ---- Container into platform bitmap --------------------------------------------------

TEST(CopyToTBitmapTest, Grey16KeepsTheHighByteOnAGreyTable) {
  TIEBitmap b(3, 2, ie16g, 0.0);
  static_cast<uint16_t*>(b.GetScanline(1))[2] = 0x1234;
  TBitmap dest;
  b.CopyToTBitmap(&dest, false);
  ASSERT_EQ(dest.PixelFormat(), pf8bit);
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(dest.Height(), 2);
  EXPECT_EQ(ByteAt(dest, 2, 1), 0x12);
  TRGBQuad q[256];
  ASSERT_EQ(dest.GetDIBColorTable(0, 256, q), 256);
  EXPECT_EQ(q[0x12], (TRGBQuad{0x12, 0x12, 0x12, 0}));
}

TEST(CopyToTBitmapTest, FloatGreyIsTruncatedAndHostileValuesDoNotTrap) {
  TIEBitmap b(4, 1, ie32f, 0.0);
  auto* row = static_cast<float*>(b.GetScanline(0));
  row[0] = 0.5f;           // 127.5 -> 127
  row[1] = 1.0f;           // 255
  row[2] = 2.0f;           // 510 keeps its low byte 0xFE
  row[3] = std::nanf("");  // no value: 0
  TBitmap dest;
  b.CopyToTBitmap(&dest, false);
  EXPECT_EQ(ByteAt(dest, 0, 0), 127);
  EXPECT_EQ(ByteAt(dest, 1, 0), 255);
  EXPECT_EQ(ByteAt(dest, 2, 0), 0xFE);
  EXPECT_EQ(ByteAt(dest, 3, 0), 0);
}

TEST(CopyToTBitmapTest, PaletteAndMonochromeLayouts) {
  TIEBitmap p(2, 1, ie8p, 0.0);
  p.SetPalette(7, TRGB{1, 2, 3});
  static_cast<uint8_t*>(p.GetScanline(0))[1] = 7;
  TBitmap dest;
  p.CopyToTBitmap(&dest, false);
  ASSERT_EQ(dest.PixelFormat(), pf8bit);
  EXPECT_EQ(ByteAt(dest, 1, 0), 7);
  TRGBQuad q[256];
  dest.GetDIBColorTable(0, 256, q);
  EXPECT_EQ(q[7], (TRGBQuad{1, 2, 3, 0}));

  TIEBitmap g(10, 1, ie1g, 0.0);
  static_cast<uint8_t*>(g.GetScanline(0))[0] = 0xA5;
  TBitmap mono;
  g.CopyToTBitmap(&mono, false);
  EXPECT_TRUE(mono.Monochrome());
  EXPECT_EQ(ByteAt(mono, 0, 0), 0xA5);
}

TEST(CopyToTBitmapTest, AlphaGoesIntoTheFourthByteOnRequest) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(1, 1, TRGB{10, 20, 30});
  b.AlphaChannel()->Fill(0.0);
  static_cast<uint8_t*>(b.AlphaChannel()->GetScanline(1))[1] = 77;
  TBitmap dest;
  b.CopyToTBitmap(&dest, true);
  ASSERT_EQ(dest.PixelFormat(), pf32bit);
  const auto* px = static_cast<const uint8_t*>(dest.ScanLine(1)) + 4;
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 30);
  EXPECT_EQ(px[3], 77);
}

struct UnsupportedCase {
  TIEPixelFormat Format;
  const char* Message;
};

class CopyToTBitmapUnsupported : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(CopyToTBitmapUnsupported, RaisesAfterShrinkingTheDestination) {
  TIEBitmap b(5, 5, GetParam().Format, 0.0);
  TBitmap dest(8, 8);
  try {
    b.CopyToTBitmap(&dest, false);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QString::fromLatin1(GetParam().Message));
  }
  EXPECT_EQ(dest.Width(), 1);
  EXPECT_EQ(dest.Height(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, CopyToTBitmapUnsupported,
                         ::testing::Values(UnsupportedCase{ieCMYK, "CMYK to TBitmap not supported"},
                                           UnsupportedCase{ie48RGB, "RGB48 to TBitmap not supported"},
                                           UnsupportedCase{ieCIELab, "CIELab to TBitmap not supported"}));

// ---- Platform bitmap into container --------------------------------------------------

struct PackedCase {
  TPixelFormat Format;
  uint16_t Word;
  TRGB Expected;
};

class CopyFromPackedWords : public ::testing::TestWithParam<PackedCase> {};

TEST_P(CopyFromPackedWords, ExpandsEachChannel) {
  const PackedCase& c = GetParam();
  TBitmap source;
  source.SetPixelFormat(c.Format);
  source.SetSize(3, 2);
  PutWord(source, 2, 1, c.Word);
  TIEBitmap b;
  b.CopyFromTBitmap(&source, false);
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 1), c.Expected);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Words, CopyFromPackedWords,
                         ::testing::Values(PackedCase{pf16bit, 0xFFFF, TRGB{248, 252, 248}},
                                           PackedCase{pf15bit, 0x7FFF, TRGB{248, 248, 248}},
                                           // r 10000, g 000001, b 00001 in 5-6-5; r 10000, g 00001, b 00001 in 5-5-5
                                           PackedCase{pf16bit, 0x8021, TRGB{8, 4, 128}},
                                           PackedCase{pf15bit, 0x4021, TRGB{8, 8, 128}}));

TEST(CopyFromTBitmapTest, FourBitThirdPixelIsTheHighNibbleOfTheSecondByte) {
  TBitmap source;
  source.SetPixelFormat(pf4bit);
  source.SetSize(3, 1);
  TRGBQuad table[16] = {};
  table[0xC] = TRGBQuad{9, 8, 7, 0};
  source.SetDIBColorTable(0, 16, table);
  auto* row = static_cast<uint8_t*>(source.ScanLine(0));
  row[0] = 0x12;
  row[1] = 0xC0;
  TIEBitmap b;
  b.CopyFromTBitmap(&source, false);
  ASSERT_EQ(b.PixelFormat(), ie8p);
  EXPECT_EQ(b.GetPixels_ie8(0, 0), 1);
  EXPECT_EQ(b.GetPixels_ie8(1, 0), 2);
  EXPECT_EQ(b.GetPixels_ie8(2, 0), 0xC);
  EXPECT_EQ(b.GetPalette(0xC), (TRGB{9, 8, 7}));
}

TEST(CopyFromTBitmapTest, OneBitKeepsBitsOrBecomesIndicesByItsTable) {
  TBitmap mono;
  mono.SetPixelFormat(pf1bit);
  mono.SetMonochrome(true);
  mono.SetSize(9, 1);
  static_cast<uint8_t*>(mono.ScanLine(0))[0] = 0x81;
  static_cast<uint8_t*>(mono.ScanLine(0))[1] = 0x80;
  TIEBitmap b;
  b.CopyFromTBitmap(&mono, false);
  ASSERT_EQ(b.PixelFormat(), ie1g);
  EXPECT_TRUE(b.GetPixels_ie1g(0, 0));
  EXPECT_FALSE(b.GetPixels_ie1g(1, 0));
  EXPECT_TRUE(b.GetPixels_ie1g(7, 0));
  EXPECT_TRUE(b.GetPixels_ie1g(8, 0));

  TBitmap coloured;
  coloured.SetPixelFormat(pf1bit);
  coloured.SetSize(9, 1);
  const TRGBQuad table[2] = {TRGBQuad{0, 0, 255, 0}, TRGBQuad{0, 255, 0, 0}};
  coloured.SetDIBColorTable(0, 2, table);
  ASSERT_FALSE(coloured.Monochrome());
  static_cast<uint8_t*>(coloured.ScanLine(0))[0] = 0x40;
  static_cast<uint8_t*>(coloured.ScanLine(0))[1] = 0x80;
  TIEBitmap c;
  c.CopyFromTBitmap(&coloured, false);
  ASSERT_EQ(c.PixelFormat(), ie8p);
  EXPECT_EQ(c.GetPixels_ie8(0, 0), 0);
  EXPECT_EQ(c.GetPixels_ie8(1, 0), 1);
  EXPECT_EQ(c.GetPixels_ie8(8, 0), 1);
  EXPECT_EQ(c.GetPalette(0), (TRGB{0, 0, 255}));
  EXPECT_EQ(c.GetPalette(1), (TRGB{0, 255, 0}));
}

TEST(CopyFromTBitmapTest, ThirtyTwoBitsWithAndWithoutSynchronizing) {
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(2, 2);
  auto* px = static_cast<uint8_t*>(source.ScanLine(1)) + 4;
  px[0] = 1;
  px[1] = 2;
  px[2] = 3;
  px[3] = 40;

  TIEBitmap synced;
  synced.CopyFromTBitmap(&source, true);
  EXPECT_EQ(synced.PixelFormat(), ie24RGB);
  ASSERT_TRUE(synced.HasAlphaChannel(false));
  EXPECT_EQ(static_cast<const uint8_t*>(synced.AlphaChannel()->GetScanline(1))[1], 40);
  EXPECT_EQ(synced.GetPixels_ie24RGB(1, 1), (TRGB{1, 2, 3}));

  TIEBitmap raw;
  raw.CopyFromTBitmap(&source, false);
  EXPECT_EQ(raw.PixelFormat(), ie32RGB);
  EXPECT_EQ(raw.AlphaLocation(), iaRGBA);
  EXPECT_EQ(raw.GetPixels_ie32RGB(1, 1).a, 40);
}

TEST(CopyFromTBitmapTest, RoundTripOf24BitPixels) {
  TIEBitmap b(5, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x * y)});
  TBitmap bitmap;
  b.CopyToTBitmap(&bitmap, false);
  EXPECT_EQ(static_cast<const TRGB*>(bitmap.ScanLine(2))[4], (TRGB{4, 2, 8}));  // rows top-down
  TIEBitmap back;
  int changes = 0;
  back.SetOnChanged([&](TObject*) { ++changes; });
  back.CopyFromTBitmap(&bitmap, false);
  EXPECT_GE(changes, 1);
  EXPECT_FALSE(back.Full());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixels_ie24RGB(x, y), b.GetPixels_ie24RGB(x, y));
}

TEST(CopyFromTBitmapTest, PlatformLocationTakesACopyAndLeavesTheSourceAlone) {
  TBitmap source;
  source.SetPixelFormat(pf16bit);
  source.SetSize(2, 1);
  PutWord(source, 1, 0, 0xFFFF);
  TIEBitmap b;
  b.SetLocation(ieTBitmap);
  b.CopyFromTBitmap(&source, false);
  EXPECT_EQ(source.PixelFormat(), pf16bit);
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.Width(), 2);
  const TRGB p = b.GetPixels_ie24RGB(1, 0);
  EXPECT_GE(p.r, 248);
  EXPECT_GE(p.g, 248);
  EXPECT_GE(p.b, 248);
}

}  // namespace

// ---- Packed DIBs ----------------------------------------------------------------------

namespace dib {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A 40-byte header, Colours table entries, and room for the rows.
std::vector<uint8_t> Header(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression, uint32_t Colours, size_t Extra) {
  std::vector<uint8_t> v(40 + 4 * size_t(Colours) + Extra);
  Put32(v, 0, 40);
  Put32(v, 4, uint32_t(W));
  Put32(v, 8, uint32_t(H));
  v[12] = 1;
  v[14] = uint8_t(Bits);
  Put32(v, 16, Compression);
  Put32(v, 32, Colours);
  return v;
}

}  // namespace dib

TEST(DIBTest, CreateDIBIsReadByAnIndependentDecoder) {
  TIEBitmap b(5, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(10 * x), uint8_t(50 * y), 200});
  TIEGlobalMemory packed = b.CreateDIB();
  ASSERT_FALSE(packed.IsNull());
  ASSERT_EQ(packed.Size(), 40u + 16u * 3u);
  // A BMP file is the packed DIB behind a 14-byte file header.
  QByteArray file("BM", 2);
  const uint32_t total = uint32_t(14 + packed.Size());
  const uint8_t fileHeader[12] = {
      uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24), 0, 0, 0, 0, 54, 0, 0, 0};
  file.append(reinterpret_cast<const char*>(fileHeader), 12);
  file.append(reinterpret_cast<const char*>(packed.Lock()), qsizetype(packed.Size()));
  QImage image;
  ASSERT_TRUE(image.loadFromData(file, "BMP"));
  ASSERT_EQ(image.width(), 5);
  ASSERT_EQ(image.height(), 3);
  EXPECT_EQ(image.pixel(4, 0), qRgb(200, 0, 40));
  EXPECT_EQ(image.pixel(1, 2), qRgb(200, 100, 10));

  TIEBitmap back;
  back.CopyFromDIB(packed);
  ASSERT_EQ(back.PixelFormat(), ie24RGB);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixels_ie24RGB(x, y), b.GetPixels_ie24RGB(x, y));
}

TEST(DIBTest, RectangleAndIndexedFormatsRoundTrip) {
  TIEBitmap b(20, 4, ie1g, 0.0);
  b.SetPixels_ie1g(9, 2, true);
  TIEGlobalMemory part = b.CreateDIB(8, 1, 12, 0);  // columns 8..11, rows 1..3
  TIEBitmap back;
  back.CopyFromDIB(part);
  ASSERT_EQ(back.PixelFormat(), ie1g);
  ASSERT_EQ(back.Width(), 4);
  ASSERT_EQ(back.Height(), 3);
  EXPECT_TRUE(back.GetPixels_ie1g(1, 1));
  EXPECT_FALSE(back.GetPixels_ie1g(0, 1));

  TIEBitmap p(3, 2, ie8p, 0.0);
  p.SetPalette(5, TRGB{1, 2, 3});
  p.SetPixels_ie8(2, 1, 5);
  TIEBitmap q;
  q.CopyFromDIB(p.CreateDIB());
  ASSERT_EQ(q.PixelFormat(), ie8p);
  EXPECT_EQ(q.GetPixels_ie8(2, 1), 5);
  EXPECT_EQ(q.GetPalette(5), (TRGB{1, 2, 3}));
}

TEST(DIBTest, TopDownAndBitfieldsDIBs) {
  // 2 x 2, 16 bits, 5-6-5 masks after the header, rows top-down.
  std::vector<uint8_t> v = dib::Header(2, -2, 16, 3, 0, 12 + 8);
  dib::Put32(v, 40, 0xF800);
  dib::Put32(v, 44, 0x07E0);
  dib::Put32(v, 48, 0x001F);
  v[52] = 0xFF;  // top-left 0xFFFF
  v[53] = 0xFF;
  v[56 + 2] = 0x1F;  // bottom-right: blue only
  TIEBitmap b;
  b.CopyFromDIB(v.data(), int64_t(v.size()), nullptr, 0);
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{248, 252, 248}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{248, 0, 0}));
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{0, 0, 0}));
}

struct HostileDIBCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

std::vector<HostileDIBCase> HostileDIBs() {
  std::vector<HostileDIBCase> out;
  out.push_back({"ShorterThanAHeader", std::vector<uint8_t>(39)});
  auto v = dib::Header(4, 4, 24, 0, 0, 16 * 4);
  dib::Put32(v, 0, 4000);  // header larger than the block
  out.push_back({"HeaderSizePastTheEnd", v});
  out.push_back({"RowsMissing", dib::Header(4, 4, 24, 0, 0, 12 * 4 - 1)});
  out.push_back({"HugeWidth", dib::Header(0x7FFFFFFF, 1, 24, 0, 0, 16)});
  out.push_back({"HugeNegativeHeight", dib::Header(1, int32_t(0x80000000u), 24, 0, 0, 16)});
  out.push_back({"ZeroWidth", dib::Header(0, 1, 24, 0, 0, 16)});
  out.push_back({"OddBitCount", dib::Header(2, 2, 7, 0, 0, 16)});
  out.push_back({"Compressed", dib::Header(2, 2, 8, 1, 0, 256 * 4 + 16)});
  out.push_back({"TooManyColours", dib::Header(2, 2, 1, 0, 3, 16)});
  auto table = dib::Header(2, 2, 8, 0, 0, 0);
  table.resize(40 + 100);  // colour table cut short
  out.push_back({"ColourTableCut", table});
  out.push_back({"MasksMissing", dib::Header(1, 1, 32, 3, 0, 0)});
  return out;
}

class DIBRejects : public ::testing::TestWithParam<HostileDIBCase> {};

TEST_P(DIBRejects, LeavesTheImageAsItWas) {
  TIEBitmap b(3, 3, ie24RGB, double(clRed));
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  const std::vector<uint8_t>& bytes = GetParam().Bytes;
  b.CopyFromDIB(bytes.data(), int64_t(bytes.size()), nullptr, 0);
  TIEGlobalMemory block = TIEGlobalMemory::FromBytes(bytes.data(), bytes.size());
  b.CopyFromDIB(block);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), (TRGB{0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Headers, DIBRejects, ::testing::ValuesIn(HostileDIBs()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DIBTest, SeparatePixelBlockIsCheckedToo) {
  std::vector<uint8_t> header = dib::Header(2, 2, 24, 0, 0, 0);
  std::vector<uint8_t> pixels(16);
  pixels[8 + 2] = 0x7F;  // top row (stored second), first pixel red
  TIEBitmap b(1, 1, ie24RGB, 0.0);
  b.CopyFromDIB(header.data(), int64_t(header.size()), pixels.data(), 15);
  EXPECT_EQ(b.Width(), 1);  // one byte short: refused
  b.CopyFromDIB(header.data(), int64_t(header.size()), pixels.data(), 16);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0x7F}));
}

// ---- Clipboard ------------------------------------------------------------------------

TEST(ClipboardTest, TooNarrowImagesAreNotPut) {
  TIEBitmap b(1, 100, ie24RGB, 0.0);
  EXPECT_FALSE(b.CopyToClipboard(true, true, 96, 96));
  TIEBitmap c(100, 1, ie24RGB, 0.0);
  EXPECT_FALSE(c.CopyToClipboard(true, true, 96, 96));
}

TEST(ClipboardTest, CopiedImageIsPastedBack) {
  TIEBitmap b(6, 4, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(5, 3, TRGB{1, 2, 3});
  b.AlphaChannel()->Fill(255.0);
  static_cast<uint8_t*>(b.AlphaChannel()->GetScanline(0))[0] = 9;
  if (!b.CopyToClipboard(true, true, 96, 96)) GTEST_SKIP() << "no clipboard on this platform";
  TIEBitmap pasted;
  ASSERT_TRUE(pasted.PasteFromClipboard());
  ASSERT_EQ(pasted.Width(), 6);
  ASSERT_EQ(pasted.Height(), 4);
  EXPECT_EQ(pasted.GetPixels_ie24RGB(5, 3), (TRGB{1, 2, 3}));
  // The raw format comes first and carries the alpha channel.
  ASSERT_TRUE(pasted.HasAlphaChannel(false));
  EXPECT_EQ(static_cast<const uint8_t*>(pasted.AlphaChannel()->GetScanline(0))[0], 9);
}

// ---- DIB-section bitmaps --------------------------------------------------------------

TEST(DibSectionTest, MergeNearTheRightEdgeCopiesOnlyWhatFits) {
  TIEDibbitmap source;
  ASSERT_TRUE(source.AllocateBits(10, 2, 24));
  for (int32_t x = 0; x < 10; ++x) static_cast<TRGB*>(source.GetScanline(1))[x] = TRGB{uint8_t(x + 1), 0, 0};
  TIEBitmap b(8, 4, ie24RGB, 0.0);
  b.MergeFromTDibBitmap(&source, 6, 2);
  EXPECT_EQ(b.GetPixels_ie24RGB(6, 3), (TRGB{1, 0, 0}));
  EXPECT_EQ(b.GetPixels_ie24RGB(7, 3), (TRGB{2, 0, 0}));
  EXPECT_EQ(b.GetPixels_ie24RGB(5, 3), (TRGB{0, 0, 0}));
  b.MergeFromTDibBitmap(&source, -1, 0);  // outside: nothing
  b.MergeFromTDibBitmap(&source, 8, 0);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{0, 0, 0}));
}

TEST(DibSectionTest, OneBitMergeKeepsTheNeighbouringBits) {
  TIEDibbitmap source;
  ASSERT_TRUE(source.AllocateBits(3, 1, 1));
  static_cast<uint8_t*>(source.GetScanline(0))[0] = 0xA0;  // 1 0 1
  TIEBitmap b(16, 1, ie1g, 0.0);
  static_cast<uint8_t*>(b.GetScanline(0))[0] = 0xFF;
  b.MergeFromTDibBitmap(&source, 3, 0);
  EXPECT_EQ(static_cast<const uint8_t*>(b.GetScanline(0))[0], 0xF7);  // 111 101 11
}

TEST(DibSectionTest, CopyToAndFromTakeTheRectangle) {
  TIEBitmap b(6, 5, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(3, 2, TRGB{4, 5, 6});
  TIEDibbitmap dest;
  ASSERT_TRUE(dest.AllocateBits(2, 2, 24));
  b.CopyToTDibBitmap(&dest, 2, 1, 10, 10);
  EXPECT_EQ(static_cast<const TRGB*>(dest.GetScanline(1))[1], (TRGB{4, 5, 6}));
  TIEBitmap back;
  back.CopyFromTDibBitmap(&dest);
  ASSERT_EQ(back.PixelFormat(), ie24RGB);
  ASSERT_EQ(back.Width(), 2);
  EXPECT_EQ(back.GetPixels_ie24RGB(1, 1), (TRGB{4, 5, 6}));
}

// ---- Image lists -------------------------------------------------------------------

TEST(AddToImageListTest, AlphaBecomesTheListMask) {
  TIEBitmap image(3, 1, ie24RGB, 0.0);
  auto* a = static_cast<uint8_t*>(image.AlphaChannel()->GetScanline(0));
  a[0] = 124;  // mask 255: transparent
  a[1] = 125;  // mask 130: still light, transparent
  a[2] = 255;  // mask 0: opaque
  TCustomImageList list(3, 1);
  image.AddToImageList(&list, false);
  ASSERT_EQ(list.Count(), 1);
  const QImage added = list.Image(0);
  EXPECT_EQ(qAlpha(added.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(added.pixel(1, 0)), 0);
  EXPECT_EQ(qAlpha(added.pixel(2, 0)), 255);
  // The mask was made on a copy: the image keeps its alpha.
  EXPECT_EQ(static_cast<uint8_t*>(image.AlphaChannel()->GetScanline(0))[0], 124);
}

TEST(AddToImageListTest, WithoutAnAlphaChannelTheMaskFormRaises) {
  TIEBitmap image(2, 2, ie24RGB, 0.0);
  TCustomImageList list(2, 2);
  try {
    image.AddToImageList(&list, false);
    FAIL() << "expected EIEException";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Alpha channel"));
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST(AddToImageListTest, Alpha32FormCarriesTheAlphaInTheFourthByte) {
  TIEBitmap image(2, 1, ie24RGB, 0.0);
  auto* a = static_cast<uint8_t*>(image.AlphaChannel()->GetScanline(0));
  a[0] = 0;
  a[1] = 200;
  TCustomImageList list(2, 1);
  image.AddToImageList(&list, true);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(list.Image(0).pixel(1, 0)), 200);
}
