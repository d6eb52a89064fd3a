// Setting one set of metadata on many files: what exiftool reads back from
// each, the pixels as djpeg decodes them, the fields left alone, and a file
// that fails among the others.
#include "viewer/info/set_image_info_form.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "imaging/exif/tests/exif_oracles.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/dialogs.h"

namespace {

QByteArray Bytes(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SetImageInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!exif_oracles::Have("exiftool") || !exif_oracles::Have("cjpeg") || !exif_oracles::Have("djpeg"))
      GTEST_SKIP() << "exiftool, cjpeg or djpeg is not installed";
    fJpeg = exif_oracles::SmallJpeg(fDir);
    TDialogHandler h;
    h.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(h);
  }
  QString Photo(const QString& Name, const QStringList& Tags) {
    const QString path = exif_oracles::WriteFile(fDir, Name, fJpeg);
    if (!Tags.isEmpty()) {
      EXPECT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"), Tags + QStringList{"-overwrite_original", path}));
    }
    return path;
  }
  QByteArray Pixels(const QString& Path) {
    QByteArray out;
    exif_oracles::Run(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), Path}, &out);
    return out;
  }

  QTemporaryDir fDir;
  QByteArray fJpeg;
  QStringList fMessages;
  TModalResult fAnswer = mrYes;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  TSetImageInfoForm fForm;
};

TEST_F(SetImageInfo, WritesEveryJpegAndLeavesEmptyCellsAlone) {
  const QString camera = Photo("camera.JPG", {"-Make=Acme", "-Copyright=Own words", "-XPTitle=Old title",
                                              "-IPTC:City=Paris", "-IPTC:Keywords=old", "-IPTC:DigitalCreationDate=20050714"});
  const QString plain = Photo("plain.jpeg", {});
  QImage png(3, 3, QImage::Format_RGB32);
  png.fill(Qt::blue);
  const QString pngPath = fDir.filePath("picture.png");
  ASSERT_TRUE(png.save(pngPath));
  const QByteArray pngBefore = Bytes(pngPath);
  const QByteArray pixels = Pixels(camera);

  fForm.Prepare({camera, plain, pngPath});
  EXPECT_TRUE(fForm.HintLabel->text().contains(SetImageInfoClearWord));
  fForm.SetExifCell(4, "Bea");                    // artist
  fForm.SetExifCell(5, SetImageInfoClearWord);    // XP title removed
  fForm.SetExifCell(10, "3");                     // rating
  fForm.SetIptcCell(3, "a; b;; c");               // keywords
  EXPECT_TRUE(fForm.GoandSaveEXIFIPTCInfo->isEnabled());
  fForm.GoandSaveEXIFIPTCInfoClick();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  EXPECT_EQ(fForm.windowTitle(), QStringLiteral("Set Image Info - Done"));

  const QJsonObject c = exif_oracles::ExifToolValues(camera);
  EXPECT_EQ(c.value("IFD0:Artist").toString(), QStringLiteral("Bea"));
  EXPECT_EQ(c.value("IFD0:Rating").toInt(), 3);
  EXPECT_EQ(c.value("IFD0:Copyright").toString(), QStringLiteral("Own words")) << "an empty cell emptied a field";
  EXPECT_FALSE(c.contains("IFD0:XPTitle"));
  EXPECT_EQ(c.value("IFD0:Make").toString(), QStringLiteral("Acme"));
  EXPECT_EQ(c.value("IPTC:Keywords").toArray(), (QJsonArray{"a", "b", "c"}));
  EXPECT_EQ(c.value("IPTC:City").toString(), QStringLiteral("Paris"));
  EXPECT_TRUE(c.contains("IPTC:DigitalCreationDate")) << "a dataset without a row was dropped";
  EXPECT_EQ(Pixels(camera), pixels);
  // A JPEG without EXIF gets a block carrying the values.
  const QJsonObject p = exif_oracles::ExifToolValues(plain);
  EXPECT_EQ(p.value("IFD0:Artist").toString(), QStringLiteral("Bea"));
  EXPECT_EQ(p.value("IPTC:Keywords").toArray(), (QJsonArray{"a", "b", "c"}));
  EXPECT_EQ(Bytes(pngPath), pngBefore);
}

TEST_F(SetImageInfo, AFailingFileIsNamedAndTheUserChoosesToGoOnOrStop) {
  struct TCase {
    TModalResult Answer;
    bool LastWritten;
  } cases[] = {{mrYes, true}, {mrNo, false}};
  for (const TCase& k : cases) {
    const QString first = Photo("first.jpg", {});
    const QString broken = exif_oracles::WriteFile(fDir, "broken.jpg", "not a jpeg at all");
    const QString last = Photo("last.jpg", {});
    fMessages.clear();
    fAnswer = k.Answer;
    fForm.Prepare({first, broken, last});
    fForm.SetExifCell(4, "Cy");
    fForm.GoandSaveEXIFIPTCInfoClick();
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("\n\rSorry, failed to set the image info of\n\r") + broken + ": "))
        << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].endsWith(QStringLiteral("Go on with the other files?")));
    EXPECT_EQ(exif_oracles::ExifToolValues(first).value("IFD0:Artist").toString(), QStringLiteral("Cy"));
    EXPECT_EQ(exif_oracles::ExifToolValues(last).value("IFD0:Artist").toString(), k.LastWritten ? "Cy" : "");
    EXPECT_EQ(Bytes(broken), "not a jpeg at all");
    // The window stays usable for another try.
    EXPECT_TRUE(fForm.GoandSaveEXIFIPTCInfo->isEnabled());
    EXPECT_TRUE(fForm.CloseButton1->isEnabled());
  }
}

TEST_F(SetImageInfo, NumbersAreCheckedBeforeAnyFileChanges) {
  const QString one = Photo("one.jpg", {"-Artist=Ann"});
  const QByteArray before = Bytes(one);
  struct TCase {
    int Row;
    const char* Text;
    const char* Message;
  } cases[] = {{10, "three", "\n\rXP Rating \"three\" is not a whole number.\n\rNo file was changed."},
               {15, "1o", "\n\rGPS Latitude Seconds \"1o\" is not a number.\n\rNo file was changed."}};
  for (const TCase& c : cases) {
    fMessages.clear();
    fForm.Prepare({one});
    for (int row = 1; row <= SetImageInfoExifRows; ++row) fForm.SetExifCell(row, String());
    if (c.Row == 15)
      for (auto [row, text] : std::initializer_list<std::pair<int, const char*>>{
               {11, "2.2.0.0"}, {12, "N"}, {13, "48"}, {14, "51"}, {16, "E"}, {17, "2"}, {18, "17"}})
        fForm.SetExifCell(row, QString::fromLatin1(text));
    fForm.SetExifCell(c.Row, QString::fromLatin1(c.Text));
    fForm.GoandSaveEXIFIPTCInfoClick();
    ASSERT_EQ(fMessages.size(), 1) << c.Row;
    EXPECT_EQ(fMessages[0], QString::fromLatin1(c.Message));
    EXPECT_EQ(Bytes(one), before);
  }
}

TEST_F(SetImageInfo, APositionFromTheMapIsWritten) {
  const QString one = Photo("one.jpg", {});
  fForm.Prepare({one});
  fForm.SetGpsPosition(-33.8568, 151.2153);
  EXPECT_EQ(fForm.ExifCell(12), QStringLiteral("S"));
  EXPECT_EQ(fForm.ExifCell(13), QStringLiteral("33"));
  EXPECT_EQ(fForm.ExifCell(14), QStringLiteral("51"));
  fForm.GoandSaveEXIFIPTCInfoClick();
  EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'|').toStdString();
  const QJsonObject v = exif_oracles::ExifToolValues(one);
  EXPECT_NEAR(v.value("GPS:GPSLatitude").toDouble(), 33.8568, 1e-4);
  EXPECT_EQ(v.value("GPS:GPSLatitudeRef").toString(), QStringLiteral("S"));
  EXPECT_NEAR(v.value("GPS:GPSLongitude").toDouble(), 151.2153, 1e-4);
}

}  // namespace
