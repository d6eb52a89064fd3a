// The lossless transform over streams: pixels as jpegtran gives them, the
// failures, and the renewed EXIF block as exiftool reads it.
#include "imaging/jpeg/jpeg_transform.h"

#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace jpegtest;

namespace {

std::vector<uint8_t> TransformBytes(const std::vector<uint8_t>& Source, uint8_t Transform, bool UpdateExif, bool& Aborted,
                         TRect Crop = TRect(), uint8_t CopyMarkers = 2, size_t Junk = 0) {
  TMemoryStream in, out;
  const std::vector<uint8_t> junk(Junk, 0x11);
  if (Junk) in.WriteBuffer(junk.data(), int64_t(junk.size()));
  in.WriteBuffer(Source.data(), int64_t(Source.size()));
  in.SetPosition(0);
  Aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(Aborted, true);
  IETransformJPEGStream(&in, &out, progress, Transform, 0, CopyMarkers, Crop, UpdateExif);
  return StreamBytes(out);
}

TEST(JpegTransformStream, Rot90AsJpegtranAfterJunk) {
  const std::vector<uint8_t> source = CJpeg(MakePattern(120, 80, 3));
  if (source.empty() || !ToolAvailable(QStringLiteral("jpegtran"))) GTEST_SKIP();
  bool aborted = false;
  const std::vector<uint8_t> ours = TransformBytes(source, 6, false, aborted, TRect(), 0, 10);
  ASSERT_FALSE(aborted);
  QByteArray theirs;
  ASSERT_TRUE(RunTool(QStringLiteral("jpegtran"),
                      {QStringLiteral("-copy"), QStringLiteral("none"), QStringLiteral("-rotate"), QStringLiteral("90"),
                       QStringLiteral("-trim")},
                      &theirs, QByteArray(reinterpret_cast<const char*>(source.data()), qsizetype(source.size()))));
  TPnm a, b;
  ASSERT_TRUE(DJpeg(ours, a));
  ASSERT_TRUE(DJpeg(std::vector<uint8_t>(theirs.begin(), theirs.end()), b));
  EXPECT_EQ(a.Width, 80);
  EXPECT_EQ(a.Height, 120);
  EXPECT_EQ(MaxDifference(a, b), 0);
}

TEST(JpegTransformStream, FailuresSetTheAbortFlag) {
  const std::vector<uint8_t> source = CJpeg(MakePattern(64, 48, 3));
  if (source.empty()) GTEST_SKIP();
  bool aborted = false;
  ProgressTakeFailure();
  EXPECT_TRUE(TransformBytes(source, 0, false, aborted, TRect(), 0, 150).empty());  // start not found
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ProgressTakeFailure(), "No JPEG data found to transform");
  TransformBytes(source, 1, false, aborted, TRect(40, 0, 99, 15));  // crop beyond the right edge
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(ProgressTakeFailure().starts_with("JPEG transform failed: "));
  std::vector<uint8_t> corrupt(source.begin(), source.begin() + 40);
  TransformBytes(corrupt, 6, false, aborted);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(ProgressTakeFailure().starts_with("JPEG transform failed: "));
}

TEST(JpegTransformStream, GrayScaleCopyKeepsOnlyLuminance) {
  const std::vector<uint8_t> source = CJpeg(MakePattern(64, 48, 3));
  if (source.empty() || !ToolAvailable(QStringLiteral("djpeg"))) GTEST_SKIP();
  TMemoryStream in, out;
  in.WriteBuffer(source.data(), int64_t(source.size()));
  in.SetPosition(0);
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  TRect none;
  IETransformJPEGStream(&in, &out, progress, 0, 1, 0, none, false);
  ASSERT_FALSE(aborted);
  TPnm grey;
  ASSERT_TRUE(DJpeg(StreamBytes(out), grey));
  EXPECT_EQ(grey.Channels, 1);
  EXPECT_EQ(grey.Width, 64);
}

TEST(JpegTransformStream, ExifRenewed) {
  if (!ToolAvailable(QStringLiteral("exiftool")) || !ToolAvailable(QStringLiteral("cjpeg"))) GTEST_SKIP();
  QTemporaryDir dir;
  const QString thumb = dir.filePath(QStringLiteral("t.jpg"));
  ASSERT_TRUE(WriteFileBytes(thumb, CJpeg(MakePattern(40, 30, 3))));
  const std::vector<uint8_t> source =
      ExifTool(CJpeg(MakePattern(320, 240, 3)),
               {QStringLiteral("-EXIF:Orientation#=6"), QStringLiteral("-EXIF:Make=Cam"),
                QStringLiteral("-EXIF:Model=M"), QStringLiteral("-EXIF:DateTimeOriginal=2020:01:01 00:00:00"),
                QStringLiteral("-EXIF:ExposureTime=0.01"), QStringLiteral("-EXIF:FNumber=2"),
                QStringLiteral("-ThumbnailImage<=") + thumb},
               dir.path());
  ASSERT_FALSE(source.empty());
  struct {
    uint8_t Transform;
    int Orientation;
  } cases[] = {{6, 1}, {1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Transform));
    bool aborted = false;
    const std::vector<uint8_t> out = TransformBytes(source, c.Transform, true, aborted, TRect(0, 0, 159, 119));
    ASSERT_FALSE(aborted);
    const QString name = dir.filePath(QStringLiteral("out.jpg"));
    ASSERT_TRUE(WriteFileBytes(name, out));
    QByteArray json;
    ASSERT_TRUE(RunTool(QStringLiteral("exiftool"),
                        {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-Orientation"),
                         QStringLiteral("-ImageWidth"), QStringLiteral("-ThumbnailLength"), QStringLiteral("-Make"), name},
                        &json));
    const QJsonObject o = QJsonDocument::fromJson(json).array().at(0).toObject();
    EXPECT_EQ(o.value(QStringLiteral("Orientation")).toInt(), c.Orientation);
    EXPECT_EQ(o.value(QStringLiteral("Make")).toString(), QStringLiteral("Cam"));
    EXPECT_EQ(o.value(QStringLiteral("ImageWidth")).toInt(), c.Transform == 6 ? 240 : 160);
    EXPECT_GT(o.value(QStringLiteral("ThumbnailLength")).toInt(), 0);
  }
}

}  // namespace
