// TIFF old-style JPEG: the JFIF stream built from old table tags, and pages
// whose JPEG data come as one interchange stream or split into a header and
// per-strip data (made from a cjpeg file, checked against djpeg's pixels).
#include "imaging/tiff/tests/tiff_test_support.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_old_jpeg.h"
#include "imaging/tiff/tiff_reader_context.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

using namespace tifftest;

namespace {

TEST(TiffOldJpeg, BuiltStreamFromTableTags) {
  // Two quantization tables, the DC and AC tables, one tile of data.
  std::vector<uint8_t> file(8, 0);
  auto add = [&](const std::vector<uint8_t>& b) {
    const int32_t at = int32_t(file.size());
    file.insert(file.end(), b.begin(), b.end());
    return at;
  };
  std::vector<uint8_t> huff(16, 0);
  huff[0] = 2;  // two codes of length 1, then their two symbols
  huff.push_back(5);
  huff.push_back(6);
  TTIFFReaderContext c;
  c.JPEGQTables[0] = add(std::vector<uint8_t>(64, 1));
  c.JPEGQTables[1] = add(std::vector<uint8_t>(64, 2));
  c.JPEGDCTables[0] = c.JPEGDCTables[1] = add(huff);
  c.JPEGACTables[0] = c.JPEGACTables[1] = add(huff);
  c.TileOffsets = {uint64_t(add({0xAB, 0xCD}))};
  c.TileByteCounts = {2};
  c.TileOffsets_Num = c.TileByteCounts_Num = 1;
  c.ImageWidth = 300;
  c.ImageHeight = 200;
  TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
  c.Stream = &s;
  c.StreamSize = s.Size();
  TIETIFFIFDReader ifd;
  TMemoryStream out;
  BuildOldJPEGStream(ifd, c, out);
  const std::vector<uint8_t> b(out.Memory(), out.Memory() + out.Size());
  ASSERT_GT(b.size(), 20u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
  // SOF0: precision 8, height 200, width 300, two components.
  size_t sof = 0, sos = 0;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0 && sof == 0) sof = i;
    if (b[i] == 0xFF && b[i + 1] == 0xDA && sos == 0) sos = i;
  }
  ASSERT_NE(sof, 0u);
  EXPECT_EQ(b[sof + 4], 8);
  EXPECT_EQ((b[sof + 5] << 8) | b[sof + 6], 200);
  EXPECT_EQ((b[sof + 7] << 8) | b[sof + 8], 300);
  EXPECT_EQ(b[sof + 9], 2);
  ASSERT_NE(sos, 0u);
  EXPECT_EQ(b[sos + 4], 2);
  const size_t sosEnd = sos + 2 + ((b[sos + 2] << 8) | b[sos + 3]);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + int64_t(sosEnd) - 3, b.begin() + int64_t(sosEnd)),
            (std::vector<uint8_t>{0x00, 0x3F, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(b.end() - 4, b.end()), (std::vector<uint8_t>{0xAB, 0xCD, 0xFF, 0xD9}));
  EXPECT_EQ(SumHuffmanCounts(huff.data()), 2);
}

class TiffOldJpegPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "cjpeg/djpeg missing";
    ASSERT_TRUE(dir.isValid());
    const QByteArray head = outside_tools::PnmHeader(3, kW, kH);
    std::vector<uint8_t> ppm(head.begin(), head.end());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) ppm.push_back(uint8_t(30 + x * 3 + y * (c + 1)));
    WriteFileBytes(P("in.ppm"), ppm);
    ASSERT_TRUE(RunTool("cjpeg", {"-quality", "90", "-outfile", Q("in.jpg"), Q("in.ppm")}));
    ASSERT_TRUE(RunTool("djpeg", {"-outfile", Q("ref.ppm"), Q("in.jpg")}));
    jpeg = ReadFileBytes(P("in.jpg"));
    const std::vector<uint8_t> ref = ReadFileBytes(P("ref.ppm"));
    refPixels.assign(ref.end() - int64_t(kW) * kH * 3, ref.end());
  }
  std::string P(const char* n) { return (dir.path() + "/" + n).toStdString(); }
  QString Q(const char* n) { return dir.path() + "/" + n; }
  // Largest channel difference to djpeg's pixels.
  int Worst(Loaded& r) {
    int worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto px = r.RGB(x, y);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(px[size_t(c)] - int(refPixels[(size_t(y) * kW + x) * 3 + c])));
      }
    return worst;
  }
  static constexpr int kW = 40, kH = 24;
  QTemporaryDir dir;
  std::vector<uint8_t> jpeg, refPixels;
};

TEST_F(TiffOldJpegPages, InterchangeStreamAsWholePage) {
  TiffBuilder b;
  const uint32_t at = b.AddData(jpeg);
  b.Long(256, {kW});
  b.Long(257, {kH});
  b.Short(258, {8, 8, 8});
  b.Short(259, {6});
  b.Short(262, {6});
  b.Short(277, {3});
  b.Long(513, {at});
  b.Long(514, {uint32_t(jpeg.size())});
  auto r = LoadBytes(b.Build());
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->Width(), kW);
  EXPECT_LE(Worst(*r), 1);
}

TEST_F(TiffOldJpegPages, HeaderAndStripData) {
  // Split after the start-of-scan segment: the header goes to tag 513, the
  // entropy-coded data are the one strip.
  size_t split = 0;
  for (size_t i = 2; i + 3 < jpeg.size();) {
    if (jpeg[i] != 0xFF) break;
    const size_t len = (size_t(jpeg[i + 2]) << 8) | jpeg[i + 3];
    if (jpeg[i + 1] == 0xDA) {
      split = i + 2 + len;
      break;
    }
    i += 2 + len;
  }
  ASSERT_NE(split, 0u);
  TiffBuilder b;
  const uint32_t header = b.AddData(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + int64_t(split)));
  const std::vector<uint8_t> data(jpeg.begin() + int64_t(split), jpeg.end());
  const uint32_t strip = b.AddData(data);
  b.Long(256, {kW});
  b.Long(257, {kH});
  b.Short(258, {8, 8, 8});
  b.Short(259, {6});
  b.Short(262, {6});
  b.Short(277, {3});
  b.Long(273, {strip});
  b.Long(278, {kH});
  b.Long(279, {uint32_t(data.size())});
  b.Long(513, {header});
  b.Long(514, {uint32_t(split)});
  auto r = LoadBytes(b.Build());
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->PixelFormat(), ie24RGB);
  EXPECT_LE(Worst(*r), 1);
}

TEST_F(TiffOldJpegPages, InterchangeBeyondTheStreamIsNotDecoded) {
  TiffBuilder b;
  const uint32_t at = b.AddData(jpeg);
  b.Long(256, {kW});
  b.Long(257, {kH});
  b.Short(258, {8, 8, 8});
  b.Short(259, {6});
  b.Short(277, {3});
  b.Long(513, {at + 0x10000000u});
  b.Long(514, {uint32_t(jpeg.size())});
  auto r = LoadBytes(b.Build());
  EXPECT_EQ(r->Bitmap->Width(), 0);
}

}  // namespace

namespace {

// The thumbnail of an EXIF block: a second directory with compression 6 and
// the JPEG named by tags 513 and 514, read in EXIF thumbnail mode.
TEST_F(TiffOldJpegPages, ExifThumbnailPage) {
  TiffBuilder b;
  const uint32_t at = b.AddData(jpeg);
  b.Ascii(271, "Maker");
  b.NextPage();
  b.Short(259, {6});
  b.Long(513, {at});
  b.Long(514, {uint32_t(jpeg.size())});
  LoadOptions o;
  o.Page = 1;
  o.ExifThumb = true;
  o.IgnoreAlpha = true;
  auto r = LoadBytes(b.Build(), o);
  ASSERT_FALSE(r->Aborted);
  EXPECT_EQ(r->Pages, 2);
  ASSERT_EQ(r->Bitmap->Width(), kW);
  EXPECT_LE(Worst(*r), 1);
}

}  // namespace
