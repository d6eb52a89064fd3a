// A lossless JPEG rotate of a photo-sized image with the EXIF block renewed:
// the new thumbnail is made by the resampler, and exiftool must read it.
#include "imaging/jpeg/jpeg_file_transforms.h"
#include "imaging/processing/tests/processing_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace proc_test;
using outside_tools::RunInstalledTool;
using outside_tools::ToolAvailable;

QJsonObject ExifJson(const QString& File) {
  const auto r = RunInstalledTool(QStringLiteral("exiftool"),
                                  {"-j", "-n", "-ImageWidth", "-ImageHeight", "-Orientation", "-Make",
                                   "-ThumbnailLength", File});
  return r.Ok() ? QJsonDocument::fromJson(r.Out).array().at(0).toObject() : QJsonObject();
}

TEST(JpegRotateWithExif, APhotoGetsANewReadableThumbnail) {
  if (!HaveMagick() || !ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "ImageMagick or exiftool missing";
  QTemporaryDir dir;
  dir.setAutoRemove(qgetenv("IE_KEEP_TEST_FILES").isEmpty());
  const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
  const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
  const QString oldThumb = dir.filePath(QStringLiteral("old-thumb.jpg"));
  // Large shapes on a gradient: a thumbnail shows them whatever resampler
  // made it, so the comparison below judges the turn, not the filter.
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"),
                               {"-size", "2000x1500", "gradient:gold-navy", "-fill", "white", "-draw",
                                "circle 500,400 800,600", "-fill", "black", "-draw", "rectangle 1200,200 1800,700",
                                "-fill", "red", "-draw", "polygon 200,1400 900,900 1000,1450", "-quality", "90",
                                photo})
                  .Ok());
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"), {photo, "-resize", "160x120", oldThumb}).Ok());
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("exiftool"),
                               {"-overwrite_original", "-EXIF:Make=Cam", "-EXIF:Orientation#=6",
                                QStringLiteral("-ThumbnailImage<=") + oldThumb, photo})
                  .Ok());
  ASSERT_EQ(ExifJson(photo).value(QStringLiteral("Orientation")).toInt(), 6);

  // Rotate 90 degrees clockwise, all markers, EXIF renewed.
  ASSERT_TRUE(IEJpegTransformFile(photo, turned, 6, 0, 2, TRect(), true));

  const QJsonObject exif = ExifJson(turned);
  // The partial block column at the edge that the turn moves to the left
  // cannot be kept: 1500 becomes 1496 (4:2:0 blocks are 16 pixels).
  EXPECT_EQ(exif.value(QStringLiteral("ImageWidth")).toInt(), 1496);
  EXPECT_EQ(exif.value(QStringLiteral("ImageHeight")).toInt(), 2000);
  EXPECT_EQ(exif.value(QStringLiteral("Orientation")).toInt(), 1);
  EXPECT_EQ(exif.value(QStringLiteral("Make")).toString(), QStringLiteral("Cam"));
  EXPECT_GT(exif.value(QStringLiteral("ThumbnailLength")).toInt(), 0);

  // The thumbnail itself, as exiftool hands it out, is a JPEG of the turned
  // picture fitted into 160 x 160.
  const auto thumb = RunInstalledTool(QStringLiteral("exiftool"), {"-b", "-ThumbnailImage", turned});
  ASSERT_TRUE(thumb.Ok());
  ASSERT_GT(thumb.Out.size(), 100);
  const auto decoded = RunInstalledTool(QStringLiteral("convert"), {"jpg:-", "-depth", "8", "ppm:-"}, thumb.Out);
  TPnm small;
  ASSERT_TRUE(decoded.Ok() && outside_tools::ParsePnm(decoded.Out, small));
  EXPECT_EQ(small.Width, 120);
  EXPECT_EQ(small.Height, 160);
  const QString size = QString::fromLatin1("%1x%2!").arg(small.Width).arg(small.Height);
  const auto reference = RunInstalledTool(QStringLiteral("convert"), {turned, "-resize", size, "-depth", "8", "ppm:-"});
  TPnm expected;
  ASSERT_TRUE(reference.Ok() && outside_tools::ParsePnm(reference.Out, expected));
  // Two JPEG generations and two resamplers apart: above 28 dB. The same
  // thumbnail turned half round scores far below.
  EXPECT_GE(Psnr(small, expected), 28.0);
  TPnm halfRound = small;
  for (int32_t y = 0; y < small.Height; ++y)
    for (int32_t x = 0; x < small.Width; ++x)
      std::copy(small.Row(small.Height - 1 - y) + size_t(small.Width - 1 - x) * 3,
                small.Row(small.Height - 1 - y) + size_t(small.Width - x) * 3, halfRound.Row(y) + size_t(x) * 3);
  EXPECT_LT(Psnr(halfRound, expected), 20.0);
}

}  // namespace
