// The image-information window over real JPEGs whose metadata exiftool and
// exiv2 wrote: what the grids show beside what those tools read, the saves
// read back by them (the pixels untouched, as djpeg decodes them), the web
// map address, the exports and the pages of PNG text and XMP.
#include "viewer/info/image_info_form.h"

#include <gtest/gtest.h>

#include <functional>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "imaging/exif/tests/exif_oracles.h"
#include "imaging/io/slippy_map.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/histogram_box.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/local_ports.h"
#include "testsupport/message_recorder.h"
#include "viewer/core/metadata_value_texts.h"
#include "viewer/info/gps_map_picker.h"

// Records the addresses the desktop is asked to open.
class TUrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> Urls;
 public slots:
  void Open(const QUrl& Url) { Urls << Url; }
};

namespace {

bool HaveTools() {
  return exif_oracles::Have("exiftool") && exif_oracles::Have("exiv2") && exif_oracles::Have("cjpeg") &&
         exif_oracles::Have("djpeg");
}

QByteArray Decoded(const QString& Path) {
  QByteArray out;
  exif_oracles::Run(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), Path}, &out);
  return out;
}

class ImageInfoForm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "exiftool, exiv2, cjpeg or djpeg is not installed";
    fJpeg = exif_oracles::SmallJpeg(fDir);
    ASSERT_FALSE(fJpeg.isEmpty());
  }
  // A photo with camera, GPS, IPTC and XMP values.
  QString CameraPhoto(const QString& Name) {
    const QString path = exif_oracles::WriteFile(fDir, Name, fJpeg);
    const QStringList tags = {"-Make=Acme",
                              "-Model=X 100",
                              "-ImageDescription=A view",
                              "-FNumber=2.8",
                              "-ISO=200",
                              "-MaxApertureValue=2.8",
                              "-ExposureTime=0.004",
                              "-IPTC:Keywords=first",
                              "-IPTC:Keywords=second",
                              "-IPTC:Keywords=third",
                              "-IPTC:City=Paris",
                              "-IPTC:DigitalCreationDate=20050714",
                              "-XMP-dc:Creator=Ann",
                              "-overwrite_original",
                              path};
    EXPECT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"), tags));
    const QStringList gps = {"-M", "set Exif.GPSInfo.GPSVersionID 2 2 0 0", "-M",
                             "set Exif.GPSInfo.GPSLatitudeRef N",     "-M", "set Exif.GPSInfo.GPSLatitude 48/1 51/1 296/10",
                             "-M", "set Exif.GPSInfo.GPSLongitudeRef E", "-M",
                             "set Exif.GPSInfo.GPSLongitude 2/1 17/1 402/10", path};
    EXPECT_TRUE(exif_oracles::Run(QStringLiteral("exiv2"), gps));
    return path;
  }
  QJsonValue Tag(const QString& Path, const char* Key) { return exif_oracles::ExifToolValues(Path).value(QString::fromLatin1(Key)); }

  QTemporaryDir fDir;
  QByteArray fJpeg;
  TMessageRecorder fMessages;
  TImageInfoForm fForm;
};

TEST_F(ImageInfoForm, ShowsWhatExiftoolReads) {
  const QString path = CameraPhoto(QStringLiteral("camera.jpg"));
  ASSERT_TRUE(fForm.FillFromFile(path));
  const QJsonObject tool = exif_oracles::ExifToolValues(path);
  EXPECT_EQ(fForm.ExifCell(2), tool.value("IFD0:Make").toString());
  EXPECT_EQ(fForm.ExifCell(3), tool.value("IFD0:Model").toString());
  EXPECT_EQ(fForm.ExifCell(1), tool.value("IFD0:ImageDescription").toString());
  EXPECT_EQ(fForm.ExifCell(17), QString::number(tool.value("ExifIFD:FNumber").toDouble(), 'f', 1) + u' ');
  EXPECT_EQ(fForm.ExifCell(19), QString::number(tool.value("ExifIFD:ISO").toInt()));
  // The stored maximum aperture is an APEX value; exiftool -n gives it as
  // the f-number it stands for.
  EXPECT_EQ(fForm.ExifCell(28), QString::number(tool.value("ExifIFD:MaxApertureValue").toDouble(), 'f', 1) + u' ');
  EXPECT_EQ(fForm.ExifCell(16), QStringLiteral("1/250 sec"));
  EXPECT_TRUE(fForm.ExifCell(58).startsWith(QStringLiteral("2.2"))) << fForm.ExifCell(58).toStdString();
  EXPECT_EQ(fForm.ExifCell(59), QStringLiteral("N"));
  EXPECT_EQ(fForm.ExifCell(60), QStringLiteral("48"));
  EXPECT_EQ(fForm.ExifCell(61), QStringLiteral("51"));
  // The reader's seconds carry the noise of their conversion.
  EXPECT_NEAR(fForm.ExifCell(62).toDouble(), 29.6, 1e-6);
  EXPECT_NEAR(fForm.ExifCell(66).toDouble(), 40.2, 1e-6);
  // Repeated datasets in one cell; 2:62 has no row.
  EXPECT_EQ(fForm.IptcCell(3), QStringLiteral("first; second; third"));
  EXPECT_EQ(fForm.IptcCell(9), tool.value("IPTC:City").toString());
  EXPECT_TRUE(fForm.ShowInGoogleMaps->isEnabled());
  EXPECT_FALSE(fForm.SaveEXIFinfo->isEnabled());
  // Only the rows a user may change are editable in a JPEG.
  for (int row = 1; row <= ExifGridRowCount; ++row) {
    const bool editable = row == 1 || row == 15 || row == 47 || row == 49 || (row >= 51 && row <= 66);
    EXPECT_EQ(fForm.ExifRowEditable(row), editable) << row;
  }
  fForm.SetPage(2);
  QStringList titles;
  for (QTreeWidgetItemIterator it(fForm.TreeView1); *it; ++it) titles << (*it)->text(0);
  EXPECT_TRUE(titles.contains(QStringLiteral("dc:creator"))) << titles.join(u'|').toStdString();
  EXPECT_TRUE(titles.contains(QStringLiteral("Ann")));
  // The histogram counted the thumbnail or the small load.
  fForm.SetPage(4);
  EXPECT_GT(fForm.HistogramBox1->ShownMaximum(), 0);
}

TEST_F(ImageInfoForm, SavesEditsIntoTheFileItWasFilledFrom) {
  const QString path = CameraPhoto(QStringLiteral("camera.jpg"));
  const QString other = CameraPhoto(QStringLiteral("other.jpg"));
  const QByteArray pixels = Decoded(path);
  const QByteArray otherBytes = [&] {
    QFile f(other);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  ASSERT_TRUE(fForm.FillFromFile(path));
  fForm.SetExifCell(1, QStringLiteral("Harbour, at dawn"));
  fForm.SetExifCell(51, QStringLiteral("Bea"));
  fForm.SetExifCell(57, QStringLiteral("4"));
  EXPECT_TRUE(fForm.SaveEXIFinfo->isEnabled());
  fForm.SaveEXIFinfoClick();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  const QJsonObject tool = exif_oracles::ExifToolValues(path);
  EXPECT_EQ(tool.value("IFD0:ImageDescription").toString(), QStringLiteral("Harbour, at dawn"));
  EXPECT_EQ(tool.value("IFD0:Artist").toString(), QStringLiteral("Bea"));
  EXPECT_EQ(tool.value("IFD0:Rating").toInt(), 4);
  EXPECT_EQ(tool.value("IFD0:Make").toString(), QStringLiteral("Acme"));
  EXPECT_NEAR(tool.value("GPS:GPSLatitude").toDouble(), 48 + 51 / 60.0 + 29.6 / 3600, 1e-6);
  EXPECT_EQ(Decoded(path), pixels);
  const QMap<QString, QString> exiv2 = exif_oracles::Exiv2Values(path);
  EXPECT_EQ(exiv2.value("Exif.Image.Artist"), QStringLiteral("Bea"));
  QFile f(other);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), otherBytes);

  // IPTC: pieces of a list become datasets, an empty cell removes its
  // dataset, and a dataset without a row stays.
  fForm.SetIptcCell(3, QStringLiteral("a; b;; c"));
  fForm.SetIptcCell(9, QString());
  EXPECT_TRUE(fForm.SaveIPTCinfo->isEnabled());
  fForm.SaveIPTCinfoClick();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  const QJsonObject iptc = exif_oracles::ExifToolValues(path);
  EXPECT_EQ(iptc.value("IPTC:Keywords").toArray(), (QJsonArray{"a", "b", "c"}));
  EXPECT_FALSE(iptc.contains("IPTC:City"));
  EXPECT_TRUE(iptc.contains("IPTC:DigitalCreationDate")) << "a dataset without a row was dropped";
  EXPECT_EQ(iptc.value("IFD0:Artist").toString(), QStringLiteral("Bea"));
  // exiv2 reads the same datasets.
  QByteArray exiv2Iptc;
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiv2"), {QStringLiteral("-PIkv"), path}, &exiv2Iptc));
  QStringList keywords;
  for (const QByteArray& line : exiv2Iptc.split('\n'))
    if (line.startsWith("Iptc.Application2.Keywords")) keywords << QString::fromUtf8(line.mid(26)).trimmed();
  EXPECT_EQ(keywords, (QStringList{"a", "b", "c"}));
  EXPECT_FALSE(exiv2Iptc.contains("Iptc.Application2.City"));
  EXPECT_EQ(Decoded(path), pixels);
}

TEST_F(ImageInfoForm, AJpegWithoutExifGetsABlock) {
  const QString path = exif_oracles::WriteFile(fDir, QStringLiteral("plain.jpg"), fJpeg);
  const QByteArray pixels = Decoded(path);
  ASSERT_TRUE(fForm.FillFromFile(path));
  EXPECT_EQ(fForm.ExifCell(50), QStringLiteral("Undefined"));
  fForm.SetExifCell(1, QStringLiteral("First words"));
  fForm.SetExifCell(15, QStringLiteral("(c) Ann"));
  fForm.SetExifCell(52, QStringLiteral("Titel \u00e4\u4e2d"));
  fForm.SaveEXIFinfoClick();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  const QJsonObject tool = exif_oracles::ExifToolValues(path);
  EXPECT_EQ(tool.value("IFD0:ImageDescription").toString(), QStringLiteral("First words"));
  EXPECT_EQ(tool.value("IFD0:Copyright").toString(), QStringLiteral("(c) Ann"));
  EXPECT_EQ(tool.value("IFD0:XPTitle").toString(), QStringLiteral("Titel \u00e4\u4e2d"));
  EXPECT_EQ(Decoded(path), pixels);
}

TEST_F(ImageInfoForm, UnusableCellsAndVanishedFilesAreReportedAndWriteNothing) {
  const QString path = CameraPhoto(QStringLiteral("camera.jpg"));
  ASSERT_TRUE(fForm.FillFromFile(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  struct TCase {
    int Row;
    const char* Text;
    const char* Reason;
  } cases[] = {{57, "four", "not a whole number"}, {61, "5l", "is not a number"}};
  for (const TCase& c : cases) {
    fMessages.Messages.clear();
    ASSERT_TRUE(fForm.FillFromFile(path));
    fForm.SetExifCell(c.Row, QString::fromLatin1(c.Text));
    fForm.SaveEXIFinfoClick();
    ASSERT_EQ(fMessages.Messages.size(), 1) << c.Row;
    EXPECT_TRUE(fMessages.Messages[0].startsWith(QStringLiteral("\n\rSorry, failed to inject EXIF tags\n\r") + path))
        << fMessages.Messages[0].toStdString();
    EXPECT_TRUE(fMessages.Messages[0].contains(QString::fromLatin1(c.Reason))) << fMessages.Messages[0].toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << c.Row;
    f.close();
  }
  fMessages.Messages.clear();
  ASSERT_TRUE(fForm.FillFromFile(path));
  ASSERT_TRUE(QFile::remove(path));
  fForm.SetIptcCell(1, QStringLiteral("x"));
  fForm.SaveIPTCinfoClick();
  ASSERT_EQ(fMessages.Messages.size(), 1);
  EXPECT_TRUE(fMessages.Messages[0].startsWith(QStringLiteral("\n\rSorry, failed to inject IPTC tags\n\r") + path + QStringLiteral(": ")))
      << fMessages.Messages[0].toStdString();
  EXPECT_TRUE(fMessages.Messages[0].contains(QStringLiteral("No such file"))) << fMessages.Messages[0].toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

// The window writes values read when it was filled: a change another
// program made to the file since is kept, and the save says so.
TEST_F(ImageInfoForm, AChangeMadeAfterTheFillIsKept) {
  struct TCase {
    const char* Name;
    std::function<void(TImageInfoForm&)> Edit;
    const char* Failure;
  } cases[] = {
      {"EXIF", [](TImageInfoForm& F) { F.SetExifCell(51, QStringLiteral("Bea")); F.SaveEXIFinfoClick(); },
       "\n\rSorry, failed to inject EXIF tags\n\r"},
      {"IPTC", [](TImageInfoForm& F) { F.SetIptcCell(9, QStringLiteral("Rome")); F.SaveIPTCinfoClick(); },
       "\n\rSorry, failed to inject IPTC tags\n\r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fMessages.Messages.clear();
    const QString path = CameraPhoto(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(fForm.FillFromFile(path));
    ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"),
                                  {"-overwrite_original", "-Copyright=theirs", "-IPTC:Keywords+=theirs", path}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray theirs = f.readAll();
    f.close();
    c.Edit(fForm);
    ASSERT_EQ(fMessages.Messages.size(), 1);
    EXPECT_EQ(fMessages.Messages[0], QString::fromLatin1(c.Failure) + path + QStringLiteral(": Cannot write file \"") +
                                         path +
                                         QStringLiteral("\": the file was changed by another program since it was "
                                                        "read; its change is kept"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
    f.close();
    QFile::remove(path);
  }
}

TEST_F(ImageInfoForm, WebMapAddressIsBuiltFromTheNumbers) {
  ASSERT_TRUE(fForm.FillFromFile(CameraPhoto(QStringLiteral("camera.jpg"))));
  struct TCase {
    const char* Cells[8];  // lat D M S ref, lon D M S ref
    const char* Query;     // empty: refused
  } cases[] = {
      {{"60", "12", "13.5", "N", "25", "7", "39.8", "E"}, "60 12 13.5N,25 7 39.8E"},
      {{"48", "51", "0", "N", "2", "21", "0", "E"}, "48 51 N,2 21 E"},
      {{"0", "0", "0", "N", "2", "21", "0", "E"}, "0 0 0N,2 21 0E"},
      {{"48", "51", "0", "N", "2", "21", "5", "W"}, "48 51 0N,2 21 5W"},
      {{"48", "51", "0", "N", "2&q=x", "21", "0", "E"}, ""},
      {{"48", "51", "0", "Q", "2", "21", "0", "E"}, ""},
  };
  for (const TCase& c : cases) {
    const int rows[8] = {60, 61, 62, 59, 64, 65, 66, 63};
    for (int i = 0; i < 8; ++i) fForm.SetExifCell(rows[i], QString::fromLatin1(c.Cells[i]));
    const QUrl url = fForm.WebMapUrl();
    if (*c.Query == 0) {
      EXPECT_TRUE(url.isEmpty()) << url.toString().toStdString();
      continue;
    }
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/maps"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QString::fromLatin1(c.Query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("hl")), QStringLiteral("en"));
  }
}

TEST_F(ImageInfoForm, OpensTheWebMapThroughTheDesktop) {
  ASSERT_TRUE(fForm.FillFromFile(CameraPhoto(QStringLiteral("camera.jpg"))));
  TUrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  fForm.ShowInGoogleMapsClick();
  fForm.SetExifCell(60, QStringLiteral("north"));
  fForm.ShowInGoogleMapsClick();
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.Urls.size(), 1);
  const QStringList q = QUrlQuery(catcher.Urls[0]).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).split(u',');
  ASSERT_EQ(q.size(), 2);
  EXPECT_TRUE(q[0].startsWith(QStringLiteral("48 51 29.6")) && q[0].endsWith(u'N')) << q[0].toStdString();
  EXPECT_TRUE(q[1].startsWith(QStringLiteral("2 17 40.")) && q[1].endsWith(u'E')) << q[1].toStdString();
  EXPECT_EQ(catcher.Urls[0].host(), QStringLiteral("www.google.com"));
  ASSERT_EQ(fMessages.Messages.size(), 1);
  EXPECT_EQ(fMessages.Messages[0], QStringLiteral("\n\rThe GPS position is not a valid latitude and longitude."));
}

TEST_F(ImageInfoForm, ExportsTheGridAsCommaText) {
  const QString path = CameraPhoto(QStringLiteral("camera.jpg"));
  ASSERT_TRUE(fForm.FillFromFile(path));
  fForm.SetExifCell(1, QStringLiteral("Say \"cheese\", please"));
  struct TCase {
    const char* Chosen;
    const char* Written;
  } cases[] = {{"report", "report.txt"}, {"report.TXT", "report.TXT.txt"}, {"a.b/report", "a.b/report.txt"}};
  QDir(fDir.path()).mkpath(QStringLiteral("a.b"));
  for (const TCase& c : cases) {
    TDialogHandler h;
    h.Message = [this](const TMessageRequest& r) {
      fMessages.Messages << r.Text;
      return mrOk;
    };
    h.SaveFile = [&](TFileDialogOptions& Options) {
      Options.FileName = fDir.filePath(QString::fromLatin1(c.Chosen));
      return true;
    };
    TScopedDialogHandler scoped(h);
    fForm.SetPage(0);
    fForm.SaveEXIFIPTCtoCSVClick();
    QFile out(fDir.filePath(QString::fromLatin1(c.Written)));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.Written;
    const QByteArray bytes = out.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << c.Written;
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Property name,Value"));
    EXPECT_EQ(lines[1], QStringLiteral("Image Description,\"Say \"\"cheese\"\", please\""));
    EXPECT_EQ(lines[2], QStringLiteral("Make,Acme"));
  }
  EXPECT_TRUE(fMessages.Messages.isEmpty());
}

TEST_F(ImageInfoForm, PngTextAndDamagedXmpHaveTheirPages) {
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  png.setText(QStringLiteral("Title"), QStringLiteral("Red square"));
  png.setText(QStringLiteral("Comment"), String(200, u'x'));
  const QString pngPath = fDir.filePath(QStringLiteral("text.png"));
  ASSERT_TRUE(png.save(pngPath));
  ASSERT_TRUE(fForm.FillFromFile(pngPath));
  fForm.SetPage(3);
  QStringList pairs;
  for (int r = 0; r < fForm.StringGrid3->rowCount(); ++r)
    pairs << fForm.StringGrid3->item(r, 0)->text() + u'=' + fForm.StringGrid3->item(r, 1)->text().left(3);
  EXPECT_TRUE(pairs.contains(QStringLiteral("Title=Red"))) << pairs.join(u'|').toStdString();
  EXPECT_TRUE(pairs.contains(QStringLiteral("Comment=xxx")));
  EXPECT_TRUE(fForm.OtherRichEdit->isVisibleTo(&fForm));
  // Nothing of a PNG can be edited or saved here.
  for (int row : {1, 15, 57, 60}) EXPECT_FALSE(fForm.ExifRowEditable(row)) << row;
  fForm.SetIptcCell(1, QStringLiteral("name"));
  EXPECT_FALSE(fForm.SaveIPTCinfo->isEnabled());

  const char header[] = "http://ns.adobe.com/xap/1.0/";
  std::vector<uint8_t> payload(header, header + sizeof(header));  // with its NUL
  const QByteArray broken = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><unclosed>";
  payload.insert(payload.end(), broken.begin(), broken.end());
  const QString jpg = exif_oracles::WriteFile(fDir, QStringLiteral("broken.jpg"), exif_oracles::WithApp1(fJpeg, payload));
  fForm.SetPage(2);
  ASSERT_TRUE(fForm.FillFromFile(jpg));
  EXPECT_EQ(fForm.TreeView1->topLevelItemCount(), 0);
  EXPECT_TRUE(fForm.XMPRichEdit->toPlainText().startsWith(QStringLiteral("The XMP packet is damaged (")))
      << fForm.XMPRichEdit->toPlainText().toStdString();
  EXPECT_TRUE(fForm.XMPRichEdit->toPlainText().contains(QString::fromLatin1(broken)));
}

TEST_F(ImageInfoForm, CopiesTheSelectedCellsAsTabbedLines) {
  ASSERT_TRUE(fForm.FillFromFile(CameraPhoto(QStringLiteral("camera.jpg"))));
  fForm.SetPage(0);
  fForm.StringGrid1->clearSelection();
  fForm.StringGrid1->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 1), true);
  fForm.CopyToClipboardEXIFIPTCOther1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Make\tAcme\r\nModel\tX 100\r\n"));
  // The XMP page has no grid: the clipboard keeps what it had.
  fForm.SetPage(2);
  fForm.CopyToClipboardEXIFIPTCOther1Click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Make\tAcme\r\nModel\tX 100\r\n"));
  EXPECT_TRUE(fMessages.Messages.isEmpty());
}

TEST_F(ImageInfoForm, TheThumbnailIsMadeAnewAndSavedBesideTheFile) {
  // A picture large enough that its thumbnail is smaller than itself.
  QImage big(640, 320, QImage::Format_RGB32);
  big.fill(QColor(200, 40, 40));
  const QString path = fDir.filePath(QStringLiteral("big.jpg"));
  ASSERT_TRUE(big.save(path, "JPEG"));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"), {"-Make=Acme", "-overwrite_original", path}));
  const QByteArray pixels = Decoded(path);
  ASSERT_TRUE(fForm.FillFromFile(path));
  fForm.UpdateEXIFThumbnailClick();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  QByteArray thumb;
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"), {"-b", "-ThumbnailImage", path}, &thumb));
  const QImage decoded = QImage::fromData(thumb, "JPEG");
  EXPECT_EQ(decoded.width(), 160);
  EXPECT_EQ(decoded.height(), 80);
  EXPECT_EQ(exif_oracles::ExifToolValues(path).value("IFD0:Make").toString(), QStringLiteral("Acme"));
  EXPECT_EQ(Decoded(path), pixels);

  fForm.SaveEXIFThumbnail1Click();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  const QImage saved(path + QStringLiteral("_thumb.jpg"), "JPEG");
  EXPECT_EQ(saved.size(), QSize(160, 80));
}

TEST_F(ImageInfoForm, APositionPickedOnTheMapFillsTheGpsRows) {
  // No tile server is reached from a test.
  TIESlippyMap::SetProviderHost(iesmpOSM_Mapnik, QStringLiteral("127.0.0.1:%1").arg(UnusedLocalPort()));
  ASSERT_TRUE(fForm.FillFromFile(exif_oracles::WriteFile(fDir, QStringLiteral("plain.jpg"), fJpeg)));
  EXPECT_FALSE(fForm.ShowInGoogleMaps->isEnabled());
  QTimer::singleShot(0, [] {
    TGpsMapPicker* picker = GetImageGeoInfoForm();
    picker->LatEdit->setText(QStringLiteral("48.8566"));
    picker->LongEdit->setText(QStringLiteral("-2.3522"));
    QTest::keyClick(picker->LongEdit, Qt::Key_Return);
    picker->OkButton->click();
  });
  fForm.PickupImageGeoInfoClick();
  const QStringList want = {"2.2.0.0", "N", "48", "51", "23.76", "W", "2", "21", "7.92"};
  for (int i = 0; i < want.size(); ++i) EXPECT_EQ(fForm.ExifCell(58 + i), want[i]) << 58 + i;
  EXPECT_TRUE(fForm.ShowInGoogleMaps->isEnabled());
  EXPECT_TRUE(fForm.SaveEXIFinfo->isEnabled());
  fForm.SaveEXIFinfoClick();
  EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
  const QJsonObject v = exif_oracles::ExifToolValues(fForm.SourceFile());
  EXPECT_NEAR(v.value("GPS:GPSLatitude").toDouble(), 48.8566, 1e-4);
  EXPECT_NEAR(v.value("GPS:GPSLongitude").toDouble(), 2.3522, 1e-4);
  EXPECT_EQ(v.value("GPS:GPSLongitudeRef").toString(), QStringLiteral("W"));
}

TEST_F(ImageInfoForm, AFileThatIsNoImageSaysSo) {
  const QString path = exif_oracles::WriteFile(fDir, QStringLiteral("notes.jpg"), "not a picture");
  String error;
  EXPECT_FALSE(fForm.FillFromFile(path, &error));
  EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << error.toStdString();
  EXPECT_EQ(fForm.ExifCell(2), String());
}

}  // namespace

#include "image_info_form_test.moc"
