#include "imaging/io/ie_printer.h"

#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/ie_types.h"
#include "platform/graphics/canvas.h"

#include <QCoreApplication>
#include <QPrinterInfo>

TIEPrinter::TIEPrinter() : fPrinter(QPrinter::HighResolution) {
  // A page image at the printer's full resolution would need hundreds of
  // megabytes; 300 dots per inch is what photo printing asks for.
  fPrinter.setResolution(300);
}

TIEPrinter::~TIEPrinter() {
  if (Printing()) fPainter.end();
}

int32_t TIEPrinter::PageWidth() const { return fPrinter.pageLayout().paintRectPixels(fPrinter.resolution()).width(); }

int32_t TIEPrinter::PageHeight() const {
  return fPrinter.pageLayout().paintRectPixels(fPrinter.resolution()).height();
}

void TIEPrinter::StartPageImage() {
  const int32_t w = PageWidth(), h = PageHeight();
  if (w < 1 || h < 1) throw EIEException(String::fromLatin1("The printer's page has no printable area"));
  fPage = QImage(w, h, QImage::Format_RGB32);
  if (fPage.isNull()) throw EIEException(String::fromLatin1("Not enough memory for the printed page"));
  fPage.fill(Qt::white);
  fPage.setDotsPerMeterX(qRound(DpiX() / 0.0254));
  fPage.setDotsPerMeterY(qRound(DpiY() / 0.0254));
  fCanvas = std::make_unique<TCanvas>(&fPage);
}

void TIEPrinter::FlushPage() {
  // The page image is drawn over the printable area, one image dot to one
  // printer dot.
  fPainter.drawImage(QRectF(0, 0, fPage.width(), fPage.height()), fPage);
}

void TIEPrinter::BeginDoc() {
  if (Printing()) return;
  StartPageImage();
  if (!fPainter.begin(&fPrinter)) {
    fCanvas.reset();
    fPage = QImage();
    const String where = fPrinter.outputFileName().isEmpty() ? fPrinter.printerName() : fPrinter.outputFileName();
    throw EIEException(String::fromLatin1("Unable to start printing on %1").arg(where));
  }
}

void TIEPrinter::NewPage() {
  if (!Printing()) return;
  FlushPage();
  fPrinter.newPage();
  fPage.fill(Qt::white);
}

void TIEPrinter::EndDoc() {
  if (!Printing()) return;
  FlushPage();
  fPainter.end();
  fCanvas.reset();
  fPage = QImage();
}

void TIEPrinter::Reselect() {
  if (Printing()) return;
  const int copies = fPrinter.copyCount();
  const QPageLayout::Orientation orientation = fPrinter.pageLayout().orientation();
  const String title = fPrinter.docName();
  if (fPrinter.outputFormat() == QPrinter::NativeFormat) {
    QPrinterInfo info = QPrinterInfo::printerInfo(fPrinter.printerName());
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw EIEException(String::fromLatin1("No printer is configured"));
    fPrinter.setPrinterName(info.printerName());
  }
  if (!fPrinter.isValid()) throw EIEException(String::fromLatin1("No printer is configured"));
  fPrinter.setCopyCount(copies);
  fPrinter.setPageOrientation(orientation);
  fPrinter.setDocName(title);
}

void TIEPrinter::SelectQueue(const String& Name) {
  fPrinter.setOutputFileName(String());
  fPrinter.setOutputFormat(QPrinter::NativeFormat);
  fPrinter.setPrinterName(Name);
  fPrinter.setFullPage(false);
}

void TIEPrinter::SelectPdfFile(const String& FileName) {
  fPrinter.setOutputFormat(QPrinter::PdfFormat);
  fPrinter.setOutputFileName(FileName);
  // A file has no edge a printer cannot reach: the margins are the user's.
  fPrinter.setFullPage(true);
}

TIEPrinter& IEPrinter() {
  static TIEPrinter printer;
  return printer;
}

TIEPrintJob::TIEPrintJob(TCanvas*& Canvas) {
  if (Canvas != nullptr) return;
  TIEPrinter& p = IEPrinter();
  if (!p.Printing()) {
    if (p.Title().isEmpty()) p.SetTitle(ExtractFileNameNoExt(QCoreApplication::applicationFilePath()));
    p.BeginDoc();
    fBegun = true;
  }
  Canvas = p.Canvas();
}

TIEPrintJob::~TIEPrintJob() {
  if (fBegun) IEPrinter().EndDoc();
}

bool IsPrinterPage(TCanvas* Canvas) { return IEPrinter().Printing() && Canvas == IEPrinter().Canvas(); }
