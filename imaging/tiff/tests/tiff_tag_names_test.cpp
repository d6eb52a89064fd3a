#include "imaging/tiff/tiff_tag_names.h"

#include "imaging/tiff/tests/tiff_core_test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace tiffcore_test;

namespace {

TEST(TIFFTagNameTest, NamesByCode) {
  struct TCase {
    int32_t Code;
    const char* Name;
  };
  const TCase cases[] = {
      {254, "NewSubfileType"},  {271, "Manufacturer"},       {301, "TransferFunc"},
      {32932, "Wang Imaging Annot."}, {34665, "Sub EXIF"}, {34853, "EXIF GPS IFD"},
      {40965, "Interoperability IFD"}, {50706, "DNGVersion"}, {37500, "Unknown"},
      {0, "Unknown"},           {-1, "Unknown"},            {65535, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(IETIFFTagName(c.Code), c.Name) << c.Code;
}

// A page whose EXIF pointer leads to a sub-directory with its own tags.
class TIFFTagsReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TTiffBuilder b(false, false);
    const uint64_t exif = b.AddIFD({{33434, 5, {1 | (uint64_t(250) << 32)}}, Ascii(36867, std::string("2024:01:02 03:04:05\0", 20))});
    const uint64_t page = b.AddIFD({{256, 3, {640}},
                                    {257, 4, {480}},
                                    Ascii(271, std::string("Make\0", 5)),
                                    {273, 4, {8, 16, 24}},
                                    {282, 5, {300 | (uint64_t(2) << 32)}},
                                    {34665, 4, {exif}}});
    b.SetFirst(page);
    MakeStream(Stream, b.Data());
  }
  TMemoryStream Stream;
};

TEST_F(TIFFTagsReaderTest, QueriesByCode) {
  auto r = TIETIFTagsReader::CreateFromStream(&Stream, 0);
  EXPECT_EQ(r->ImageCount(), 1);
  EXPECT_TRUE(r->TagExists(256));
  EXPECT_FALSE(r->TagExists(258));
  EXPECT_EQ(r->TagLength(273), 12);
  EXPECT_EQ(r->TagLength(258), 0);
  EXPECT_EQ(r->GetInteger(257), 480);
  EXPECT_EQ(r->GetIntegerIndexed(273, 2), 24);
  EXPECT_DOUBLE_EQ(r->GetRational(282), 150.0);
  EXPECT_DOUBLE_EQ(r->GetRationalIndexed(283, 0, 7.0), 7.0);
  std::vector<int64_t> ar;
  EXPECT_EQ(r->GetIntegerArray(273, ar), 3);
  EXPECT_EQ(ar, (std::vector<int64_t>{8, 16, 24}));
  EXPECT_EQ(r->GetString(271), std::string("Make\0", 5));
  EXPECT_EQ(r->GetMiniString(271), std::string("Make\0", 5));
  const std::vector<uint8_t> raw = r->GetRawData(273);
  ASSERT_EQ(raw.size(), 12u);
  EXPECT_EQ(raw[3], 8);  // big-endian file bytes
  EXPECT_TRUE(r->GetRawData(258).empty());
}

TEST_F(TIFFTagsReaderTest, SubDirectories) {
  auto page = TIETIFTagsReader::CreateFromStream(&Stream, 0);
  auto exif = TIETIFTagsReader::CreateFromIFD(page.get(), 34665);
  EXPECT_EQ(exif->ImageCount(), 1);
  EXPECT_DOUBLE_EQ(exif->GetRational(33434), 1.0 / 250.0);
  EXPECT_EQ(exif->GetString(36867), std::string("2024:01:02 03:04:05\0", 20));
  // A pointer the page lacks names no directory.
  auto gps = TIETIFTagsReader::CreateFromIFD(page.get(), 34853);
  EXPECT_EQ(gps->ImageCount(), 0);
  EXPECT_FALSE(gps->TagExists(256));
  EXPECT_FALSE(gps->TagExists(0x4949));
}

TEST_F(TIFFTagsReaderTest, PageBeyondChainHoldsNothing) {
  auto r = TIETIFTagsReader::CreateFromStream(&Stream, 3);
  EXPECT_EQ(r->ImageCount(), 1);
  EXPECT_FALSE(r->TagExists(256));
  EXPECT_EQ(r->GetInteger(256), 0);
}

TEST(TIFFTagsReaderFileTest, PngAndMissingFiles) {
  const QString png = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/randomly-modified/valid.1.png");
  if (QFileInfo::exists(png)) {
    TMemoryStream m;
    m.LoadFromFile(png);
    auto r = TIETIFTagsReader::CreateFromStream(&m, 0);
    EXPECT_EQ(r->ImageCount(), 0);
    for (uint16_t tag : {uint16_t(0), uint16_t(256), uint16_t(257), uint16_t(65535)}) EXPECT_FALSE(r->TagExists(tag));
  }
  EXPECT_THROW(TIETIFTagsReader::CreateFromFile(QStringLiteral("/nonexistent/none.tif"), 0), EFOpenError);
}

TEST(TIFFTagsReaderFileTest, FileMadeByImageMagick) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString file = dir.filePath("two.tif");
  ASSERT_TRUE(RunTool("convert", {"-size", "5x4", "xc:red", "-size", "7x3", "xc:blue", file}));
  auto r = TIETIFTagsReader::CreateFromFile(file, 1);
  EXPECT_EQ(r->ImageCount(), 2);
  EXPECT_EQ(r->GetInteger(256), 7);
  EXPECT_EQ(r->GetInteger(257), 3);
}

}  // namespace
