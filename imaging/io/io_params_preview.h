// The parameters preview dialog of the I/O components: the user chooses the
// save options of an image (compression, quality, interlacing) while the
// dialog shows the image and what it becomes with them. The dialog is a
// window with two image views, so it lives in the view layer; the
// components reach it through this interface, which the start-up installs.
// Without it a preview raises "The parameters preview dialog is not
// available".
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;
class TIOParams;
class TFont;

// What the dialog is asked to show and edit.
struct TIEParamsPreviewRequest {
  TIEBitmap* Bitmap = nullptr;  // the image shown; not changed
  TIOParams* Params = nullptr;  // the record whose save options are edited
  // The option pages (TPreviewParams bits: ppJPEG, ppTIFF ...); 0 or ppAUTO
  // alone: the page of the record's format.
  uint8_t Pages = 0;
  bool DefaultLockPreview = false;  // the result preview starts locked
  bool ApplyButton = false;         // a button that brings the preview up to date
  bool Simplified = true;           // the main option of each page only
  TIEDitherMethod DitherMethod = ieThreshold;
  const TFont* Font = nullptr;  // null: the global default dialog font
};

enum class TIEParamsPreviewAnswer : uint8_t {
  Refused,    // none of the pages asked for can be shown; nothing showed
  Cancelled,  // the record is as it was
  Accepted,   // the record holds the chosen options
};

class TIEParamsPreviewDialog {
 public:
  virtual ~TIEParamsPreviewDialog() = default;
  virtual TIEParamsPreviewAnswer Execute(const TIEParamsPreviewRequest& Request) = 0;
};

// Installs the dialog (null removes it); returns the one replaced.
TIEParamsPreviewDialog* IESetParamsPreviewDialog(TIEParamsPreviewDialog* Dialog);
TIEParamsPreviewDialog* IEParamsPreviewDialog();
// The installed dialog; EIEException "The parameters preview dialog is not
// available" when there is none.
TIEParamsPreviewDialog* IEParamsPreviewDialogOrRaise();
