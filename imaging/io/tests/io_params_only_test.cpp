#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace iotest;

const QString kSamples = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples");

class ParamsOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fTemp.isValid());
    fDir = QDir(fTemp.path());
  }
  QTemporaryDir fTemp;
  QDir fDir;
};

TEST_F(ParamsOnly, JpegFillsTheRecordAndLeavesTheBitmap) {
  const QString jpeg = MakeJpeg(fDir, QStringLiteral("p.jpg"), 33, 21);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  TVazuzAdIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(5, 4, ie24RGB, 0.0));
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  ASSERT_TRUE(io.ParamsFromFile(jpeg, TIOFileType(0)));
  EXPECT_EQ(io.Params()->Width(), 33);
  EXPECT_EQ(io.Params()->Height(), 21);
  EXPECT_EQ(io.Params()->FileType, ioJPEG);
  EXPECT_EQ(io.Params()->Filename, jpeg);
  EXPECT_EQ(io.IEBitmap()->Width(), 5);
  EXPECT_EQ(io.IEBitmap()->Height(), 4);
  EXPECT_EQ(finished, 1);

  // The stream form records no file name of its own.
  TVazuzAdIO fromStream;
  fromStream.Params()->Filename = QStringLiteral("kept");
  TFileStream s(jpeg, fmOpenRead);
  ASSERT_TRUE(fromStream.ParamsFromStream(&s));
  EXPECT_EQ(fromStream.Params()->Width(), 33);
  EXPECT_EQ(fromStream.Params()->Filename, QStringLiteral("kept"));

  // The buffer form, and the extension-driven form.
  const QByteArray data = ReadAll(jpeg);
  TVazuzAdIO fromBuffer;
  ASSERT_TRUE(fromBuffer.ParamsFromBuffer(data.constData(), int32_t(data.size())));
  EXPECT_EQ(fromBuffer.Params()->Height(), 21);
  TVazuzAdIO byExtension;
  ASSERT_TRUE(byExtension.ParamsFromFile(jpeg, true));
  EXPECT_EQ(byExtension.Params()->FileType, ioJPEG);
}

TEST_F(ParamsOnly, TiffPagesAndSize) {
  const QString convert = Tool("convert"), tiffcp = Tool("tiffcp");
  if (convert.isEmpty() || tiffcp.isEmpty()) GTEST_SKIP() << "ImageMagick or tiffcp missing";
  QStringList pages;
  for (int i = 0; i < 3; ++i) {
    const QString page = fDir.filePath(QStringLiteral("p%1.tif").arg(i));
    const TToolResult r = iotest::Run(convert, {QStringLiteral("ppm:-"), QStringLiteral("-compress"),
                                                QStringLiteral("lzw"), page}, MakePPM(20 + i, 10 + i, i));
    ASSERT_TRUE(r.Ran && r.ExitCode == 0);
    pages << page;
  }
  const QString all = fDir.filePath(QStringLiteral("all.tif"));
  ASSERT_EQ(iotest::Run(tiffcp, pages + QStringList{all}).ExitCode, 0);
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(all, TIOFileType(0)));
  EXPECT_EQ(io.Params()->FileType, ioTIFF);
  EXPECT_EQ(io.Params()->Width(), 20);
  EXPECT_EQ(io.Params()->Height(), 10);
  EXPECT_EQ(io.Params()->ImageCount(), 3);
  EXPECT_TRUE(io.IEBitmap()->IsEmpty());
  // The page to read comes from the record.
  io.Params()->SetImageIndex(2);
  ASSERT_TRUE(io.ParamsFromFile(all, ioTIFF));
  EXPECT_EQ(io.Params()->Width(), 22);
}

// Metafile headers: the size a viewer shows them at.
TEST_F(ParamsOnly, MetafileHeaders) {
  auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto le32 = [](QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  };
  // Placeable WMF: a box of 1440 x 720 units at 1440 units per inch.
  QByteArray wmf;
  le32(wmf, 0x9AC6CDD7u);
  le16(wmf, 0);
  le16(wmf, 0), le16(wmf, 0), le16(wmf, 1440), le16(wmf, 720);
  le16(wmf, 1440);
  le32(wmf, 0);
  le16(wmf, 0);
  wmf.append(QByteArray(18, '\0'));
  // EMF header record: bounds 10,20 to 109,69 inclusive.
  QByteArray emf;
  le32(emf, 1), le32(emf, 88);
  le32(emf, 10), le32(emf, 20), le32(emf, 109), le32(emf, 69);
  emf.append(QByteArray(16, '\0'));  // the frame in 0.01 mm
  emf.append(" EMF");
  emf.append(QByteArray(44, '\0'));
  const struct {
    const char* Name;
    QByteArray Data;
    TIOFileType Code;
    bool Read;
    int32_t Width, Height;
  } cases[] = {
      {"placeable WMF", wmf, ioWMF, true, 96, 48},
      {"EMF", emf, ioEMF, true, 100, 50},
      {"no metafile", QByteArray(60, 'x'), ioWMF, false, 0, 0},
  };
  for (const auto& c : cases) {
    TVazuzAdIO io;
    io.Params()->Filename = QStringLiteral("before");
    TReadOnlyMemoryStream stream(c.Data.constData(), c.Data.size());
    EXPECT_EQ(io.ParamsFromStream(&stream, c.Code), c.Read) << c.Name;
    if (!c.Read) continue;
    EXPECT_EQ(io.Params()->FileType, c.Code) << c.Name;
    EXPECT_EQ(io.Params()->Width(), c.Width) << c.Name;
    EXPECT_EQ(io.Params()->Height(), c.Height) << c.Name;
    EXPECT_TRUE(io.Params()->Filename.isEmpty()) << c.Name;  // a metafile empties it
  }
}

TEST_F(ParamsOnly, WhatCannotBeReadFails) {
  const QString text = fDir.filePath(QStringLiteral("notes.txt"));
  ASSERT_TRUE(WriteAll(text, QByteArrayLiteral("only some words in a text file")));
  struct {
    const char* Name;
    std::function<bool(TVazuzAdIO&)> Read;
  } cases[] = {
      {"text file", [&](TVazuzAdIO& io) { return io.ParamsFromFile(text, TIOFileType(0)); }},
      {"text as JPEG", [&](TVazuzAdIO& io) { return io.ParamsFromFile(text, ioJPEG); }},
      {"code without reader", [&](TVazuzAdIO& io) { return io.ParamsFromFile(text, TIOFileType(9999)); }},
      {"empty buffer", [](TVazuzAdIO& io) { return io.ParamsFromBuffer(nullptr, 0); }},
      {"name inside an archive", [&](TVazuzAdIO& io) {
         return io.ParamsFromFile(fDir.filePath(QStringLiteral("photos.zip/inner.jpg")), TIOFileType(0));
       }},
  };
  for (auto& c : cases) {
    TVazuzAdIO io;
    EXPECT_FALSE(c.Read(io)) << c.Name;
    EXPECT_TRUE(io.Aborting()) << c.Name;
    EXPECT_EQ(io.Params()->FileType, ioUnknown) << c.Name;
  }
}

// What exiftool reports of the goexif camera samples, field by field.
struct TExifField {
  const char* Key;
  std::function<QJsonValue(TIOParams&)> Ours;
};

TEST(ParamsOnlySamples, CameraJpegsGiveWhatExiftoolReports) {
  const QString exiftool = Tool("exiftool");
  const QDir dir(kSamples);
  const QStringList files = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files);
  if (exiftool.isEmpty() || files.isEmpty()) GTEST_SKIP() << "exiftool or the camera samples are missing";
  // The tags of the directories where the standard puts them. A main
  // directory whose Make or Model is blank says nothing: ours then comes
  // from the EXIF directory (checked against exiftool with the EXIF block).
  QStringList args = {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-IFD0:Make"),
                      QStringLiteral("-IFD0:Model"), QStringLiteral("-ExifIFD:DateTimeOriginal"),
                      QStringLiteral("-ExifIFD:ExposureTime"), QStringLiteral("-IFD0:Orientation"),
                      QStringLiteral("-File:ImageWidth"), QStringLiteral("-File:ImageHeight")};
  for (const QString& f : files) args << dir.filePath(f);
  const TToolResult r = iotest::Run(exiftool, args);
  ASSERT_TRUE(r.Ran);
  const QJsonArray reports = QJsonDocument::fromJson(r.Out).array();
  ASSERT_EQ(reports.size(), files.size());

  const auto text = [](const AnsiString& s) { return QJsonValue(QString::fromLatin1(s.c_str()).trimmed()); };
  const TExifField fields[] = {
      {"Make", [&](TIOParams& p) { return text(p.EXIF_Make); }},
      {"Model", [&](TIOParams& p) { return text(p.EXIF_Model); }},
      {"DateTimeOriginal", [&](TIOParams& p) { return text(p.EXIF_DateTimeOriginal); }},
      {"ExposureTime", [](TIOParams& p) { return QJsonValue(p.EXIF_ExposureTime()); }},
      {"Orientation", [](TIOParams& p) { return QJsonValue(p.EXIF_Orientation()); }},
      {"ImageWidth", [](TIOParams& p) { return QJsonValue(p.Width()); }},
      {"ImageHeight", [](TIOParams& p) { return QJsonValue(p.Height()); }},
  };
  int compared = 0;
  for (const QJsonValue& value : reports) {
    const QJsonObject report = value.toObject();
    // exiftool could not read the image itself: nothing to compare with.
    if (!report.contains(QStringLiteral("ImageWidth"))) continue;
    const QString file = report.value(QStringLiteral("SourceFile")).toString();
    TVazuzAdIO io;
    ASSERT_TRUE(io.ParamsFromFile(file, TIOFileType(0))) << file.toStdString();
    for (const auto& field : fields) {
      const QString key = QString::fromLatin1(field.Key);
      if (!report.contains(key)) continue;  // not in the file: nothing to match
      const QJsonValue expected = report.value(key);
      if ((key == QLatin1String("Make") || key == QLatin1String("Model")) && expected.isString() &&
          expected.toString().trimmed().isEmpty())
        continue;
      const QJsonValue ours = field.Ours(*io.Params());
      if (expected.isDouble())
        EXPECT_NEAR(ours.toDouble(), expected.toDouble(), 1e-9 + 1e-6 * std::fabs(expected.toDouble()))
            << file.toStdString() << " " << field.Key;
      else
        EXPECT_EQ(ours.toString(), expected.toVariant().toString().trimmed()) << file.toStdString() << " " << field.Key;
    }
    ++compared;
  }
  EXPECT_GE(compared, 5);
}

}  // namespace

namespace {

// Bytes in memory, read as a file is read (not in place), that remember
// every range read from them.
class TRecordingStream : public TStream {
 public:
  explicit TRecordingStream(std::vector<uint8_t> Data) : fData(std::move(Data)) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t n = std::clamp<int64_t>(int64_t(fData.size()) - fPos, 0, std::max<int64_t>(Count, 0));
    if (n > 0) {
      std::memcpy(Buffer, fData.data() + fPos, size_t(n));
      Reads.emplace_back(fPos, fPos + n);
    }
    fPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? fPos : int64_t(fData.size());
    fPos = std::max<int64_t>(base + Offset, 0);
    return fPos;
  }
  int64_t Size() override { return int64_t(fData.size()); }
  std::vector<std::pair<int64_t, int64_t>> Reads;  // [from, to) in the order read

 private:
  std::vector<uint8_t> fData;
  int64_t fPos = 0;
};

void AddSegment(std::vector<uint8_t>& Out, uint8_t Code, const std::vector<uint8_t>& Payload) {
  Out.insert(Out.end(), {0xFF, Code, uint8_t((Payload.size() + 2) >> 8), uint8_t(Payload.size() + 2)});
  Out.insert(Out.end(), Payload.begin(), Payload.end());
}

}  // namespace

// A phone's photograph: an EXIF block, then large APP5 to APP8 segments
// (depth and gain maps, vendor blocks) before the image. Its parameters are
// read in one pass over the header: no byte twice, and nothing of the
// compressed data past one read buffer. The large segments still reach the
// marker list, which a save of these parameters writes again.
TEST_F(ParamsOnly, PhoneJpegHeaderIsReadOnce) {
  const QString jpeg = MakeJpeg(fDir, QStringLiteral("p.jpg"), 640, 480);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  QFile in(jpeg);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray plain = in.readAll();
  std::vector<uint8_t> file = {0xFF, 0xD8};
  // A little-endian EXIF block with the camera's make in IFD0.
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                               0x0F, 0x01, 2, 0, 6, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0};
  for (char c : std::string("Bench")) exif.push_back(uint8_t(c));
  exif.push_back(0);
  AddSegment(file, 0xE1, exif);
  for (uint8_t code = 0xE5; code <= 0xE8; ++code) AddSegment(file, code, std::vector<uint8_t>(30000, uint8_t(code)));
  file.insert(file.end(), plain.begin() + 2, plain.end());
  // Where the compressed data begin: after the start-of-scan segment.
  size_t scan = 2;
  while (scan + 4 <= file.size() && !(file[scan] == 0xFF && file[scan + 1] == 0xDA))
    scan += 2 + (size_t(file[scan + 2]) << 8 | file[scan + 3]);
  ASSERT_LT(scan + 4, file.size());
  const int64_t data = int64_t(scan + 2 + (size_t(file[scan + 2]) << 8 | file[scan + 3]));

  TRecordingStream stream(file);
  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromStream(&stream, ioJPEG));
  EXPECT_EQ(io.Params()->Width(), 640);
  EXPECT_EQ(io.Params()->Height(), 480);
  EXPECT_EQ(io.Params()->EXIF_Make, "Bench");
  const TIEMarkerList* markers = io.Params()->JPEG_MarkerList();
  int large = 0;
  for (int32_t i = 0; i < markers->Count(); ++i)
    large += markers->MarkerType(i) >= 0xE5 && markers->MarkerType(i) <= 0xE8 && markers->MarkerLength(i) == 30000;
  EXPECT_EQ(large, 4);

  std::vector<std::pair<int64_t, int64_t>> reads = stream.Reads;
  std::sort(reads.begin(), reads.end());
  for (size_t i = 1; i < reads.size(); ++i)
    EXPECT_GE(reads[i].first, reads[i - 1].second) << "bytes " << reads[i].first << " to " << reads[i - 1].second
                                                    << " read twice";
  ASSERT_FALSE(reads.empty());
  EXPECT_LE(reads.back().second, data + 8192) << "compressed data read";
}
