// Lossless transforms of real camera and phone photographs with the EXIF
// block renewed: the orientation, the pixel dimensions and the thumbnail
// follow the transformed image, every other tag stays as it was, as
// exiftool and exiv2 read the files before and after.
#include "imaging/jpeg/jpeg_file_transforms.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/photo_metadata.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using photo_metadata::Without;

// exiftool's size of the image itself.
QString ImageSize(const QString& Path) {
  const outside_tools::TToolResult r =
      outside_tools::RunTool("exiftool", {"-s", "-s", "-s", "-n", "-File:ImageWidth", "-File:ImageHeight", Path});
  return QString::fromUtf8(r.Out).simplified();
}

class RealPhotoTransform : public photo_metadata::TRealPhotoTest</*ValidOnly=*/true> {};

TEST_P(RealPhotoTransform, ChangesOnlyTheOrientationTheSizeAndTheThumbnail) {
  struct TCase {
    const char* Name;
    uint8_t Transform;
  };
  const TCase cases[] = {{"turn 90", 6}, {"mirror", 2}};
  // What a renewed block changes: the orientation (upright now), the size,
  // the thumbnail made anew from the turned image, and where it lies.
  const QStringList tool = {"[IFD0] Orientation=", "[ExifIFD] ExifImageWidth=", "[ExifIFD] ExifImageHeight=",
                            "[IFD1] ", "[binary] "};
  const QStringList exiv = {"Exif.Image.Orientation", "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
                            "Exif.Thumbnail.", "Exif.Image.ExifTag", "Exif.Image.GPSTag",
                            "Exif.Photo.InteroperabilityTag", "Exif.Photo.MakerNote", "Exif.MakerNote."};
  const photo_metadata::TExifToolView before = photo_metadata::ExifToolRead(fPhoto);
  const QStringList entries = photo_metadata::Exiv2Entries(fPhoto);
  const bool gaveSize = before.Tags.filter(QStringLiteral("[ExifIFD] ExifImageWidth=")).size() == 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString out = fDir.filePath(QStringLiteral("t%1.jpg").arg(c.Transform));
    ASSERT_TRUE(IEJpegTransformFile(fPhoto, out, c.Transform, 0, 2, TRect{}, true));
    const photo_metadata::TExifToolView after = photo_metadata::ExifToolRead(out);
    const QStringList tags = photo_metadata::Changes(Without(before.Tags, tool), Without(after.Tags, tool));
    EXPECT_EQ(tags, QStringList()) << tags.join(u'\n').toStdString();
    const QStringList exivChanges =
        photo_metadata::Changes(Without(entries, exiv), Without(photo_metadata::Exiv2Entries(out), exiv));
    EXPECT_EQ(exivChanges, QStringList()) << exivChanges.join(u'\n').toStdString();
    EXPECT_TRUE(after.Tags.contains(QStringLiteral("[IFD0] Orientation=1"))) << after.Tags.join(u'\n').toStdString();
    if (gaveSize) {
      const QStringList size = ImageSize(out).split(u' ');
      ASSERT_EQ(size.size(), 2);
      EXPECT_TRUE(after.Tags.contains(QStringLiteral("[ExifIFD] ExifImageWidth=") + size[0]));
      EXPECT_TRUE(after.Tags.contains(QStringLiteral("[ExifIFD] ExifImageHeight=") + size[1]));
    }
    // No warning the photo did not have.
    const QStringList warnings = photo_metadata::Changes(before.Warnings, after.Warnings).filter(QRegularExpression("^\\+"));
    EXPECT_EQ(warnings, QStringList());
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasAndPhones, RealPhotoTransform, ::testing::ValuesIn(photo_metadata::kRealPhotoPaths));

}  // namespace
