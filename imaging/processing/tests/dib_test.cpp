// Packed DIBs: what we write is decoded by netpbm's bmptopnm (behind a BMP
// file header) into our pixels, what we read of DIBs made by hand matches
// the same decoder, hostile headers are refused, and the YUV layouts of
// video frames convert by the BT.601 reference values.
#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/processing/exchange/dib_export.h"
#include "imaging/processing/exchange/dib_import.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using outside_tools::TPnm;

// ---- DIB bytes by hand ----

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t FourCC(const char* s) { return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24; }

// A 40-byte header, Extra bytes after it.
std::vector<uint8_t> Header(int32_t W, int32_t H, int Bits, uint32_t Compression, uint32_t ClrUsed, size_t Extra) {
  std::vector<uint8_t> v(40 + Extra, 0);
  Put32(v, 0, 40);
  Put32(v, 4, uint32_t(W));
  Put32(v, 8, uint32_t(H));
  Put16(v, 12, 1);
  Put16(v, 14, uint32_t(Bits));
  Put32(v, 16, Compression);
  Put32(v, 32, ClrUsed);
  return v;
}

// ---- The outside decoder ----

// The packed DIB behind a 14-byte BMP file header, decoded by bmptopnm and
// widened to PPM by ppmtoppm. False when the tools are missing or refuse.
bool DecodeWithNetpbm(const uint8_t* Dib, size_t Size, TPnm& Out) {
  const uint32_t headerSize = Get32(Dib);
  const uint16_t bits = uint16_t(Dib[14] | Dib[15] << 8);
  const uint32_t compression = Get32(Dib + 16);
  uint32_t colours = Get32(Dib + 32);
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const uint32_t offset = 14 + headerSize + (compression == 3 ? 12 : 0) + 4 * colours;
  QByteArray file("BM", 2);
  const uint32_t total = uint32_t(14 + Size);
  const uint8_t head[12] = {uint8_t(total),  uint8_t(total >> 8),  uint8_t(total >> 16), uint8_t(total >> 24), 0, 0, 0, 0,
                            uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24)};
  file.append(reinterpret_cast<const char*>(head), 12);
  file.append(reinterpret_cast<const char*>(Dib), qsizetype(Size));
  const auto pnm = outside_tools::RunInstalledTool(QStringLiteral("bmptopnm"), {}, file);
  if (!pnm.Ok()) return false;
  const auto ppm = outside_tools::RunInstalledTool(QStringLiteral("ppmtoppm"), {}, pnm.Out);
  return ppm.Ok() && outside_tools::ParsePnm(ppm.Out, Out);
}

bool HaveNetpbm() {
  return outside_tools::ToolAvailable(QStringLiteral("bmptopnm")) &&
         outside_tools::ToolAvailable(QStringLiteral("ppmtoppm"));
}

// Our image as RGB triples (1-bit: set bits white).
TPnm AsPpm(TIEBitmap& b) {
  TPnm p;
  p.Width = b.Width();
  p.Height = b.Height();
  p.Channels = 3;
  p.Data.resize(size_t(p.Width) * size_t(p.Height) * 3);
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) {
      const TRGB c = b.GetPixels(x, y);
      uint8_t* d = p.Row(y) + 3 * x;
      d[0] = c.r;
      d[1] = c.g;
      d[2] = c.b;
    }
  return p;
}

// A small image of Format with distinct pixels.
void MakeImage(TIEBitmap& b, TIEPixelFormat Format, int32_t W, int32_t H) {
  TIEBitmap rgb;
  proc_test::FillPattern(rgb, W, H, 7);
  if (Format == ie1g) {
    b.Allocate(W, H, ie1g, 0.0, 255);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) b.SetPixels_ie1g(x, y, ((x * 7 + y * 3) % 5) < 2);
    return;
  }
  if (Format == ie8p) {
    b.Allocate(W, H, ie8p, 0.0, 255);
    for (int32_t i = 0; i < 256; ++i) b.SetPalette(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) b.SetPixels_ie8(x, y, uint8_t(x * 13 + y * 29));
    return;
  }
  b.Assign(&rgb);
  if (Format != ie24RGB) b.SetPixelFormat(Format);
}

// ---- Export ----

TEST(DIBExport, ThreeByTwoIsSixtyEightBytesBottomRowFirst) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 1, TRGB{1, 2, 3});  // bottom-left
  b.SetPixels_ie24RGB(2, 0, TRGB{7, 8, 9});  // top-right
  TIEGlobalMemory dib = _CopyBitmaptoDIBEx(&b, 0, 0, 0, 0, 300, 72);
  ASSERT_EQ(dib.Size(), 68u);
  const uint8_t* p = dib.Lock();
  struct TField {
    size_t At;
    uint32_t Value;
  };
  for (const TField& f : {TField{0, 40}, TField{4, 3}, TField{8, 2}, TField{16, 0}, TField{20, 0},
                          TField{24, 11811}, TField{28, 2834}, TField{32, 0}, TField{36, 0}})
    EXPECT_EQ(Get32(p + f.At), f.Value) << "offset " << f.At;
  EXPECT_EQ(p[12], 1);
  EXPECT_EQ(p[14], 24);
  EXPECT_EQ(std::vector<uint8_t>(p + 40, p + 43), (std::vector<uint8_t>{1, 2, 3}));  // first stored row: bottom
  EXPECT_EQ(std::vector<uint8_t>(p + 52 + 6, p + 52 + 9), (std::vector<uint8_t>{7, 8, 9}));
}

struct TExportCase {
  const char* Name;
  TIEPixelFormat Format;
  int32_t W, H;
  int32_t x1, y1, x2, y2;
  int Bits;
};

class DIBExportDecodes : public ::testing::TestWithParam<TExportCase> {};

TEST_P(DIBExportDecodes, ByBmptopnmAsOurPixels) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  const TExportCase& c = GetParam();
  TIEBitmap b;
  MakeImage(b, c.Format, c.W, c.H);
  TIEGlobalMemory dib = _CopyBitmaptoDIBEx(&b, c.x1, c.y1, c.x2, c.y2, 96, 96);
  ASSERT_FALSE(dib.IsNull());
  EXPECT_EQ(dib.Lock()[14], c.Bits);
  TPnm theirs;
  ASSERT_TRUE(DecodeWithNetpbm(dib.Lock(), dib.Size(), theirs));
  // Ours: the rectangle, converted to 24 bits where the DIB is 24 bits.
  const int32_t x2 = c.x2 ? c.x2 : c.W, y2 = c.y2 ? c.y2 : c.H;
  TIEBitmap part(x2 - c.x1, y2 - c.y1, b.PixelFormat(), 0.0);
  if (b.PixelFormat() == ie8p) b.CopyPaletteTo(&part);
  b.CopyRectTo(&part, c.x1, c.y1, 0, 0, x2 - c.x1, y2 - c.y1);
  if (c.Bits == 24) part.SetPixelFormat(ie24RGB);
  const TPnm ours = AsPpm(part);
  ASSERT_EQ(theirs.Width, ours.Width);
  ASSERT_EQ(theirs.Height, ours.Height);
  EXPECT_EQ(theirs.Data, ours.Data);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DIBExportDecodes,
    ::testing::Values(TExportCase{"Rgb24OddWidth", ie24RGB, 7, 5, 0, 0, 0, 0, 24},
                      TExportCase{"Rgb24Rectangle", ie24RGB, 9, 6, 2, 1, 7, 5, 24},
                      TExportCase{"OneBitFromColumnThree", ie1g, 21, 4, 3, 0, 0, 0, 1},
                      TExportCase{"OneBitInnerRectangle", ie1g, 40, 6, 9, 2, 30, 5, 1},
                      TExportCase{"Palette", ie8p, 5, 3, 0, 0, 0, 0, 8},
                      TExportCase{"Grey", ie8g, 6, 4, 1, 1, 0, 0, 8},
                      TExportCase{"Rgb32Converted", ie32RGB, 5, 3, 0, 0, 0, 0, 24},
                      TExportCase{"Rgb48Converted", ie48RGB, 4, 4, 0, 0, 0, 0, 24}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DIBExport, OtherFormatsGoThroughA24BitCopyAsTheLogShows) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String path = dir.filePath(QStringLiteral("print.log"));
  SetPrintLogFile(path);
  TIEBitmap b(3, 2, ie32RGB, 0.0);
  TIEGlobalMemory dib = _CopyBitmaptoDIBEx(&b, 0, 0, 0, 0, 96, 96);
  SetPrintLogFile(String());
  ASSERT_FALSE(dib.IsNull());
  EXPECT_EQ(dib.Lock()[14], 24);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList texts;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (const qsizetype at = line.indexOf(" : "); at >= 0) texts << QString::fromLatin1(line.mid(at + 3)).trimmed();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("_CopyBitmaptoDIBEx: begin"),
                                QStringLiteral("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit "
                                               "and recurse"),
                                QStringLiteral("_CopyBitmaptoDIBEx: begin"),
                                QStringLiteral("_CopyBitmaptoDIBEx: allocate 68 bytes"),
                                QStringLiteral("_CopyBitmaptoDIBEx: ie24RGB")}));
}

TEST(DIBExport, RectanglesOutsideTheImageGiveNoBlock) {
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  struct TCase {
    int32_t x1, y1, x2, y2;
  };
  for (const TCase& c : {TCase{-1, 0, 0, 0}, TCase{0, 0, 5, 0}, TCase{3, 0, 2, 0}, TCase{0, 4, 0, 0}})
    EXPECT_TRUE(_CopyBitmaptoDIBEx(&b, c.x1, c.y1, c.x2, c.y2, 96, 96).IsNull()) << c.x1 << "," << c.y1 << "," << c.x2;
  TIEBitmap empty;
  EXPECT_TRUE(_CopyBitmaptoDIBEx(&empty, 0, 0, 0, 0, 96, 96).IsNull());
}

// ---- Bit runs ----

// The run copied bit by bit, as the reference.
std::vector<uint8_t> NaiveCopy(std::vector<uint8_t> Dest, const std::vector<uint8_t>& Source, int DestBit,
                               int SourceBit, int Count) {
  for (int i = 0; i < Count; ++i) {
    const int s = SourceBit + i, d = DestBit + i;
    const bool on = (Source[size_t(s / 8)] >> (7 - s % 8)) & 1;
    if (on)
      Dest[size_t(d / 8)] |= uint8_t(0x80 >> (d % 8));
    else
      Dest[size_t(d / 8)] &= uint8_t(~(0x80 >> (d % 8)));
  }
  return Dest;
}

TEST(BitRuns, EveryOffsetAndLengthMatchesTheBitwiseCopy) {
  const std::vector<uint8_t> source{0xA5, 0x3C, 0xF0, 0x0F, 0x99, 0x66, 0x81, 0x7E};
  const std::vector<uint8_t> dest(8, 0x5A);
  for (int sb = 0; sb < 16; ++sb)
    for (int db = 0; db < 16; ++db)
      for (int count : {1, 2, 7, 8, 9, 15, 17, 30}) {
        if (sb + count > 64 || db + count > 64) continue;
        std::vector<uint8_t> fast = dest, slow = dest;
        IECopyBits(fast.data(), source.data(), db, sb, count, int32_t(source.size()));
        IECopyBitRun(slow.data(), source.data(), db, sb, count);
        ASSERT_EQ(fast, NaiveCopy(dest, source, db, sb, count)) << sb << " " << db << " " << count;
        ASSERT_EQ(slow, fast) << sb << " " << db << " " << count;
      }
}

TEST(BitRuns, EdgeCases) {
  std::vector<uint8_t> d{0x00, 0x00};
  const std::vector<uint8_t> ones{0xFF, 0xFF};
  IECopyBits(d.data(), ones.data(), 5, 0, 2, 2);
  EXPECT_EQ(d, (std::vector<uint8_t>{0x06, 0x00}));  // bits 5 and 6 only
  std::vector<uint8_t> untouched{0x12, 0x34};
  IECopyBits(untouched.data(), ones.data(), -1, 0, 4, 2);
  IECopyBits(untouched.data(), ones.data(), 0, -1, 4, 2);
  IECopyBits(untouched.data(), ones.data(), 0, 0, 0, 2);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{0x12, 0x34}));
  // A source of one byte: bits beyond it count as 0 and are never read.
  auto* one = new uint8_t[1]{0xFF};
  std::vector<uint8_t> e{0x00, 0x00};
  IECopyBits(e.data(), one, 0, 4, 12, 1);
  delete[] one;
  EXPECT_EQ(e, (std::vector<uint8_t>{0xF0, 0x00}));
  EXPECT_EQ(IECopyBitRun(e.data(), ones.data(), 3, 0, 5), 8);
}

// ---- Quarter turns ----

struct TTurnCase {
  const char* Name;
  TIEPixelFormat Format;
  void (*Turn)(TIEBitmap*, TIEBitmap*);
  const char* Angle;
};

class QuarterTurns : public ::testing::TestWithParam<TTurnCase> {};

TEST_P(QuarterTurns, MatchImageMagick) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const TTurnCase& c = GetParam();
  TIEBitmap b;
  proc_test::FillPattern(b, 7, 4, 3);
  if (c.Format != ie24RGB) b.SetPixelFormat(c.Format);
  TIEBitmap turned;
  c.Turn(&b, &turned);
  ASSERT_EQ(turned.Width(), 4);
  ASSERT_EQ(turned.Height(), 7);
  EXPECT_EQ(turned.PixelFormat(), c.Format);
  TPnm theirs;
  ASSERT_TRUE(proc_test::Magick(proc_test::ToPnm(b), {QStringLiteral("-rotate"), QString::fromLatin1(c.Angle)}, theirs));
  EXPECT_EQ(proc_test::ToPnm(turned).Data, theirs.Data);
}

INSTANTIATE_TEST_SUITE_P(Turns, QuarterTurns,
                         ::testing::Values(TTurnCase{"Right24", ie24RGB, IEQuarterTurnRight24, "90"},
                                           TTurnCase{"Left24", ie24RGB, IEQuarterTurnLeft24, "-90"},
                                           TTurnCase{"Right8", ie8g, IEQuarterTurnRight8, "90"},
                                           TTurnCase{"Left8", ie8g, IEQuarterTurnLeft8, "-90"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QuarterTurns, WrongSourceFormatLeavesDestAlone) {
  TIEBitmap src(3, 2, ie8g, 0.0), dest(5, 5, ie24RGB, 0.0);
  IEQuarterTurnRight24(&src, &dest);
  EXPECT_EQ(dest.Width(), 5);
  TIEBitmap rgb(3, 2, ie24RGB, 0.0);
  IEQuarterTurnLeft8(&rgb, &dest);
  EXPECT_EQ(dest.Width(), 5);
}

// ---- Platform bitmaps ----

TEST(PlatformBitmaps, CopyMatchesSizeFormatAndPixelsAndFlipSwapsRows) {
  TBitmap src;
  src.SetPixelFormat(pf8bit);
  src.SetSize(5, 3);
  std::vector<TRGBQuad> table(256);
  table[9] = TRGBQuad{1, 2, 3, 0};
  src.SetDIBColorTable(0, 256, table.data());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) static_cast<uint8_t*>(src.ScanLine(y))[x] = uint8_t(10 * y + x);
  TBitmap dest;
  dest.SetPixelFormat(pf24bit);
  dest.SetSize(2, 9);
  IECopyTBitmap(&src, &dest);
  ASSERT_EQ(dest.Width(), 5);
  ASSERT_EQ(dest.Height(), 3);
  ASSERT_EQ(dest.PixelFormat(), pf8bit);
  TRGBQuad entry{};
  dest.GetDIBColorTable(9, 1, &entry);
  EXPECT_EQ(entry, (TRGBQuad{1, 2, 3, 0}));
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(static_cast<uint8_t*>(dest.ScanLine(y))[4], uint8_t(10 * y + 4));

  IEFlipTBitmapVertical(&dest);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(static_cast<uint8_t*>(dest.ScanLine(y))[1], uint8_t(10 * (2 - y) + 1));

  TBitmap empty;
  empty.SetPixelFormat(pf24bit);
  IECopyTBitmap(&empty, &dest);
  EXPECT_EQ(dest.Width(), 1);
  EXPECT_EQ(dest.Height(), 1);
  EXPECT_EQ(dest.PixelFormat(), pf24bit);
}

// ---- Import: RGB depths against netpbm ----

struct TImportCase {
  const char* Name;
  std::function<std::vector<uint8_t>()> Make;
  TIEPixelFormat Format;
  // 5-bit samples widen by a shift (the low three bits 0), where netpbm
  // repeats the top bits: up to 7 apart.
  int Tolerance = 0;
};

std::vector<uint8_t> Indexed(int Bits, int32_t W, int32_t H, uint32_t ClrUsed) {
  const uint32_t colours = ClrUsed ? ClrUsed : (1u << Bits);
  const size_t stride = size_t(((W * Bits + 31) / 32) * 4);
  auto v = Header(W, H, Bits, 0, ClrUsed, 4 * colours + stride * size_t(H));
  for (uint32_t i = 0; i < colours; ++i) {
    v[40 + 4 * i] = uint8_t(i * 37);
    v[41 + 4 * i] = uint8_t(255 - i * 11);
    v[42 + 4 * i] = uint8_t(i * 5 + 3);
  }
  uint8_t seed = 17;
  for (size_t i = 40 + 4 * colours; i < v.size(); ++i) {
    seed = uint8_t(seed * 73 + 41);
    v[i] = Bits == 8 ? uint8_t(seed % colours) : seed;
  }
  if (Bits == 4 && ClrUsed)  // keep every nibble inside the table
    for (size_t i = 40 + 4 * colours; i < v.size(); ++i) v[i] = uint8_t(((v[i] >> 4) % colours) << 4 | ((v[i] & 15) % colours));
  return v;
}

std::vector<uint8_t> Direct(int Bits, int32_t W, int32_t H, uint32_t Compression, std::vector<uint32_t> Masks) {
  const size_t stride = size_t(((W * Bits + 31) / 32) * 4);
  auto v = Header(W, std::abs(H), Bits, Compression, 0, 4 * Masks.size() + stride * size_t(std::abs(H)));
  Put32(v, 8, uint32_t(H));
  for (size_t i = 0; i < Masks.size(); ++i) Put32(v, 40 + 4 * i, Masks[i]);
  uint8_t seed = 5;
  for (size_t i = 40 + 4 * Masks.size(); i < v.size(); ++i) v[i] = seed = uint8_t(seed * 29 + 11);
  return v;
}

class DIBImport : public ::testing::TestWithParam<TImportCase> {};

TEST_P(DIBImport, MatchesBmptopnm) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  const std::vector<uint8_t> dib = GetParam().Make();
  TPnm theirs;
  ASSERT_TRUE(DecodeWithNetpbm(dib.data(), dib.size(), theirs));
  TIEBitmap b;
  EXPECT_EQ(IECopyDIBToBitmap(dib.data(), dib.size(), &b), dib[14]);
  EXPECT_EQ(b.PixelFormat(), GetParam().Format);
  const TPnm ours = AsPpm(b);
  ASSERT_EQ(ours.Width, theirs.Width);
  ASSERT_EQ(ours.Height, theirs.Height);
  if (GetParam().Tolerance == 0) {
    EXPECT_EQ(ours.Data, theirs.Data);
  } else {
    for (size_t i = 0; i < ours.Data.size(); ++i) {
      ASSERT_LE(theirs.Data[i] - ours.Data[i], GetParam().Tolerance) << "sample " << i;
      ASSERT_GE(theirs.Data[i] - ours.Data[i], 0) << "sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DIBImport,
    ::testing::Values(
        TImportCase{"OneBitBlackFirst", [] {
                      auto v = Indexed(1, 13, 3, 0);
                      std::memcpy(v.data() + 40, "\0\0\0\0\xFF\xFF\xFF\0", 8);
                      return v;
                    }, ie1g},
        TImportCase{"OneBitWhiteFirst", [] {
                      auto v = Indexed(1, 13, 3, 0);
                      std::memcpy(v.data() + 40, "\xFF\xFF\xFF\0\0\0\0\0", 8);
                      return v;
                    }, ie1g},
        TImportCase{"FourBitFiveWide", [] { return Indexed(4, 5, 3, 0); }, ie24RGB},
        TImportCase{"FourBitSixColours", [] { return Indexed(4, 6, 2, 6); }, ie24RGB},
        TImportCase{"EightBit", [] { return Indexed(8, 7, 4, 0); }, ie24RGB},
        TImportCase{"EightBitTwentyColours", [] { return Indexed(8, 3, 3, 20); }, ie24RGB},
        TImportCase{"Rgb24", [] { return Direct(24, 5, 3, 0, {}); }, ie24RGB},
        TImportCase{"Rgb16", [] { return Direct(16, 5, 3, 0, {}); }, ie24RGB, 7},
        TImportCase{"Rgb32", [] { return Direct(32, 3, 3, 0, {}); }, ie24RGB}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DIBImportDetails, BitFieldsTopDownAndResolution) {
  // 16 bits 5-6-5: the top five bits of red, six of green, five of blue.
  auto v = Direct(16, 2, 1, 3, {0xF800, 0x07E0, 0x001F});
  Put16(v, 52, 0xF800);
  Put16(v, 54, 0x07E0 | 0x001F);
  TIEBitmap b;
  ASSERT_EQ(IECopyDIBToBitmap(v.data(), v.size(), &b), 16);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 248}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{248, 252, 0}));
  // The same word under 5-5-5 (compression 0).
  auto w = Direct(16, 1, 1, 0, {});
  Put16(w, 40, 0x7C00 | 0x001F);
  ASSERT_EQ(IECopyDIBToBitmap(w.data(), w.size(), &b), 16);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{248, 0, 248}));

  // Top-down rows (negative height) are read in their stored order.
  auto t = Direct(24, 1, -2, 0, {});
  std::memcpy(t.data() + 40, "\x01\x02\x03\0\x04\x05\x06\0", 8);
  ASSERT_EQ(IECopyDIBToBitmap(t.data(), t.size(), &b), 24);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));

  // 2835 pixels per metre are 72 dots per inch.
  TIEBitmap withParams;
  withParams.Params();
  ASSERT_TRUE(withParams.ParamsEnabled());
  Put32(t, 24, 2835);
  Put32(t, 28, 3937);
  IECopyDIBToBitmap(t.data(), t.size(), &withParams);
  EXPECT_EQ(withParams.Params()->DpiX(), 72);
  EXPECT_EQ(withParams.Params()->DpiY(), 100);

  // Pixels apart from the header.
  auto h = Header(2, 1, 24, 0, 0, 0);
  const std::vector<uint8_t> pixels{9, 8, 7, 6, 5, 4, 0, 0};
  ASSERT_EQ(IECopyDIBToBitmap(h.data(), h.size(), &b, pixels.data(), pixels.size()), 24);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{6, 5, 4}));
}

struct THostileCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int32_t Result;
};

std::vector<THostileCase> HostileDIBs() {
  std::vector<THostileCase> out;
  out.push_back({"ShorterThanAHeader", std::vector<uint8_t>(39), 0});
  auto big = Header(4, 4, 24, 0, 0, 64);
  Put32(big, 0, 4000);
  out.push_back({"HeaderSizePastTheEnd", big, 0});
  out.push_back({"RowsMissing", Header(4, 4, 24, 0, 0, 12 * 4 - 1), 0});
  out.push_back({"HugeWidth", Header(0x7FFFFFFF, 1, 24, 0, 0, 16), 0});
  out.push_back({"HugeNegativeHeight", Header(1, int32_t(0x80000000u), 24, 0, 0, 16), 0});
  out.push_back({"TooManyPixels", Header(1 << 14, 1 << 14, 1, 0, 0, 8), 0});
  out.push_back({"ZeroWidth", Header(0, 1, 24, 0, 0, 16), 0});
  out.push_back({"TooManyColours", Header(2, 2, 1, 0, 3, 64), 0});
  out.push_back({"ColourTableCut", Header(2, 2, 8, 0, 0, 100), 0});
  out.push_back({"MasksMissing", Header(1, 1, 32, 3, 0, 0), 0});
  // Readable headers whose pixels we cannot decode: the bit count comes
  // back, the image stays.
  out.push_back({"RunLength8", Header(2, 2, 8, 1, 0, 1024 + 16), 8});
  out.push_back({"OddBitCount", Header(2, 2, 7, 0, 0, 16), 7});
  out.push_back({"Compressed24", Header(2, 2, 24, 1, 0, 16), 24});
  out.push_back({"UnknownFourCC", Header(2, 2, 16, FourCC("ABCD"), 0, 16), 16});
  return out;
}

class DIBRefused : public ::testing::TestWithParam<THostileCase> {};

TEST_P(DIBRefused, LeavesTheImageAsItWas) {
  const THostileCase& c = GetParam();
  TIEBitmap b(3, 3, ie24RGB, double(clRed));
  EXPECT_EQ(IECopyDIBToBitmap(c.Bytes.data(), c.Bytes.size(), &b), c.Result);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), (TRGB{0, 0, 255}));
  TIEDibbitmap d;
  EXPECT_EQ(IECopyDIBToDibBitmap(c.Bytes.data(), c.Bytes.size(), &d), c.Result);
  EXPECT_EQ(d.Width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, DIBRefused, ::testing::ValuesIn(HostileDIBs()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DIBSection, DepthsBecomeOneOrTwentyFourBits) {
  // An 8-bit DIB with 0 colours used: the 256-entry table is skipped.
  auto v = Indexed(8, 3, 2, 0);
  TIEDibbitmap d;
  ASSERT_EQ(IECopyDIBToDibBitmap(v.data(), v.size(), &d), 8);
  EXPECT_EQ(d.BitCount(), 24);
  TIEBitmap reference;
  IECopyDIBToBitmap(v.data(), v.size(), &reference);
  for (int32_t y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(d.GetScanline(y), reference.GetScanline(y), 9), 0) << "row " << y;
  auto one = Indexed(1, 9, 2, 0);
  ASSERT_EQ(IECopyDIBToDibBitmap(one.data(), one.size(), &d), 1);
  EXPECT_EQ(d.BitCount(), 1);
  // Pixels apart from the header replace those after it.
  auto header = Header(1, 1, 24, 0, 0, 4);
  const uint8_t bits[4] = {10, 20, 30, 0};
  ASSERT_EQ(IECopyDIBToDibBitmap(header.data(), header.size(), &d, bits, 4), 24);
  EXPECT_EQ(std::memcmp(d.GetScanline(0), bits, 3), 0);
  // A YUV frame is no DIB section's business.
  auto yuv = Header(2, 1, 16, FourCC("YUY2"), 0, 4);
  TIEDibbitmap e;
  EXPECT_EQ(IECopyDIBToDibBitmap(yuv.data(), yuv.size(), &e), 16);
  EXPECT_EQ(e.Width(), 0);
}

// ---- YUV ----

// BT.601 studio range: Y 16 black, 235 white; (81, 90, 240) red, (145, 54,
// 34) green, (41, 240, 110) blue.
struct TYUV {
  uint8_t Y, U, V;
  TRGB Expected;  // b, g, r
};
const TYUV kBlack{16, 128, 128, TRGB{0, 0, 0}};
const TYUV kWhite{235, 128, 128, TRGB{255, 255, 255}};
const TYUV kRed{81, 90, 240, TRGB{0, 0, 255}};

void ExpectNear(const TRGB& Got, const TRGB& Want, const char* What) {
  EXPECT_NEAR(Got.r, Want.r, 3) << What;
  EXPECT_NEAR(Got.g, Want.g, 3) << What;
  EXPECT_NEAR(Got.b, Want.b, 3) << What;
}

TEST(YUVFrames, PackedLayoutsPlaceLumaAndChroma) {
  struct TCase {
    const char* Name;
    bool (*Convert)(const uint8_t*, size_t, TIEBaseBitmap*, bool);
    // One group of two pixels: red then white (white chroma taken as red's).
    std::vector<uint8_t> Group;
  };
  const std::vector<TCase> cases{
      {"YUY2", IEConvertYUY2, {kRed.Y, kRed.U, kWhite.Y, kRed.V}},
      {"UYVY", IEConvertUYVY, {kRed.U, kRed.Y, kRed.V, kWhite.Y}},
      {"YVYU", IEConvertYVYU, {kRed.Y, kRed.V, kWhite.Y, kRed.U}},
  };
  for (const TCase& c : cases) {
    TIEBitmap f(2, 1, ie24RGB, 0.0);
    ASSERT_TRUE(c.Convert(c.Group.data(), c.Group.size(), &f, true)) << c.Name;
    ExpectNear(f.GetPixels_ie24RGB(0, 0), kRed.Expected, c.Name);
    // Luma 235 with red's chroma: pinker than white, red at the top.
    EXPECT_EQ(f.GetPixels_ie24RGB(1, 0).r, 255) << c.Name;
  }
  // Four pixels, chroma shared: IYU1 U Y0 Y1 V Y2 Y3, Y211 Y0 U Y2 V.
  const std::vector<uint8_t> iyu1{128, 16, 235, 128, 16, 235};
  TIEBitmap f4(4, 1, ie24RGB, 0.0);
  ASSERT_TRUE(IEConvertIYU1(iyu1.data(), iyu1.size(), &f4, true));
  for (int x = 0; x < 4; ++x) ExpectNear(f4.GetPixels_ie24RGB(x, 0), x % 2 ? kWhite.Expected : kBlack.Expected, "IYU1");
  const std::vector<uint8_t> y211{16, 128, 235, 128};
  ASSERT_TRUE(IEConvertY211(y211.data(), y211.size(), &f4, true));
  for (int x = 0; x < 4; ++x) ExpectNear(f4.GetPixels_ie24RGB(x, 0), x < 2 ? kBlack.Expected : kWhite.Expected, "Y211");
  const std::vector<uint8_t> iyu2{kRed.U, kRed.Y, kRed.V};
  TIEBitmap f1(1, 1, ie24RGB, 0.0);
  ASSERT_TRUE(IEConvertIYU2(iyu2.data(), iyu2.size(), &f1, true));
  ExpectNear(f1.GetPixels_ie24RGB(0, 0), kRed.Expected, "IYU2");
  // Y41P: pixels 0-3 on U0 V0, 4-7 on U4 V4.
  const std::vector<uint8_t> y41p{kRed.U, 235, kRed.V, 235, 128, 235, 128, 235, 235, 235, 235, 235};
  TIEBitmap f8(8, 1, ie24RGB, 0.0);
  ASSERT_TRUE(IEConvertY41P(y41p.data(), y41p.size(), &f8, true));
  EXPECT_LT(f8.GetPixels_ie24RGB(3, 0).g, 200);
  ExpectNear(f8.GetPixels_ie24RGB(4, 0), kWhite.Expected, "Y41P");
  // CLJR: 5-bit luma 31 and 6-bit chroma 32 widen to 255 and 130.
  const uint32_t word = 32u | (32u << 6) | (31u << 12) | (0u << 17) | (31u << 22) | (0u << 27);
  const std::vector<uint8_t> cljr{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
  ASSERT_TRUE(IEConvertCLJR(cljr.data(), cljr.size(), &f4, true));
  EXPECT_EQ(f4.GetPixels_ie24RGB(0, 0).g, 255);
  EXPECT_EQ(f4.GetPixels_ie24RGB(1, 0).g, 0);
}

TEST(YUVFrames, OddWidthsAndRowOrder) {
  // YUY2 five wide: the fifth pixel of each row is not written.
  // Three groups a row (Y0 U Y1 V), two rows, all white.
  std::vector<uint8_t> yuy2(3 * 2 * 4);
  for (size_t i = 0; i < yuy2.size(); ++i) yuy2[i] = i % 2 ? 128 : 235;
  TIEBitmap f(5, 2, ie24RGB, double(clRed));
  ASSERT_TRUE(IEConvertYUY2(yuy2.data(), yuy2.size(), &f, true));
  EXPECT_EQ(f.GetPixels_ie24RGB(3, 1), (TRGB{255, 255, 255}));
  EXPECT_EQ(f.GetPixels_ie24RGB(4, 1), (TRGB{0, 0, 255}));
  EXPECT_FALSE(IEConvertYUY2(yuy2.data(), yuy2.size() - 1, &f, true));

  // NV12 five wide converts all five: Y rows of 8 bytes, chroma rows of 4.
  std::vector<uint8_t> nv12(8 * 2 + 4, 235);
  nv12[16] = nv12[17] = nv12[18] = nv12[19] = 128;
  TIEBitmap n(5, 2, ie24RGB, double(clRed));
  ASSERT_TRUE(IEConvertNV12(nv12.data(), nv12.size(), &n, true, 0));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(n.GetPixels_ie24RGB(x, 1), (TRGB{255, 255, 255})) << x;
  EXPECT_FALSE(IEConvertNV12(nv12.data(), nv12.size() - 1, &n, true, 0));
  EXPECT_FALSE(IEConvertNV12(nv12.data(), nv12.size(), &n, true, 4));  // a stride shorter than a row

  // I420 2 x 2 bottom-up: the first data row (black) is the last image row.
  const std::vector<uint8_t> i420{16, 16, 235, 235, 128, 128};
  TIEBitmap p(2, 2, ie24RGB, 0.0);
  ASSERT_TRUE(IEConvertI420(i420.data(), i420.size(), &p, false));
  EXPECT_EQ(p.GetPixels_ie24RGB(0, 1), (TRGB{0, 0, 0}));
  EXPECT_EQ(p.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
  // YV12 swaps the chroma planes: U 240 V 90 is I420's U 90 V 240 (red).
  const std::vector<uint8_t> yv12{81, 81, 81, 81, kRed.V, kRed.U};
  ASSERT_TRUE(IEConvertYV12(yv12.data(), yv12.size(), &p, true));
  ExpectNear(p.GetPixels_ie24RGB(1, 1), kRed.Expected, "YV12");
  // A 3 x 3 I420 frame: the last row and column share the chroma before them.
  std::vector<uint8_t> odd(9 + 2, 81);
  odd[9] = kRed.U;
  odd[10] = kRed.V;
  TIEBitmap o(3, 3, ie24RGB, 0.0);
  ASSERT_TRUE(IEConvertI420(odd.data(), odd.size(), &o, true));
  ExpectNear(o.GetPixels_ie24RGB(2, 2), kRed.Expected, "I420 odd");
}

TEST(YUVFrames, IntegerConversionReferenceValues) {
  struct TCase {
    TYUV In;
  };
  for (const TYUV& c : {kBlack, kWhite, kRed, TYUV{145, 54, 34, TRGB{0, 255, 0}}, TYUV{41, 240, 110, TRGB{255, 0, 0}}}) {
    uint8_t r, g, b;
    IEYUVToRGBInteger(c.Y, c.U, c.V, r, g, b);
    ExpectNear(TRGB{b, g, r}, c.Expected, "integer");
  }
}

TEST(YUVFrames, DIBWithFourCCAndRowOrderRule) {
  // YUY2 with a positive height is read top-down; Y41P the other way.
  auto v = Header(2, 2, 16, FourCC("YUY2"), 0, 8);
  const uint8_t rows[8] = {16, 128, 16, 128, 235, 128, 235, 128};
  std::memcpy(v.data() + 40, rows, 8);
  TIEBitmap b;
  ASSERT_EQ(IECopyDIBToBitmap(v.data(), v.size(), &b), 16);
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), (TRGB{255, 255, 255}));
  // Y41P: a positive height is bottom-up.
  auto p = Header(8, 2, 12, FourCC("Y41P"), 0, 24);
  const uint8_t black[12] = {128, 16, 128, 16, 128, 16, 128, 16, 16, 16, 16, 16};
  const uint8_t white[12] = {128, 235, 128, 235, 128, 235, 128, 235, 235, 235, 235, 235};
  std::memcpy(p.data() + 40, black, 12);
  std::memcpy(p.data() + 52, white, 12);
  ASSERT_EQ(IECopyDIBToBitmap(p.data(), p.size(), &b), 12);
  EXPECT_EQ(b.GetPixels_ie24RGB(7, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(b.GetPixels_ie24RGB(7, 1), (TRGB{0, 0, 0}));
  // A frame short of its rows is refused as a whole.
  TIEBitmap kept(1, 1, ie24RGB, double(clRed));
  auto cut = Header(4, 2, 16, FourCC("YUY2"), 0, 15);
  EXPECT_EQ(IECopyDIBToBitmap(cut.data(), cut.size(), &kept), 0);
  EXPECT_EQ(kept.Width(), 1);
}

TEST(DIBGamma, TwentyFourBitPixelsFollowTheCurveOthersStay) {
  auto v = Direct(24, 1, 1, 0, {});
  v[40] = 64;
  v[41] = 0;
  v[42] = 255;
  TIEGlobalMemory dib = TIEGlobalMemory::FromBytes(v.data(), v.size());
  IEGammaCorrectDIB(dib, 2.0);
  EXPECT_EQ(dib.Lock()[40], 128);  // (64 / 255) ^ 0.5 x 255 = 127.75
  EXPECT_EQ(dib.Lock()[41], 0);
  EXPECT_EQ(dib.Lock()[42], 255);
  auto e = Indexed(8, 2, 2, 0);
  TIEGlobalMemory eight = TIEGlobalMemory::FromBytes(e.data(), e.size());
  IEGammaCorrectDIB(eight, 2.0);
  EXPECT_EQ(std::memcmp(eight.Lock(), e.data(), e.size()), 0);
  auto cut = Direct(24, 4, 4, 0, {});
  cut.resize(cut.size() - 1);
  TIEGlobalMemory shortBlock = TIEGlobalMemory::FromBytes(cut.data(), cut.size());
  IEGammaCorrectDIB(shortBlock, 2.0);
  EXPECT_EQ(std::memcmp(shortBlock.Lock(), cut.data(), cut.size()), 0);
}

}  // namespace
