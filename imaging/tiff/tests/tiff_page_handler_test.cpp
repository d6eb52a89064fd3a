// TIETIFFHandler: round trips of pages with their data, byte orders, tag
// values and the old-style JPEG form, with tiffinfo as the outside judge.
#include "imaging/tiff/tests/tiff_write_test_support.h"

#include "imaging/metadata/io_params.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "imaging/tiff/tiff_writer.h"

#include <gtest/gtest.h>

using namespace tiffwrite_test;

namespace {

// A TIFF of Pages pages (widths 16, 24, ...), LZW in several strips.
QByteArray MultiPage(int32_t Pages) {
  TMemoryStream m;
  for (int32_t i = 0; i < Pages; ++i) {
    auto bmp = Gradient(16 + 8 * i, 20);
    TIOParams params;
    params.TIFF_Compression = ioTIFF_LZW;
    params.TIFF_StripCount = 3;
    params.SetTIFF_ImageIndex(i);
    bool aborted = false;
    TProgressRec progress = ProgressInitAbortOnly(aborted, true);
    m.SetPosition(0);
    SaveTIFFStream(&m, i > 0, bmp.get(), &params, progress);
  }
  return Bytes(m);
}

QByteArray Written(TIETIFFHandler& H, int32_t Page = -1) {
  TMemoryStream m;
  H.WriteStream(&m, Page);
  return Bytes(m);
}

// The bytes of every strip of page Index, concatenated.
QByteArray StripBytes(const QByteArray& Data, int32_t Index) {
  Directory d(Data, Index);
  QByteArray all;
  std::vector<int64_t> offsets, counts;
  d.Reader.ReadArrayIntegers(offsets, 273);
  d.Reader.ReadArrayIntegers(counts, 279);
  for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) all += Data.mid(qsizetype(offsets[i]), qsizetype(counts[i]));
  return all;
}

TEST(TIFFPageHandler, TwoPagesReadAndWrittenBackKeepTagsAndImageBytes) {
  const QByteArray src = MultiPage(2);
  TReadOnlyMemoryStream s(src.constData(), src.size());
  TIETIFFHandler h(&s);
  ASSERT_EQ(h.PageCount(), 2);
  const QByteArray out = Written(h);
  for (int32_t p = 0; p < 2; ++p) {
    Directory a(src, p), b(out, p);
    ASSERT_TRUE(b.Ok);
    EXPECT_EQ(a.Codes(), b.Codes());
    EXPECT_EQ(a.Int(256), b.Int(256));
    EXPECT_EQ(StripBytes(src, p), StripBytes(out, p));
    EXPECT_FALSE(StripBytes(out, p).isEmpty());
  }
  if (!HaveTool("tiffinfo")) GTEST_SKIP();
  QTemporaryDir dir;
  WriteFile(dir.filePath("o.tif"), out);
  EXPECT_TRUE(TiffInfoClean(dir.filePath("o.tif")));
}

TEST(TIFFPageHandler, ByteOrdersMergeOnlyWhenTheyAgree) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("le.tif"), MultiPage(1));
  ASSERT_TRUE(RunTool("tiffcp", {QStringLiteral("-B"), dir.filePath("le.tif"), dir.filePath("be.tif")}).Ok);
  const QByteArray le = MultiPage(1), be = ReadFile(dir.filePath("be.tif"));
  TReadOnlyMemoryStream ls(le.constData(), le.size()), bs(be.constData(), be.size());
  TIETIFFHandler h(&ls);
  try {
    h.InsertTIFFStream(&bs, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), "BigEndian files cannot be merged with LittleEndian content");
  }
  TIETIFFHandler empty;
  bs.SetPosition(0);
  EXPECT_TRUE(empty.InsertTIFFStream(&bs, 0));
  EXPECT_FALSE(empty.LittleEndian());
  const QByteArray out = Written(empty);
  EXPECT_EQ(out.left(2), "MM");
  WriteFile(dir.filePath("o.tif"), out);
  if (HaveTool("tiffinfo")) {
    EXPECT_TRUE(TiffInfoClean(dir.filePath("o.tif")));
  }
}

TEST(TIFFPageHandler, BigTIFFIsRefused) {
  const QByteArray big("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16);
  TReadOnlyMemoryStream s(big.constData(), big.size());
  TIETIFFHandler h;
  try {
    h.ReadStream(&s);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), "BigTIFF unsupported by TIETIFFHandler");
  }
  const QByteArray gif("GIF89a..", 8);
  TReadOnlyMemoryStream g(gif.constData(), gif.size());
  EXPECT_FALSE(h.ReadStream(&g));
}

TEST(TIFFPageHandler, OffsetAndSubDirectoryTagsKeepTheirCodes) {
  TIETIFFHandler h;
  h.InsertPage(0);
  h.SetValue(0, 273, ttLong, 8);
  h.SetValueRAW(0, 34665, ttLong, 1, nullptr);
  h.SetValue(0, 305, ttAscii, QStringLiteral("soft"));
  h.ChangeTagCode(0, h.FindTag(0, 273), 999);
  h.ChangeTagCode(0, h.FindTag(0, 34665), 998);
  h.ChangeTagCode(0, h.FindTag(0, 305), 997);
  EXPECT_GE(h.FindTag(0, 273), 0);
  EXPECT_GE(h.FindTag(0, 34665), 0);
  EXPECT_GE(h.FindTag(0, 997), 0);
  EXPECT_EQ(h.FindTag(0, 305), -1);
}

TEST(TIFFPageHandler, ValuesInBothByteOrders) {
  TIETIFFHandler le;
  le.InsertPage(0);
  le.SetValue(0, 282, ttRational, 72.5);
  const int32_t r = le.FindTag(0, 282);
  const uint8_t* raw = le.GetValueRAW(0, r, 0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(uint32_t(raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t(raw[3]) << 24), 725000u);
  EXPECT_EQ(uint32_t(raw[4] | raw[5] << 8), 10000u);
  EXPECT_DOUBLE_EQ(le.GetFloat(0, r, 0), 72.5);
  le.SetValue(0, 1000, ttSShort, -2);
  EXPECT_EQ(le.GetInteger(0, le.FindTag(0, 1000), 0), -2);
  le.SetValue(0, 305, ttAscii, QStringLiteral("Writer"));
  EXPECT_EQ(le.GetString(0, le.FindTag(0, 305)), "Writer");
  EXPECT_EQ(le.GetValue(0, le.FindTag(0, 305), 0).toString(), QStringLiteral("Writer"));

  // A big-endian handler keeps a DOUBLE exactly and stores it big-endian.
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "libtiff-tools missing";
  QTemporaryDir dir;
  WriteFile(dir.filePath("le.tif"), MultiPage(1));
  ASSERT_TRUE(RunTool("tiffcp", {QStringLiteral("-B"), dir.filePath("le.tif"), dir.filePath("be.tif")}).Ok);
  TIETIFFHandler be(dir.filePath("be.tif"));
  ASSERT_FALSE(be.LittleEndian());
  be.SetValue(0, 50000, ttDouble, 1.0 / 3.0);
  EXPECT_EQ(be.GetFloat(0, be.FindTag(0, 50000), 0), 1.0 / 3.0);
  const uint8_t* d = be.GetValueRAW(0, be.FindTag(0, 50000), 0);
  EXPECT_EQ(d[0], 0x3F);  // sign and exponent first
  const QByteArray out = Written(be);
  EXPECT_EQ(out.left(2), "MM");
  // Written in ascending order.
  Directory back(out, 0);
  const std::vector<uint16_t> codes = back.Codes();
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  const int32_t at = back.Reader.FindTAG(50000);
  ASSERT_GE(at, 0);
  EXPECT_EQ(uint8_t(out[qsizetype(back.Reader.GetDataPos(at))]), 0x3F);
}

TEST(TIFFPageHandler, OldStyleJPEGPageGetsStripOffsetsAtTheStartOfScan) {
  auto bmp = Gradient(32, 16);
  TIOParams params;
  params.TIFF_Compression = ioTIFF_OLDJPEG;
  auto saved = Save(bmp.get(), params);
  ASSERT_FALSE(saved->Aborted);
  const QByteArray src = Bytes(saved->Stream);
  {
    Directory d(src, 0);
    EXPECT_EQ(d.Int(259), 6);
    const int64_t j = d.Int(513);
    EXPECT_EQ(uint8_t(src[qsizetype(j)]), 0xFF);
    EXPECT_EQ(uint8_t(src[qsizetype(j + 1)]), 0xD8);
    EXPECT_EQ(uint8_t(src[qsizetype(d.Int(273))]), 0xFF);
    EXPECT_EQ(uint8_t(src[qsizetype(d.Int(273) + 1)]), 0xDA);
  }
  TReadOnlyMemoryStream s(src.constData(), src.size());
  TIETIFFHandler h(&s);
  EXPECT_EQ(h.FindTag(0, 273), -1);  // only the interchange stream is kept
  const QByteArray out = Written(h);
  Directory d(out, 0);
  const int64_t j = d.Int(513), strip = d.Int(273);
  EXPECT_EQ(uint8_t(out[qsizetype(j)]), 0xFF);
  EXPECT_EQ(uint8_t(out[qsizetype(j + 1)]), 0xD8);
  EXPECT_EQ(uint8_t(out[qsizetype(strip)]), 0xFF);
  EXPECT_EQ(uint8_t(out[qsizetype(strip + 1)]), 0xDA);
  EXPECT_EQ(h.FindTag(0, 273), -1);  // the written entry is not left behind
}

TEST(TIFFPageHandler, TagDescriptions) {
  TIETIFFHandler h;
  h.InsertPage(0);
  h.SetValueRAW(0, 34665, ttLong, 1, nullptr);
  EXPECT_EQ(h.GetTagDescription(0, 0), "Sub EXIF");
  EXPECT_EQ(h.GetTagDescription(3, 0), "Unknown");
}

TEST(TIFFPageHandler, CopiedPageCarriesItsOwnStrips) {
  const QByteArray src = MultiPage(2);
  TReadOnlyMemoryStream s(src.constData(), src.size());
  auto source = std::make_unique<TIETIFFHandler>(&s);
  TIETIFFHandler h;
  EXPECT_EQ(h.InsertPage(-1, source.get(), 1), 0);
  EXPECT_EQ(h.InsertPage(0, source.get(), 0), 0);
  source.reset();  // the copies do not depend on the source
  const QByteArray out = Written(h);
  EXPECT_EQ(PageWidths(out), (std::vector<int64_t>{16, 24}));
  EXPECT_EQ(StripBytes(out, 1), StripBytes(src, 1));
}

TEST(TIFFPageHandler, PagesAreDeletedMovedAndExchanged) {
  const QByteArray src = MultiPage(3);
  TReadOnlyMemoryStream s(src.constData(), src.size());
  TIETIFFHandler h(&s);
  h.ExchangePage(0, 2);
  EXPECT_EQ(PageWidths(Written(h)), (std::vector<int64_t>{32, 24, 16}));
  h.MovePage(2, 0);
  EXPECT_EQ(PageWidths(Written(h)), (std::vector<int64_t>{16, 32, 24}));
  h.DeletePage(1);
  EXPECT_EQ(PageWidths(Written(h)), (std::vector<int64_t>{16, 24}));
  EXPECT_EQ(PageWidths(Written(h, 1)), (std::vector<int64_t>{24}));
  EXPECT_THROW(h.DeletePage(5), EListError);
  EXPECT_EQ(h.GetTagsCount(5), 0);
  EXPECT_EQ(h.GetTagCode(5, 0), -1);
}

TEST(TIFFPageHandler, HostileFilesEndCleanly) {
  // A directory whose strip claims far more bytes than the file holds, and
  // an EXIF pointer back at its own directory.
  QByteArray data = MultiPage(1);
  TReadOnlyMemoryStream s(data.constData(), data.size());
  TIETIFFHandler h(&s);
  h.SetValue(0, 279, ttLong, 0x7FFFFFF0);
  h.SetValueRAW(0, 34665, ttLong, 1, "\x08\0\0\0");
  const QByteArray out = Written(h);
  TReadOnlyMemoryStream o(out.constData(), out.size());
  TIETIFFHandler again(&o);
  EXPECT_EQ(again.PageCount(), 1);
  EXPECT_LT(Written(again).size(), 1 << 20);
}

}  // namespace

namespace {

TEST(TIFFPageHandlerImages, PagesFromImagesAndBackToBitmaps) {
  TIETIFFHandler h;
  auto first = Gradient(12, 9);
  EXPECT_TRUE(h.InsertPageAsImage(first.get(), 0));
  // Any readable format, by content.
  const QByteArray tiff = MultiPage(1);
  TReadOnlyMemoryStream s(tiff.constData(), tiff.size());
  EXPECT_TRUE(h.InsertPageAsStream(&s, 1));
  ASSERT_EQ(h.PageCount(), 2);
  TIEBitmap back;
  h.GetPageBitmap(&back, 0);
  ASSERT_EQ(back.Width(), 12);
  bool same = true;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) same = same && RGBOf(back, x, y) == RGBOf(*first, x, y);
  EXPECT_TRUE(same);
  h.GetPageBitmap(&back, 1);
  EXPECT_EQ(back.Width(), 16);
  TObject other;
  EXPECT_THROW(h.GetPageBitmap(&other, 0), EIEException);
  EXPECT_THROW(h.InsertPageAsImage(&other, 0), EIEException);
}

}  // namespace
