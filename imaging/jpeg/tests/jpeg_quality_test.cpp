// The quality estimate against files cjpeg made at known qualities.
#include "imaging/jpeg/jpeg_quality.h"

#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>

using namespace jpegtest;

namespace {

int32_t StreamQuality(const std::vector<uint8_t>& Jpeg, std::vector<int32_t>* Tables = nullptr) {
  TMemoryStream s;
  if (!Jpeg.empty()) s.WriteBuffer(Jpeg.data(), int64_t(Jpeg.size()));
  s.SetPosition(0);
  if (Tables) {
    IEReadJpegQuantTables(&s, *Tables);
    s.SetPosition(0);
  }
  return IEEstimateJpegStreamQuality(&s);
}

const uint8_t kK1[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                         26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                         56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                         95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const uint8_t kK2[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                         99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// One DQT segment with both tables scaled the IJG way, capped at 255.
std::vector<uint8_t> IjgTables(int32_t Quality) {
  const int32_t scale = Quality < 50 ? 5000 / Quality : 200 - 2 * Quality;
  std::vector<uint8_t> out{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x84};
  for (int id = 0; id < 2; id++) {
    out.push_back(uint8_t(id));
    for (int i = 0; i < 64; i++) {
      const int32_t v = ((id == 0 ? kK1[i] : kK2[i]) * scale + 50) / 100;
      out.push_back(uint8_t(std::clamp(v, 1, 255)));
    }
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

struct TQualityCase {
  int32_t Quality;
  int32_t Luma, Chroma, File;
};

class JpegQuality : public ::testing::TestWithParam<TQualityCase> {};

TEST_P(JpegQuality, BothTablesOfOneSegment) {
  const TQualityCase& c = GetParam();
  std::vector<int32_t> tables;
  EXPECT_EQ(StreamQuality(IjgTables(c.Quality), &tables), c.File);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], c.Luma);
  EXPECT_EQ(tables[1], c.Chroma);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegQuality,
                         ::testing::Values(TQualityCase{75, 75, 75, 75}, TQualityCase{25, 25, 25, 25},
                                           TQualityCase{85, 85, 85, 85}, TQualityCase{90, 90, 90, 90},
                                           TQualityCase{95, 95, 95, 95}, TQualityCase{50, 50, 50, 50},
                                           TQualityCase{100, 100, 100, 100}, TQualityCase{10, 12, 17, 14}));

// cjpeg writes each table in a DQT segment of its own: the luminance table
// alone gives the estimate.
TEST(JpegQualityEstimate, CjpegFiles) {
  for (int32_t q : {10, 25, 50, 75, 90, 95, 100}) {
    SCOPED_TRACE(q);
    const std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3), {QStringLiteral("-quality"), QString::number(q),
                                                                     QStringLiteral("-baseline")});
    if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
    std::vector<int32_t> tables;
    EXPECT_EQ(StreamQuality(jpeg, &tables), q == 10 ? 12 : q);
    EXPECT_EQ(tables.size(), 1u);
  }
}

TEST(JpegQualityEstimate, NoTablesAndSeparateSegments) {
  EXPECT_EQ(StreamQuality({0xFF, 0xD8, 0xFF, 0xD9}), -1);
  EXPECT_EQ(StreamQuality({}), -1);
  // Two DQT segments: only the first (luminance at quality 50) counts.
  std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  const uint8_t* k1 = kK1;
  jpeg.insert(jpeg.end(), k1, k1 + 64);
  jpeg.insert(jpeg.end(), {0xFF, 0xDB, 0x00, 0x43, 0x01});
  jpeg.insert(jpeg.end(), 64, uint8_t(1));
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  std::vector<int32_t> tables;
  EXPECT_EQ(StreamQuality(jpeg, &tables), 50);
  EXPECT_EQ(tables.size(), 1u);
  // 16-bit values: the same table with two bytes each.
  std::vector<uint8_t> wide{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x83, 0x10};
  for (int i = 0; i < 64; i++) wide.insert(wide.end(), {uint8_t(0), k1[i]});
  EXPECT_EQ(StreamQuality(wide), 50);
}

TEST(JpegQualityEstimate, FileForm) {
  const std::vector<uint8_t> jpeg = CJpeg(MakePattern(16, 16, 3), {QStringLiteral("-quality"), QStringLiteral("85")});
  if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("q.jpg"));
  ASSERT_TRUE(WriteFileBytes(name, jpeg));
  EXPECT_EQ(IEEstimateJpegFileQuality(name), 85);
  EXPECT_ANY_THROW(IEEstimateJpegFileQuality(dir.filePath(QStringLiteral("missing.jpg"))));
}

}  // namespace

namespace {

// ImageMagick estimates the quality of the same files by its own method
// from the same tables: the two agree within 2. Below 25 cjpeg writes
// 16-bit tables, for which ImageMagick answers 92 whatever the quality, so
// the table starts there.
TEST(JpegQualityEstimate, AgreesWithImageMagickWithinTwo) {
  if (!ToolAvailable(QStringLiteral("identify"))) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  for (int32_t q : {25, 30, 40, 50, 60, 70, 75, 80, 85, 90, 95, 98, 100}) {
    SCOPED_TRACE(q);
    const std::vector<uint8_t> jpeg =
        CJpeg(MakePattern(32, 24, 3), {QStringLiteral("-quality"), QString::number(q)});
    if (jpeg.empty()) GTEST_SKIP() << "cjpeg missing";
    const QString name = dir.filePath(QStringLiteral("q%1.jpg").arg(q));
    ASSERT_TRUE(WriteFileBytes(name, jpeg));
    QByteArray out;
    ASSERT_TRUE(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), name}, &out));
    const int32_t magick = out.trimmed().toInt();
    EXPECT_LE(std::abs(IEEstimateJpegFileQuality(name) - magick), 2) << "ImageMagick says " << magick;
  }
}

}  // namespace
