// Printing the bound image: the page layout drawn on a canvas of known
// resolution (where the image lands for each size mode and position), and
// the printer writing a PDF file that poppler's tools then read back: page
// size and count from pdfinfo, placement and colours from pdftoppm.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/ie_printer.h"
#include "imaging/io/io_print_dialogs.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;

// An image whose left half is red and right half blue.
std::unique_ptr<TIEBitmap> Halves(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, kRed, 255);
  b->FillRect(W / 2, 0, W - 1, H - 1, double(kBlue));
  return b;
}

// The smallest rectangle holding every pixel that is clearly not white (a
// PDF page may carry its picture JPEG-compressed).
QRect Inked(const QImage& Page) {
  QRect r;
  for (int y = 0; y < Page.height(); ++y)
    for (int x = 0; x < Page.width(); ++x)
      if (std::min({qRed(Page.pixel(x, y)), qGreen(Page.pixel(x, y)), qBlue(Page.pixel(x, y))}) < 200)
        r |= QRect(x, y, 1, 1);
  return r;
}

bool Near(QRgb Pixel, int R, int G, int B) {
  return std::abs(qRed(Pixel) - R) < 40 && std::abs(qGreen(Pixel) - G) < 40 && std::abs(qBlue(Pixel) - B) < 40;
}

// A page of 8 x 10 inches at 50 dots per inch, margins of 1 inch, a 100 x 50
// image: 6 x 8 inches inside the margins, the image 2 x 1 inches at one
// pixel per dot.
TEST(PrintLayout, SizeModesAndPositionsOnACanvas) {
  struct Case {
    const char* Name;
    TIESize Size;
    TIEHorizontalPos H;
    TIEVerticalPos V;
    double SpecW, SpecH;
    QRect Expected;
  };
  const Case cases[] = {
      {"fit, centred", iesFitToPage, iehpCenter, ievpCenter, 0, 0, QRect(50, 175, 300, 150)},
      {"stretch", iesFitToPageStretch, iehpCenter, ievpCenter, 0, 0, QRect(50, 50, 300, 400)},
      {"own size at 100 dpi", iesNormal, iehpLeft, ievpTop, 0, 0, QRect(50, 50, 50, 25)},
      {"3 x 3 inches at the bottom right", iesSpecifiedSize, iehpRight, ievpBottom, 3, 3, QRect(200, 375, 150, 75)},
      {"fill, cut to the page", iesFillPage, iehpLeft, ievpTop, 0, 0, QRect(50, 50, 350, 400)},
      {"first of two sheets across", iesMultiplePages, iehpLeft, ievpTop, 2, 1, QRect(50, 50, 300, 300)},
  };
  auto image = Halves(100, 50);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  io.Params()->SetDpiX(100);
  io.Params()->SetDpiY(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage page(400, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    TCanvas canvas(&page);
    io.PrintImageEx(image.get(), &canvas, 50, 50, 8, 10, 1, 1, 1, 1, c.V, c.H, c.Size, c.SpecW, c.SpecH, 1.0,
                    String(), 0, 0, false, 0, false);
    EXPECT_EQ(Inked(page), c.Expected);
  }
}

TEST(PrintLayout, NoRoomOrNoImageIsRefusedWithAMessage) {
  auto image = Halves(100, 50);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  QImage page(400, 500, QImage::Format_RGB32);
  TCanvas canvas(&page);
  struct Case {
    const char* Name;
    double Page, Margin;
    int32_t Dpi;
    const char* Message;
  };
  const Case cases[] = {
      {"margins fill the page", 8, 4, 50, "The margins and heading leave no room on the page to print"},
      {"page of no size", 0, 0, 50, "The margins and heading leave no room on the page to print"},
      {"no resolution", 8, 1, 0, "The page has no resolution to print at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      io.PrintImageEx(image.get(), &canvas, c.Dpi, c.Dpi, c.Page, c.Page, c.Margin, c.Margin, c.Margin, c.Margin,
                      ievpCenter, iehpCenter, iesMultiplePages, 0, 0, 1.0, String(), 0, 0, true, -1, false);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
  }
  TIEBitmap empty;
  try {
    io.PrintImageEx(&empty, &canvas, 50, 50, 8, 10, 1, 1, 1, 1, ievpCenter, iehpCenter, iesFitToPage, 0, 0, 1.0,
                    String(), 0, 0, true, -1, false);
    ADD_FAILURE() << "no error";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Bitmap is not valid"));
  }
  // A component with no image prints nothing and starts no job.
  TVazuzAdIO none;
  none.PrintImage(&canvas, 1, 1, 1, 1, ievpCenter, iehpCenter, iesFitToPage, 0, 0, 1, false, false, String(), 0, 0,
                  false);
  EXPECT_FALSE(IEPrinter().Printing());
}

// The heading is drawn above the image, which moves down by its band.
TEST(PrintLayout, HeadingTakesItsBand) {
  auto image = Halves(100, 50);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  QImage page(400, 500, QImage::Format_RGB32);
  page.fill(Qt::white);
  TCanvas canvas(&page);
  io.PrintImageEx(image.get(), &canvas, 50, 50, 8, 10, 1, 1, 1, 1, ievpTop, iehpLeft, iesFitToPage, 0, 0, 1.0,
                  QStringLiteral("Holiday###"), 5, 0, false, 0, false);
  const QRect all = Inked(page);
  EXPECT_NEAR(all.top(), 50, 8);  // the heading starts at the top margin
  // The image (red) starts below the heading's text.
  int firstRed = -1;
  for (int y = 0; y < page.height() && firstRed < 0; ++y)
    if (Near(page.pixel(60, y), 255, 0, 0)) firstRed = y;
  EXPECT_GT(firstRed, 50 + 15);
}

// Letter paper at 300 dpi in a 205 x 260 area: the scale is 0.0773 (the
// height decides), the preview 197 x 255 pixels at 23 dpi.
TEST(PrintLayout, PreviewPageScaledToItsArea) {
  QPrinter& p = IEPrinter().Printer();
  p.setPageSize(QPageSize(QPageSize::Letter));
  p.setPageOrientation(QPageLayout::Portrait);
  p.setFullPage(true);
  auto image = Halves(1200, 900);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  TBitmap preview;
  io.PreviewPrintImage(&preview, 205, 260, nullptr, 1, 1, 1, 1, ievpCenter, iehpCenter, iesFitToPage, 0, 0, 1.0,
                       false, false, String(), 0, 0, -1);
  ASSERT_EQ(preview.Width(), 197);
  ASSERT_EQ(preview.Height(), 255);
  EXPECT_EQ(preview.Canvas()->Pixels(100, 10), 0xFFFFFF);
  EXPECT_EQ(preview.Canvas()->Pixels(60, 127), kRed);
  EXPECT_EQ(preview.Canvas()->Pixels(140, 127), kBlue);
  // Too small an area leaves the bitmap as it was.
  TBitmap tiny;
  io.PreviewPrintImage(&tiny, 5, 5, nullptr, 1, 1, 1, 1, ievpCenter, iehpCenter, iesFitToPage, 0, 0, 1.0, false,
                       false, String(), 0, 0, -1);
  EXPECT_EQ(tiny.Width(), 0);
}

class PrintToPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
      GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) not installed";
    ASSERT_TRUE(fDir.isValid());
    fPdf = fDir.filePath(QStringLiteral("out.pdf"));
    QPrinter& p = IEPrinter().Printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(fPdf);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setFullPage(true);
  }

  QString Tool(const char* Name, const QStringList& Args) {
    QProcess proc;
    proc.start(QString::fromLatin1(Name), Args);
    EXPECT_TRUE(proc.waitForFinished(60000));
    return QString::fromUtf8(proc.readAllStandardOutput());
  }
  QString Info(const char* Key) {
    for (const QString& line : Tool("pdfinfo", {fPdf}).split(u'\n'))
      if (line.startsWith(QString::fromLatin1(Key) + u':')) return line.mid(int(strlen(Key)) + 1).trimmed();
    return QString();
  }
  // Page N (from 1) at 30 dots per inch.
  QImage Page(int N) {
    const QString prefix = fDir.filePath(QStringLiteral("page"));
    Tool("pdftoppm", {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), QStringLiteral("-f"),
                      QString::number(N), QStringLiteral("-l"), QString::number(N), QStringLiteral("-singlefile"),
                      fPdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir fDir;
  QString fPdf;
};

// Letter paper, 1 inch margins, a 1200 x 900 image fitted and centred: at
// 300 dots per inch it is 6.5 x 4.875 inches from (1, 3.0625).
TEST_F(PrintToPdf, FittedImageOnLetterPaper) {
  auto image = Halves(1200, 900);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  io.PrintImage(1.0, ievpCenter, iehpCenter);
  EXPECT_FALSE(IEPrinter().Printing());
  EXPECT_EQ(Info("Pages"), QStringLiteral("1"));
  EXPECT_TRUE(Info("Page size").startsWith(QStringLiteral("612 x 792 pts"))) << Info("Page size").toStdString();
  const QImage page = Page(1);
  ASSERT_EQ(page.size(), QSize(255, 330));
  const QRect inked = Inked(page);
  EXPECT_NEAR(inked.left(), 30, 1);
  EXPECT_NEAR(inked.right() + 1, 225, 1);
  EXPECT_NEAR(inked.top(), 92, 1);
  EXPECT_NEAR(inked.bottom() + 1, 238, 1);
  EXPECT_TRUE(Near(page.pixel(80, 165), 255, 0, 0));
  EXPECT_TRUE(Near(page.pixel(175, 165), 0, 0, 255));
}

// 2 sheets across asked for a 3000 x 2000 image inside margins of half an
// inch: it is printed 15 x 10 inches over two pages, left half on the first.
TEST_F(PrintToPdf, LargePrintTiledOverSheets) {
  auto image = Halves(3000, 2000);
  TVazuzAdIO io;
  io.SetIEBitmap(image.get());
  io.PrintImage(0.5, ievpTop, iehpLeft, iesMultiplePages, 2, 1, 1.0, false, false, String(), 0, 0, false);
  EXPECT_EQ(Info("Pages"), QStringLiteral("2"));
  const QImage first = Page(1), second = Page(2);
  const QRect inked = Inked(first);
  EXPECT_NEAR(inked.left(), 15, 1);
  EXPECT_NEAR(inked.top(), 15, 1);
  EXPECT_NEAR(inked.right() + 1, 240, 1);
  EXPECT_NEAR(inked.bottom() + 1, 315, 1);
  EXPECT_TRUE(Near(first.pixel(120, 160), 255, 0, 0));
  EXPECT_TRUE(Near(second.pixel(120, 160), 0, 0, 255));
}


// The print preview hands the installed forms what they show, and opens
// none when there is nothing worth printing.
class RecordingForms : public TIEPrintPreviewDialogs {
 public:
  bool Execute(const TIEPrintPreviewRequest& Request) override {
    Requests.push_back(Request);
    return Answer;
  }
  std::vector<TIEPrintPreviewRequest> Requests;
  bool Answer = true;
};

TEST(PrintPreviewDialog, TheFormGetsTheImageAndChoicesAndItsAnswerIsTheResult) {
  RecordingForms forms;
  TIEPrintPreviewDialogs* before = IESetPrintPreviewDialogs(&forms);
  TIEBitmap empty, dot(1, 1, kRed, 255);
  auto image = Halves(40, 20);
  TVazuzAdIO io;
  io.SetIEBitmap(&empty);
  EXPECT_FALSE(io.DoPrintPreviewDialog(iedtDialog, String(), false, String(), false));
  io.SetIEBitmap(&dot);
  EXPECT_FALSE(io.DoPrintPreviewDialog(iedtDialog, String(), false, String(), false));
  EXPECT_TRUE(forms.Requests.empty()) << "a form opened for an image of one pixel or none";
  io.SetIEBitmap(image.get());
  io.PrintPreviewParams().MarginLeft = 0.25;
  EXPECT_TRUE(io.DoPrintPreviewDialog(iedtMaxi, String(), true, String(), false));
  forms.Answer = false;
  EXPECT_FALSE(io.DoPrintPreviewDialog(iedtDialog, QStringLiteral("Job"), false, QStringLiteral("Print it"), false));
  ASSERT_EQ(forms.Requests.size(), 2u);
  const TIEPrintPreviewRequest& maxi = forms.Requests[0];
  EXPECT_TRUE(maxi.Maxi);
  EXPECT_EQ(maxi.TaskName, QStringLiteral("imaging_io_tests")) << "an empty task is named after the program";
  EXPECT_EQ(maxi.Caption, QStringLiteral("Print"));
  EXPECT_TRUE(maxi.PrintAnnotations);
  EXPECT_EQ(maxi.Params, &io.PrintPreviewParams());
  EXPECT_EQ(maxi.Params->MarginLeft, 0.25);
  EXPECT_EQ(maxi.PrintBitmap->Width(), 40);
  const TIEPrintPreviewRequest& dialog = forms.Requests[1];
  EXPECT_FALSE(dialog.Maxi);
  EXPECT_EQ(dialog.TaskName, QStringLiteral("Job"));
  EXPECT_EQ(dialog.Caption, QStringLiteral("Print it"));
  IESetPrintPreviewDialogs(nullptr);
  try {
    io.DoPrintPreviewDialog(iedtDialog, String(), false, String(), false);
    ADD_FAILURE() << "no error without the forms";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Print preview dialogs are not available");
  }
  IESetPrintPreviewDialogs(before);
}

}  // namespace
