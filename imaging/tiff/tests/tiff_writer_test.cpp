// SaveTIFFStream: every compression checked by libtiff's tools (tiffinfo
// reads the file cleanly, tiff2rgba gives back the pixels written), the
// parameter normalisation's golden cases, insertion, the tags-only mode and
// short writes.
#include "imaging/tiff/tests/tiff_write_test_support.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tests/tiff_test_support.h"
#include "imaging/tiff/tiff_writer.h"
#include "testsupport/limited_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tiffwrite_test;

namespace {

enum class Source { Rgb, Smooth, FourColors, Grey8, BiLevel, RgbAlpha, Rgb48, Grey16 };

std::unique_ptr<TIEBitmap> MakeSource(Source S) {
  constexpr int32_t W = 45, H = 31;
  switch (S) {
    case Source::Rgb: return Gradient(W, H);
    case Source::Smooth: {
      // Lossy coding is judged on an image without fine detail.
      auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
          auto* p = static_cast<uint8_t*>(b->Scanline(y)) + x * 3;
          p[0] = 128, p[1] = uint8_t(y * 4), p[2] = uint8_t(x * 3);
        }
      return b;
    }
    case Source::FourColors: return FourColors(W, H);
    case Source::BiLevel: return BiLevel(W, H);
    case Source::Grey8: {
      auto b = std::make_unique<TIEBitmap>(W, H, ie8g);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) static_cast<uint8_t*>(b->Scanline(y))[x] = uint8_t(x * 5 + y);
      return b;
    }
    case Source::Grey16: {
      auto b = std::make_unique<TIEBitmap>(W, H, ie16g);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) static_cast<uint16_t*>(b->Scanline(y))[x] = uint16_t((x * 5 + y) * 257);
      return b;
    }
    case Source::Rgb48: {
      auto b = std::make_unique<TIEBitmap>(W, H, ie48RGB);
      for (int32_t y = 0; y < H; ++y) {
        auto* r = static_cast<uint16_t*>(b->Scanline(y));
        for (int32_t x = 0; x < W; ++x) {
          r[x * 3] = uint16_t(x * 6 * 257), r[x * 3 + 1] = uint16_t(y * 7 * 257), r[x * 3 + 2] = uint16_t(x * y * 257);
        }
      }
      return b;
    }
    case Source::RgbAlpha: {
      auto b = Gradient(W, H);
      TIEBitmap* a = b->AlphaChannel();
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) static_cast<uint8_t*>(a->Scanline(y))[x] = uint8_t(x < 10 ? 0 : 200);
      return b;
    }
  }
  return nullptr;
}

struct OracleCase {
  const char* Name;
  Source Src;
  TIOTIFFCompression Compression;
  int32_t SamplesPerPixel, BitsPerSample;
  int64_t CompressionTag;
  int32_t Tolerance;  // per channel; JPEG is lossy
  int32_t ZipLevel = 1;  // TIFF_ZIPCompression: 0 fastest, 1 default, 2 best
};

const OracleCase kOracleCases[] = {
    {"RgbNone", Source::Rgb, ioTIFF_UNCOMPRESSED, 3, 8, 1, 0},
    {"RgbPackBits", Source::Rgb, ioTIFF_PACKBITS, 3, 8, 32773, 0},
    {"RgbLZWPredictor", Source::Rgb, ioTIFF_LZW, 3, 8, 5, 0},
    {"RgbZip", Source::Rgb, ioTIFF_ZIP, 3, 8, 32946, 0},
    {"RgbDeflate", Source::Rgb, ioTIFF_DEFLATE, 3, 8, 32946, 0},
    {"RgbZipFastest", Source::Rgb, ioTIFF_ZIP, 3, 8, 32946, 0, 0},
    {"RgbZipBest", Source::Rgb, ioTIFF_ZIP, 3, 8, 32946, 0, 2},
    {"RgbJpeg", Source::Smooth, ioTIFF_JPEG, 3, 8, 7, 12},
    {"PaletteLZW", Source::FourColors, ioTIFF_LZW, 1, 8, 5, 0},
    {"PalettePackBits", Source::FourColors, ioTIFF_PACKBITS, 1, 8, 32773, 0},
    {"Palette4BitNone", Source::FourColors, ioTIFF_UNCOMPRESSED, 1, 4, 1, 0},
    {"Grey8Zip", Source::Grey8, ioTIFF_ZIP, 1, 8, 32946, 0},
    {"Grey8LZW", Source::Grey8, ioTIFF_LZW, 1, 8, 5, 0},
    {"Grey16None", Source::Grey16, ioTIFF_UNCOMPRESSED, 1, 16, 1, 0},
    {"Rgb48LZW", Source::Rgb48, ioTIFF_LZW, 3, 16, 5, 1},  // libtiff rounds 16 to 8 bits
    {"BiLevelNone", Source::BiLevel, ioTIFF_UNCOMPRESSED, 1, 1, 1, 0},
    {"BiLevelCCITT1D", Source::BiLevel, ioTIFF_CCITT1D, 1, 1, 2, 0},
    {"BiLevelG3_1D", Source::BiLevel, ioTIFF_G3FAX1D, 1, 1, 3, 0},
    {"BiLevelG3_2D", Source::BiLevel, ioTIFF_G3FAX2D, 1, 1, 3, 0},
    {"BiLevelG4", Source::BiLevel, ioTIFF_G4FAX, 1, 1, 4, 0},
    {"BiLevelPackBits", Source::BiLevel, ioTIFF_PACKBITS, 1, 1, 32773, 0},
    {"BiLevelLZW", Source::BiLevel, ioTIFF_LZW, 1, 1, 5, 0},
    {"RgbAlphaNone", Source::RgbAlpha, ioTIFF_UNCOMPRESSED, 3, 8, 1, 0},
    {"RgbAlphaLZW", Source::RgbAlpha, ioTIFF_LZW, 3, 8, 5, 0},
};

class TIFFWriterOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(TIFFWriterOracle, LibtiffReadsThePixelsWritten) {
  if (!HaveTool("tiffinfo") || !HaveTool("tiff2rgba")) GTEST_SKIP() << "libtiff-tools missing";
  const OracleCase& c = GetParam();
  auto bmp = MakeSource(c.Src);
  TIOParams params;
  params.TIFF_Compression = c.Compression;
  params.SamplesPerPixel = c.SamplesPerPixel;
  params.BitsPerSample = c.BitsPerSample;
  params.TIFF_StripCount = 3;  // several strips where the compression allows
  params.TIFF_ZIPCompression = c.ZipLevel;
  auto saved = Save(bmp.get(), params);
  ASSERT_FALSE(saved->Aborted);
  ASSERT_EQ(saved->Result, 1);

  QTemporaryDir dir;
  const QString in = dir.filePath("in.tif"), out = dir.filePath("out.tif");
  WriteFile(in, Bytes(saved->Stream));
  EXPECT_TRUE(TiffInfoClean(in));
  Directory d(Bytes(saved->Stream), 0);
  ASSERT_TRUE(d.Ok);
  EXPECT_EQ(d.Int(259), c.CompressionTag);
  const std::vector<uint16_t> codes = d.Codes();
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));

  ASSERT_TRUE(RunTool("tiff2rgba", {QStringLiteral("-c"), QStringLiteral("none"), in, out}).Ok);
  const tifftest::RgbaImage img = tifftest::ReadRgbaTiff(out.toStdString());
  ASSERT_EQ(img.Width, bmp->Width());
  ASSERT_EQ(img.Height, bmp->Height());
  int worst = 0;
  for (int32_t y = 0; y < img.Height; ++y)
    for (int32_t x = 0; x < img.Width; ++x) {
      const std::array<int, 3> want = RGBOf(*bmp, x, y);
      const uint8_t* got = &img.Pixels[(size_t(y) * img.Width + x) * 4];
      int alpha = 255;
      if (c.Src == Source::RgbAlpha) alpha = static_cast<uint8_t*>(bmp->AlphaChannel()->Scanline(y))[x];
      if (c.Src == Source::RgbAlpha && c.Compression != ioTIFF_ZIP) {
        // Unassociated alpha: tiff2rgba premultiplies the colours (rounding).
        EXPECT_EQ(got[3], alpha);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - want[k] * alpha / 255));
        continue;
      }
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
    }
  EXPECT_LE(worst, std::max(c.Tolerance, c.Src == Source::RgbAlpha ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Compressions, TIFFWriterOracle, ::testing::ValuesIn(kOracleCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Normalisation golden cases ----

TEST(TIFFWriterTags, Group4OneBitImage) {
  auto bmp = BiLevel(40, 20);
  TIOParams params;
  params.TIFF_Compression = ioTIFF_G4FAX;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 1;
  params.TIFF_FillOrder = 1;
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  ASSERT_TRUE(d.Ok);
  EXPECT_EQ(d.Int(259), 4);
  EXPECT_EQ(d.Int(262), 0);
  EXPECT_EQ(d.Int(266), 1);
  EXPECT_EQ(d.Int(284), 1);
  EXPECT_EQ(d.Int(327), 0);
  EXPECT_EQ(d.Int(293), 0);
  // Group 3 options do not belong to a Group 4 page.
  EXPECT_FALSE(d.Has(292));
  // The caller's bits are not inverted.
  EXPECT_EQ(static_cast<uint8_t*>(bmp->Scanline(0))[0], 0);
}

TEST(TIFFWriterTags, EightBitOneSampleColourBecomesPalette) {
  auto bmp = FourColors(30, 10);
  TIOParams params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  params.TIFF_Compression = ioTIFF_LZW;
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  EXPECT_EQ(d.Int(262), 3);
  EXPECT_EQ(d.Count(320), 768);
  EXPECT_EQ(params.TIFF_PhotometInterpret, ioTIFF_RGBPALETTE);
  // Palette images are not differenced.
  EXPECT_FALSE(d.Has(317));
  EXPECT_EQ(params.ColorMapCount(), 256);
}

TEST(TIFFWriterTags, EightBitOneSampleGreyBecomesBlackIsZero) {
  auto bmp = std::make_unique<TIEBitmap>(20, 10, ie24RGB);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 60; ++x) static_cast<uint8_t*>(bmp->Scanline(y))[x] = uint8_t(x / 3 * 10);
  TIOParams params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  EXPECT_EQ(d.Int(262), 1);
  EXPECT_FALSE(d.Has(320));
  EXPECT_EQ(d.Int(277), 1);
}

TEST(TIFFWriterTags, PartlyTransparentOneSampleBecomesUncompressedRGBA) {
  auto bmp = MakeSource(Source::RgbAlpha);
  TIOParams params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  params.TIFF_Compression = ioTIFF_LZW;
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  EXPECT_EQ(d.Int(277), 4);
  EXPECT_EQ(d.Int(259), 1);
  // The colours are not premultiplied: unassociated alpha.
  EXPECT_EQ(d.Int(338), 2);
  EXPECT_EQ(d.Count(258), 4);
}

TEST(TIFFWriterTags, AlphaIsKeptByLZWAndDroppedByZip) {
  for (const auto& [comp, samples] : {std::pair{ioTIFF_LZW, 4}, std::pair{ioTIFF_ZIP, 3}}) {
    auto bmp = MakeSource(Source::RgbAlpha);
    TIOParams params;
    params.TIFF_Compression = comp;
    auto saved = Save(bmp.get(), params);
    Directory d(Bytes(saved->Stream), 0);
    EXPECT_EQ(d.Int(277), samples) << int(comp);
    EXPECT_FALSE(d.Has(317)) << int(comp);
  }
}

TEST(TIFFWriterTags, FaxCompressionOfColourImageFallsBackToUncompressed) {
  for (const auto comp : {ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX}) {
    auto bmp = Gradient(16, 8);
    TIOParams params;
    params.TIFF_Compression = comp;
    auto saved = Save(bmp.get(), params);
    Directory d(Bytes(saved->Stream), 0);
    EXPECT_EQ(d.Int(259), 1);
    EXPECT_EQ(d.Int(262), 2);
    EXPECT_FALSE(d.Has(266));
  }
}

TEST(TIFFWriterTags, LZWColourKeepsThePredictor) {
  auto bmp = Gradient(16, 8);
  TIOParams params;
  params.TIFF_Compression = ioTIFF_LZW;
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  EXPECT_EQ(d.Int(317), 2);
}

TEST(TIFFWriterTags, TagsOnlyFileHoldsTheDirectoryThenItsValues) {
  TIOParams params;
  params.TIFF_ImageDescription = "A test description";
  params.SetDpi(200);
  TMemoryStream m;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(SaveTIFFStream(&m, false, nullptr, &params, progress), 1);
  ASSERT_FALSE(aborted);
  const QByteArray data = Bytes(m);
  Directory d(data, 0);
  ASSERT_TRUE(d.Ok);
  EXPECT_EQ(d.Codes(), (std::vector<uint16_t>{270, 282, 283, 296}));
  EXPECT_EQ(d.Reader.ReadString(270, true), "A test description");
  EXPECT_DOUBLE_EQ(d.Reader.ReadRational(282, 0, 0), 200.0);
  EXPECT_EQ(d.Int(296), 2);
  // The directory follows the header; the values follow the directory.
  EXPECT_EQ(uint8_t(data[4]), 8);
  const int32_t valuesStart = 8 + 2 + 4 * 12 + 4;
  EXPECT_GE(int32_t(d.Reader.GetDataPos(d.Reader.FindTAG(270))), valuesStart);
  EXPECT_GE(int32_t(d.Reader.GetDataPos(d.Reader.FindTAG(282))), valuesStart);
  EXPECT_EQ(d.Reader.GetDataPos(d.Reader.FindTAG(282)) % 2, 0u);
}

TEST(TIFFWriterTags, StripsOfTheWritersSizes) {
  // 1000 rows of 3000 bytes: 5 automatic strips of 200 rows, or with 3
  // requested 333 rows per strip in 4 strips.
  for (const auto& [count, rows, strips] : {std::tuple{0, 200, 5}, std::tuple{3, 333, 4}}) {
    auto bmp = std::make_unique<TIEBitmap>(1000, 1000, ie24RGB, 0.0);
    TIOParams params;
    params.TIFF_StripCount = count;
    auto saved = Save(bmp.get(), params);
    Directory d(Bytes(saved->Stream), 0);
    EXPECT_EQ(d.Int(278), rows);
    EXPECT_EQ(d.Count(273), strips);
    EXPECT_EQ(d.Count(279), strips);
  }
}

// ---- Insertion ----

class TIFFWriterInsert : public ::testing::Test {
 protected:
  // A 3-page TIFF whose pages are 10, 20 and 30 pixels wide.
  void SetUp() override {
    for (int32_t i = 0; i < 3; ++i) {
      auto bmp = Gradient(10 * (i + 1), 5);
      TIOParams params;
      params.SetTIFF_ImageIndex(i);
      bool aborted = false;
      TProgressRec progress = ProgressInitAbortOnly(aborted, true);
      fFile.SetPosition(0);
      SaveTIFFStream(&fFile, i > 0, bmp.get(), &params, progress);
      ASSERT_FALSE(aborted);
    }
  }
  int32_t Insert(int32_t Index, bool& Aborted) {
    auto bmp = Gradient(77, 5);
    TIOParams params;
    params.SetTIFF_ImageIndex(Index);
    TProgressRec progress = ProgressInitAbortOnly(Aborted, true);
    fFile.SetPosition(0);
    return SaveTIFFStream(&fFile, true, bmp.get(), &params, progress);
  }
  std::vector<int64_t> Widths() {
    std::vector<int64_t> w;
    const QByteArray data = Bytes(fFile);
    for (int32_t i = 0;; ++i) {
      Directory d(data, i);
      if (!d.Ok) break;
      w.push_back(d.Int(256));
    }
    return w;
  }
  TMemoryStream fFile;
};

TEST_F(TIFFWriterInsert, IndexZeroMakesTheFirstPage) {
  bool aborted = false;
  EXPECT_EQ(Insert(0, aborted), 4);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(Widths(), (std::vector<int64_t>{77, 10, 20, 30}));
}

TEST_F(TIFFWriterInsert, IndexBeyondTheEndAppends) {
  bool aborted = false;
  EXPECT_EQ(Insert(7, aborted), 4);
  EXPECT_EQ(Widths(), (std::vector<int64_t>{10, 20, 30, 77}));
  if (!HaveTool("tiffinfo")) GTEST_SKIP();
  QTemporaryDir dir;
  WriteFile(dir.filePath("f.tif"), Bytes(fFile));
  EXPECT_TRUE(TiffInfoClean(dir.filePath("f.tif")));
}

TEST_F(TIFFWriterInsert, IndexInTheMiddle) {
  bool aborted = false;
  EXPECT_EQ(Insert(2, aborted), 4);
  EXPECT_EQ(Widths(), (std::vector<int64_t>{10, 20, 77, 30}));
}

TEST_F(TIFFWriterInsert, BigEndianOrNoTIFFIsRefusedUnchanged) {
  for (const QByteArray& head : {QByteArray("MM\0*\0\0\0\x08", 8), QByteArray("GIF89a..", 8)}) {
    TMemoryStream m;
    m.WriteBuffer(head.constData(), head.size());
    m.SetPosition(0);
    auto bmp = Gradient(4, 4);
    TIOParams params;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    EXPECT_EQ(SaveTIFFStream(&m, true, bmp.get(), &params, progress), 0);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(Bytes(m), head);
  }
}

TEST_F(TIFFWriterInsert, ChainThatLoopsIsRefused) {
  // Point the third page's link back at the first page.
  QByteArray data = Bytes(fFile);
  Directory third(data, 2);
  ASSERT_TRUE(third.Ok);
  // Find the third directory's link: walk the chain by hand.
  auto byte = [&](int64_t at) { return uint32_t(uint8_t(data.at(qsizetype(at)))); };
  auto u32 = [&](int64_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };
  int64_t off = u32(4), link = 0;
  for (int i = 0; i < 3; ++i) {
    link = off + 2 + 12 * int64_t(byte(off) | byte(off + 1) << 8);
    off = u32(link);
  }
  const uint32_t first = u32(4);
  for (int k = 0; k < 4; ++k) data[qsizetype(link + k)] = char(first >> (8 * k));
  fFile.Clear();
  fFile.WriteBuffer(data.constData(), data.size());
  bool aborted = false;
  EXPECT_EQ(Insert(9, aborted), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Bytes(fFile), data);
}

// ---- Failures ----

TEST(TIFFWriterFailures, ShortWriteSetsTheAbortFlagAndWritesNoDirectory) {
  for (const auto comp : {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_ZIP, ioTIFF_PACKBITS}) {
    TLimitedStream m(500);
    auto bmp = Gradient(64, 64);
    TIOParams params;
    params.TIFF_Compression = comp;
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    SaveTIFFStream(&m, false, bmp.get(), &params, progress);
    EXPECT_TRUE(aborted) << int(comp);
    // The header keeps its reserved zero bytes.
    EXPECT_EQ(m.Memory()[0], 0) << int(comp);
  }
}

TEST(TIFFWriterFailures, EmptyBitmapIsRefused) {
  TIEBitmap empty;
  TIOParams params;
  TMemoryStream m;
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(SaveTIFFStream(&m, false, &empty, &params, progress), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(m.Size(), 0);
}

TEST(TIFFWriterRoundTrip, OurReaderReadsTheLosslessFormsBack) {
  for (const auto comp : {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_ZIP, ioTIFF_PACKBITS}) {
    auto bmp = Gradient(33, 17);
    TIOParams params;
    params.TIFF_Compression = comp;
    auto saved = Save(bmp.get(), params);
    TIEBitmap back;
    saved->Stream.SetPosition(0);
    ASSERT_TRUE(back.Read(&saved->Stream, 1)) << int(comp);
    ASSERT_EQ(back.Width(), 33);
    bool same = true;
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 33; ++x) same = same && RGBOf(back, x, y) == RGBOf(*bmp, x, y);
    EXPECT_TRUE(same) << int(comp);
  }
}

}  // namespace

namespace {

TEST(TIFFWriterTags, MetadataBlocksGoOutOfLine) {
  auto bmp = Gradient(8, 8);
  TIOParams params;
  params.SetXMP_Info("<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>");
  params.TIFF_PhotoshopImageResources = {'8', 'B', 'I', 'M', 1, 2, 3};
  params.TIFF_PageName = "Page name";
  params.TIFF_DocumentName = "Doc";
  params.TIFF_PageNumber = 2;
  params.TIFF_PageCount = 5;
  auto saved = Save(bmp.get(), params);
  const QByteArray data = Bytes(saved->Stream);
  Directory d(data, 0);
  ASSERT_TRUE(d.Ok);
  EXPECT_EQ(d.Count(700), int64_t(params.XMP_Info().size()));
  const int32_t xmp = d.Reader.FindTAG(700);
  EXPECT_EQ(data.mid(qsizetype(d.Reader.GetDataPos(xmp)), qsizetype(params.XMP_Info().size())).toStdString(),
            params.XMP_Info());
  EXPECT_EQ(d.Count(34377), 7);
  EXPECT_EQ(d.Reader.ReadString(285, true), "Page name");
  // Texts of up to three characters sit in their entry with their NUL.
  EXPECT_EQ(d.Count(269), 4);
  EXPECT_EQ(d.Reader.ReadString(269, true), "Doc");
  EXPECT_EQ(d.Int(297, 0), 2);
  EXPECT_EQ(d.Int(297, 1), 5);
  // Every out-of-line value starts at an even position.
  for (int32_t i = 0; i < d.Reader.NumTags; ++i)
    if (d.Reader.GetDataLengthInBytes(i) > 4) {
      EXPECT_EQ(d.Reader.GetDataPos(i) % 2, 0u) << d.Reader.IFD[i].IdTag;
    }
  if (!HaveTool("tiffinfo")) GTEST_SKIP();
  QTemporaryDir dir;
  WriteFile(dir.filePath("m.tif"), data);
  EXPECT_TRUE(TiffInfoClean(dir.filePath("m.tif")));
}

TEST(TIFFWriterTags, ExifDataReplacesDescriptionAndResolution) {
  auto bmp = Gradient(8, 8);
  TIOParams params;
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "Maker";
  params.EXIF_ExifVersion = "0230";
  params.SetEXIF_XResolution(96);
  params.SetEXIF_YResolution(96);
  auto saved = Save(bmp.get(), params);
  Directory d(Bytes(saved->Stream), 0);
  EXPECT_TRUE(d.Has(34665));
  EXPECT_FALSE(d.Has(34853));  // no GPS version: no GPS directory
  EXPECT_EQ(d.Reader.ReadString(271, true), "Maker");
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("e.tif"), Bytes(saved->Stream));
  const ToolResult r = RunTool("exiftool", {QStringLiteral("-v3"), dir.filePath("e.tif")});
  EXPECT_TRUE(r.Out.contains("ExifIFD directory with"));
  EXPECT_FALSE(r.Out.contains("Warning")) << r.Out.toStdString();
}

// Mutated copies of a multi-page file: inserting into them ends in a page
// count or a refusal, never a sanitizer report.
TEST(TIFFWriterFailures, InsertionIntoMutatedFilesEndsCleanly) {
  TMemoryStream base;
  for (int32_t i = 0; i < 3; ++i) {
    auto bmp = Gradient(6 + i, 4);
    TIOParams params;
    params.SetTIFF_ImageIndex(i);
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    base.SetPosition(0);
    SaveTIFFStream(&base, i > 0, bmp.get(), &params, progress);
  }
  const QByteArray data = Bytes(base);
  uint32_t seed = 12345;
  for (int k = 0; k < 400; ++k) {
    QByteArray m = data;
    for (int j = 0; j < 4; ++j) {
      seed = seed * 1103515245u + 12345u;
      m[qsizetype((seed >> 8) % uint32_t(m.size()))] = char(seed >> 24);
    }
    TMemoryStream s;
    s.WriteBuffer(m.constData(), m.size());
    s.SetPosition(0);
    auto bmp = Gradient(3, 3);
    TIOParams params;
    params.SetTIFF_ImageIndex(int32_t(seed % 5));
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    const int32_t pages = SaveTIFFStream(&s, true, bmp.get(), &params, progress);
    EXPECT_TRUE(aborted ? pages == 0 : pages >= 1);
  }
}

}  // namespace

namespace {

TEST(TIFFWriterTags, FourBitGreyKeepsTheHighBits) {
  auto bmp = std::make_unique<TIEBitmap>(16, 2, ie8g);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 16; ++x) static_cast<uint8_t*>(bmp->Scanline(y))[x] = uint8_t(x * 17);
  TIOParams params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 4;
  auto saved = Save(bmp.get(), params);
  const QByteArray data = Bytes(saved->Stream);
  Directory d(data, 0);
  EXPECT_EQ(d.Int(262), 1);
  EXPECT_EQ(d.Int(258), 4);
  const qsizetype strip = qsizetype(d.Int(273));
  // 0x00, 0x11, ..., 0xFF become the nibbles 0 .. 15.
  EXPECT_EQ(uint8_t(data.at(strip)), 0x01);
  EXPECT_EQ(uint8_t(data.at(strip + 7)), 0xEF);
}

}  // namespace
