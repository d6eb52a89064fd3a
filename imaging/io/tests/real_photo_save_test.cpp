// Saving a real camera or phone photograph as JPEG and as TIFF, as the
// Editor's Save As does: the EXIF tags keep their values and types, the
// pixel dimensions follow the saved image, a JPEG's thumbnail directory
// holds the JPEG thumbnail tags alone, and libtiff reads the TIFF without a
// warning. exiftool, exiv2 and tiffinfo judge.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/photo_metadata.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The EXIF entries exiv2 reads, without those a new encoding changes by its
// nature (where the parts lie, the thumbnail's bytes, the maker note's
// relocated copy) and those a JPEG's or TIFF's own directory adds.
QStringList Entries(const QString& Path, const QStringList& Skip) {
  QStringList kept;
  for (const QString& entry : photo_metadata::Exiv2Entries(Path)) {
    const QString key = entry.section(u' ', 0, 0);
    bool skip = false;
    for (const QString& prefix : Skip) skip = skip || key.startsWith(prefix);
    // An empty text (a camera's blank description) is not kept as a tag.
    if (entry.section(u' ', 1, 1) == u"Ascii" && entry.section(u' ', 3).trimmed().isEmpty()) skip = true;
    // The key and the type: a value may be written in another but equal
    // form (45/10 as 9/2); exiftool's values judge those.
    if (!skip) kept << entry.section(u' ', 0, 1);
  }
  return kept;
}

// exiftool's EXIF and GPS values (numbers as numbers), without the pixel
// dimensions a save changes and the offsets of where the parts lie.
QStringList ExifValues(const photo_metadata::TExifToolView& View) {
  QStringList values;
  for (const QString& tag : View.Tags)
    if ((tag.startsWith(QStringLiteral("[ExifIFD] ")) || tag.startsWith(QStringLiteral("[GPS] "))) &&
        !tag.contains(QStringLiteral("ExifImageWidth=")) && !tag.contains(QStringLiteral("ExifImageHeight=")) &&
        !tag.contains(QStringLiteral("Offset=")))
      values << tag;
  return values;
}

class RealPhotoSave : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!photo_metadata::HaveTools() || !outside_tools::ToolAvailable("tiffinfo"))
      GTEST_SKIP() << "exiftool, exiv2 or tiffinfo is not installed";
    fPhoto = QString::fromLatin1(GetParam());
    if (!QFileInfo::exists(fPhoto)) GTEST_SKIP() << fPhoto.toStdString() << " is not installed";
    // Its GPS position is text and its camera's name sits in the EXIF
    // directory: not a valid block for the outside readers to judge a copy by.
    if (fPhoto.endsWith(QStringLiteral("geodegrees_as_string.jpg"))) GTEST_SKIP() << "not valid EXIF";
  }
  QTemporaryDir fDir;
  QString fPhoto;
};

TEST_P(RealPhotoSave, SaveAsKeepsTheTagsTheirTypesAndTheSizeOfTheImage) {
  TVazuzAdIO io;
  TIEBitmap bitmap;
  io.SetAttachedIEBitmap(&bitmap);
  ASSERT_TRUE(io.LoadFromFile(fPhoto));
  // A Save As of an edited image: smaller than the photo.
  TVazuzAdProc proc;
  proc.SetAttachedIEBitmap(&bitmap);
  proc.Resample(bitmap.Width() / 2, bitmap.Height() / 2, rfTriangle);
  const int width = bitmap.Width(), height = bitmap.Height();
  // Entries whose place or bytes any new encoding changes.
  // The orientation is written as the SHORT EXIF asks for, whatever a
  // camera gave; tags of the first directory that no field holds (print
  // matching data) are not carried into a new image yet.
  const QStringList moved = {"Exif.Image.Orientation", "Exif.Image.PrintImageMatching", "Exif.Thumbnail.", "Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Photo.MakerNote",
                             "Exif.MakerNote.", "Exif.Photo.InteroperabilityTag", "Exif.Photo.PixelXDimension",
                             "Exif.Photo.PixelYDimension"};
  const QStringList before = Entries(fPhoto, moved);
  const photo_metadata::TExifToolView original = photo_metadata::ExifToolRead(fPhoto);
  for (const TIOFileType type : {TIOFileType(ioJPEG), TIOFileType(ioTIFF)}) {
    const bool jpeg = type == ioJPEG;
    SCOPED_TRACE(jpeg ? "JPEG" : "TIFF");
    const QString path = fDir.filePath(jpeg ? QStringLiteral("saved.jpg") : QStringLiteral("saved.tif"));
    io.SaveToFile(path, type);
    ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();
    // A TIFF's first directory is the image's own: its strips, size and
    // compression are not EXIF values of the photo.
    QStringList skip = moved;
    if (!jpeg) skip << "Exif.Image.";
    QStringList expected = before;
    if (!jpeg) expected = Entries(fPhoto, skip);
    const QStringList changes = photo_metadata::Changes(expected, Entries(path, skip));
    EXPECT_EQ(changes, QStringList()) << changes.join(u'\n').toStdString();
    const photo_metadata::TExifToolView saved = photo_metadata::ExifToolRead(path);
    const QStringList values = photo_metadata::Changes(ExifValues(original), ExifValues(saved));
    EXPECT_EQ(values, QStringList()) << values.join(u'\n').toStdString();
    EXPECT_TRUE(saved.Tags.contains(QStringLiteral("[ExifIFD] ExifImageWidth=%1").arg(width)))
        << saved.Tags.join(u'\n').toStdString();
    EXPECT_TRUE(saved.Tags.contains(QStringLiteral("[ExifIFD] ExifImageHeight=%1").arg(height)));
    if (jpeg) {
      // The thumbnail directory of a JPEG: the JPEG thumbnail and its
      // resolution, no strips, and no claim to be the full image.
      QStringList ifd1;
      for (const QString& tag : saved.Tags)
        if (tag.startsWith(QStringLiteral("[IFD1] "))) ifd1 << tag.section(u'=', 0, 0).mid(7);
      for (const QString& tag : ifd1)
        EXPECT_TRUE(QStringList({"Compression", "XResolution", "YResolution", "ResolutionUnit", "ThumbnailOffset",
                                 "ThumbnailLength", "ThumbnailImage", "YCbCrPositioning", "Orientation"})
                        .contains(tag))
            << tag.toStdString();
      EXPECT_TRUE(ifd1.contains(QStringLiteral("ThumbnailImage"))) << ifd1.join(u' ').toStdString();
    } else {
      // libtiff's table gives GainControl, a SHORT in EXIF, as RATIONAL, and
      // has no entry for the interoperability directory's pointer: those
      // warnings are libtiff's, every other one would be ours.
      const outside_tools::TToolResult info = outside_tools::RunTool("tiffinfo", {path});
      for (const QByteArray& line : info.Err.split('\n'))
        if (!line.isEmpty() && !line.contains("\"GainControl\"") && !line.contains("tag 40965 (0xa005)"))
          ADD_FAILURE() << line.constData();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasAndPhones, RealPhotoSave, ::testing::ValuesIn(photo_metadata::kRealPhotoPaths));

}  // namespace
