#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/jpeg/jpeg_file_transforms.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <string>

namespace {

using namespace iotest;

// exiftool's view of a file: every tag, numbers as numbers, "Group:Tag" keys.
QJsonObject Exiftool(const QString& Path) {
  const TToolResult r = iotest::Run(Tool("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"),
                                                        QStringLiteral("-G1"), Path});
  return QJsonDocument::fromJson(r.Out).array().at(0).toObject();
}

// exiv2's view: key to value text.
std::map<std::string, std::string> Exiv2(const QString& Path) {
  const TToolResult r = iotest::Run(Tool("exiv2"), {QStringLiteral("-pa"), Path});
  std::map<std::string, std::string> values;
  for (const QByteArray& line : r.Out.split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 4) {
      if (!words.isEmpty() && !words[0].isEmpty()) values[words[0].toStdString()] = std::string();
      continue;
    }
    QByteArray value;
    for (qsizetype i = 3; i < words.size(); ++i) value += (i > 3 ? " " : "") + words[i];
    values[words[0].toStdString()] = value.toStdString();
  }
  return values;
}

bool ToolsPresent() {
  return !Tool("cjpeg").isEmpty() && !Tool("djpeg").isEmpty() && !Tool("exiftool").isEmpty() &&
         !Tool("exiv2").isEmpty();
}

// A JPEG made by cjpeg that exiftool gave EXIF, XMP, IPTC and a comment,
// so that every injection has neighbours to keep.
class JpegInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsPresent()) GTEST_SKIP() << "cjpeg, djpeg, exiftool or exiv2 missing";
    ASSERT_TRUE(fTemp.isValid());
    fDir = QDir(fTemp.path());
    fPath = MakeJpeg(fDir, QStringLiteral("photo.jpg"), 64, 48, 5);
    ASSERT_FALSE(fPath.isEmpty());
    const TToolResult r = iotest::Run(
        Tool("exiftool"),
        {QStringLiteral("-overwrite_original"), QStringLiteral("-EXIF:Artist=Original Artist"),
         QStringLiteral("-EXIF:Software=cjpeg"), QStringLiteral("-XMP-dc:Title=Kept title"),
         QStringLiteral("-IPTC:ObjectName=Kept object"), QStringLiteral("-Comment=Kept comment"), fPath});
    ASSERT_TRUE(r.Ran && r.ExitCode == 0) << r.Err.constData();
    fPixels = DecodeWithDjpeg(fPath);
    ASSERT_FALSE(fPixels.isEmpty());
  }
  // The pixels are untouched: djpeg gives the same bytes as before.
  void ExpectSamePixels() { EXPECT_EQ(DecodeWithDjpeg(fPath), fPixels); }
  std::unique_ptr<TVazuzAdIO> ReadParams() {
    auto io = std::make_unique<TVazuzAdIO>();
    EXPECT_TRUE(io->ParamsFromFile(fPath, TIOFileType(0)));
    return io;
  }

  QTemporaryDir fTemp;
  QDir fDir;
  QString fPath;
  QByteArray fPixels;
};

TEST_F(JpegInjection, ExifValuesReadBackThroughBothTools) {
  auto io = ReadParams();
  TIOParams* p = io->Params();
  EXPECT_EQ(p->EXIF_Artist, "Original Artist");
  p->EXIF_Make = "Orlenta";
  p->EXIF_Model = "Test Camera 2";
  p->EXIF_DateTimeOriginal = "2021:07:14 10:20:30";
  p->SetEXIF_ExposureTime(0.004);
  p->SetEXIF_FNumber(5.6);
  p->EXIF_XPRating = 4;
  p->EXIF_HasEXIFData = true;
  int finished = 0;
  io->OnFinishWork = [&](TObject*) { ++finished; };
  ASSERT_TRUE(io->InjectJpegEXIF(fPath));
  EXPECT_EQ(finished, 1);

  const QJsonObject tags = Exiftool(fPath);
  EXPECT_EQ(tags.value("IFD0:Make").toString(), "Orlenta");
  EXPECT_EQ(tags.value("IFD0:Model").toString(), "Test Camera 2");
  EXPECT_EQ(tags.value("IFD0:Artist").toString(), "Original Artist");
  EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal").toString(), "2021:07:14 10:20:30");
  EXPECT_DOUBLE_EQ(tags.value("ExifIFD:ExposureTime").toDouble(), 0.004);
  EXPECT_DOUBLE_EQ(tags.value("ExifIFD:FNumber").toDouble(), 5.6);
  EXPECT_EQ(tags.value("IFD0:Rating").toInt(), 4);
  // The segments the block does not replace are still there.
  EXPECT_EQ(tags.value("XMP-dc:Title").toString(), "Kept title");
  EXPECT_EQ(tags.value("IPTC:ObjectName").toString(), "Kept object");
  EXPECT_EQ(tags.value("File:Comment").toString(), "Kept comment");

  const auto exiv2 = Exiv2(fPath);
  EXPECT_EQ(exiv2.at("Exif.Image.Make"), "Orlenta");
  EXPECT_EQ(exiv2.at("Exif.Image.Model"), "Test Camera 2");
  EXPECT_EQ(exiv2.at("Exif.Photo.DateTimeOriginal"), "2021:07:14 10:20:30");
  EXPECT_EQ(exiv2.at("Exif.Image.Rating"), "4");
  ExpectSamePixels();
}

TEST_F(JpegInjection, IptcRecordsReplaceTheOldBlockOnly) {
  const QJsonValue version = Exiftool(fPath).value("IPTC:ApplicationRecordVersion");
  ASSERT_FALSE(version.isUndefined()) << "exiftool writes the record version with IPTC";
  auto io = ReadParams();
  TIOParams* p = io->Params();
  p->WriteIPTCField(2, 5, QStringLiteral("New object"));
  p->WriteIPTCField(2, 120, QStringLiteral("A caption written by the test"));
  ASSERT_TRUE(io->InjectJpegIPTC(fPath));
  const QJsonObject tags = Exiftool(fPath);
  EXPECT_EQ(tags.value("IPTC:ObjectName").toString(), "New object");
  EXPECT_EQ(tags.value("IPTC:Caption-Abstract").toString(), "A caption written by the test");
  EXPECT_EQ(tags.value("IPTC:ApplicationRecordVersion"), version);
  EXPECT_EQ(tags.value("IFD0:Artist").toString(), "Original Artist");
  EXPECT_EQ(tags.value("XMP-dc:Title").toString(), "Kept title");
  const auto exiv2 = Exiv2(fPath);
  EXPECT_EQ(exiv2.at("Iptc.Application2.ObjectName"), "New object");
  EXPECT_EQ(exiv2.at("Iptc.Application2.Caption"), "A caption written by the test");
  ExpectSamePixels();

  // An empty list drops the block and writes none.
  p->IPTC_Info()->Clear();
  ASSERT_TRUE(io->InjectJpegIPTC(fPath));
  EXPECT_FALSE(Exiftool(fPath).contains("IPTC:ObjectName"));
  ExpectSamePixels();
}

TEST_F(JpegInjection, XmpPacketAndRatingReadBack) {
  auto io = ReadParams();
  const AnsiString packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\" xmp:Label=\"Green\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">New title</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  io->Params()->SetXMP_Info(packet);
  ASSERT_TRUE(io->InjectJpegXMP(fPath));
  const QJsonObject tags = Exiftool(fPath);
  EXPECT_EQ(tags.value("XMP-xmp:Rating").toInt(), 4);
  EXPECT_EQ(tags.value("XMP-xmp:Label").toString(), "Green");
  EXPECT_EQ(tags.value("XMP-dc:Title").toString(), "New title");
  EXPECT_EQ(tags.value("IFD0:Artist").toString(), "Original Artist");
  EXPECT_EQ(tags.value("IPTC:ObjectName").toString(), "Kept object");
  EXPECT_EQ(tags.value("File:Comment").toString(), "Kept comment");
  const auto exiv2 = Exiv2(fPath);
  EXPECT_EQ(exiv2.at("Xmp.xmp.Rating"), "4");
  EXPECT_EQ(exiv2.at("Xmp.xmp.Label"), "Green");
  ExpectSamePixels();

  // Reading the file again gives the packet that was written.
  auto again = ReadParams();
  EXPECT_EQ(again->Params()->XMP_Info(), packet);
}

TEST_F(JpegInjection, FailuresLeaveTheFileByteIdentical) {
  const QByteArray before = ReadAll(fPath);
  struct {
    const char* Name;
    std::function<bool(TVazuzAdIO&)> Inject;
  } cases[] = {
      {"XMP above one segment", [&](TVazuzAdIO& io) {
         io.Params()->SetXMP_Info(AnsiString(65533 - 29 + 1, 'x'));
         return io.InjectJpegXMP(fPath);
       }},
      {"EXIF above one segment", [&](TVazuzAdIO& io) {
         io.Params()->EXIF_HasEXIFData = true;
         io.Params()->EXIF_ImageDescription = AnsiString(70000, 'd');
         return io.InjectJpegEXIF(fPath);
       }},
      {"IPTC above one segment", [&](TVazuzAdIO& io) {
         for (int i = 0; i < 40; ++i) io.Params()->IPTC_Info()->AddStringItem(2, 25, AnsiString(2000, 'k'));
         return io.InjectJpegIPTC(fPath);
       }},
  };
  for (auto& c : cases) {
    TVazuzAdIO io;
    ASSERT_TRUE(io.ParamsFromFile(fPath, TIOFileType(0)));
    EXPECT_FALSE(c.Inject(io)) << c.Name;
    EXPECT_EQ(ReadAll(fPath), before) << c.Name;
  }
  EXPECT_EQ(fDir.entryList(QDir::Files).size(), 1);  // no temporary file left behind
}

TEST_F(JpegInjection, XmpSegmentLimitIsExact) {
  const QByteArray jpeg = ReadAll(fPath);
  // Identifier (29 bytes) and packet fill one segment's 65,533 payload bytes.
  for (const auto& [packetSize, fits] : {std::pair{65533 - 29, true}, std::pair{65533 - 29 + 1, false}}) {
    TVazuzAdIO io;
    io.Params()->SetXMP_Info(AnsiString(size_t(packetSize), 'p'));
    TReadOnlyMemoryStream in(jpeg.constData(), jpeg.size());
    TMemoryStream out;
    EXPECT_EQ(io.InjectJpegXMP(&in, &out), fits) << packetSize;
    EXPECT_EQ(out.Size() > 0, fits) << packetSize;
  }
}

TEST_F(JpegInjection, SeparateOutputAndStreamForms) {
  auto io = ReadParams();
  io->Params()->EXIF_Make = "Second";
  io->Params()->EXIF_HasEXIFData = true;
  const QString out = fDir.filePath(QStringLiteral("out.jpg"));
  const QByteArray before = ReadAll(fPath);
  ASSERT_TRUE(io->InjectJpegEXIF(fPath, out));
  EXPECT_EQ(ReadAll(fPath), before);
  EXPECT_EQ(Exiftool(out).value("IFD0:Make").toString(), "Second");

  // Streams: written at the output's position, left after the data, no progress.
  int progress = 0;
  io->OnProgress = [&](TObject*, int32_t) { ++progress; };
  TFileStream in(fPath, fmOpenRead);
  TMemoryStream result;
  result.WriteBuffer("pre", 3);
  ASSERT_TRUE(io->InjectJpegEXIF(&in, &result));
  EXPECT_EQ(result.Position(), result.Size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.Memory()), 3), "pre");
  EXPECT_EQ(progress, 0);

  // Without EXIF data the old block is dropped and none written.
  io->Params()->EXIF_HasEXIFData = false;
  ASSERT_TRUE(io->InjectJpegEXIF(fPath));
  EXPECT_FALSE(Exiftool(fPath).contains("IFD0:Artist"));
  EXPECT_EQ(Exiftool(fPath).value("XMP-dc:Title").toString(), "Kept title");
  ExpectSamePixels();
}

// The codec's own file form writes the record's EXIF block as the component
// does: a Copyright another program (exiftool) wrote after the parameters
// were read is kept, the write fails and says why; read again, the write goes
// through and keeps it.
TEST_F(JpegInjection, TheCodecFileFormKeepsAnEditMadeAfterTheRead) {
  auto io = ReadParams();
  io->Params()->EXIF_HasEXIFData = true;
  io->Params()->EXIF_Artist = "Mine";
  const TToolResult edit =
      iotest::Run(Tool("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-EXIF:Copyright=Theirs"), fPath});
  ASSERT_TRUE(edit.Ran && edit.ExitCode == 0) << edit.Err.constData();
  const QByteArray edited = ReadAll(fPath);

  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  EXPECT_FALSE(InjectJPEGEXIFFile(fPath, QString(), io->Params(), progress));
  EXPECT_TRUE(aborting);
  const QString said =
      QStringLiteral("Cannot write file \"%1\": the file was changed by another program since it was read; its change is kept")
          .arg(fPath);
  EXPECT_EQ(LastSafeSaveFailure(), said);
  EXPECT_EQ(ProgressTakeFailure(), said.toStdString());
  EXPECT_EQ(ReadAll(fPath), edited);
  EXPECT_EQ(Exiftool(fPath).value("IFD0:Copyright").toString(), "Theirs");
  EXPECT_EQ(Exiftool(fPath).value("IFD0:Artist").toString(), "Original Artist");

  // Read again, its own writes one after another go through.
  aborting = false;
  io = ReadParams();
  io->Params()->EXIF_HasEXIFData = true;
  io->Params()->EXIF_Artist = "Mine";
  ASSERT_TRUE(InjectJPEGEXIFFile(fPath, QString(), io->Params(), progress));
  io->Params()->EXIF_Software = "Second write";
  ASSERT_TRUE(InjectJPEGEXIFFile(fPath, QString(), io->Params(), progress));
  EXPECT_FALSE(aborting);
  const QJsonObject tags = Exiftool(fPath);
  EXPECT_EQ(tags.value("IFD0:Copyright").toString(), "Theirs");
  EXPECT_EQ(tags.value("IFD0:Artist").toString(), "Mine");
  EXPECT_EQ(tags.value("IFD0:Software").toString(), "Second write");
  ExpectSamePixels();
}

// The tests on a real camera file (a phone photo with lens data, GPS and the
// maker's notes), skipped where the tools or the sample are missing.
class JpegInjectionCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolsPresent() || !QFile::exists(sample)) GTEST_SKIP() << "tools or camera sample missing";
  }
  const QString sample =
      QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg");
};

// A real camera file: what the new EXIF block does not change reads as before,
// the maker's own notes included.
TEST_F(JpegInjectionCamera, CameraFileKeepsWhatWasNotChanged) {
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("camera.jpg"));
  ASSERT_TRUE(QFile::copy(sample, path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QJsonObject before = Exiftool(path);
  const QByteArray pixels = DecodeWithDjpeg(path);
  // Maker notes are kept only when the settings ask for it (the default drops them).
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling handling = settings->EXIFMakerNotesHandling();
  settings->SetEXIFMakerNotesHandling(iemhMaintainRawOnly);
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(path, TIOFileType(0)));
  io.Params()->EXIF_Artist = "Somebody Else";
  const bool injected = io.InjectJpegEXIF(path);
  settings->SetEXIFMakerNotesHandling(handling);
  ASSERT_TRUE(injected);
  const QJsonObject after = Exiftool(path);
  EXPECT_EQ(after.value("IFD0:Artist").toString(), "Somebody Else");
  for (const char* key : {"IFD0:Make", "IFD0:Model", "ExifIFD:DateTimeOriginal", "ExifIFD:ExposureTime",
                          "ExifIFD:FNumber", "ExifIFD:LensModel", "GPS:GPSLatitude", "GPS:GPSLongitude"}) {
    if (before.contains(key)) {
      EXPECT_EQ(after.value(key), before.value(key)) << key;
    }
  }
  int makerBefore = 0, makerAfter = 0;
  for (const QString& k : before.keys()) makerBefore += k.startsWith(QStringLiteral("Apple:")) ? 1 : 0;
  for (const QString& k : after.keys()) makerAfter += k.startsWith(QStringLiteral("Apple:")) ? 1 : 0;
  EXPECT_EQ(makerAfter, makerBefore);
  // Nothing the camera did not write is invented.
  ASSERT_TRUE(before.contains("GPS:GPSLatitude"));
  EXPECT_FALSE(before.contains("GPS:GPSDOP"));
  EXPECT_FALSE(after.contains("GPS:GPSDOP"));
  EXPECT_EQ(DecodeWithDjpeg(path), pixels);
}

// A rating written into a camera file leaves every other tag as exiftool
// read it: the ones the record has no field for, the maker note, and the
// thumbnail byte for byte.
TEST_F(JpegInjectionCamera, RatingWriteKeepsEveryOtherTag) {
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("camera.jpg"));
  ASSERT_TRUE(QFile::copy(sample, path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // exiftool -a -G1 -s: every tag, duplicates included, by group; the file
  // system's facts and the byte order (our writer's own) aside.
  auto listing = [](const QString& File) {
    const TToolResult r = iotest::Run(Tool("exiftool"), {QStringLiteral("-a"), QStringLiteral("-G1"),
                                                          QStringLiteral("-s"), File});
    QStringList lines;
    for (const QByteArray& line : r.Out.split('\n')) {
      const QString text = QString::fromUtf8(line).simplified();
      if (text.isEmpty() || text.startsWith(QStringLiteral("[System]")) || text.startsWith(QStringLiteral("[ExifTool]")) ||
          text.startsWith(QStringLiteral("[File] ExifByteOrder")))
        continue;
      lines << text;
    }
    return lines;
  };
  // The maker note too, under the setting that drops maker notes when an
  // image is decoded.
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling handling = settings->EXIFMakerNotesHandling();
  settings->SetEXIFMakerNotesHandling(iemhDiscard);
  struct TRestore {
    TIEGlobalSettings* Settings;
    TIEEXIFMakerNotesHandling Handling;
    ~TRestore() { Settings->SetEXIFMakerNotesHandling(Handling); }
  } restore{settings, handling};
  auto thumbnail = [](const QString& File) {
    return iotest::Run(Tool("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), File}).Out;
  };
  const QStringList before = listing(path);
  const QByteArray thumbBefore = thumbnail(path);
  ASSERT_TRUE(thumbBefore.startsWith("\xFF\xD8"));
  ASSERT_TRUE(before.filter(QStringLiteral("ComponentsConfiguration")).size() == 1);
  ASSERT_TRUE(before.filter(QStringLiteral("LensInfo")).size() == 1);
  ASSERT_FALSE(before.filter(QStringLiteral("[Apple]")).isEmpty());
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(path, TIOFileType(0)));
  io.Params()->EXIF_XPRating = 4;
  ASSERT_TRUE(io.InjectJpegEXIF(path));
  EXPECT_EQ(Exiftool(path).value("IFD0:Rating").toInt(), 4);
  QStringList after = listing(path);
  EXPECT_EQ(after.removeAll(QStringLiteral("[IFD0] Rating : 4")), 1) << "the one tag written";
  // The thumbnail moves, so its offset may differ; nothing else does.
  const QRegularExpression offset(QStringLiteral("^\\[IFD1\\] ThumbnailOffset : \\d+$"));
  EXPECT_EQ(QStringList(after).replaceInStrings(offset, QString()).join('\n').toStdString(),
            QStringList(before).replaceInStrings(offset, QString()).join('\n').toStdString());
  EXPECT_EQ(thumbnail(path), thumbBefore);
}

// A phone's maker note, which the library cannot decode, survives a rating
// written under the default setting and a lossless rotation that renews the
// EXIF block: exiftool still reads every one of its tags. The renewed
// thumbnail keeps the 72 dpi the phone gave it.
TEST_F(JpegInjectionCamera, PhoneMakerNoteKeptUnderTheDefaultSetting) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  ASSERT_EQ(settings->EXIFMakerNotesHandling(), iemhDecodeOrDiscardRaw) << "the tests run with the default";
  auto appleTags = [](const QJsonObject& Tags) {
    QStringList keys;
    for (const QString& k : Tags.keys())
      if (k.startsWith(QStringLiteral("Apple:")) || k.startsWith(QStringLiteral("IFD1:XResolution")) ||
          k.startsWith(QStringLiteral("IFD1:YResolution")) || k.startsWith(QStringLiteral("IFD1:ResolutionUnit")))
        keys << k + QLatin1Char('=') + Tags.value(k).toVariant().toString();
    return keys;
  };
  const std::function<bool(const QString&)> operations[] = {
      [](const QString& Path) {
        TVazuzAdIO io;
        if (!io.ParamsFromFile(Path, TIOFileType(0))) return false;
        io.Params()->EXIF_XPRating = 4;
        return io.InjectJpegEXIF(Path);
      },
      [](const QString& Path) { return IEJpegTransformFileInPlace(Path, 7, 0, 2, TRect(), true, false); },
  };
  int index = 0;
  for (const auto& operation : operations) {
    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath(QStringLiteral("phone.jpg"));
    ASSERT_TRUE(QFile::copy(sample, path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList before = appleTags(Exiftool(path));
    ASSERT_GT(before.size(), 3);
    ASSERT_TRUE(operation(path)) << index;
    EXPECT_EQ(appleTags(Exiftool(path)), before) << index;
    ++index;
  }
}

TEST(JpegInjectionInput, NotAJpegGivesFalseAndNoChange) {
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("fake.jpg"));
  const QByteArray content = QByteArrayLiteral("this is not a JPEG file at all, only text");
  ASSERT_TRUE(WriteAll(path, content));
  TVazuzAdIO io;
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Make = "x";
  io.Params()->SetXMP_Info("<x/>");
  EXPECT_FALSE(io.InjectJpegEXIF(path));
  EXPECT_FALSE(io.InjectJpegIPTC(path));
  EXPECT_FALSE(io.InjectJpegXMP(path));
  EXPECT_EQ(ReadAll(path), content);
  EXPECT_ANY_THROW(io.InjectJpegEXIF(QDir(temp.path()).filePath(QStringLiteral("missing.jpg"))));
}

TEST(TiffInjection, ExifIntoAPageInPlace) {
  const QString convert = Tool("convert"), exiftool = Tool("exiftool");
  if (convert.isEmpty() || exiftool.isEmpty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("page.tif"));
  const TToolResult made = iotest::Run(convert, {QStringLiteral("ppm:-"), QStringLiteral("-compress"),
                                                  QStringLiteral("none"), path}, MakePPM(12, 9));
  ASSERT_TRUE(made.Ran && made.ExitCode == 0);
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(path, TIOFileType(0)));
  io.Params()->EXIF_Make = "Tiff Maker";
  io.Params()->EXIF_Model = "Tiff Model";
  io.Params()->EXIF_HasEXIFData = true;
  ASSERT_TRUE(io.InjectTIFFEXIF(path, 0));
  const QJsonObject tags = Exiftool(path);
  EXPECT_EQ(tags.value("IFD0:Make").toString(), "Tiff Maker");
  EXPECT_EQ(tags.value("IFD0:Model").toString(), "Tiff Model");
  EXPECT_EQ(tags.value("IFD0:ImageWidth").toInt(), 12);

  // A page that does not exist leaves the tags alone and still succeeds.
  io.Params()->EXIF_Make = "Other";
  EXPECT_TRUE(io.InjectTIFFEXIF(path, 1));
  EXPECT_EQ(Exiftool(path).value("IFD0:Make").toString(), "Tiff Maker");
}

// A TIFF that states no resolution is given none by an EXIF injection; one
// that has a resolution gets the record's.
TEST(TiffInjection, ResolutionOnlyWhereThePageHadOne) {
  const QString convert = Tool("convert"), exiftool = Tool("exiftool");
  if (convert.isEmpty() || exiftool.isEmpty()) GTEST_SKIP() << "ImageMagick or exiftool missing";
  for (const bool withResolution : {false, true}) {
    SCOPED_TRACE(withResolution ? "with a resolution" : "without one");
    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath(QStringLiteral("page.tif"));
    QStringList args = {QStringLiteral("ppm:-"), QStringLiteral("-compress"), QStringLiteral("none")};
    if (withResolution) args << QStringLiteral("-units") << QStringLiteral("PixelsPerInch") << QStringLiteral("-density")
                             << QStringLiteral("150");
    args << path;
    const TToolResult made = iotest::Run(convert, args, MakePPM(12, 9));
    ASSERT_TRUE(made.Ran && made.ExitCode == 0);
    ASSERT_EQ(Exiftool(path).contains("IFD0:XResolution"), withResolution);
    TVazuzAdIO io;
    ASSERT_TRUE(io.ParamsFromFile(path, TIOFileType(0)));
    io.Params()->EXIF_Make = "Tiff Maker";
    io.Params()->EXIF_HasEXIFData = true;
    if (withResolution) io.Params()->SetDpi(200);
    ASSERT_TRUE(io.InjectTIFFEXIF(path, 0));
    const QJsonObject tags = Exiftool(path);
    EXPECT_EQ(tags.value("IFD0:Make").toString(), "Tiff Maker");
    for (const char* key : {"IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit"}) {
      EXPECT_EQ(tags.contains(key), withResolution) << key;
    }
    if (withResolution) {
      EXPECT_EQ(tags.value("IFD0:XResolution").toInt(), 200);
    }
  }
}

// A 6 x 5 16-bit DICOM file written by the front end.
QString WriteScan(const QTemporaryDir& Dir, const char* Name, TIEBitmap& Bitmap) {
  Bitmap.Allocate(6, 5, ie16g);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) static_cast<uint16_t*>(Bitmap.Scanline(y))[x] = uint16_t(1000 * y + x);
  const QString path = QDir(Dir.path()).filePath(QString::fromLatin1(Name));
  auto io = TVazuzAdIO::CreateFromBitmap(&Bitmap);
  io->Params()->DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("Old^Name"), true);
  io->SaveToFile(path);
  EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  return path;
}

// Errors dciodvfy reports on a file, one line each; empty without the tool.
QStringList ValidatorErrors(const QString& Path) {
  QStringList out;
  if (!outside_tools::ToolAvailable(QStringLiteral("dciodvfy"))) return out;
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("dciodvfy"), {Path});
  for (const QByteArray& line : (r.Out + r.Err).split('\n'))
    if (line.startsWith("Error")) out << QString::fromUtf8(line);
  return out;
}

TEST(DicomInjection, NewTagsInPlaceKeepThePixelsAndTheImageDescription) {
  QTemporaryDir temp;
  TIEBitmap original;
  const QString path = WriteScan(temp, "scan.dcm", original);
  const QStringList errorsBefore = ValidatorErrors(path);
  TIEBitmap loaded;
  auto io = TVazuzAdIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(io->LoadFromFile(path)) << io->LastError().toStdString();
  io->Params()->DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("New^Name"), true);
  io->Params()->DICOM_Tags()->SetTagNumeric(0x0028, 0x0010, 99, true);  // says otherwise: the file's stays
  EXPECT_TRUE(io->InjectDICOMTags(path));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("scan.dcm")});
  TIEBitmap back;
  auto reader = TVazuzAdIO::CreateFromBitmap(&back);
  ASSERT_TRUE(reader->LoadFromFile(path)) << reader->LastError().toStdString();
  EXPECT_EQ(reader->Params()->DICOM_Tags()->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("New^Name"));
  ASSERT_EQ(back.Height(), 5);
  ASSERT_EQ(back.PixelFormat(), ie16g);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(static_cast<uint16_t*>(back.Scanline(y))[x], static_cast<uint16_t*>(original.Scanline(y))[x]);
  if (!outside_tools::ToolAvailable(QStringLiteral("dcmdump"))) GTEST_SKIP() << "dcmtk is not installed";
  const auto dump = outside_tools::RunInstalledTool(QStringLiteral("dcmdump"), {QStringLiteral("-ll"), QStringLiteral("warn"), path});
  ASSERT_TRUE(dump.Ok()) << dump.Err.toStdString();
  EXPECT_TRUE(dump.Err.isEmpty()) << dump.Err.toStdString();
  EXPECT_TRUE(dump.Out.contains("[New^Name]")) << dump.Out.toStdString();
  EXPECT_TRUE(dump.Out.contains("(0028,0010) US 5")) << dump.Out.toStdString();
  EXPECT_TRUE(dump.Out.contains("(7fe0,0010) OW")) << dump.Out.toStdString();
  // Injection adds no fault the validator did not see in the file before.
  for (const QString& e : ValidatorErrors(path)) EXPECT_TRUE(errorsBefore.contains(e)) << e.toStdString();
}

TEST(DicomInjection, OtherOutputAndStreamForms) {
  QTemporaryDir temp;
  TIEBitmap original;
  const QString path = WriteScan(temp, "scan.dcm", original);
  const QByteArray before = ReadAll(path);
  const QString copy = QDir(temp.path()).filePath(QStringLiteral("copy.dcm"));
  // No tags in the record: the file keeps its own.
  TVazuzAdIO io;
  EXPECT_TRUE(io.InjectDICOMTags(path, copy));
  EXPECT_EQ(ReadAll(path), before);
  TIEBitmap back;
  auto reader = TVazuzAdIO::CreateFromBitmap(&back);
  ASSERT_TRUE(reader->LoadFromFile(copy)) << reader->LastError().toStdString();
  EXPECT_EQ(reader->Params()->DICOM_Tags()->GetTagString(0x0010, 0x0010).trimmed(), QStringLiteral("Old^Name"));
  EXPECT_EQ(static_cast<uint16_t*>(back.Scanline(4))[5], 4005);
  // The stream form writes at the output's position.
  TMemoryStream in, out;
  in.LoadFromFile(path);
  in.SetPosition(0);
  io.GetParams()->DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("Stream^Name"), true);
  EXPECT_TRUE(io.InjectDICOMTags(&in, &out));
  EXPECT_GT(out.Size(), 132);
  EXPECT_EQ(std::memcmp(out.Memory() + 128, "DICM", 4), 0);
  EXPECT_FALSE(io.InjectDICOMTags(nullptr, &out));
}

TEST(DicomInjection, NotADicomFileStaysAsItWas) {
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("scan.dcm"));
  const QByteArray text("This is not a DICOM file at all, only some text that goes on for a while.");
  ASSERT_TRUE(WriteAll(path, text));
  TVazuzAdIO io;
  io.GetParams()->DICOM_Tags()->SetTagString(0x0010, 0x0010, QStringLiteral("New^Name"), true);
  bool result = true;
  try {
    result = io.InjectDICOMTags(path);
  } catch (const EIEException& e) {
    result = false;
    EXPECT_FALSE(e.Message().isEmpty());
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(ReadAll(path), text);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("scan.dcm")});
}

TEST(DicomInjection, EmptyInputIsAReadError) {
  QTemporaryDir temp;
  const QString path = QDir(temp.path()).filePath(QStringLiteral("scan.dcm"));
  ASSERT_TRUE(WriteAll(path, QByteArray()));
  TVazuzAdIO io;
  EXPECT_THROW(io.InjectDICOMTags(path), EIEException);
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("scan.dcm")});
}

}  // namespace
