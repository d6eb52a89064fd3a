// File > Print..., Select Scanner... and Acquire... of the built Editor, used
// through its windows: the print preview form prints to a PDF file that
// poppler's tools read back, and a scan from SANE's test backend is saved
// and set beside scanimage's picture of the same device.
#include "testsupport/outside_tools.h"
#include "editor/tests/editor_run_fixture.h"
#include "testsupport/sane_test_config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

class EditorPrintScan : public EditorRunTest {
 protected:
  // A 400 x 200 picture, red on the left half and blue on the right, so a
  // page shows where the image went and which way round.
  QString Halves() {
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 200; ++y)
      for (int x = 200; x < 400; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    const QString path = Path(QStringLiteral("halves.png"));
    EXPECT_TRUE(image.save(path));
    return path;
  }
};

QString PdfInfo(const QString& Pdf, const QString& Key) {
  const auto r = outside_tools::RunTool(outside_tools::FindTool(QStringLiteral("pdfinfo")), {Pdf});
  for (const QString& line : QString::fromUtf8(r.Out).split(u'\n'))
    if (line.startsWith(Key + u':')) return line.mid(Key.size() + 1).trimmed();
  return {};
}

// Every pixel that is clearly not white (the picture may be JPEG-coded).
QRect Inked(const QImage& Page) {
  QRect r;
  for (int y = 0; y < Page.height(); ++y)
    for (int x = 0; x < Page.width(); ++x) {
      const QRgb p = Page.pixel(x, y);
      if (std::min({qRed(p), qGreen(p), qBlue(p)}) < 200) r |= QRect(x, y, 1, 1);
    }
  return r;
}

TEST_F(EditorPrintScan, ThePreviewPrintsTheLayoutItShowsToAPdfFile) {
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo")) ||
      !outside_tools::ToolAvailable(QStringLiteral("pdftoppm")))
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) are not installed";
  const QString image = Halves();
  const QString pdf = Path(QStringLiteral("print.pdf"));
  const QString F = QStringLiteral("PrintPreviewForm/");
  // Inches, a left margin of 2 inches, the image fitted at the top.
  const QStringList log = fRun->Run(
      Exe, {image},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tPrint1"),
       QStringLiteral("until\tPrintPreviewForm\tvisible\ttrue"), QStringLiteral("print\t") + F + QStringLiteral("UnitCombo\tcurrentText"),
       QStringLiteral("choose\t") + F + QStringLiteral("UnitCombo\tInches"),
       QStringLiteral("key\t") + F + QStringLiteral("MarginLeftEdit\tCtrl+A"),
       QStringLiteral("type\t") + F + QStringLiteral("MarginLeftEdit\t2"),
       QStringLiteral("choose\t") + F + QStringLiteral("PositionCombo\tTop"),
       QStringLiteral("choose\t") + F + QStringLiteral("SizeCombo\tFit to page"),
       QStringLiteral("choose\t") + F + QStringLiteral("PrinterCombo\tPDF file"),
       QStringLiteral("type\t") + F + QStringLiteral("PdfFileEdit\t") + pdf, QStringLiteral("click\t") + F + QStringLiteral("PrintButton"),
       QStringLiteral("wait\t300"), QStringLiteral("print\tPrintPreviewForm\tvisible"), QStringLiteral("quit")});
  // The Editor offers centimetres first, and the user may change them.
  EXPECT_EQ(TProgramRun::Value(log, F + QStringLiteral("UnitCombo.currentText")), QStringLiteral("Centimeters"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  EXPECT_TRUE(log.contains(QStringLiteral("missing=PrintPreviewForm"))) << "the form stayed open after printing";
  ASSERT_TRUE(QFile::exists(pdf)) << Text(log);
  EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Editor")) << "the job is named after the program";
  // The page in inches, from what pdfinfo says of it ("595 x 842 pts (A4)").
  const QStringList size = PdfInfo(pdf, QStringLiteral("Page size")).split(u' ');
  ASSERT_GE(size.size(), 3);
  const double pageW = size[0].toDouble() / 72, pageH = size[2].toDouble() / 72;
  constexpr int Dpi = 40;
  outside_tools::RunTool(outside_tools::FindTool(QStringLiteral("pdftoppm")),
                         {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                          pdf, Path(QStringLiteral("page"))});
  const QImage page = QImage(Path(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // Margins 2, 1, 1, 1 inches: the 2:1 image is as wide as the room
  // between the side margins, and starts at the top margin.
  const double w = pageW - 3, h = w / 2;
  const QRect inked = Inked(page);
  EXPECT_NEAR(inked.left(), 2 * Dpi, 1.5);
  EXPECT_NEAR(inked.right() + 1, (2 + w) * Dpi, 1.5);
  EXPECT_NEAR(inked.top(), 1 * Dpi, 1.5);
  EXPECT_NEAR(inked.bottom() + 1, (1 + h) * Dpi, 1.5);
  ASSERT_LT(h + 2, pageH);
  const int midY = int((1 + h / 2) * Dpi);
  EXPECT_GT(qRed(page.pixel(int((2 + w / 4) * Dpi), midY)), 200) << "the left half is not red";
  EXPECT_GT(qBlue(page.pixel(int((2 + 3 * w / 4) * Dpi), midY)), 200) << "the right half is not blue";
}

TEST_F(EditorPrintScan, APrintThatCannotStartSaysWhyAndKeepsTheFormOpen) {
  const QString image = Halves();
  const QString nowhere = Path(QStringLiteral("no such folder/print.pdf"));
  const QString F = QStringLiteral("PrintPreviewForm/");
  const QStringList log = fRun->Run(
      Exe, {image},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tPrint1"),
       QStringLiteral("until\tPrintPreviewForm\tvisible\ttrue"),
       QStringLiteral("choose\t") + F + QStringLiteral("PrinterCombo\tPDF file"),
       QStringLiteral("click\t") + F + QStringLiteral("PrintButton"),
       QStringLiteral("type\t") + F + QStringLiteral("PdfFileEdit\t") + nowhere,
       QStringLiteral("click\t") + F + QStringLiteral("PrintButton"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tPrintPreviewForm\tvisible"), QStringLiteral("click\t") + F + QStringLiteral("CancelButton"),
       QStringLiteral("wait\t300"), QStringLiteral("print\tPrintPreviewForm\tvisible"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("Please give the name of the PDF file to print to."));
  EXPECT_EQ(messages[1], QStringLiteral("The image could not be printed: Unable to start printing on ") + nowhere);
  // Open after the failure, gone after Cancel.
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("PrintPreviewForm.visible")), QStringList{QStringLiteral("true")});
  EXPECT_TRUE(log.contains(QStringLiteral("missing=PrintPreviewForm"))) << Text(log);
  EXPECT_FALSE(QFile::exists(nowhere));
}

// SANE reads its configuration once a process; each run of the Editor is a
// process of its own.
TEST_F(EditorPrintScan, TheChosenScannersPageReplacesTheImageAsScanimageSeesIt) {
  const QString scanimage = outside_tools::FindTool(QStringLiteral("scanimage"));
  if (scanimage.isEmpty()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
  ScopedSaneConfig config("number_of_devices 2\ntest-picture \"Grid\"\nresolution 20.0\n");
  const auto ref = outside_tools::RunTool(scanimage, {QStringLiteral("-d"), QStringLiteral("test:1"),
                                                      QStringLiteral("--format=pnm"), QStringLiteral("--resolution=20"),
                                                      QStringLiteral("--test-picture=Grid")});
  ASSERT_EQ(ref.ExitCode, 0) << ref.Err.toStdString();
  outside_tools::TPnm want;
  ASSERT_TRUE(outside_tools::ParsePnm(ref.Out, want));
  const QString image = Halves();
  const QString saved = Path(QStringLiteral("scan.png"));
  const QStringList log = fRun->Run(
      Exe, {image},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tSelectscanner1"),
       QStringLiteral("until\tScanSourceForm\tvisible\ttrue"), QStringLiteral("print\tScanSourceForm/DeviceList\tcount"),
       QStringLiteral("pick\tScanSourceForm/DeviceList\t1"), QStringLiteral("click\tScanSourceForm/OKButton"),
       QStringLiteral("wait\t200"), QStringLiteral("click\tAcquire1"), QStringLiteral("wait\t500"),
       QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("files\t") + saved,
       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300"), QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ScanSourceForm/DeviceList.count")), QStringLiteral("2"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("true"))
      << "the image the scan replaced cannot be had back";
  const QImage got = QImage(saved).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(got.width(), want.Width) << Text(log);
  ASSERT_EQ(got.height(), want.Height);
  int wrong = 0;
  for (int y = 0; y < want.Height; ++y) wrong += std::memcmp(got.constScanLine(y), want.Row(y), size_t(want.Width)) != 0;
  EXPECT_EQ(wrong, 0) << "rows differing from scanimage's";
}

// The page strip takes the scan as a page of its own before the selected
// page; printing then gives a sheet a page, or one sheet of thumbnails.
TEST_F(EditorPrintScan, AMultiPageDocumentTakesTheScanAsAPageAndPrintsEveryPage) {
  if (outside_tools::FindTool(QStringLiteral("scanimage")).isEmpty()) GTEST_SKIP() << "sane-utils is not installed";
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "poppler-utils is not installed";
  ScopedSaneConfig config("number_of_devices 1\ntest-picture \"Grid\"\nresolution 20.0\n");
  const auto ref = outside_tools::RunTool(outside_tools::FindTool(QStringLiteral("scanimage")),
                                          {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm"),
                                           QStringLiteral("--resolution=20"), QStringLiteral("--test-picture=Grid")});
  outside_tools::TPnm want;
  ASSERT_TRUE(outside_tools::ParsePnm(ref.Out, want)) << ref.Err.toStdString();
  const QString scan = QString::number(want.Width) + QStringLiteral(" x ") + QString::number(want.Height);
  const QString pages = Path(QStringLiteral("pages.pdf")), sheet = Path(QStringLiteral("sheet.pdf"));
  const QString F = QStringLiteral("MultiPrintPreviewForm/");
  const auto print = [&](const QString& Pdf, bool Thumbnails) {
    QStringList steps{QStringLiteral("click\tPrint1"), QStringLiteral("until\tMultiPrintPreviewForm\tvisible\ttrue"),
                      QStringLiteral("choose\t") + F + QStringLiteral("PrinterCombo\tPDF file"),
                      // The form offers the file printed to last.
                      QStringLiteral("key\t") + F + QStringLiteral("PdfFileEdit\tCtrl+A"),
                      QStringLiteral("type\t") + F + QStringLiteral("PdfFileEdit\t") + Pdf};
    if (Thumbnails) steps << QStringLiteral("click\t") + F + QStringLiteral("ThumbnailsCheck");
    return steps << QStringLiteral("click\t") + F + QStringLiteral("PrintButton") << QStringLiteral("wait\t300");
  };
  QStringList script{QStringLiteral("click\tMultipage1"), QStringLiteral("until\tFormTabsBar\tcount\t1"),
                     QStringLiteral("click\tAddPageButton"), QStringLiteral("pick\tVazuzAdMView1\t1"),
                     QStringLiteral("click\tAcquire1"), QStringLiteral("wait\t500"),
                     QStringLiteral("print\tMDIChild\tPages")};
  script << print(pages, false) << print(sheet, true) << QStringLiteral("answer\tNo") << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MDIChild.Pages")),
            QStringLiteral("Image 0 800 x 600|Image 1 ") + scan + QStringLiteral("|Image 2 800 x 600"))
      << Text(log);
  EXPECT_EQ(PdfInfo(pages, QStringLiteral("Pages")), QStringLiteral("3")) << Text(log);
  EXPECT_EQ(PdfInfo(sheet, QStringLiteral("Pages")), QStringLiteral("1")) << Text(log);
}

TEST_F(EditorPrintScan, WithoutAScannerBothCommandsSaySoAndTheImageStays) {
  // No backend at all: SANE lists nothing.
  ScopedSaneConfig config("", "");
  const QString image = Halves();
  const QStringList log =
      fRun->Run(Exe, {image},
                {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tSelectscanner1"),
                 QStringLiteral("wait\t300"), QStringLiteral("click\tAcquire1"), QStringLiteral("wait\t300"),
                 QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("No scanner is attached"));
  EXPECT_EQ(messages[1], QStringLiteral("Nothing was scanned: No scanner is attached"));
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral("(400 x 200)")))
      << Text(log);
}

}  // namespace
