// The print preview forms of TVazuzAdIO. They are windows with a page
// preview, so they live in the view layer; the I/O component reaches them
// through this interface, which the start-up installs. Without it the print
// preview raises "Print preview dialogs are not available".
#pragma once

#include "imaging/io/print_preview_params.h"
#include "platform/rtl/rtl_types.h"

class TVazuzAdIO;
class TIEBitmap;

// What the form is handed: the component whose printing operations it calls,
// the bitmap to print (already prepared for printing), and the choices it
// shows and writes back.
struct TIEPrintPreviewRequest {
  TVazuzAdIO* IO = nullptr;
  TIEBitmap* PrintBitmap = nullptr;
  TIOPrintPreviewParams* Params = nullptr;
  bool Maxi = false;  // the full-screen form at the screen's top-left corner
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
