// The EXIF, GPS and interoperability directory writer: read back by our own
// metadata reader and, wrapped in a JPEG APP1 segment, by exiftool and exiv2.
#include "imaging/metadata/exif_dir_writer.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/exif/tests/exif_oracles.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/metadata/tiff_metadata.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A TIFF holding only the EXIF tags of P: header, values and
// sub-directories, then the main directory.
std::vector<uint8_t> ExifTiff(TIOParams& P, bool* Abort = nullptr) {
  TMemoryStream s;
  const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
  s.WriteBuffer(header, 8);
  TIETIFFIFDWriter w;
  bool abort = false;
  WriteTIFFEXIFDirectories(&w, &s, &P, /*ExifBlock=*/true, abort);
  const int64_t at = w.WriteIFD(&s, 0, abort);
  if (Abort != nullptr) *Abort = abort;
  std::vector<uint8_t> bytes = s.Bytes();
  for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = uint8_t(at >> (8 * i));
  return bytes;
}

std::unique_ptr<TIOParams> ReadBack(const std::vector<uint8_t>& Tiff) {
  TiffDirectories dirs(Tiff, true);
  TTIFFMetadataSource src;
  src.MainIFD = &dirs.main;
  src.ExifIFD = &dirs.exif;
  src.GpsIFD = &dirs.gps;
  src.InteropIFD = &dirs.interop;
  src.Orientation = int32_t(dirs.main.ReadInteger(274, 0, 1));
  src.Software = dirs.main.ReadString(305, true);
  auto p = std::make_unique<TIOParams>();
  ReadTIFFMetadata(src, p.get());
  return p;
}

// A record with every kind of field set.
void FillFull(TIOParams& P) {
  P.EXIF_HasEXIFData = true;
  P.EXIF_ImageDescription = "A test image";
  P.EXIF_Make = "Maker";
  P.EXIF_Model = "Model X";
  P.EXIF_Software = "ours";
  P.EXIF_Artist = "Me";
  P.EXIF_Copyright = "(c) nobody";
  P.EXIF_DateTime = "2021:02:03 04:05:06";
  P.SetEXIF_XResolution(300);
  P.SetEXIF_YResolution(300);
  P.SetTIFF_Orientation(6);
  P.EXIF_XPRating = 4;
  P.EXIF_XPTitle = QStringLiteral("Titel \u00e4");
  P.EXIF_XPComment = QStringLiteral("c");
  P.EXIF_WhitePoint[0] = 0.3127, P.EXIF_WhitePoint[1] = 0.329;
  P.EXIF_YCbCrPositioning = 1;
  P.SetEXIF_ExposureTime(1.0 / 125);
  P.SetEXIF_FNumber(2.8);
  P.SetEXIF_ExposureProgram(2);
  P.EXIF_ISOSpeedRatings[0] = 200;
  P.EXIF_ExifVersion = "0230";
  P.EXIF_DateTimeOriginal = "2021:02:03 04:05:07";
  P.EXIF_DateTimeDigitized = "2021:02:03 04:05:08";
  P.SetEXIF_ShutterSpeedValue(6.965784);
  P.SetEXIF_ApertureValue(2.970854);
  P.SetEXIF_ExposureBiasValue(-1.0 / 3);
  P.SetEXIF_BrightnessValue(-0.5);
  P.SetEXIF_MeteringMode(5);
  P.SetEXIF_Flash(16);
  P.SetEXIF_FocalLength(50);
  P.EXIF_SubsecTime = "12";
  P.EXIF_FlashPixVersion = "0100";
  P.SetEXIF_ColorSpace(1);
  P.SetEXIF_ExifImageWidth(4000);
  P.SetEXIF_ExifImageHeight(70000);
  P.SetEXIF_FileSource(3);
  P.SetEXIF_SceneType(1);
  P.EXIF_ExposureMode = 0;
  P.EXIF_WhiteBalance = 1;
  P.EXIF_DigitalZoomRatio = 1.5;
  P.EXIF_FocalLengthIn35mmFilm = 75;
  P.EXIF_Contrast = 2;
  P.EXIF_LensModel = "Lens 50mm";
  P.EXIF_BodySerialNumber = "12345678";
  P.EXIF_SubjectArea[0] = 10, P.EXIF_SubjectArea[1] = 20, P.EXIF_SubjectArea[2] = 30;
  P.EXIF_SubjectLocationX = 5, P.EXIF_SubjectLocationY = 6;
  P.EXIF_UserCommentCode = std::string("ASCII\0\0\0", 8);
  P.EXIF_UserComment = QStringLiteral("Hello there");
  P.EXIF_InteropIndex = "R98";
  P.EXIF_InteropVersion = "0100";
  P.EXIF_GPSVersionID = "2.2.0.0";
  P.EXIF_GPSLatitudeRef = "N";
  P.EXIF_GPSLatitudeDegrees = 48, P.EXIF_GPSLatitudeMinutes = 8, P.EXIF_GPSLatitudeSeconds = 30;
  P.EXIF_GPSLongitudeRef = "E";
  P.EXIF_GPSLongitudeDegrees = 11, P.EXIF_GPSLongitudeMinutes = 34, P.EXIF_GPSLongitudeSeconds = 15;
  P.EXIF_GPSAltitudeRef = "0";
  P.EXIF_GPSAltitude = 519.5;
  P.EXIF_GPSTimeStampHour = 10, P.EXIF_GPSTimeStampMinute = 20, P.EXIF_GPSTimeStampSecond = 30;
  P.EXIF_GPSMapDatum = "WGS-84";
  P.EXIF_GPSDateStamp = "2021:02:03";
  P.EXIF_GPSDestLatitudeRef = "S";
  P.EXIF_GPSDestLatitudeDegrees = 1;
  P.EXIF_GPSDestLongitudeRef = "W";
  P.EXIF_GPSDestLongitudeDegrees = 2;
  P.EXIF_GPSSpeedRef = "K";
  P.EXIF_GPSSpeed = 12.5;
}

TEST(ExifDirWriter, RoundTripsThroughOurReader) {
  TIOParams p;
  FillFull(p);
  bool abort = true;
  const std::vector<uint8_t> tiff = ExifTiff(p, &abort);
  EXPECT_FALSE(abort);
  auto r = ReadBack(tiff);
  EXPECT_EQ(r->EXIF_ImageDescription, p.EXIF_ImageDescription);
  EXPECT_EQ(r->EXIF_Make, "Maker");
  EXPECT_EQ(r->EXIF_Model, "Model X");
  EXPECT_EQ(r->EXIF_Software, "ours");
  EXPECT_EQ(r->EXIF_Artist, "Me");
  EXPECT_EQ(r->EXIF_Copyright, "(c) nobody");
  EXPECT_EQ(r->EXIF_DateTime, p.EXIF_DateTime);
  EXPECT_EQ(r->TIFF_Orientation(), 6);
  EXPECT_EQ(r->EXIF_XPRating, 4);
  EXPECT_EQ(r->EXIF_XPTitle, p.EXIF_XPTitle);
  EXPECT_EQ(r->EXIF_XPComment, QStringLiteral("c"));
  EXPECT_NEAR(r->EXIF_WhitePoint[0], 0.3127, 1e-9);
  EXPECT_EQ(r->EXIF_YCbCrPositioning, 1);
  EXPECT_EQ(r->EXIF_PrimaryChromaticities[0], -1);
  EXPECT_NEAR(r->EXIF_ExposureTime(), 1.0 / 125, 1e-12);
  EXPECT_NEAR(r->EXIF_FNumber(), 2.8, 1e-9);
  EXPECT_EQ(r->EXIF_ExposureProgram(), 2);
  EXPECT_EQ(r->EXIF_ISOSpeedRatings[0], 200);
  EXPECT_EQ(r->EXIF_ExifVersion, "0230");
  EXPECT_EQ(r->EXIF_DateTimeOriginal, p.EXIF_DateTimeOriginal);
  EXPECT_EQ(r->EXIF_DateTimeDigitized, p.EXIF_DateTimeDigitized);
  EXPECT_NEAR(r->EXIF_ExposureBiasValue(), -1.0 / 3, 1e-9);
  EXPECT_NEAR(r->EXIF_BrightnessValue(), -0.5, 1e-12);
  EXPECT_EQ(r->EXIF_MeteringMode(), 5);
  EXPECT_EQ(r->EXIF_Flash(), 16);
  EXPECT_EQ(r->EXIF_LightSource(), -1) << "not listed, not written";
  EXPECT_EQ(r->EXIF_FocalLength(), 50);
  EXPECT_EQ(r->EXIF_SubsecTime, "12");
  EXPECT_EQ(r->EXIF_FlashPixVersion, "0100");
  EXPECT_EQ(r->EXIF_ColorSpace(), 1);
  EXPECT_EQ(r->EXIF_ExifImageWidth(), 4000);
  EXPECT_EQ(r->EXIF_ExifImageHeight(), 70000);
  EXPECT_EQ(r->EXIF_FileSource(), 3);
  EXPECT_EQ(r->EXIF_SceneType(), 1);
  EXPECT_EQ(r->EXIF_ExposureMode, 0);
  EXPECT_EQ(r->EXIF_WhiteBalance, 1);
  EXPECT_DOUBLE_EQ(r->EXIF_DigitalZoomRatio, 1.5);
  EXPECT_EQ(r->EXIF_FocalLengthIn35mmFilm, 75);
  EXPECT_EQ(r->EXIF_Contrast, 2);
  EXPECT_EQ(r->EXIF_Saturation, -1);
  EXPECT_EQ(r->EXIF_LensModel, "Lens 50mm");
  EXPECT_EQ(r->EXIF_BodySerialNumber, "12345678");
  EXPECT_EQ(r->EXIF_SubjectArea[2], 30);
  EXPECT_EQ(r->EXIF_SubjectArea[3], -1);
  EXPECT_EQ(r->EXIF_SubjectLocationY, 6);
  EXPECT_EQ(r->EXIF_UserCommentCode, p.EXIF_UserCommentCode);
  EXPECT_EQ(r->EXIF_UserComment, p.EXIF_UserComment);
  EXPECT_EQ(r->EXIF_InteropIndex, "R98");
  EXPECT_EQ(r->EXIF_InteropVersion, "0100");
  EXPECT_EQ(r->EXIF_GPSVersionID, "2.2") << "the version ends at its first zero byte";
  EXPECT_EQ(r->EXIF_GPSLatitudeRef, "N");
  EXPECT_NEAR(r->EXIF_GPSLatitudeSeconds, 30, 1e-6);
  EXPECT_EQ(r->EXIF_GPSLongitudeRef, "E");
  EXPECT_NEAR(r->EXIF_GPSAltitude, 519.5, 1e-9);
  EXPECT_EQ(r->EXIF_GPSMapDatum, "WGS-84");
  EXPECT_EQ(r->EXIF_GPSDateStamp, "2021:02:03");
  EXPECT_EQ(r->EXIF_GPSDestLatitudeRef, "S");
  EXPECT_EQ(r->EXIF_GPSDestLongitudeRef, "W");
  EXPECT_EQ(r->EXIF_GPSSpeedRef, "K");
  EXPECT_DOUBLE_EQ(r->EXIF_GPSSpeed, 12.5);
}

// Entries of one directory of a written TIFF, by tag.
struct WrittenEntry {
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> value;
};

std::map<uint16_t, WrittenEntry> Entries(const std::vector<uint8_t>& Tiff, uint16_t LinkTag) {
  TiffDirectories dirs(Tiff, true);
  TIETIFFIFDReader* r = LinkTag == 34665 ? &dirs.exif : LinkTag == 34853 ? &dirs.gps : &dirs.main;
  std::map<uint16_t, WrittenEntry> m;
  for (int32_t i = 0; i < r->NumTags; ++i) {
    WrittenEntry e;
    e.type = r->GetDataType(i);
    e.count = uint32_t(r->GetDataNum(i));
    const int64_t len = r->GetDataLengthInBytes(i);
    if (r->IsValueInEntry(i)) {
      const uint32_t pos = r->IFD[size_t(i)].DataPos;
      const auto* b = reinterpret_cast<const uint8_t*>(&pos);
      e.value.assign(b, b + len);
    } else {
      const int64_t at = r->GetDataPos(i);
      EXPECT_EQ(at % 2, 0) << "value of tag " << r->GetIdTag(i) << " at an odd position";
      e.value.assign(Tiff.begin() + at, Tiff.begin() + at + len);
    }
    m[r->GetIdTag(i)] = e;
  }
  return m;
}

TEST(ExifDirWriter, EntryShapes) {
  struct Case {
    const char* name;
    std::function<void(TIOParams&)> set;
    uint16_t dir, tag;
    uint16_t type;
    uint32_t count;  // 0: the tag must be absent
    std::vector<uint8_t> value;
  } cases[] = {
      {"UNICODE comment of 3 characters", [](TIOParams& p) { p.EXIF_UserComment = "abc"; }, 34665, 37510, 7, 16,
       {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
      {"ASCII comment of 3 characters",
       [](TIOParams& p) {
         p.EXIF_UserComment = "abc";
         p.EXIF_UserCommentCode = std::string("ASCII\0\0\0", 8);
       },
       34665, 37510, 7, 12, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'a', 'b', 'c', 0}},
      {"code not 8 bytes: no comment",
       [](TIOParams& p) {
         p.EXIF_UserComment = "abc";
         p.EXIF_UserCommentCode = "ASCII";
       },
       34665, 37510, 0, 0, {}},
      {"ISO 200 and 0: one SHORT", [](TIOParams& p) { p.EXIF_ISOSpeedRatings[0] = 200; }, 34665, 34855, 3, 1, {200, 0}},
      {"ISO 200 and 400: two SHORTs",
       [](TIOParams& p) { p.EXIF_ISOSpeedRatings[0] = 200, p.EXIF_ISOSpeedRatings[1] = 400; }, 34665, 34855, 3, 2,
       {200, 0, 0x90, 1}},
      {"subject area 10, 20: two SHORTs inline",
       [](TIOParams& p) { p.EXIF_SubjectArea[0] = 10, p.EXIF_SubjectArea[1] = 20; }, 34665, 37396, 3, 2,
       {10, 0, 20, 0}},
      {"empty GPS status not written (ASCII of count 0 is invalid)",
       [](TIOParams& p) { p.EXIF_GPSVersionID = "2.2"; }, 34853, 9, 0, 0, {}},
      {"GPS reference keeps its NUL",
       [](TIOParams& p) {
         p.EXIF_GPSVersionID = "2.2";
         p.EXIF_GPSLatitudeRef = "N";
       },
       34853, 1, 2, 2, {'N', 0}},
      {"EXIF version as four UNDEFINED bytes", [](TIOParams& p) { p.EXIF_ExifVersion = "0230"; }, 34665, 36864, 7,
       4, {'0', '2', '3', '0'}},
      {"GPS version padded to 4 bytes", [](TIOParams& p) { p.EXIF_GPSVersionID = "2.3"; }, 34853, 0, 1, 4,
       {2, 3, 0, 0}},
      {"long text out of line with its NUL", [](TIOParams& p) { p.EXIF_Make = "Canon"; }, 0, 271, 2, 6,
       {'C', 'a', 'n', 'o', 'n', 0}},
      {"four letters with their NUL", [](TIOParams& p) { p.EXIF_Make = "Sony"; }, 0, 271, 2, 5, {'S', 'o', 'n', 'y', 0}},
      {"short text in the entry with its NUL", [](TIOParams& p) { p.EXIF_Make = "HP"; }, 0, 271, 2, 3, {'H', 'P', 0}},
      {"absent positioning not written", [](TIOParams&) {}, 0, 531, 0, 0, {}},
      {"negative rating not written", [](TIOParams& p) { p.EXIF_XPRating = -1; }, 0, 18246, 0, 0, {}},
      {"bias as SRATIONAL", [](TIOParams& p) { p.SetEXIF_ExposureBiasValue(-0.5); }, 34665, 37380, 10, 1,
       {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TIOParams p;
    c.set(p);
    const std::vector<uint8_t> tiff = ExifTiff(p);
    auto entries = Entries(tiff, c.dir);
    if (c.count == 0 && c.type == 0) {
      EXPECT_EQ(entries.count(c.tag), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(entries.count(c.tag), 1u) << c.name;
    EXPECT_EQ(entries[c.tag].type, c.type) << c.name;
    EXPECT_EQ(entries[c.tag].count, c.count) << c.name;
    EXPECT_EQ(entries[c.tag].value, c.value) << c.name;
  }
}

TEST(ExifDirWriter, GpsDirectoryOnlyWithAVersion) {
  TIOParams p;
  p.EXIF_GPSLatitudeRef = "N";
  const std::vector<uint8_t> tiff = ExifTiff(p);
  auto main = Entries(tiff, 0);
  EXPECT_EQ(main.count(34853), 0u);
  EXPECT_EQ(main.count(34665), 1u);
}

TEST(ExifDirWriter, MakerNoteRawOrDecoded) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling saved = settings->EXIFMakerNotesHandling();
  // A note of two entries: a SHORT inline and a 6-byte text out of line at
  // an absolute offset.
  const std::vector<uint8_t> raw = {2, 0, 1, 0, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 2, 0, 6, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 'n', 'o', 't', 'e', '!', 0};
  struct Case {
    TIEEXIFMakerNotesHandling handling;
    bool expectRaw;
  } cases[] = {{iemhMaintainRawOnly, true}, {iemhDecodeAndSaveRaw, true}, {iemhDecodeOrDiscardRaw, false}};
  for (const Case& c : cases) {
    settings->SetEXIFMakerNotesHandling(c.handling);
    TIOParams p;
    // Decode at the offset the text claims: the note placed at 0 with its
    // text at 30.
    std::vector<uint8_t> note = raw;
    note[22] = 30;
    TMemoryStream s;
    s.WriteBuffer(note.data(), int64_t(note.size()));
    s.SetPosition(0);
    ASSERT_TRUE(p.EXIF_MakerNote()->ReadFromStream(&s, int32_t(note.size()), true, 0, true));
    const std::vector<uint8_t> tiff = ExifTiff(p);
    auto exif = Entries(tiff, 34665);
    ASSERT_EQ(exif.count(37500), 1u) << int(c.handling);
    if (c.expectRaw) {
      EXPECT_EQ(exif[37500].value, note) << "written unchanged";
    }
    settings->SetEXIFMakerNotesHandling(iemhDecodeOrDiscardRaw);
    auto r = ReadBack(tiff);
    EXPECT_EQ(r->EXIF_MakerNote()->GetInteger(1), 9) << int(c.handling);
    if (!c.expectRaw) {
      EXPECT_EQ(r->EXIF_MakerNote()->GetString(2), std::string("note!\0", 6)) << "offsets moved with the note";
    }
  }
  settings->SetEXIFMakerNotesHandling(saved);
}

// A note whose layout is not known (a phone's, here one that announces more
// entries than a note may hold) is read and written again byte for byte under
// every setting that does not ask to discard it.
TEST(ExifDirWriter, UndecodableMakerNotePassesThrough) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling saved = settings->EXIFMakerNotesHandling();
  const std::string note = std::string("Apple iOS\0\0\x01MM", 14) + std::string("\x7f\xff\x00\x01 some private bytes", 24);
  const std::vector<uint8_t> bytes(note.begin(), note.end());
  struct Case {
    TIEEXIFMakerNotesHandling handling;
    bool kept;
  } cases[] = {{iemhDiscard, false},
               {iemhDecodeOrDiscardRaw, true},
               {iemhDecodeOrMaintainRaw, true},
               {iemhDecodeAndSaveRaw, true},
               {iemhMaintainRawOnly, true}};
  for (const Case& c : cases) {
    settings->SetEXIFMakerNotesHandling(c.handling);
    TiffBytesBuilder b;
    const int exif = b.NewDirectory();
    b.Link(0, 34665, exif);
    b.Ascii(exif, 36867, "2020:01:02 03:04:05");
    b.Undefined(exif, 37500, note);
    auto p = ReadBack(b.Build());
    p->EXIF_XPRating = 3;
    const std::vector<uint8_t> tiff = ExifTiff(*p);
    auto written = Entries(tiff, 34665);
    ASSERT_EQ(written.count(37500), c.kept ? 1u : 0u) << int(c.handling);
    if (c.kept) {
      EXPECT_EQ(written[37500].value, bytes) << int(c.handling);
    }
  }
  settings->SetEXIFMakerNotesHandling(saved);
}

TEST(ExifDirWriter, OutsideToolsReadEveryValue) {
  if (!exif_oracles::Have("cjpeg") || !exif_oracles::Have("exiftool") || !exif_oracles::Have("exiv2"))
    GTEST_SKIP() << "cjpeg, exiftool or exiv2 missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  ASSERT_FALSE(jpeg.isEmpty());
  TIOParams p;
  FillFull(p);
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  const std::vector<uint8_t> tiff = ExifTiff(p);
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  const QString path = exif_oracles::WriteFile(dir, QStringLiteral("exif.jpg"), exif_oracles::WithApp1(jpeg, payload));

  EXPECT_EQ(exif_oracles::ExifToolWarnings(path), QStringList());
  const QJsonObject v = exif_oracles::ExifToolValues(path);
  auto str = [&](const char* key) { return v.value(QString::fromLatin1(key)).toVariant().toString(); };
  auto num = [&](const char* key) { return v.value(QString::fromLatin1(key)).toDouble(-12345); };
  EXPECT_EQ(str("IFD0:Make"), "Maker");
  EXPECT_EQ(str("IFD0:Model"), "Model X");
  EXPECT_EQ(str("IFD0:ImageDescription"), "A test image");
  EXPECT_EQ(str("IFD0:Software"), "ours");
  EXPECT_EQ(str("IFD0:Artist"), "Me");
  EXPECT_EQ(str("IFD0:Copyright"), "(c) nobody");
  EXPECT_EQ(str("IFD0:ModifyDate"), "2021:02:03 04:05:06");
  EXPECT_EQ(num("IFD0:Orientation"), 6);
  EXPECT_EQ(num("IFD0:XResolution"), 300);
  EXPECT_EQ(num("IFD0:ResolutionUnit"), 2);
  EXPECT_EQ(num("IFD0:Rating"), 4);
  EXPECT_EQ(str("IFD0:XPTitle"), QStringLiteral("Titel \u00e4"));
  EXPECT_NEAR(num("ExifIFD:ExposureTime"), 0.008, 1e-9);
  EXPECT_NEAR(num("ExifIFD:FNumber"), 2.8, 1e-9);
  EXPECT_EQ(num("ExifIFD:ISO"), 200);
  EXPECT_EQ(str("ExifIFD:ExifVersion"), "0230");
  EXPECT_EQ(str("ExifIFD:DateTimeOriginal"), "2021:02:03 04:05:07");
  EXPECT_EQ(str("ExifIFD:CreateDate"), "2021:02:03 04:05:08");
  EXPECT_NEAR(num("ExifIFD:ExposureCompensation"), -1.0 / 3, 1e-6);
  EXPECT_NEAR(num("ExifIFD:BrightnessValue"), -0.5, 1e-9);
  EXPECT_EQ(num("ExifIFD:MeteringMode"), 5);
  EXPECT_EQ(num("ExifIFD:Flash"), 16);
  EXPECT_EQ(num("ExifIFD:FocalLength"), 50);
  EXPECT_EQ(num("ExifIFD:ExifImageWidth"), 4000);
  EXPECT_EQ(num("ExifIFD:ExifImageHeight"), 70000);
  EXPECT_EQ(num("ExifIFD:ColorSpace"), 1);
  EXPECT_EQ(num("ExifIFD:WhiteBalance"), 1);
  EXPECT_EQ(num("ExifIFD:DigitalZoomRatio"), 1.5);
  EXPECT_EQ(num("ExifIFD:FocalLengthIn35mmFormat"), 75);
  EXPECT_EQ(str("ExifIFD:LensModel"), "Lens 50mm");
  EXPECT_EQ(str("ExifIFD:SerialNumber"), "12345678");
  EXPECT_EQ(str("ExifIFD:SubjectArea"), "10 20 30");
  EXPECT_EQ(str("ExifIFD:SubjectLocation"), "5 6");
  EXPECT_EQ(str("ExifIFD:UserComment"), "Hello there");
  EXPECT_EQ(str("ExifIFD:SubSecTime"), "12");
  EXPECT_EQ(str("InteropIFD:InteropIndex"), "R98");
  EXPECT_EQ(str("InteropIFD:InteropVersion"), "0100");
  EXPECT_EQ(str("GPS:GPSVersionID"), "2 2 0 0");
  EXPECT_EQ(str("GPS:GPSLatitudeRef"), "N");
  EXPECT_NEAR(num("GPS:GPSLatitude"), 48 + 8 / 60.0 + 30 / 3600.0, 1e-9);
  EXPECT_NEAR(num("GPS:GPSLongitude"), 11 + 34 / 60.0 + 15 / 3600.0, 1e-9);
  EXPECT_EQ(num("GPS:GPSAltitude"), 519.5);
  EXPECT_EQ(num("GPS:GPSAltitudeRef"), 0);
  EXPECT_EQ(str("GPS:GPSTimeStamp"), "10:20:30");
  EXPECT_EQ(str("GPS:GPSMapDatum"), "WGS-84");
  EXPECT_EQ(str("GPS:GPSDateStamp"), "2021:02:03");
  EXPECT_EQ(num("GPS:GPSSpeed"), 12.5);

  QStringList exiv2Warnings;
  const QMap<QString, QString> e = exif_oracles::Exiv2Values(path, &exiv2Warnings);
  EXPECT_EQ(exiv2Warnings, QStringList());
  EXPECT_EQ(e.value("Exif.Image.Make"), "Maker");
  EXPECT_EQ(e.value("Exif.Image.Model"), "Model X");
  EXPECT_EQ(e.value("Exif.Image.Orientation"), "6");
  EXPECT_EQ(e.value("Exif.Photo.ExposureTime"), "1/125");
  EXPECT_EQ(e.value("Exif.Photo.FNumber"), "14/5");
  EXPECT_EQ(e.value("Exif.Photo.ExposureBiasValue"), "-1/3");
  EXPECT_EQ(e.value("Exif.Photo.ISOSpeedRatings"), "200");
  EXPECT_EQ(e.value("Exif.Photo.DateTimeOriginal"), "2021:02:03 04:05:07");
  EXPECT_EQ(e.value("Exif.Photo.LensModel"), "Lens 50mm");
  EXPECT_EQ(e.value("Exif.Iop.InteroperabilityIndex"), "R98");
  EXPECT_EQ(e.value("Exif.GPSInfo.GPSLatitudeRef"), "N");
  EXPECT_EQ(e.value("Exif.GPSInfo.GPSLatitude"), "48/1 8/1 30/1");
  EXPECT_EQ(e.value("Exif.GPSInfo.GPSAltitude"), "1039/2");
  EXPECT_EQ(e.value("Exif.GPSInfo.GPSMapDatum"), "WGS-84");
}

TEST(ExifDirWriter, RelocateMovesOffsetsAndSubDirectories) {
  TIOParams p;
  p.EXIF_Make = "Camera maker";
  p.EXIF_DateTimeOriginal = "2021:02:03 04:05:07";
  p.EXIF_InteropIndex = "R98";
  const std::vector<uint8_t> tiff = ExifTiff(p);
  const int64_t mainAt = int64_t(tiff[4]) | int64_t(tiff[5]) << 8 | int64_t(tiff[6]) << 16 | int64_t(tiff[7]) << 24;
  // Relocate in place by 100, then put 100 bytes in front: the offsets must
  // now fit the moved layout.
  TMemoryStream s;
  s.WriteBuffer(tiff.data(), int64_t(tiff.size()));
  s.SetPosition(5);
  RelocateTIFFDirectory(&s, mainAt, 100, &s);
  EXPECT_EQ(s.Position(), 5);
  std::vector<uint8_t> moved(100, 0);
  moved.insert(moved.end(), s.Bytes().begin(), s.Bytes().end());
  TMemoryStream whole;
  whole.WriteBuffer(moved.data(), int64_t(moved.size()));
  TIETIFFIFDReader main;
  main.Stream = &whole;
  int32_t n = 0;
  ASSERT_TRUE(main.ReadIFD(0, mainAt + 100, n));
  EXPECT_EQ(main.ReadString(271, true), "Camera maker");
  TIETIFFIFDReader exif;
  exif.Stream = &whole;
  ASSERT_TRUE(exif.ReadIFD(0, main.ReadInteger(34665, 0, 0), n));
  EXPECT_EQ(exif.ReadString(36867, true), "2021:02:03 04:05:07");
  TIETIFFIFDReader interop;
  interop.Stream = &whole;
  ASSERT_TRUE(interop.ReadIFD(0, exif.ReadInteger(40965, 0, 0), n));
  EXPECT_EQ(interop.ReadString(1, true), "R98");
}

}  // namespace
