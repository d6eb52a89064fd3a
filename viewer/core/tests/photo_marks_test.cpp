// Ratings and colour labels written into JPEG photographs: real camera EXIF
// blocks judged by exiftool, exiv2, djpeg and jpeginfo; the label and comment
// rules; files that cannot be written; the marks cache.
#include "viewer/core/photo_marks.h"

#include "viewer/core/exif_tag_patch.h"

#include "imaging/exif/tests/exif_oracles.h"
#include "testsupport/outside_tools.h"
#include "testsupport/photo_metadata.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kGoexifDir = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif");

// The goexif camera files hold only their headers; each block is grafted
// onto a small complete JPEG so that every oracle can read the result.
QStringList CameraPhotos(const QTemporaryDir& Dir, const QByteArray& Jpeg, int Limit) {
  QStringList files;
  const QDir samples(kGoexifDir + QStringLiteral("/samples"));
  for (const QString& name : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
    const std::vector<uint8_t> block = exif_oracles::ExifPayload(outside_tools::ReadFileBytes(samples.filePath(name)));
    if (block.empty()) continue;
    files << exif_oracles::WriteFile(Dir, name, exif_oracles::WithApp1(Jpeg, block));
    if (files.size() >= Limit) break;
  }
  return files;
}

// exiftool's values with the file system's own entries left out.
QJsonObject MetadataValues(const QString& Path) {
  QJsonObject v = exif_oracles::ExifToolValues(Path);
  for (const QString& key : v.keys())
    if (key.startsWith(QStringLiteral("System:")) || key.startsWith(QStringLiteral("ExifTool:")) ||
        key == QStringLiteral("SourceFile"))
      v.remove(key);
  return v;
}

QStringList ChangedKeys(const QJsonObject& Before, const QJsonObject& After) {
  QStringList keys;
  for (const QString& k : Before.keys())
    if (!After.contains(k) || After.value(k) != Before.value(k)) keys << k;
  for (const QString& k : After.keys())
    if (!Before.contains(k)) keys << k;
  keys.sort();
  return keys;
}

QStringList ChangedKeys(const QMap<QString, QString>& Before, const QMap<QString, QString>& After) {
  QStringList keys;
  for (auto it = Before.begin(); it != Before.end(); ++it)
    if (!After.contains(it.key()) || After.value(it.key()) != it.value()) keys << it.key();
  for (auto it = After.begin(); it != After.end(); ++it)
    if (!Before.contains(it.key())) keys << it.key();
  keys.sort();
  return keys;
}

// exiv2 lists the directory pointers as values; a directory that gained an
// entry is copied to the block's end, so its pointer moves with it.
QMap<QString, QString> Exiv2Metadata(const QString& Path) {
  QMap<QString, QString> v = exif_oracles::Exiv2Values(Path);
  v.remove(QStringLiteral("Exif.Image.ExifTag"));
  return v;
}

QByteArray DecodedPixels(const QString& Path) {
  const outside_tools::TToolResult r = outside_tools::RunInstalledTool(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), Path});
  return r.Ok() ? r.Out : QByteArray();
}

}  // namespace

TEST(PhotoMarksWords, LabelsAreWholeTrimmedWordsInTheirCase) {
  struct Case {
    const char* comment;
    int32_t label;
  } cases[] = {{"Later", 0},   {"ToDo", 1},     {"Personal", 2}, {" Work ", 3}, {"Important", 4},
               {"work", -1},   {"Work!", -1},   {"", -1},        {"My Work", -1}, {"\tWork", -1}};
  for (const Case& c : cases) EXPECT_EQ(ColorLabelIndex(QString::fromUtf8(c.comment)), c.label) << c.comment;
  EXPECT_TRUE(HasJpegExtension(QStringLiteral("/a/B.JPG")));
  EXPECT_TRUE(HasJpegExtension(QStringLiteral("x.jpe")));
  EXPECT_TRUE(HasJpegExtension(QStringLiteral("x.Jpeg")));
  EXPECT_FALSE(HasJpegExtension(QStringLiteral("x.jfif")));
  EXPECT_FALSE(HasJpegExtension(QStringLiteral("jpg")));
}

TEST(PhotoMarksWrite, CameraPhotosChangeOnlyRatingAndComment) {
  if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg") || !exif_oracles::Have("djpeg"))
    GTEST_SKIP() << "exiftool or libjpeg-turbo-progs missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  ASSERT_FALSE(jpeg.isEmpty());
  const QStringList photos = CameraPhotos(dir, jpeg, 12);
  if (photos.isEmpty()) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev not installed";
  for (const QString& photo : photos) {
    SCOPED_TRACE(photo.toStdString());
    const QJsonObject before = MetadataValues(photo);
    const QMap<QString, QString> exivBefore = Exiv2Metadata(photo);
    const QByteArray pixels = DecodedPixels(photo);
    ASSERT_FALSE(pixels.isEmpty());

    TPhotoMarkResult r = SetRating({photo}, 4);
    EXPECT_EQ(r.Messages, QStringList());
    r = SetColorLabel({photo}, QStringLiteral("Work"));
    // A camera that wrote its own comment keeps it.
    const bool ownComment = !before.value(QStringLiteral("ExifIFD:UserComment")).toString().trimmed().isEmpty();
    EXPECT_EQ(r.Messages.size(), ownComment ? 1 : 0) << r.Messages.join(u'|').toStdString();

    const QJsonObject after = MetadataValues(photo);
    QStringList expected = {QStringLiteral("IFD0:Rating")};
    if (!ownComment) expected << QStringLiteral("ExifIFD:UserComment");
    expected.sort();
    EXPECT_EQ(ChangedKeys(before, after), expected);
    EXPECT_EQ(after.value(QStringLiteral("IFD0:Rating")).toInt(), 4);
    if (!ownComment) {
      EXPECT_EQ(after.value(QStringLiteral("ExifIFD:UserComment")).toString(), QStringLiteral("Work"));
    }
    if (exif_oracles::Have("exiv2")) {
      QStringList exivExpected = {QStringLiteral("Exif.Image.Rating")};
      if (!ownComment) exivExpected << QStringLiteral("Exif.Photo.UserComment");
      exivExpected.sort();
      EXPECT_EQ(ChangedKeys(exivBefore, Exiv2Metadata(photo)), exivExpected);
    }
    EXPECT_EQ(DecodedPixels(photo), pixels);
    if (exif_oracles::Have("jpeginfo")) {
      EXPECT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), photo}).Ok());
    }
    const TPhotoMarks marks = ReadPhotoMarks(photo);
    EXPECT_EQ(marks.Rating, 4);
    EXPECT_EQ(marks.Label, ownComment ? -1 : 3);
  }
}

TEST(PhotoMarksWrite, UnratedAndUncoloredRemoveOnlyWhatWasSet) {
  if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg")) GTEST_SKIP() << "exiftool or cjpeg missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  const QStringList photos = CameraPhotos(dir, jpeg, 3);
  if (photos.isEmpty()) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev not installed";
  for (const QString& photo : photos) {
    SCOPED_TRACE(photo.toStdString());
    const QJsonObject before = MetadataValues(photo);
    EXPECT_EQ(SetRating({photo}, 2).Messages, QStringList());
    EXPECT_EQ(SetColorLabel({photo}, QStringLiteral("Later")).Messages, QStringList());
    EXPECT_EQ(SetColorLabel({photo}, QStringLiteral("Important")).Messages, QStringList());
    EXPECT_EQ(ReadPhotoMarks(photo), (TPhotoMarks{2, 4}));
    EXPECT_EQ(SetRating({photo}, -1).Changed, QStringList{photo});
    EXPECT_EQ(SetColorLabel({photo}, String()).Changed, QStringList{photo});
    EXPECT_EQ(ReadPhotoMarks(photo), TPhotoMarks());
    QStringList changed = ChangedKeys(before, MetadataValues(photo));
    // A camera that wrote an empty comment loses it with the label.
    changed.removeAll(QStringLiteral("ExifIFD:UserComment"));
    EXPECT_EQ(changed, QStringList());
    // Removing what is not there leaves the file alone.
    const QByteArray bytes = outside_tools::ReadFileBytes(photo);
    EXPECT_EQ(SetRating({photo}, -1).Changed, QStringList());
    EXPECT_EQ(outside_tools::ReadFileBytes(photo), bytes);
  }
}

TEST(PhotoMarksWrite, PhotoWithoutExifGetsABlock) {
  if (!exif_oracles::Have("cjpeg") || !exif_oracles::Have("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
  QTemporaryDir dir;
  const QString photo = exif_oracles::WriteFile(dir, QStringLiteral("plain.jpg"), exif_oracles::SmallJpeg(dir));
  const QByteArray pixels = DecodedPixels(photo);
  ASSERT_FALSE(pixels.isEmpty());
  EXPECT_EQ(SetRating({photo}, 5).Messages, QStringList());
  EXPECT_EQ(SetColorLabel({photo}, QStringLiteral("ToDo")).Messages, QStringList());
  EXPECT_EQ(ReadPhotoMarks(photo), (TPhotoMarks{5, 1}));
  EXPECT_EQ(DecodedPixels(photo), pixels);
  if (exif_oracles::Have("exiftool")) {
    const QJsonObject v = MetadataValues(photo);
    EXPECT_EQ(v.value(QStringLiteral("IFD0:Rating")).toInt(), 5);
    EXPECT_EQ(v.value(QStringLiteral("ExifIFD:UserComment")).toString(), QStringLiteral("ToDo"));
  }
}

TEST(PhotoMarksWrite, CommentThatIsNotALabelIsKept) {
  if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg")) GTEST_SKIP() << "exiftool or cjpeg missing";
  QTemporaryDir dir;
  const QString photo = exif_oracles::WriteFile(dir, QStringLiteral("own.jpg"), exif_oracles::SmallJpeg(dir));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"),
                                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                 QStringLiteral("-UserComment=Our holiday at the Work camp"), photo}));
  const QByteArray bytes = outside_tools::ReadFileBytes(photo);
  for (const String& label : {QStringLiteral("Work"), String()}) {
    const TPhotoMarkResult r = SetColorLabel({photo}, label);
    EXPECT_EQ(r.Changed, QStringList());
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages[0].startsWith(FailedToInjectExifTagText));
    EXPECT_TRUE(r.Messages[0].contains(photo)) << r.Messages[0].toStdString();
    EXPECT_EQ(outside_tools::ReadFileBytes(photo), bytes);
  }
  // The rating is still set beside the comment.
  EXPECT_EQ(SetRating({photo}, 3).Messages, QStringList());
  EXPECT_EQ(MetadataValues(photo).value(QStringLiteral("ExifIFD:UserComment")).toString(),
            QStringLiteral("Our holiday at the Work camp"));
}

TEST(PhotoMarksWrite, FilesThatCannotBeWrittenAreNamedAndUntouched) {
  if (!exif_oracles::Have("cjpeg")) GTEST_SKIP() << "cjpeg missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  const QString locked = exif_oracles::WriteFile(dir, QStringLiteral("locked.jpg"), jpeg);
  ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup));
  const QString gone = dir.filePath(QStringLiteral("gone.jpg"));
  const QString png = dir.filePath(QStringLiteral("other.png"));
  QImage(4, 4, QImage::Format_RGB32).save(png);
  const QByteArray pngBytes = outside_tools::ReadFileBytes(png);
  const QString text = exif_oracles::WriteFile(dir, QStringLiteral("notes.txt"), "not a picture");
  const QString fine = exif_oracles::WriteFile(dir, QStringLiteral("fine.jpg"), jpeg);

  const TPhotoMarkResult r = SetRating({locked, gone, png, text, fine}, 3);
  EXPECT_EQ(r.Changed, QStringList{fine});
  ASSERT_EQ(r.Messages.size(), 2) << r.Messages.join(u'|').toStdString();
  EXPECT_TRUE(r.Messages[0].contains(locked) && r.Messages[0].contains(QStringLiteral("read-only")))
      << r.Messages[0].toStdString();
  EXPECT_TRUE(r.Messages[1].contains(gone)) << r.Messages[1].toStdString();
  EXPECT_EQ(outside_tools::ReadFileBytes(locked), jpeg);
  EXPECT_FALSE(QFileInfo::exists(gone));
  EXPECT_EQ(outside_tools::ReadFileBytes(png), pngBytes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6) << "a temporary file was left";
}

TEST(PhotoMarksWrite, HostileExifBlocksEndCleanly) {
  if (!exif_oracles::Have("cjpeg")) GTEST_SKIP() << "cjpeg missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  const QDir corrupt(kGoexifDir + QStringLiteral("/corrupt"));
  QStringList photos;
  for (const QString& name : corrupt.entryList(QDir::Files)) {
    const QByteArray original = outside_tools::ReadFileBytes(corrupt.filePath(name));
    std::vector<uint8_t> block = exif_oracles::ExifPayload(original);
    photos << exif_oracles::WriteFile(dir, QStringLiteral("whole-") + name, block.empty() ? original : exif_oracles::WithApp1(jpeg, block));
    // The same block cut short inside its first directory.
    if (block.size() > 20) {
      block.resize(20);
      photos << exif_oracles::WriteFile(dir, QStringLiteral("cut-") + name, exif_oracles::WithApp1(jpeg, block));
    }
  }
  if (photos.isEmpty()) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev not installed";
  const TPhotoMarkResult r = SetRating(photos, 1);
  for (const QString& photo : r.Changed) {
    EXPECT_EQ(ReadPhotoMarks(photo).Rating, 1) << photo.toStdString();
    if (exif_oracles::Have("jpeginfo")) {
      EXPECT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), photo}).Ok())
          << photo.toStdString();
    }
  }
  for (const QString& m : r.Messages) EXPECT_TRUE(m.startsWith(FailedToInjectExifTagText)) << m.toStdString();
}

TEST(PhotoMarksRead, OutOfRangeRatingShowsNoGlyphAndTheCacheReadsOnce) {
  if (!exif_oracles::Have("cjpeg")) GTEST_SKIP() << "cjpeg missing";
  QTemporaryDir dir;
  const QString photo = exif_oracles::WriteFile(dir, QStringLiteral("odd.jpg"), exif_oracles::SmallJpeg(dir));
  ASSERT_EQ(SetRating({photo}, 2).Changed, QStringList{photo});
  // Another program's rating of 7.
  TExifTagEdit edit;
  edit.Tag = kExifTagXPRating;
  edit.Kind = TExifTagEdit::TKind::SetShort;
  edit.Short = 7;
  std::vector<uint8_t> out;
  String reason;
  ASSERT_EQ(PatchJpegExifTag(outside_tools::ToVector(outside_tools::ReadFileBytes(photo)), edit, out, reason),
            TExifPatchResult::Patched);
  ASSERT_TRUE(outside_tools::WriteFileBytes(photo, outside_tools::ToByteArray(out)));
  EXPECT_EQ(ReadPhotoMarks(photo).Rating, -1);
  // The same photo under another extension carries no marks.
  const QString renamed = dir.filePath(QStringLiteral("odd.jfif"));
  ASSERT_TRUE(QFile::copy(photo, renamed));
  ASSERT_EQ(SetRating({photo}, 5).Changed, QStringList{photo});
  EXPECT_EQ(ReadPhotoMarks(renamed), TPhotoMarks());

  TPhotoMarksCache cache;
  EXPECT_EQ(cache.Marks(photo).Rating, 5);
  EXPECT_EQ(cache.Marks(photo).Rating, 5);
  EXPECT_EQ(cache.Reads(), 1);
  ASSERT_EQ(SetColorLabel({photo}, QStringLiteral("Personal")).Changed, QStringList{photo});
  cache.Forget(photo);
  EXPECT_EQ(cache.Marks(photo), (TPhotoMarks{5, 2}));
  EXPECT_EQ(cache.Reads(), 2);
}

namespace {

// Whole camera and phone photographs, not grafted blocks: a rating and a
// label each change their one tag (and the pointer to a directory that had
// to grow) as exiftool -a -G1 and exiv2 read the file; a camera's own
// comment is kept with a message, the file untouched.
class RealPhotoMarks : public photo_metadata::TRealPhotoTest</*ValidOnly=*/false> {};

TEST_P(RealPhotoMarks, ARatingOrALabelChangesOnlyItsTag) {
  struct TCase {
    const char* Name;
    std::function<TPhotoMarkResult(const QString&)> Write;
    QStringList ToolTags, Exiv2Keys, Expected;
  };
  const TCase cases[] = {
      {"rating", [](const QString& P) { return SetRating({P}, 4); }, {"[IFD0] Rating"}, {"Exif.Image.Rating", "Exif.Image.ExifTag"},
       {"[IFD0] Rating=4"}},
      {"label", [](const QString& P) { return SetColorLabel({P}, QStringLiteral("Work")); }, {"[ExifIFD] UserComment"},
       {"Exif.Photo.UserComment", "Exif.Image.ExifTag"}, {"[ExifIFD] UserComment=Work"}},
  };
  const photo_metadata::TExifToolView before = photo_metadata::ExifToolRead(fPhoto);
  const QStringList exivBefore = photo_metadata::Exiv2Entries(fPhoto);
  const bool ownComment = !before.Tags.filter(QRegularExpression(QStringLiteral("^\\[ExifIFD\\] UserComment=\\S"))).isEmpty();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = fDir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".jpg"));
    ASSERT_TRUE(QFile::copy(fPhoto, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const TPhotoMarkResult result = c.Write(path);
    if (c.Expected.first().contains(QStringLiteral("UserComment")) && ownComment) {
      ASSERT_EQ(result.Messages.size(), 1);
      EXPECT_TRUE(result.Messages.first().contains(QStringLiteral("its user comment is not a colour label and is kept")))
          << result.Messages.first().toStdString();
      EXPECT_EQ(outside_tools::ReadFileBytes(path), outside_tools::ReadFileBytes(fPhoto));
      continue;
    }
    EXPECT_EQ(result.Messages, QStringList());
    const photo_metadata::TExifToolView after = photo_metadata::ExifToolRead(path);
    for (const QString& tag : c.Expected) EXPECT_TRUE(after.Tags.contains(tag)) << tag.toStdString();
    const QStringList tool = photo_metadata::Unexpected(photo_metadata::Changes(before.Tags, after.Tags), c.ToolTags);
    EXPECT_EQ(tool, QStringList()) << tool.join(u'\n').toStdString();
    const QStringList exiv =
        photo_metadata::Unexpected(photo_metadata::Changes(exivBefore, photo_metadata::Exiv2Entries(path)), c.Exiv2Keys);
    EXPECT_EQ(exiv, QStringList()) << exiv.join(u'\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasAndPhones, RealPhotoMarks, ::testing::ValuesIn(photo_metadata::kRealPhotoPaths));

}  // namespace
