// Three small groups of defaults that the global settings hold and hand out
// as a whole: the PDF viewer's colours and options, the limits and switches
// of SVG import and export, and the look of the hint windows. (The defaults
// of new parameter records, the fourth group, live with the parameter record:
// imaging/settings/io_param_defaults.h.)
#pragma once

#include "imaging/settings/ie_settings_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

enum TIEPdfOption : uint8_t {
  iepoAutoButtons, iepoAnnotations, iepoOptimizeForLCD, iepoNoNativeText, iepoForceHalfTone, iepoPrinting,
  iepoNoSmoothing, iepoPageLinks, iepoFileLinks,
};
using TIEPdfOptions = TIESmallSet<TIEPdfOption, uint16_t>;

// Read only by the PDF viewer of the views.
class TIEPdfViewerDefaults {
 public:
  // ScreenDpi: the screen's logical pixels per inch, which DPI starts from.
  explicit TIEPdfViewerDefaults(int32_t ScreenDpi = 96) : DPI(ScreenDpi > 1 ? ScreenDpi : 72), fScreenDpi(ScreenDpi) {}

  TColor SelectionColor = 0xFF901E;
  int32_t SelectionMerging = 3;
  TColor HighlightColor = 0x328EFE;
  TColor FormFieldColor = 0xFF901E;
  int32_t FormFieldAlpha = 25;
  TIEPdfOptions Options{iepoAutoButtons, iepoAnnotations, iepoOptimizeForLCD, iepoPageLinks};
  int32_t DPI;

  // A form stores DPI only when it differs from the screen's.
  bool DPIIsStored() const { return DPI != fScreenDpi; }

 private:
  int32_t fScreenDpi;
};

struct TIESVGParams {
  // An image element whose picture is referenced by name (not an embedded
  // "data:" text) is loaded only when set.
  bool AllowWebDownload = false;
  // Any colour but clNone replaces the drawing's background.
  TColor ForceBackground = clNone;
  // A drawing whose width or height reaches this is refused.
  int32_t MaxLayerSize = 10000;
  // A path or polyline with more points raises "Maximum Point Count Exceeded!".
  int32_t MaxPointCount = 5000;
  // Reading stops after this many elements.
  int32_t MaxTagCount = 2000;
};

// Read only by the hint windows of the views.
struct TIEHintStyle {
  TColor BorderColor = TColor(0xFF000015);  // cl3DDkShadow
  TColor FillColor = 0xFFFFFF;
  int32_t Transparency = 128;
};
