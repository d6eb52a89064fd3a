// Saving a real camera or phone photograph as JPEG and as TIFF, as the
// Editor's Save As does, as it was read and after an edit: every EXIF entry
// keeps its type and bytes, those no field of ours holds (print matching
// data, a camera's private tags) included, but for what must follow the
// saved image (its pixel dimensions, where the parts lie) and what a TIFF
// page holds in its own form; a JPEG's thumbnail directory holds the JPEG
// thumbnail tags alone, and libtiff reads the TIFF without a warning.
// exiftool, exiv2 and tiffinfo judge.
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

// exiv2's EXIF entries with their types, counts and values, without those
// whose keys start with one of Skip. WithoutTextCounts: texts without their
// counts, which a camera's padding makes longer than the text.
QStringList Entries(const QString& Path, const QStringList& Skip, bool WithoutTextCounts = false) {
  QStringList kept;
  for (QString entry : photo_metadata::Exiv2Entries(Path)) {
    if (photo_metadata::Without({entry.section(u' ', 0, 0)}, Skip).isEmpty()) continue;
    if (WithoutTextCounts && entry.section(u' ', 1, 1) == u"Ascii")
      entry = entry.section(u' ', 0, 1) + u' ' + entry.section(u' ', 3);
    kept << entry.trimmed();
  }
  return kept;
}

// A Save As: of the photo as it was read, or after a resample to half its size.
struct TSaveAs {
  const char* Name;
  TIOFileType Type;
  bool Resampled;
};

class RealPhotoSave : public photo_metadata::TRealPhotoTest</*ValidOnly=*/true> {
 protected:
  void SetUp() override {
    if (!outside_tools::ToolAvailable("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
    TRealPhotoTest::SetUp();
  }
};

TEST_P(RealPhotoSave, SaveAsKeepsEveryTagButWhatFollowsTheSavedImage) {
  // Entries whose place or bytes any new encoding changes: the pointers to
  // the parts, the thumbnail's, and the maker note written anew with its
  // offsets (exiftool judges its values); and the pixel dimensions, which
  // follow the saved image.
  const QStringList moved = {"Exif.Image.ExifTag", "Exif.Image.GPSTag", "Exif.Thumbnail.", "Exif.Photo.MakerNote",
                             "Exif.MakerNote.", "Exif.Photo.InteroperabilityTag", "Exif.Photo.PixelXDimension",
                             "Exif.Photo.PixelYDimension"};
  // A TIFF's first directory is also the page's own: its size, strips,
  // samples and compression, the orientation in the type TIFF gives it, the
  // XMP packet in its tag. And a TIFF has no JPEG thumbnail directory.
  const QStringList page = {"Exif.Image.NewSubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
                            "Exif.Image.BitsPerSample", "Exif.Image.Compression",
                            "Exif.Image.PhotometricInterpretation", "Exif.Image.StripOffsets",
                            "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts",
                            "Exif.Image.PlanarConfiguration", "Exif.Image.Orientation", "Exif.Image.XMLPacket"};
  // exiftool: the dimensions, where the thumbnail lies, and the markers of
  // the JPEG encoding itself.
  const QStringList encoding = {"[ExifIFD] ExifImageWidth=", "[ExifIFD] ExifImageHeight=", "[IFD1] ThumbnailOffset=",
                                "[JFIF] ", "[Adobe] "};
  // In a TIFF: the page's tags, no thumbnail directory (so the digest of
  // the binary values changes), and a JPEG's Photoshop resources are not
  // carried into a TIFF.
  const QStringList tiffPage = {"[IFD0] SubfileType=", "[IFD0] ImageWidth=", "[IFD0] ImageHeight=",
                                "[IFD0] BitsPerSample=", "[IFD0] Compression=", "[IFD0] PhotometricInterpretation=",
                                "[IFD0] StripOffsets=", "[IFD0] SamplesPerPixel=", "[IFD0] RowsPerStrip=",
                                "[IFD0] StripByteCounts=", "[IFD0] PlanarConfiguration=", "[IFD1] ", "[binary] ",
                                "[Photoshop] "};
  const TSaveAs saves[] = {{"JPEG as read", ioJPEG, false},
                           {"TIFF as read", ioTIFF, false},
                           {"JPEG resampled", ioJPEG, true},
                           {"TIFF resampled", ioTIFF, true}};
  const photo_metadata::TExifToolView original = photo_metadata::ExifToolRead(fPhoto);
  for (const TSaveAs& save : saves) {
    SCOPED_TRACE(save.Name);
    const bool jpeg = save.Type == ioJPEG;
    TVazuzAdIO io;
    TIEBitmap bitmap;
    io.SetAttachedIEBitmap(&bitmap);
    ASSERT_TRUE(io.LoadFromFile(fPhoto));
    if (save.Resampled) {
      TVazuzAdProc proc;
      proc.SetAttachedIEBitmap(&bitmap);
      proc.Resample(bitmap.Width() / 2, bitmap.Height() / 2, rfTriangle);
    }
    const int width = bitmap.Width(), height = bitmap.Height();
    const QString path = fDir.filePath(QString::fromLatin1(save.Name).replace(u' ', u'-') +
                                       (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".tif")));
    io.SaveToFile(path, save.Type);
    ASSERT_FALSE(io.Aborting()) << io.LastError().toStdString();

    QStringList skip = moved;
    if (!jpeg) skip << page;
    // A TIFF page's texts end at their first NUL, as libtiff reads them.
    const QStringList entries = photo_metadata::Changes(Entries(fPhoto, skip, !jpeg), Entries(path, skip, !jpeg));
    EXPECT_EQ(entries, QStringList()) << entries.join(u'\n').toStdString();
    const photo_metadata::TExifToolView saved = photo_metadata::ExifToolRead(path);
    QStringList allowed = encoding;
    // An edited image's thumbnail may be made anew from it.
    if (save.Resampled) allowed << QStringLiteral("[IFD1] ") << QStringLiteral("[binary] ");
    if (!jpeg) allowed << tiffPage;
    const QStringList tags =
        photo_metadata::Changes(photo_metadata::Without(original.Tags, allowed), photo_metadata::Without(saved.Tags, allowed));
    EXPECT_EQ(tags, QStringList()) << tags.join(u'\n').toStdString();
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
      // libtiff's table gives GainControl, a SHORT in EXIF, as RATIONAL, has
      // no entry for the interoperability directory's pointer, and names
      // every private tag a camera wrote (print matching data) as unknown:
      // those warnings are libtiff's, every other one would be ours.
      const outside_tools::TToolResult info = outside_tools::RunTool("tiffinfo", {path});
      for (const QByteArray& line : info.Err.split('\n'))
        if (!line.isEmpty() && !line.contains("\"GainControl\"") && !line.contains("tag 40965 (0xa005)") &&
            !line.contains("Unknown field with tag"))
          ADD_FAILURE() << line.constData();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasAndPhones, RealPhotoSave, ::testing::ValuesIn(photo_metadata::kRealPhotoPaths));

}  // namespace
