#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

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
