// The print preview forms of TVazuzAdIO and TVazuzAdMIO. They are windows with a page
// preview, so they live in the view layer; the I/O component reaches them
// through this interface, which the start-up installs. Without it the print
// preview raises "Print preview dialogs are not available".
#pragma once

#include "imaging/io/print_preview_params.h"
#include "platform/rtl/rtl_types.h"

#include <functional>

class TCanvas;
class TIEBitmap;

// What a form is handed: the choices it shows and writes back, and the
// component's printing operation as Draw, which lays the page out with the
// choices in Params on Canvas (Dpi dots per inch, the page's size in
// inches) as a preview of the first page, or prints every page on the
// process printer when Canvas is null (Dpi and sizes -1).
struct TIEPrintPreviewRequest {
  TIOPrintPreviewParams* Params = nullptr;
  TIEBitmap* PrintBitmap = nullptr;  // the single image, prepared for printing
  bool Maxi = false;  // the full-screen form at the screen's top-left corner
  bool Thumbnails = false;  // several images in a grid of Params' columns and rows
  std::function<void(TCanvas* Canvas, int32_t Dpi, double PageWidth, double PageHeight)> Draw;
  // The form that saves contact sheets as image files instead: Draw shows
  // the first sheet scaled to a canvas of PageWidth x PageHeight pixels
  // (Dpi 1), and Save writes every sheet from FileName on (a later sheet's
  // name gets _2, _3 ... before its extension); both raise EIEException on failure. Heading is the sheets' heading the
  // form edits.
  bool SaveSheets = false;
  String* Heading = nullptr;
  std::function<void(const String& FileName)> Save;
  String TaskName;
  String Caption;
  bool PrintAnnotations = false;
  bool MaintainAR = true;
};

class TIEPrintPreviewDialogs {
 public:
  virtual ~TIEPrintPreviewDialogs() = default;
  // Shows the form modally; true when it closed with OK (something printed).
  virtual bool Execute(const TIEPrintPreviewRequest& Request) = 0;
};

// Installs the forms (null removes them); returns the ones replaced.
TIEPrintPreviewDialogs* IESetPrintPreviewDialogs(TIEPrintPreviewDialogs* Dialogs);
TIEPrintPreviewDialogs* IEPrintPreviewDialogs();

// The check every print preview makes first: the process printer is
// selected again (ie_printer.h); when that fails an error box says that no
// printer is configured and the result is false.
bool IECheckPrinter();
// The job title of a print preview: TaskName, or the program's file name
// without folder and extension when it is empty.
String IEDefaultPrintTaskName(const String& TaskName);
