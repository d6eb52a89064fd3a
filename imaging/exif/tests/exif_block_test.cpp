// The EXIF block: header test, reading real camera blocks against exiftool,
// hostile blocks, writing and reading back, the field copy, the EXIF search
// of camera raw files, and the thumbnail decoded on first access.
#include "imaging/exif/exif_block.h"
#include "imaging/tiff/exif_thumbnails.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/tests/pending_skip.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/exif/tests/exif_oracles.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

const QString kGoexifDir = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif");

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList SampleFiles() {
  QStringList files;
  const QDir samples(kGoexifDir + QStringLiteral("/samples"));
  for (const QString& name : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
    files << samples.filePath(name);
  if (QFileInfo::exists(kGoexifDir + QStringLiteral("/sample1.jpg"))) files << kGoexifDir + QStringLiteral("/sample1.jpg");
  return files;
}

TEST(ExifBlockHeader, IsExifHeader) {
  struct Case {
    std::string bytes;
    bool expected;
  } cases[] = {
      {std::string("Exif\0\0", 6), true}, {std::string("Exif\0", 5), true}, {"Exif", true},
      {"Exifx", false},                   {"Exi", false},                   {std::string("exif\0\0", 6), false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IEIsExifHeader(c.bytes.data(), int64_t(c.bytes.size())), c.expected) << c.bytes;
  EXPECT_FALSE(IEIsExifHeader(nullptr, 6));
}

TEST(ExifBlockRead, MissingHeaderLeavesParamsUntouched) {
  TIOParams p;
  p.EXIF_Make = "before";
  const std::string block = std::string("II*\0\x08\0\0\0", 8);
  EXPECT_FALSE(IEReadExifBlock(block.data(), int64_t(block.size()), &p, true));
  EXPECT_EQ(p.EXIF_Make, "before");
  EXPECT_FALSE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_Bitmap(), nullptr);
}

TEST(ExifBlockRead, CameraBlocksMatchExiftool) {
  const QStringList files = SampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "goexif samples not installed";
  if (!exif_oracles::Have("exiftool")) GTEST_SKIP() << "exiftool missing";
  // The samples are JPEG headers only, which exiftool refuses as JPEG files:
  // it reads each EXIF block as a bare EXIF file instead.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<std::vector<uint8_t>> blocks;
  QStringList exifFiles;
  for (const QString& file : files) {
    std::vector<uint8_t> block = exif_oracles::ExifPayload(ReadAll(file));
    if (block.empty()) continue;
    const QString name = QStringLiteral("%1.exif").arg(blocks.size());
    exif_oracles::WriteFile(dir, name, QByteArray(reinterpret_cast<const char*>(block.data()) + 6, qsizetype(block.size()) - 6));
    exifFiles << dir.filePath(name);
    blocks.push_back(std::move(block));
  }
  QByteArray out;
  QStringList args{QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1")};
  args << exifFiles;
  exif_oracles::Run(QStringLiteral("exiftool"), args, &out);
  const QJsonArray all = QJsonDocument::fromJson(out).array();
  ASSERT_EQ(all.size(), exifFiles.size());
  int compared = 0;
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QJsonObject expected = all[i].toObject();
    const std::vector<uint8_t>& block = blocks[size_t(i)];
    TIOParams p;
    const std::string name = expected.value(QStringLiteral("SourceFile")).toString().toStdString();
    ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &p, true)) << name;
    ++compared;
    auto text = [&](const char* key) { return expected.value(QString::fromLatin1(key)).toVariant().toString(); };
    auto has = [&](const char* key) { return expected.contains(QString::fromLatin1(key)); };
    auto num = [&](const char* key) { return expected.value(QString::fromLatin1(key)).toDouble(); };
    // Make and model of the main directory, or of the EXIF one where some
    // phones put them; compared without their blank padding.
    auto either = [&](const char* main, const char* exif) {
      return text(main).trimmed().isEmpty() ? text(exif) : text(main);
    };
    EXPECT_EQ(QString::fromStdString(p.EXIF_Make).trimmed(), either("IFD0:Make", "ExifIFD:Make").trimmed()) << name;
    EXPECT_EQ(QString::fromStdString(p.EXIF_Model).trimmed(), either("IFD0:Model", "ExifIFD:Model").trimmed())
        << name;
    // A value exiftool reports must be ours too (relative tolerance).
    auto same = [&](const char* key, double actual) {
      if (!expected.value(QString::fromLatin1(key)).isDouble()) return;
      const double want = num(key);
      EXPECT_NEAR(actual, want, 1e-6 * std::max(1.0, std::fabs(want))) << name << " " << key;
    };
    if (has("ExifIFD:DateTimeOriginal")) {
      EXPECT_EQ(QString::fromStdString(p.EXIF_DateTimeOriginal), text("ExifIFD:DateTimeOriginal")) << name;
    }
    same("IFD0:Orientation", p.EXIF_Orientation());
    same("ExifIFD:ExposureTime", p.EXIF_ExposureTime());
    same("ExifIFD:FNumber", p.EXIF_FNumber());
    same("ExifIFD:ISO", p.EXIF_ISOSpeedRatings[0]);
    same("ExifIFD:ExifImageWidth", p.EXIF_ExifImageWidth());
    same("ExifIFD:ExifImageHeight", p.EXIF_ExifImageHeight());
    same("ExifIFD:Flash", p.EXIF_Flash());
    same("ExifIFD:FocalLength", p.EXIF_FocalLength());
    same("ExifIFD:MeteringMode", p.EXIF_MeteringMode());
    same("IFD0:XResolution", p.EXIF_XResolution() / (p.EXIF_ResolutionUnit == 3 ? 2.54 : 1));
    if (!has("ExifIFD:ExposureTime")) {
      EXPECT_EQ(p.EXIF_ExposureTime(), -1) << name << " absent stays absent";
    }
    // A position stored as text reads as absent here; exiftool parses it.
    if (has("GPS:GPSLatitude") && p.EXIF_GPSLatitude() != 0) {
      EXPECT_NEAR(std::fabs(p.EXIF_GPSLatitude()), num("GPS:GPSLatitude"), 1e-5) << name;
    }
    EXPECT_TRUE(p.EXIF_HasEXIFData);
  }
  EXPECT_GT(compared, 20);
}

TEST(ExifBlockRead, CameraBlocksSurviveARewrite) {
  // Real blocks, maker notes included, read and written again: exiftool
  // finds the rewritten directories well-formed and the same key values.
  const QStringList files = SampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "goexif samples not installed";
  if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg")) GTEST_SKIP() << "exiftool or cjpeg missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  ASSERT_FALSE(jpeg.isEmpty());
  int rewritten = 0;
  for (qsizetype i = 0; i < files.size() && rewritten < 16; i += 3) {
    const std::vector<uint8_t> block = exif_oracles::ExifPayload(ReadAll(files[i]));
    if (block.empty()) continue;
    TIOParams p;
    ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &p, true));
    std::vector<uint8_t> again;
    IEWriteExifBlock(&p, again, true);
    ASSERT_FALSE(again.empty());
    if (again.size() > 65533) continue;  // too large for one APP1 segment
    ++rewritten;
    const QString path =
        exif_oracles::WriteFile(dir, QStringLiteral("re%1.jpg").arg(i), exif_oracles::WithApp1(jpeg, again));
    const std::string name = QFileInfo(files[i]).fileName().toStdString();
    // A maker note's preview image lies outside the note, in the rest of
    // the camera's APP1 segment: only the note travels, so exiftool may miss
    // that preview. Every other complaint counts.
    QStringList warnings = exif_oracles::ExifToolWarnings(path);
    warnings.removeIf([](const QString& w) { return w.contains(QStringLiteral("[minor] Error reading PreviewImage")); });
    // A maker note the library cannot decode travels as it came; one that
    // exiftool could not read right in the camera's own block either (an
    // unknown maker, offsets from a base of its own) is no worse for it.
    const QString original =
        exif_oracles::WriteFile(dir, QStringLiteral("or%1.jpg").arg(i), exif_oracles::WithApp1(jpeg, block));
    if (!exif_oracles::ExifToolWarnings(original).filter(QStringLiteral("MakerNotes")).isEmpty())
      warnings.removeIf([](const QString& w) { return w.contains(QStringLiteral("MakerNotes")) || w.contains(QStringLiteral("Invalid")); });
    EXPECT_EQ(warnings, QStringList()) << name;
    const QJsonObject v = exif_oracles::ExifToolValues(path);
    // exiftool trims the blanks some cameras pad their texts with.
    EXPECT_EQ(v.value("IFD0:Make").toVariant().toString(), QString::fromStdString(p.EXIF_Make).trimmed()) << name;
    EXPECT_EQ(v.value("IFD0:Model").toVariant().toString(), QString::fromStdString(p.EXIF_Model).trimmed()) << name;
    if (!p.EXIF_DateTimeOriginal.empty()) {
      EXPECT_EQ(v.value("ExifIFD:DateTimeOriginal").toString().toStdString(), p.EXIF_DateTimeOriginal) << name;
    }
    if (p.EXIF_ExposureTime() > 0) {
      EXPECT_NEAR(v.value("ExifIFD:ExposureTime").toDouble(), p.EXIF_ExposureTime(), 1e-6) << name;
    }
  }
  EXPECT_GT(rewritten, 5);
}

TEST(ExifBlockRead, HostileBlocksEndCleanly) {
  // The goexif hostile samples, then every sample block cut short and with
  // bytes flipped: failure or success are both fine, but no overread, hang
  // or exception.
  QStringList files = SampleFiles();
  const QDir corrupt(kGoexifDir + QStringLiteral("/corrupt"));
  for (const QString& name : corrupt.entryList(QDir::Files)) files << corrupt.filePath(name);
  if (files.isEmpty()) GTEST_SKIP() << "goexif samples not installed";
  std::mt19937 rng(2024);
  int blocks = 0;
  for (const QString& file : files) {
    const std::vector<uint8_t> block = exif_oracles::ExifPayload(ReadAll(file));
    if (block.empty()) continue;
    ++blocks;
    for (int round = 0; round < 4; ++round) {
      std::vector<uint8_t> b = block;
      if (round == 1) b.resize(6 + rng() % std::max<size_t>(1, b.size() - 6));
      if (round >= 2)
        for (int k = 0; k < 20; ++k) b[6 + rng() % (b.size() - 6)] = uint8_t(rng());
      TIOParams p;
      EXPECT_TRUE(IEReadExifBlock(b.data(), int64_t(b.size()), &p, true)) << file.toStdString();
    }
  }
  EXPECT_GT(blocks, 0);
}

// A record with values of each kind, for writing.
void FillForWriting(TIOParams& P) {
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = "Maker";
  P.EXIF_Model = "Model X";
  P.EXIF_DateTime = "2021:02:03 04:05:06";
  P.SetTIFF_Orientation(1);
  P.SetEXIF_ExposureTime(1.0 / 250);
  P.SetEXIF_FNumber(4);
  P.EXIF_ISOSpeedRatings[0] = 100;
  P.EXIF_ExifVersion = "0230";
  P.EXIF_DateTimeOriginal = "2021:02:03 04:05:07";
  P.SetEXIF_ExposureBiasValue(0.7);
  P.EXIF_XPRating = 3;
  P.EXIF_UserComment = QStringLiteral("caf\u00e9");
  P.EXIF_InteropIndex = "R98";
  P.EXIF_InteropVersion = "0100";
  P.EXIF_GPSVersionID = "2.2.0.0";
  P.EXIF_GPSLatitudeRef = "S";
  P.EXIF_GPSLatitudeDegrees = 33, P.EXIF_GPSLatitudeMinutes = 52, P.EXIF_GPSLatitudeSeconds = 4;
  P.EXIF_GPSLongitudeRef = "E";
  P.EXIF_GPSLongitudeDegrees = 151, P.EXIF_GPSLongitudeMinutes = 12, P.EXIF_GPSLongitudeSeconds = 36;
}

TEST(ExifBlockWrite, HeaderAndDirectories) {
  TIOParams p;
  FillForWriting(p);
  std::vector<uint8_t> with, without;
  IE_SKIP_IF_PENDING(IEWriteExifBlock(&p, with, true));
  IEWriteExifBlock(&p, without, false);
  ASSERT_GT(without.size(), 8u);
  EXPECT_EQ(with.size(), without.size() + 6);
  EXPECT_EQ(std::string(with.begin(), with.begin() + 6), std::string("Exif\0\0", 6));
  EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin() + 6));
  EXPECT_EQ(std::string(without.begin(), without.begin() + 4), std::string("II*\0", 4));
  {
    // Without a thumbnail the TIFF part holds one directory.
    TMemoryStream s;
    s.WriteBuffer(without.data(), int64_t(without.size()));
    TIETIFFIFDReader r;
    r.Stream = &s;
    int32_t count = 0;
    const int64_t first =
        int64_t(without[4]) | int64_t(without[5]) << 8 | int64_t(without[6]) << 16 | int64_t(without[7]) << 24;
    EXPECT_TRUE(r.ReadIFD(0, first, count));
    EXPECT_EQ(count, 1);
  }

  TIOParams r;
  ASSERT_TRUE(IEReadExifBlock(with.data(), int64_t(with.size()), &r, true));
  EXPECT_EQ(r.EXIF_Make, "Maker");
  EXPECT_EQ(r.EXIF_Model, "Model X");
  EXPECT_EQ(r.EXIF_DateTimeOriginal, p.EXIF_DateTimeOriginal);
  EXPECT_NEAR(r.EXIF_ExposureTime(), 1.0 / 250, 1e-12);
  EXPECT_NEAR(r.EXIF_ExposureBiasValue(), 0.7, 1e-9);
  EXPECT_EQ(r.EXIF_XPRating, 3);
  EXPECT_EQ(r.EXIF_UserComment, p.EXIF_UserComment);
  EXPECT_EQ(r.EXIF_InteropIndex, "R98");
  EXPECT_EQ(r.EXIF_GPSLatitudeRef, "S");
  EXPECT_NEAR(r.EXIF_GPSLatitude(), -(33 + 52 / 60.0 + 4 / 3600.0), 1e-9);
  EXPECT_TRUE(r.EXIF_HasEXIFData);
  ASSERT_NE(r.EXIF_Bitmap(), nullptr);
  EXPECT_TRUE(r.EXIF_Bitmap()->IsEmpty()) << "no thumbnail was written";
}

// A camera's block whose entries our fields hold in another form than the
// writer would choose, and entries no field holds: a padded make, a blank
// description, a SLONG orientation, a private print-matching tag and an
// unknown one, fractions not in lowest terms, a user comment without its
// NUL; and a page tag that has no business in an EXIF block.
std::vector<uint8_t> CameraFormsBlock(bool LittleEndian) {
  TiffBytesBuilder b(LittleEndian);
  b.Raw(0, 271, 2, 8, {'C', 'a', 'm', 0, 0, 0, 0, 0});
  b.Raw(0, 270, 2, 8, std::vector<uint8_t>(8, 0));
  b.Raw(0, 274, 9, 1, b.B32(6));
  b.Rational(0, 282, {{720, 10}});
  b.Rational(0, 283, {{720, 10}});
  b.Short(0, 296, {2});
  b.Undefined(0, 0xC4A5, std::string("PrintIM\0" "0250\0\0\0\0", 16));
  b.Long(0, 0x0220, {7});
  b.Long(0, 256, {4000});
  const int exif = b.NewDirectory();
  b.Link(0, 34665, exif);
  b.Rational(exif, 33437, {{45, 10}});
  b.Rational(exif, 37380, {{0, 6}}, 10);
  b.Undefined(exif, 37510, std::string("ASCII\0\0\0", 8) + "hello");
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  const std::vector<uint8_t> tiff = b.Build();
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

// An entry as type, count and value bytes in the file's order ("-" when
// the directory lacks it).
std::string EntryOf(TIETIFFIFDReader& Dir, uint16_t Tag) {
  const int32_t i = Dir.FindTAG(Tag);
  if (i < 0) return "-";
  std::string text = std::to_string(Dir.GetDataType(i)) + " " + std::to_string(Dir.GetDataNum(i)) + " ";
  for (uint8_t c : Dir.ReadValueBytes(i)) text += "0123456789abcdef"[c >> 4], text += "0123456789abcdef"[c & 15];
  return text;
}

TEST(ExifBlockWrite, EntriesKeepTheCamerasFormUntilTheirFieldChanges) {
  struct TCase {
    const char* Name;
    std::function<void(TIOParams&)> Edit;
    // Tag, and its entry in the written block (our writer is little-endian).
    std::vector<std::pair<uint16_t, std::string>> Main, Exif;
  };
  const TCase cases[] = {
      {"as read", [](TIOParams&) {},
       {{271, "2 8 43616d0000000000"}, {270, "2 8 0000000000000000"}, {274, "9 1 06000000"},
        {282, "5 1 d00200000a000000"}, {0xC4A5, "7 16 5072696e74494d003032353000000000"}, {0x0220, "4 1 07000000"},
        {256, "-"}},
       {{33437, "5 1 2d0000000a000000"}, {37380, "10 1 0000000006000000"},
        {37510, "7 13 4153434949000000" "68656c6c6f"}}},
      {"edited",
       [](TIOParams& P) {
         P.EXIF_Make = "Other";
         P.EXIF_ImageDescription = "Now";
         P.SetTIFF_Orientation(1);
         P.SetEXIF_FNumber(2.8);
         P.EXIF_UserComment = QStringLiteral("bye");
       },
       {{271, "2 6 4f7468657200"}, {270, "2 4 4e6f7700"}, {274, "3 1 0100"}, {0xC4A5, "7 16 5072696e74494d003032353000000000"}},
       {{33437, "5 1 0e00000005000000"}, {37380, "10 1 0000000006000000"}, {37510, "7 12 4153434949000000" "62796500"}}},
      {"cleared",
       [](TIOParams& P) {
         P.EXIF_Make.clear();
         P.EXIF_UserComment.clear();
       },
       {{271, "-"}, {270, "2 8 0000000000000000"}}, {{37510, "-"}}},
  };
  for (const bool little : {true, false}) {
    const std::vector<uint8_t> source = CameraFormsBlock(little);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (little ? ", II" : ", MM"));
      TIOParams p;
      ASSERT_TRUE(IEReadExifBlock(source.data(), int64_t(source.size()), &p, true));
      c.Edit(p);
      std::vector<uint8_t> block;
      IE_SKIP_IF_PENDING(IEWriteExifBlock(&p, block, false));
      TiffDirectories dirs(block, true);
      for (const auto& [tag, entry] : c.Main) EXPECT_EQ(EntryOf(dirs.main, tag), entry) << tag;
      for (const auto& [tag, entry] : c.Exif) EXPECT_EQ(EntryOf(dirs.exif, tag), entry) << tag;
    }
  }
}

TEST(ExifBlockWrite, ATiffPageKeepsTheCamerasTagsInTheFormsTiffReadersTake) {
  // The page's own orientation is a SHORT and its texts end at their NUL
  // (libtiff cuts them there and warns); the print matching data goes with
  // the photo; the page's size is its own.
  const std::vector<uint8_t> source = CameraFormsBlock(false);
  TIOParams p;
  ASSERT_TRUE(IEReadExifBlock(source.data(), int64_t(source.size()), &p, true));
  TIEBitmap bitmap;
  bitmap.Allocate(3, 2, ie24RGB);
  bitmap.Fill(0);
  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEWriteTIFFStream(&out, &bitmap, &p, progress);
  ASSERT_FALSE(aborting);
  TiffDirectories dirs(out.Bytes(), true);
  EXPECT_EQ(EntryOf(dirs.main, 274), "3 1 0600");
  EXPECT_EQ(EntryOf(dirs.main, 271), "2 4 43616d00");
  EXPECT_EQ(EntryOf(dirs.main, 270), "2 1 00");
  EXPECT_EQ(EntryOf(dirs.main, 0xC4A5), "7 16 5072696e74494d003032353000000000");
  EXPECT_EQ(EntryOf(dirs.main, 256), "4 1 03000000");
  EXPECT_EQ(EntryOf(dirs.exif, 33437), "5 1 2d0000000a000000");
}

TEST(ExifBlockWrite, OutsideToolsReadTheBlock) {
  if (!exif_oracles::Have("cjpeg") || !exif_oracles::Have("exiftool") || !exif_oracles::Have("exiv2"))
    GTEST_SKIP() << "cjpeg, exiftool or exiv2 missing";
  TIOParams p;
  FillForWriting(p);
  std::vector<uint8_t> block;
  IE_SKIP_IF_PENDING(IEWriteExifBlock(&p, block, true));
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  ASSERT_FALSE(jpeg.isEmpty());
  const QString path = exif_oracles::WriteFile(dir, QStringLiteral("block.jpg"), exif_oracles::WithApp1(jpeg, block));
  EXPECT_EQ(exif_oracles::ExifToolWarnings(path), QStringList());
  const QJsonObject v = exif_oracles::ExifToolValues(path);
  EXPECT_EQ(v.value("IFD0:Make").toString(), "Maker");
  EXPECT_EQ(v.value("IFD0:Rating").toDouble(), 3);
  EXPECT_NEAR(v.value("ExifIFD:ExposureTime").toDouble(), 0.004, 1e-12);
  EXPECT_NEAR(v.value("ExifIFD:ExposureCompensation").toDouble(), 0.7, 1e-9);
  EXPECT_EQ(v.value("ExifIFD:UserComment").toString(), QStringLiteral("caf\u00e9"));
  EXPECT_EQ(v.value("InteropIFD:InteropIndex").toString(), "R98");
  EXPECT_EQ(v.value("GPS:GPSLatitudeRef").toString(), "S");
  EXPECT_NEAR(v.value("GPS:GPSLongitude").toDouble(), 151 + 12 / 60.0 + 36 / 3600.0, 1e-9);
  QStringList warnings;
  const QMap<QString, QString> e = exif_oracles::Exiv2Values(path, &warnings);
  EXPECT_EQ(warnings, QStringList());
  EXPECT_EQ(e.value("Exif.Image.Model"), "Model X");
  EXPECT_EQ(e.value("Exif.Photo.ExposureTime"), "1/250");
  EXPECT_EQ(e.value("Exif.GPSInfo.GPSLongitude"), "151/1 12/1 36/1");
}

TEST(ExifBlockWrite, ThumbnailGoesToASecondDirectory) {
  TIOParams p;
  FillForWriting(p);
  auto thumb = std::make_unique<TIEBitmap>();
  ASSERT_TRUE(thumb->Allocate(32, 24, ie24RGB));
  thumb->Fill(128);
  p.SetEXIF_Bitmap(std::move(thumb));
  std::vector<uint8_t> block;
  IE_SKIP_IF_PENDING(IEWriteExifBlock(&p, block, false));
  // The second directory says old-style JPEG (compression 6).
  TMemoryStream s;
  s.WriteBuffer(block.data(), int64_t(block.size()));
  const int64_t firstDirectory =
      int64_t(block[4]) | int64_t(block[5]) << 8 | int64_t(block[6]) << 16 | int64_t(block[7]) << 24;
  TIETIFFIFDReader second;
  second.Stream = &s;
  int32_t count = 0;
  EXPECT_TRUE(second.ReadIFD(1, firstDirectory, count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(second.ReadInteger(259, 0, 0), 6);
  TIOParams r;
  ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &r, false));
  ASSERT_NE(r.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(r.EXIF_Bitmap()->Width(), 32);
  EXPECT_EQ(r.EXIF_Bitmap()->Height(), 24);

  // A block of a turned image gives an upright thumbnail.
  p.SetTIFF_Orientation(6);
  IEWriteExifBlock(&p, block, false);
  TIOParams turned;
  ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &turned, false));
  EXPECT_EQ(turned.EXIF_Orientation(), 6);
  EXPECT_EQ(turned.EXIF_Bitmap()->Width(), 24);
  EXPECT_EQ(turned.EXIF_Bitmap()->Height(), 32);
}

TEST(ExifBlockWrite, RawMakerNoteIsWrittenUnchanged) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const TIEEXIFMakerNotesHandling saved = settings->EXIFMakerNotesHandling();
  settings->SetEXIFMakerNotesHandling(iemhMaintainRawOnly);
  // A note whose text value sits at the absolute offset 30.
  const std::vector<uint8_t> note = {2, 0, 1, 0, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 2, 0, 6, 0, 0, 0, 30, 0, 0, 0,
                                     0, 0, 0, 0, 'n', 'o', 't', 'e', '!', 0};
  TIOParams p;
  FillForWriting(p);
  TMemoryStream m;
  m.WriteBuffer(note.data(), int64_t(note.size()));
  m.SetPosition(0);
  p.EXIF_MakerNote()->ReadFromStreamUnparse(&m, int32_t(note.size()));
  std::vector<uint8_t> block;
  IEWriteExifBlock(&p, block, false);
  settings->SetEXIFMakerNotesHandling(saved);
  EXPECT_NE(std::search(block.begin(), block.end(), note.begin(), note.end()), block.end());
  TIOParams r;
  ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &r, false));
  EXPECT_EQ(r.EXIF_MakerNote()->GetInteger(1), 9);
}

TEST(ExifBlockCopy, CopiesEveryFieldIntoItsOwn) {
  TIOParams s;
  FillForWriting(s);
  s.EXIF_GPSDestLatitudeRef = "N";
  s.EXIF_GPSDestLongitudeRef = "W";
  s.SetEXIF_XResolution(72);
  s.SetEXIF_YResolution(96);
  s.EXIF_ResolutionUnit = 3;
  s.SetEXIF_Orientation(8);
  auto thumb = std::make_unique<TIEBitmap>();
  ASSERT_TRUE(thumb->Allocate(4, 4, ie24RGB));
  s.SetEXIF_Bitmap(std::move(thumb));

  TIOParams d;
  d.SetDpi(300);
  IECopyExifData(&s, &d, true);
  EXPECT_EQ(d.EXIF_GPSDestLatitudeRef, "N");
  EXPECT_EQ(d.EXIF_GPSDestLongitudeRef, "W");
  EXPECT_EQ(d.EXIF_Make, "Maker");
  EXPECT_EQ(d.EXIF_UserComment, s.EXIF_UserComment);
  EXPECT_DOUBLE_EQ(d.EXIF_ExposureTime(), s.EXIF_ExposureTime());
  EXPECT_EQ(d.EXIF_Tags, s.EXIF_Tags);
  EXPECT_EQ(d.EXIF_Orientation(), 8);
  EXPECT_EQ(d.TIFF_Orientation(), 8) << "the orientation setter ran";
  EXPECT_DOUBLE_EQ(d.EXIF_XResolution(), 72);
  EXPECT_DOUBLE_EQ(d.EXIF_YResolution(), 96);
  EXPECT_EQ(d.EXIF_ResolutionUnit, 3);
  EXPECT_EQ(d.DpiX(), 300) << "the record's own resolution stays";
  ASSERT_NE(d.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(d.EXIF_Bitmap()->Width(), 4);
  EXPECT_NE(d.EXIF_Bitmap(), s.EXIF_Bitmap());

  // Without the thumbnail, Dest keeps its own.
  TIOParams e;
  IECopyExifData(&s, &e, false);
  EXPECT_EQ(e.EXIF_Bitmap(), nullptr);
}

TEST(ExifBlockCopy, MakerNoteIsCopiedNotShared) {
  TIOParams s;
  const std::vector<uint8_t> note = {1, 0, 5, 0, 3, 0, 1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0};
  TMemoryStream m;
  m.WriteBuffer(note.data(), int64_t(note.size()));
  m.SetPosition(0);
  ASSERT_NE(s.EXIF_MakerNote(), nullptr);
  ASSERT_TRUE(s.EXIF_MakerNote()->ReadFromStream(&m, int32_t(note.size()), true, 0, true));
  TIOParams d;
  IECopyExifData(&s, &d, false);
  s.EXIF_MakerNote()->Clear();
  EXPECT_EQ(d.EXIF_MakerNote()->GetInteger(5), 42);
}

// ---- Hand-made blocks: what an absent tag reads as ----------------------------------

// A little-endian EXIF block ("Exif" header) of IFD0 with the given ASCII
// tags and orientation, and an EXIF directory with its own ASCII tags. An
// orientation of 0 leaves the tag out; empty texts leave their tags out.
struct TBlockTags {
  uint16_t Orientation = 0;
  std::string MainMake, MainModel, ExifMake, ExifModel;
};

std::vector<uint8_t> MakeExifBlock(const TBlockTags& T) {
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
    std::string Text;
  };
  std::vector<TEntry> main, exif;
  auto text = [](std::vector<TEntry>& Dir, uint16_t Tag, const std::string& Value) {
    if (!Value.empty()) Dir.push_back({Tag, 2, uint32_t(Value.size() + 1), 0, Value});
  };
  text(main, 271, T.MainMake);
  text(main, 272, T.MainModel);
  if (T.Orientation != 0) main.push_back({274, 3, 1, T.Orientation, {}});
  main.push_back({34665, 4, 1, 0, {}});
  text(exif, 271, T.ExifMake);
  text(exif, 272, T.ExifModel);
  exif.push_back({36864, 7, 4, 0x30333230u, {}});  // ExifVersion "0230"

  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](size_t At, uint32_t V) {
    tiff[At] = uint8_t(V);
    tiff[At + 1] = uint8_t(V >> 8);
  };
  auto put32 = [&](size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) tiff[At + size_t(i)] = uint8_t(V >> (8 * i));
  };
  // Directory, then its texts; returns where the next-directory link is.
  auto writeDir = [&](std::vector<TEntry>& Dir, size_t& SubDirLink) {
    const size_t at = tiff.size();
    tiff.resize(at + 2 + Dir.size() * 12 + 4, 0);
    put16(at, uint32_t(Dir.size()));
    for (size_t i = 0; i < Dir.size(); ++i) {
      const size_t e = at + 2 + i * 12;
      put16(e, Dir[i].Tag);
      put16(e + 2, Dir[i].Type);
      put32(e + 4, Dir[i].Count);
      if (Dir[i].Tag == 34665) {
        SubDirLink = e + 8;
      } else if (!Dir[i].Text.empty() && Dir[i].Count > 4) {
        put32(e + 8, uint32_t(tiff.size()));
        tiff.insert(tiff.end(), Dir[i].Text.begin(), Dir[i].Text.end());
        tiff.push_back(0);
      } else if (!Dir[i].Text.empty()) {
        for (size_t k = 0; k < Dir[i].Text.size(); ++k) tiff[e + 8 + k] = uint8_t(Dir[i].Text[k]);
      } else {
        put32(e + 8, Dir[i].Value);
      }
    }
    if (tiff.size() % 2) tiff.push_back(0);
  };
  size_t link = 0, unused = 0;
  writeDir(main, link);
  put32(link, uint32_t(tiff.size()));
  writeDir(exif, unused);
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

struct TOrientationReadCase {
  const char* Name;
  uint16_t Tag;  // 0: absent
  int32_t ExifOrientation, TiffOrientation;
};

class ExifBlockOrientation : public ::testing::TestWithParam<TOrientationReadCase> {};

TEST_P(ExifBlockOrientation, AbsentTagReadsZeroWhileTheImageStaysUpright) {
  const TOrientationReadCase& c = GetParam();
  TBlockTags tags;
  tags.Orientation = c.Tag;
  tags.MainMake = "Maker";
  const std::vector<uint8_t> block = MakeExifBlock(tags);
  TIOParams p;
  ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &p, true));
  EXPECT_EQ(p.EXIF_Make, "Maker") << "the block was read";
  EXPECT_EQ(p.EXIF_Orientation(), c.ExifOrientation);
  EXPECT_EQ(p.TIFF_Orientation(), c.TiffOrientation);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExifBlockOrientation,
                         ::testing::Values(TOrientationReadCase{"absent", 0, 0, 1},
                                           TOrientationReadCase{"upright", 1, 1, 1},
                                           TOrientationReadCase{"turned", 6, 6, 6}),
                         [](const ::testing::TestParamInfo<TOrientationReadCase>& i) {
                           return std::string(i.param.Name);
                         });

TEST(ExifBlockOrientationAbsent, NoBlockReadsZeroAndCopiesLeaveTheTiffOrientation) {
  TIOParams fresh;
  EXPECT_EQ(fresh.EXIF_Orientation(), 0);
  EXPECT_EQ(fresh.TIFF_Orientation(), 1);
  // A record whose EXIF says nothing of orientation does not turn Dest's
  // TIFF orientation into 0.
  TIOParams d;
  d.SetTIFF_Orientation(3);
  IECopyExifData(&fresh, &d, false);
  EXPECT_EQ(d.EXIF_Orientation(), 0);
  EXPECT_EQ(d.TIFF_Orientation(), 3);
}

struct TMakeModelCase {
  const char* Name;
  TBlockTags Tags;
  const char* Make;
  const char* Model;
};

class ExifBlockMakeModel : public ::testing::TestWithParam<TMakeModelCase> {};

TEST_P(ExifBlockMakeModel, TakenFromTheMainOrTheExifDirectory) {
  const TMakeModelCase& c = GetParam();
  const std::vector<uint8_t> block = MakeExifBlock(c.Tags);
  TIOParams p;
  ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &p, true));
  EXPECT_EQ(p.EXIF_Make, c.Make);
  EXPECT_EQ(p.EXIF_Model, c.Model);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExifBlockMakeModel,
    ::testing::Values(TMakeModelCase{"main_only", {0, "Canon", "EOS 5", "", ""}, "Canon", "EOS 5"},
                      TMakeModelCase{"exif_only", {0, "", "", "Phone Co", "P 10"}, "Phone Co", "P 10"},
                      TMakeModelCase{"main_wins", {0, "Canon", "EOS 5", "Phone Co", "P 10"}, "Canon", "EOS 5"},
                      // Blank padding is kept in the record ...
                      TMakeModelCase{"padding_kept", {0, "", "", "Phone Co  ", "P 10    "}, "Phone Co  ", "P 10    "},
                      // ... and a main value of blanks only says nothing.
                      TMakeModelCase{"blank_main", {0, "    ", "   ", "Phone Co", "P 10"}, "Phone Co", "P 10"},
                      TMakeModelCase{"none", {6, "", "", "", ""}, "", ""}),
    [](const ::testing::TestParamInfo<TMakeModelCase>& i) { return std::string(i.param.Name); });

// ---- The EXIF search of camera raw files ------------------------------------------

std::vector<uint8_t> LittleTiffHeader(uint16_t Entries = 1) {
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, uint8_t(Entries), uint8_t(Entries >> 8)};
  t.resize(t.size() + 12 * Entries + 4, 0);
  return t;
}

TEST(ExifSearch, FindsTheTiffHeader) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t start;
    int64_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"TIFF at 0", LittleTiffHeader(), 0, 0});
  {
    std::vector<uint8_t> b(100 * 1024, 0x11);
    const std::string marker("Exif\0\0", 6);
    b.insert(b.end(), marker.begin(), marker.end());
    const auto t = LittleTiffHeader();
    b.insert(b.end(), t.begin(), t.end());
    b.resize(b.size() + 5000, 0x22);
    cases.push_back({"behind Exif 100 KB in", b, 0, 100 * 1024 + 6});
  }
  {
    std::vector<uint8_t> b(300 * 1024, 0x33);
    cases.push_back({"no header", b, 0, -1});
  }
  cases.push_back({"0 entries", LittleTiffHeader(0), 0, -1});
  {
    std::vector<uint8_t> t = LittleTiffHeader();
    t[8] = 0x00, t[9] = 0x20;  // 8192 entries
    cases.push_back({"8192 entries", t, 0, -1});
  }
  cases.push_back({"big-endian", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0});
  {
    // A marker that straddles two 128 KB windows.
    std::vector<uint8_t> b(131072 - 2, 0x44);
    const std::string marker("Exif\0\0", 6);
    b.insert(b.end(), marker.begin(), marker.end());
    const auto t = LittleTiffHeader();
    b.insert(b.end(), t.begin(), t.end());
    b.resize(b.size() + 300, 0x44);
    cases.push_back({"straddling windows", b, 0, 131072 - 2 + 6});
  }
  {
    // A bare TIFF header past the first scan is found by the window search.
    std::vector<uint8_t> b(2000, 0x55);
    const auto t = LittleTiffHeader();
    b.insert(b.begin() + 200, t.begin(), t.end());
    cases.push_back({"bare header as fallback", b, 0, 200});
  }
  for (const Case& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
    s.SetPosition(c.start);
    EXPECT_EQ(IEFindExifTiffHeader(&s), c.expected) << c.name;
    EXPECT_EQ(s.Position(), c.start) << c.name;
  }
}

TEST(ExifSearch, StreamThatPromisesMoreThanItHolds) {
  // A read-only stream over a block: position restored, no hang at the end.
  std::vector<uint8_t> b(1000, 'I');
  TReadOnlyMemoryStream s(b.data(), int64_t(b.size()));
  EXPECT_EQ(IEFindExifTiffHeader(&s), -1);
  EXPECT_EQ(s.Position(), 0);
}

TEST(ExifSearch, ReadExifFromStreamTakesTheSmallerUsableImage) {
  if (!exif_oracles::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QStringList pages;  // ImageMagick arguments making the pages
    int expectedWidth;  // 0: no thumbnail
  } cases[] = {
      {"black first, smaller second", {"-size", "40x30", "xc:black", "-size", "20x10", "xc:gray"}, 20},
      {"usable first narrower", {"-size", "16x16", "xc:gray", "-size", "40x30", "xc:white"}, 16},
      {"both black", {"-size", "40x30", "xc:black", "-size", "20x10", "xc:black"}, 0},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".tif");
    QStringList args;
    for (const QString& page : c.pages) args << page;
    args << QStringLiteral("-depth") << QStringLiteral("8") << QStringLiteral("-type") << QStringLiteral("TrueColor")
         << QStringLiteral("-compress") << QStringLiteral("none") << path;
    ASSERT_TRUE(exif_oracles::Run(QStringLiteral("convert"), args)) << c.name;
    const QByteArray bytes = ReadAll(path);
    TMemoryStream s;
    const std::vector<uint8_t> prefix(37, 0);
    s.WriteBuffer(prefix.data(), int64_t(prefix.size()));
    s.WriteBuffer(bytes.constData(), bytes.size());
    s.SetPosition(37);
    TIOParams p;
    EXPECT_EQ(IEFindExifTiffHeader(&s), 37) << c.name;
    EXPECT_TRUE(IEReadExifFromStream(&s, &p, false)) << c.name;
    EXPECT_EQ(s.Position(), 37) << c.name;
    ASSERT_NE(p.EXIF_Bitmap(), nullptr) << c.name;
    if (c.expectedWidth == 0)
      EXPECT_TRUE(p.EXIF_Bitmap()->IsEmpty()) << c.name;
    else
      EXPECT_EQ(p.EXIF_Bitmap()->Width(), c.expectedWidth) << c.name;
    EXPECT_TRUE(p.EXIF_HasEXIFData);
  }
}

}  // namespace

// ---- The thumbnail decoded on first access ------------------------------------

namespace {

// A block with a 40 x 30 gradient thumbnail (enough detail that a wrong or
// shifted decode shows) and the fields of FillForWriting.
class ExifLazyThumbnail : public ::testing::Test {
 protected:
  void SetUp() override {
    TIOParams p;
    FillForWriting(p);
    auto thumb = std::make_unique<TIEBitmap>();
    ASSERT_TRUE(thumb->Allocate(40, 30, ie24RGB));
    for (int32_t y = 0; y < 30; ++y) {
      auto* row = static_cast<uint8_t*>(thumb->Scanline(y));
      for (int32_t x = 0; x < 40; ++x) {
        row[x * 3] = uint8_t(x * 6);
        row[x * 3 + 1] = uint8_t(y * 8);
        row[x * 3 + 2] = uint8_t(255 - x * 3);
      }
    }
    p.SetEXIF_Bitmap(std::move(thumb));
    IE_SKIP_IF_PENDING(IEWriteExifBlock(&p, block, true));
    ASSERT_GT(block.size(), 14u);
  }

  void Parse(TIOParams& Target) const {
    ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &Target, true));
  }

  std::vector<uint8_t> block;
};

// True when both bitmaps hold the same size, format and pixels.
bool SamePixels(TIEBitmap* A, TIEBitmap* B) {
  if (A == nullptr || B == nullptr) return A == B;
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->PixelFormat() != B->PixelFormat()) return false;
  const int64_t bytes = std::min(A->RowLen(), B->RowLen());
  for (int32_t y = 0; y < A->Height(); ++y)
    if (std::memcmp(A->Scanline(y), B->Scanline(y), size_t(bytes)) != 0) return false;
  return true;
}

// The thumbnail as an immediate decode gives it: read into a record that is
// asked at once.
std::unique_ptr<TIEBitmap> DecodedAtOnce(const std::vector<uint8_t>& Block) {
  TIOParams r;
  if (!IEReadExifBlock(Block.data(), int64_t(Block.size()), &r, true) || r.EXIF_Bitmap() == nullptr) return nullptr;
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(r.EXIF_Bitmap());
  return copy;
}

}  // namespace

TEST_F(ExifLazyThumbnail, WaitsForTheFirstAccessAndDecodesOnce) {
  TIOParams r;
  Parse(r);
  // The values are there before the thumbnail is asked for.
  EXPECT_EQ(r.EXIF_Make, "Maker");
  EXPECT_TRUE(r.EXIF_HasEXIFData);
  ASSERT_NE(r.EXIF_PendingThumbnail(), nullptr);
  TIEBitmap* thumb = r.EXIF_Bitmap();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(r.EXIF_PendingThumbnail(), nullptr);
  EXPECT_EQ(thumb->Width(), 40);
  EXPECT_EQ(thumb->Height(), 30);
  // Near the gradient written (old-style JPEG is lossy).
  const auto* row = static_cast<const uint8_t*>(thumb->Scanline(15));
  EXPECT_NEAR(row[20 * 3], 120, 12);
  EXPECT_NEAR(row[20 * 3 + 1], 120, 12);
  EXPECT_NEAR(row[20 * 3 + 2], 195, 12);
  EXPECT_EQ(r.EXIF_Bitmap(), thumb) << "the same bitmap, not decoded again";
  // The thumbnail pass leaves the fields as the parse left them.
  TIOParams fresh;
  Parse(fresh);
  EXPECT_EQ(r.EXIF_Tags, fresh.EXIF_Tags);
  EXPECT_EQ(r.EXIF_Orientation(), fresh.EXIF_Orientation());
  EXPECT_EQ(r.TIFF_Orientation(), fresh.TIFF_Orientation());
  EXPECT_EQ(r.DpiX(), fresh.DpiX());
}

TEST_F(ExifLazyThumbnail, ReusesTheRecordsBitmap) {
  // A caller that cleared the record's bitmap before a read sees the same
  // object filled, as before.
  TIOParams r;
  r.SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  TIEBitmap* before = r.EXIF_Bitmap();
  Parse(r);
  EXPECT_EQ(r.EXIF_Bitmap(), before);
  EXPECT_EQ(before->Width(), 40);
}

TEST_F(ExifLazyThumbnail, CopiesMadeBeforeAccessDecodeTheSamePixels) {
  const std::unique_ptr<TIEBitmap> expected = DecodedAtOnce(block);
  ASSERT_NE(expected, nullptr);
  ASSERT_FALSE(expected->IsEmpty());

  TIOParams assigned, copied;
  {
    // The source goes away before either copy is asked: the block is shared.
    TIOParams source;
    Parse(source);
    assigned.Assign(&source);
    IECopyExifData(&source, &copied, true);
    EXPECT_NE(assigned.EXIF_PendingThumbnail(), nullptr);
  }
  EXPECT_TRUE(SamePixels(assigned.EXIF_Bitmap(), expected.get()));
  EXPECT_TRUE(SamePixels(copied.EXIF_Bitmap(), expected.get()));
  EXPECT_NE(assigned.EXIF_Bitmap(), copied.EXIF_Bitmap());

  // A copy of a record that has decoded already gets the pixels themselves.
  TIOParams decoded, copyOfDecoded;
  Parse(decoded);
  ASSERT_NE(decoded.EXIF_Bitmap(), nullptr);
  copyOfDecoded.Assign(&decoded);
  EXPECT_EQ(copyOfDecoded.EXIF_PendingThumbnail(), nullptr);
  EXPECT_TRUE(SamePixels(copyOfDecoded.EXIF_Bitmap(), expected.get()));

  // Without CopyBitmap the destination keeps its own thumbnail.
  TIOParams source, keeps;
  Parse(source);
  auto own = std::make_unique<TIEBitmap>();
  ASSERT_TRUE(own->Allocate(3, 2, ie24RGB));
  keeps.SetEXIF_Bitmap(std::move(own));
  IECopyExifData(&source, &keeps, false);
  EXPECT_EQ(keeps.EXIF_Bitmap()->Width(), 3);
}

TEST_F(ExifLazyThumbnail, ResetOrReplaceBeforeAccessDropsThePendingThumbnail) {
  TIOParams reset;
  Parse(reset);
  reset.ResetEXIF();
  EXPECT_EQ(reset.EXIF_Bitmap(), nullptr);

  TIOParams cleared;
  Parse(cleared);
  cleared.ResetInfo();
  EXPECT_TRUE(cleared.EXIF_Bitmap() == nullptr || cleared.EXIF_Bitmap()->IsEmpty());

  TIOParams replaced;
  Parse(replaced);
  auto own = std::make_unique<TIEBitmap>();
  ASSERT_TRUE(own->Allocate(5, 7, ie24RGB));
  replaced.SetEXIF_Bitmap(std::move(own));
  ASSERT_NE(replaced.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(replaced.EXIF_Bitmap()->Width(), 5) << "a pending decode must not overwrite a bitmap set later";

  // A later block without a thumbnail leaves an empty one, as it always did.
  TIOParams plain;
  FillForWriting(plain);
  std::vector<uint8_t> noThumb;
  IEWriteExifBlock(&plain, noThumb, true);
  TIOParams twice;
  Parse(twice);
  ASSERT_TRUE(IEReadExifBlock(noThumb.data(), int64_t(noThumb.size()), &twice, true));
  ASSERT_NE(twice.EXIF_Bitmap(), nullptr);
  EXPECT_TRUE(twice.EXIF_Bitmap()->IsEmpty());
}

TEST_F(ExifLazyThumbnail, OrientationIsTheOneOfTheParse) {
  TIOParams p;
  FillForWriting(p);
  auto thumb = std::make_unique<TIEBitmap>();
  ASSERT_TRUE(thumb->Allocate(32, 24, ie24RGB));
  thumb->Fill(128);
  p.SetEXIF_Bitmap(std::move(thumb));
  p.SetTIFF_Orientation(6);
  std::vector<uint8_t> turnedBlock;
  IEWriteExifBlock(&p, turnedBlock, false);
  TIOParams turned;
  ASSERT_TRUE(IEReadExifBlock(turnedBlock.data(), int64_t(turnedBlock.size()), &turned, false));
  // Changing the record's orientation after the parse does not change how
  // the thumbnail was turned.
  turned.SetTIFF_Orientation(1);
  ASSERT_NE(turned.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(turned.EXIF_Bitmap()->Width(), 24);
  EXPECT_EQ(turned.EXIF_Bitmap()->Height(), 32);
}

TEST_F(ExifLazyThumbnail, ParameterStreamIsTheSameWithOrWithoutTheDecode) {
  TIOParams pending, decoded;
  Parse(pending);
  Parse(decoded);
  ASSERT_NE(decoded.EXIF_Bitmap(), nullptr);
  TMemoryStream a, b;
  pending.SaveToStream(&a);
  decoded.SaveToStream(&b);
  EXPECT_EQ(a.Bytes(), b.Bytes());
  // And it reads back to the same fields.
  a.SetPosition(0);
  TIOParams back;
  back.LoadFromStream(&a);
  EXPECT_EQ(back.EXIF_Make, "Maker");
  EXPECT_EQ(back.EXIF_Tags, decoded.EXIF_Tags);
  EXPECT_NEAR(back.EXIF_GPSLatitude(), decoded.EXIF_GPSLatitude(), 1e-9);
}

TEST_F(ExifLazyThumbnail, CorruptThumbnailReadsAsAnEmptyBitmap) {
  // Every byte of the thumbnail's JPEG data (the tail of the block, behind
  // the last directory) replaced: the values still read, the thumbnail is
  // empty, nothing crashes.
  const std::vector<uint8_t> tiff(block.begin() + 6, block.end());
  TMemoryStream s;
  s.WriteBuffer(tiff.data(), int64_t(tiff.size()));
  const int64_t first = int64_t(tiff[4]) | int64_t(tiff[5]) << 8 | int64_t(tiff[6]) << 16 | int64_t(tiff[7]) << 24;
  TIETIFFIFDReader second;
  second.Stream = &s;
  int32_t count = 0;
  ASSERT_TRUE(second.ReadIFD(1, first, count));
  const int64_t jpegOffset = second.ReadInteger(513, 0, 0);
  const int64_t jpegLength = second.ReadInteger(514, 0, 0);
  ASSERT_GT(jpegOffset, 8);
  ASSERT_LE(jpegOffset + jpegLength, int64_t(tiff.size()));

  struct Damage {
    const char* name;
    uint8_t fill;
    int64_t keep;  // bytes of the JPEG data left intact at its start
  };
  const Damage cases[] = {{"zeros", 0x00, 0}, {"markers only", 0xFF, 0}, {"header kept, data gone", 0x00, 2}};
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bad = block;
    std::fill(bad.begin() + 6 + jpegOffset + d.keep, bad.begin() + 6 + jpegOffset + jpegLength, d.fill);
    TIOParams r;
    ASSERT_TRUE(IEReadExifBlock(bad.data(), int64_t(bad.size()), &r, true));
    EXPECT_EQ(r.EXIF_Make, "Maker");
    ASSERT_NE(r.EXIF_Bitmap(), nullptr);
    EXPECT_TRUE(r.EXIF_Bitmap()->IsEmpty());
  }
}

TEST(ExifLazyThumbnailCamera, CopiesOfCameraRecordsDecodeLikeTheSource) {
  const QStringList files = SampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "goexif samples not installed";
  int withThumbnail = 0;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const std::vector<uint8_t> payload = exif_oracles::ExifPayload(ReadAll(file));
    if (payload.empty()) continue;
    const std::unique_ptr<TIEBitmap> expected = DecodedAtOnce(payload);
    ASSERT_NE(expected, nullptr);
    TIOParams source, copy;
    ASSERT_TRUE(IEReadExifBlock(payload.data(), int64_t(payload.size()), &source, true));
    copy.Assign(&source);
    source.ResetEXIF();
    EXPECT_TRUE(SamePixels(copy.EXIF_Bitmap(), expected.get()));
    if (!expected->IsEmpty()) ++withThumbnail;
  }
  EXPECT_GT(withThumbnail, 0) << "no sample carried a thumbnail";
}
