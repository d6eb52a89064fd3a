// The process-wide printer the printing members draw on when no canvas is
// given: a QPrinter (CUPS queues, or a PDF file with QPrinter::PdfFormat),
// a print job begun and ended around the pages, and a canvas for the page
// being drawn.
//
// Qt ends a printer's document when the painter on it ends, while the
// library's canvas opens a painter for every call; so a page is drawn into
// an image of the printable area at the printer's resolution and goes to the
// printer whole when the next page starts or the job ends.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <memory>

class TCanvas;

class TIEPrinter {
 public:
  TIEPrinter();
  ~TIEPrinter();
  TIEPrinter(const TIEPrinter&) = delete;
  TIEPrinter& operator=(const TIEPrinter&) = delete;

  // The Qt printer: its queue or output file, paper, orientation and
  // resolution are set here before a job begins.
  QPrinter& Printer() { return fPrinter; }

  bool Printing() const { return fPainter.isActive(); }
  // Selects the current queue again (the system's default one when it is
  // gone), keeping copies, orientation and job title; a printer writing a
  // PDF file stays one. Raises EIEException when no printer can be set up.
  void Reselect();
  // Output to the queue Name, or to the PDF file FileName when Name is empty.
  void SelectQueue(const String& Name);
  void SelectPdfFile(const String& FileName);
  // Raises EIEException with a readable reason when the printer cannot
  // start (no queue, an output file that cannot be written).
  void BeginDoc();
  void NewPage();
  // Ends the job; the document is complete once this returns.
  void EndDoc();
  // The page being drawn; valid while Printing.
  TCanvas* Canvas() { return fCanvas.get(); }

  String Title() const { return fPrinter.docName(); }
  void SetTitle(const String& Value) { fPrinter.setDocName(Value); }
  bool Landscape() const { return fPrinter.pageLayout().orientation() == QPageLayout::Landscape; }
  // Dots per inch, and the printable area in dots.
  int32_t DpiX() const { return fPrinter.resolution(); }
  int32_t DpiY() const { return fPrinter.resolution(); }
  int32_t PageWidth() const;
  int32_t PageHeight() const;

 private:
  void StartPageImage();
  void FlushPage();

  QPrinter fPrinter;
  QPainter fPainter;
  QImage fPage;
  std::unique_ptr<TCanvas> fCanvas;
};

// The printer of the process (made on first use, GUI thread only).
TIEPrinter& IEPrinter();

// A print job for a call that got no canvas: Canvas becomes the printer's
// page, and a job begun here because the printer was idle (titled with the
// program's name when it has no title) ends with the scope.
class TIEPrintJob {
 public:
  explicit TIEPrintJob(TCanvas*& Canvas);
  ~TIEPrintJob();
  TIEPrintJob(const TIEPrintJob&) = delete;
  TIEPrintJob& operator=(const TIEPrintJob&) = delete;

 private:
  bool fBegun = false;
};

// Whether Canvas is the page of the running print job.
bool IsPrinterPage(TCanvas* Canvas);
