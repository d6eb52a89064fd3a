// Tools > Metadata and Tools > Rating && Color Labels in the built Editor:
// exiftool and exiv2 must find exactly the tags cleared or set, and djpeg the
// photo's pixels unchanged, whatever the document holds.
#include "editor/tests/photo_files.h"

#include <QRegularExpression>

namespace {

using namespace photo_files;

const QStringList Oracles{QStringLiteral("djpeg"), QStringLiteral("exiftool")};

// A tag as each outside reader names it.
struct TTag {
  const char* ExifTool;
  const char* Exiv2;
};
const TTag Make{"IFD0:Make", "Exif.Image.Make"};
const TTag Gps{"GPS:GPSLatitude", "Exif.GPSInfo.GPSLatitude"};
const TTag Thumbnail{"IFD1:ThumbnailLength", "Exif.Thumbnail.JPEGInterchangeFormatLength"};
const TTag Keywords{"IPTC:Keywords", "Iptc.Application2.Keywords"};
const TTag Title{"XMP-dc:Title", "Xmp.dc.title"};
const TTag Comment{"File:Comment", nullptr};
const TTag AllTags[] = {Make, Gps, Thumbnail, Keywords, Title, Comment};

struct TClearCase {
  const char* Item;
  std::vector<TTag> Gone;
};

class ClearMetadata : public EditorFiles, public ::testing::WithParamInterface<TClearCase> {};

TEST_P(ClearMetadata, TakesOutItsTagsAloneAndLeavesThePixelsAndTheEdits) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const TClearCase& c = GetParam();
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("photo.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QByteArray pixels = Decoded(photo);
  // The document is edited first: clearing never writes the edits over the photo.
  const QStringList log =
      Run({photo}, {QStringLiteral("click\tRotateCW1"), QStringLiteral("wait\t200"),
                    QStringLiteral("click\t") + QString::fromLatin1(c.Item), QStringLiteral("wait\t300"),
                    QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo")});
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral("(76 x 100)")))
      << Text(log);
  // The only message is the question about the unsaved edits at the end.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ")));
  EXPECT_EQ(Decoded(photo), pixels);
  const QJsonObject tags = ExifToolRead(photo);
  const QString exiv2 = ToolAvailable(QStringLiteral("exiv2")) ? Exiv2Read(photo) : QString();
  for (const TTag& tag : AllTags) {
    const bool gone = std::any_of(c.Gone.begin(), c.Gone.end(), [&](const TTag& t) { return t.ExifTool == tag.ExifTool; });
    EXPECT_EQ(tags.contains(QString::fromLatin1(tag.ExifTool)), !gone) << tag.ExifTool;
    if (!exiv2.isEmpty() && tag.Exiv2) {
      EXPECT_EQ(exiv2.contains(QString::fromLatin1(tag.Exiv2) + u' '), !gone) << tag.Exiv2 << "\n" << exiv2.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Items, ClearMetadata,
                         ::testing::Values(TClearCase{"Exif1", {Make, Gps, Thumbnail}},
                                           TClearCase{"ExifThumbnail1", {Thumbnail}},
                                           TClearCase{"EXIFGPS1", {Gps}},
                                           TClearCase{"IPTC1", {Keywords}},
                                           TClearCase{"XMP1", {Title}},
                                           TClearCase{"ClearBoth1", {Make, Gps, Thumbnail, Keywords}},
                                           TClearCase{"ClearAll1", {Make, Gps, Thumbnail, Keywords, Title, Comment}}),
                         [](const auto& Info) { return std::string(Info.param.Item); });

class MetadataCommands : public EditorFiles {};

TEST_F(MetadataCommands, AFileThatCannotBeRewrittenIsLeftAsItWasWithItsReason) {
  // A PNG picture under a JPEG name: it opens, but no JPEG segment can be rewritten.
  const QString fake = Path(QStringLiteral("fake.jpg"));
  ASSERT_TRUE(Pattern().save(fake, "PNG"));
  const QByteArray before = ReadFileBytes(fake);
  const QStringList log = Run({fake}, {QStringLiteral("click\tClearAll1"), QStringLiteral("wait\t300"),
                                       QStringLiteral("click\tIPTC1"), QStringLiteral("wait\t300")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  for (const QString& m : messages)
    EXPECT_TRUE(m.startsWith(QStringLiteral("The metadata of ") + fake + QStringLiteral(" could not be changed: ")))
        << m.toStdString();
  EXPECT_EQ(ReadFileBytes(fake), before);
}

TEST_F(MetadataCommands, OtherDocumentsAreLeftAloneSilently) {
  const QString png = Path(QStringLiteral("picture.png"));
  const QString jfif = Path(QStringLiteral("picture.jfif"));
  ASSERT_TRUE(Pattern().save(png, "PNG"));
  ASSERT_TRUE(Pattern().save(jfif, "JPEG"));
  const QByteArray pngBytes = ReadFileBytes(png), jfifBytes = ReadFileBytes(jfif);
  QStringList script;
  for (const char* item : {"ClearAll1", "Exif1", "XMP1", "N5Excellent1", "Important1"})
    script << QStringLiteral("click\t") + QString::fromLatin1(item) << QStringLiteral("wait\t150");
  // The second file opened is the active document; then the first.
  script << QStringLiteral("click\tFileCloseItem") << QStringLiteral("wait\t200");
  for (const char* item : {"ClearAll1", "EXIFGPS1", "N1Bad1", "Later1"})
    script << QStringLiteral("click\t") + QString::fromLatin1(item) << QStringLiteral("wait\t150");
  const QStringList log = Run({png, jfif}, script);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  EXPECT_EQ(ReadFileBytes(png), pngBytes);
  EXPECT_EQ(ReadFileBytes(jfif), jfifBytes);
}

TEST_F(MetadataCommands, RatingsAndLabelsAreWrittenIntoTheExifBlockAndTakenAway) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("rated.JPG"));
  // A photo without any EXIF block gets one holding only the mark.
  const QString bare = Path(QStringLiteral("bare.jpeg"));
  ASSERT_FALSE(photo.isEmpty());
  ASSERT_TRUE(Pattern().save(bare, "JPEG", 90));
  const QByteArray photoPixels = Decoded(photo), barePixels = Decoded(bare);
  Run({photo}, {QStringLiteral("click\tN4Good1"), QStringLiteral("wait\t200"), QStringLiteral("click\tWork1"),
                QStringLiteral("wait\t200")},
      QStringLiteral("set"));
  QJsonObject tags = ExifToolRead(photo);
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Rating")).toInt(), 4);
  EXPECT_EQ(tags.value(QStringLiteral("ExifIFD:UserComment")).toString(), QStringLiteral("Work"));
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Cam"));
  EXPECT_EQ(tags.value(QStringLiteral("XMP-dc:Title")).toString(), QStringLiteral("Title"));
  if (ToolAvailable(QStringLiteral("exiv2"))) {
    const QString exiv2 = Exiv2Read(photo);
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Exif\\.Image\\.RatingPercent|Exif\\.Image\\.Rating\\s"))))
        << exiv2.toStdString();
    EXPECT_TRUE(exiv2.contains(QRegularExpression(QStringLiteral("Exif\\.Photo\\.UserComment\\s.*Work"))))
        << exiv2.toStdString();
  }
  Run({photo}, {QStringLiteral("click\tUnrated1"), QStringLiteral("wait\t200"), QStringLiteral("click\tUncolored1"),
                QStringLiteral("wait\t200")},
      QStringLiteral("unset"));
  tags = ExifToolRead(photo);
  EXPECT_FALSE(tags.contains(QStringLiteral("IFD0:Rating")));
  EXPECT_TRUE(tags.value(QStringLiteral("ExifIFD:UserComment")).toString().trimmed().isEmpty());
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Cam"));
  EXPECT_EQ(Decoded(photo), photoPixels);

  Run({bare}, {QStringLiteral("click\tN2BelowAverage1"), QStringLiteral("wait\t200")}, QStringLiteral("bare"));
  tags = ExifToolRead(bare);
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Rating")).toInt(), 2);
  EXPECT_FALSE(tags.contains(QStringLiteral("IFD0:Make")));
  EXPECT_EQ(Decoded(bare), barePixels);
}

TEST_F(MetadataCommands, TheThumbnailIsReplacedByTheChosenPictureAt160PixelsWide) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("photo.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QString picture = Path(QStringLiteral("big.png"));
  ASSERT_TRUE(Pattern(400, 300).save(picture, "PNG"));
  const QByteArray pixels = Decoded(photo);
  // Cancelled first: nothing changes; then chosen. A cleared thumbnail
  // still leaves the document one to replace.
  const QStringList log = Run(
      {photo}, {QStringLiteral("files\t"), QStringLiteral("click\tReplaceEXIFThumbnail1"), QStringLiteral("wait\t300"),
                QStringLiteral("print\tCapture1\tenabled"), QStringLiteral("click\tExifThumbnail1"), QStringLiteral("wait\t300"),
                QStringLiteral("files\t") + picture, QStringLiteral("click\tReplaceEXIFThumbnail1"),
                QStringLiteral("wait\t500")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Capture1.enabled")), QStringLiteral("true"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const TToolResult thumb =
      RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), photo});
  ASSERT_TRUE(thumb.Ok());
  const QImage image = QImage::fromData(thumb.Out);
  EXPECT_EQ(image.size(), QSize(160, 120));
  EXPECT_EQ(ExifToolRead(photo).value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Cam"));
  EXPECT_EQ(Decoded(photo), pixels);

  // A photo without a thumbnail says so and asks for no picture.
  const QString bare = Path(QStringLiteral("bare.jpg"));
  ASSERT_TRUE(Pattern().save(bare, "JPEG", 90));
  ASSERT_TRUE(ExifToolWrite(bare, {QStringLiteral("-Make=Cam")}));
  const QStringList refused = Run({bare}, {QStringLiteral("click\tReplaceEXIFThumbnail1"), QStringLiteral("wait\t300")},
                                  QStringLiteral("bare"));
  EXPECT_EQ(TProgramRun::Messages(refused),
            QStringList{QStringLiteral("Cannot replace thumbnail, image has no EXIF thumbnail.")});
  EXPECT_FALSE(refused.join(u'\n').contains(QStringLiteral("open="))) << Text(refused);
}

struct TSaveCase {
  const char* Name;
  bool Orientation, Thumbnail;
};

class SaveAsMetadata : public EditorFiles, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveAsMetadata, FollowsTheTwoUpdateItems) {
  if (const QString m = MissingTool({QStringLiteral("exiftool")}); !m.isEmpty())
    GTEST_SKIP() << m.toStdString() << " is not installed";
  const TSaveCase& c = GetParam();
  // Turned on their side, with a 40 x 30 thumbnail that no longer shows it.
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("photo.jpg"), 6);
  ASSERT_FALSE(photo.isEmpty());
  const QString saved = Path(QStringLiteral("saved.jpg"));
  QStringList script;
  // Both items start checked; a click takes the check mark away.
  if (!c.Orientation) script << QStringLiteral("click\tUpdateEXIFOrientation1");
  if (!c.Thumbnail) script << QStringLiteral("click\tUpdateExifThumbnail1");
  script << QStringLiteral("wait\t100");
  script << QStringLiteral("print\tUpdateEXIFOrientation1\tchecked") << QStringLiteral("print\tUpdateExifThumbnail1\tchecked")
         << QStringLiteral("files\t") + saved << QStringLiteral("click\tFileSaveAsItem") << QStringLiteral("wait\t500");
  const QStringList log = Run({photo}, script);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  const auto checked = [](bool On) { return On ? QStringLiteral("true") : QStringLiteral("false"); };
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("UpdateEXIFOrientation1.checked")), checked(c.Orientation)) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("UpdateExifThumbnail1.checked")), checked(c.Thumbnail)) << Text(log);
  ASSERT_TRUE(QFileInfo::exists(saved)) << Text(log);

  const QJsonObject tags = ExifToolRead(saved);
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Cam"));
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Orientation")).toInt(), c.Orientation ? 1 : 6);
  const TToolResult thumb =
      RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), saved});
  ASSERT_TRUE(thumb.Ok());
  const QImage image = QImage::fromData(thumb.Out);
  if (c.Thumbnail) {
    // Made from the saved picture: as large as 160 x 160 allows, its shape kept.
    const QSize picture(tags.value(QStringLiteral("File:ImageWidth")).toInt(),
                        tags.value(QStringLiteral("File:ImageHeight")).toInt());
    ASSERT_FALSE(picture.isEmpty()) << QJsonDocument(tags).toJson().toStdString();
    const QSize fit = picture.scaled(160, 160, Qt::KeepAspectRatio);
    // The short side may be rounded either way.
    EXPECT_EQ(std::max(image.width(), image.height()), 160) << image.width() << " x " << image.height();
    EXPECT_NEAR(image.width(), fit.width(), 1);
    EXPECT_NEAR(image.height(), fit.height(), 1);
  } else {
    EXPECT_EQ(image.size(), QSize(40, 30));
  }
}

INSTANTIATE_TEST_SUITE_P(Items, SaveAsMetadata,
                         ::testing::Values(TSaveCase{"Both", true, true}, TSaveCase{"OrientationOnly", true, false},
                                           TSaveCase{"ThumbnailOnly", false, true}, TSaveCase{"Neither", false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
