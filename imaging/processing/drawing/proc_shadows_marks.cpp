// Soft and inner shadows (always the whole image), the dot grid and the
// marker pen.
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/analysis/density_histogram.h"
#include "imaging/processing/drawing/pen_marker.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/drawing/shadows.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

void TVazuzAdProc::PaintMark(int32_t Frequency, const TRGB& Color) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, IEGetGlobalSettings()->GetLanguageWord(IEMsg_PaintMark), kOpPaintMark,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      IEPaintMark(b, x1, y1, x2, y2, Frequency, Color, OnProgress, this);
                    });
}

void TVazuzAdProc::AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor ShadowColor,
                                 int32_t Intensity, int32_t BGAlphaThreshold) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  // Arguments that cannot be met are refused before the undo entry.
  IECheckSoftShadow(fIEBitmap, Radius, OffsetX, OffsetY, AdaptSize);
  if (fAutoUndo) SaveUndo(IEGetGlobalSettings()->GetLanguageWord(IEMsg_AddSoftShadow), ieuImage, true, kOpAddSoftShadow);
  SetProgressTask(ietProcessing);
  IEAddSoftShadow(fIEBitmap, Radius, OffsetX, OffsetY, Intensity, AdaptSize, TColorToRGB(ShadowColor),
                  BGAlphaThreshold, OnProgress, this);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::AddSoftShadow(double Radius, int32_t Offset, TIEShadowPosition Position, bool AdaptSize,
                                 TColor ShadowColor, int32_t Intensity, int32_t BGAlphaThreshold) {
  // |INT32_MIN| does not fit: the largest offset stands for it.
  const int32_t d = Offset == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                                   : std::abs(Offset);
  switch (Position) {
    case iespTopLeft:
      AddSoftShadow(Radius, -d, -d, AdaptSize, ShadowColor, Intensity, BGAlphaThreshold);
      break;
    case iespTopRight:
      AddSoftShadow(Radius, d, -d, AdaptSize, ShadowColor, Intensity, BGAlphaThreshold);
      break;
    case iespBottomLeft:
      AddSoftShadow(Radius, -d, d, AdaptSize, ShadowColor, Intensity, BGAlphaThreshold);
      break;
    case iespBottomRight:
      AddSoftShadow(Radius, d, d, AdaptSize, ShadowColor, Intensity, BGAlphaThreshold);
      break;
    case iespAll:
      AddSoftShadow(Radius, 0, 0, AdaptSize, ShadowColor, Intensity, BGAlphaThreshold);
      break;
    case iespInner:
      AddInnerShadow(Radius, 0, 0, ShadowColor);
      break;
    default:
      throw EIEException("Invalid shadow position");
  }
}

void TVazuzAdProc::AddInnerShadow(double Radius, int32_t OffsetX, int32_t OffsetY, TColor ShadowColor) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  IECheckInnerShadow(fIEBitmap, Radius, OffsetX, OffsetY);
  if (fAutoUndo)
    SaveUndo(IEGetGlobalSettings()->GetLanguageWord(IEMsg_AddInnerShadow), ieuImage, true, kOpAddInnerShadow);
  SetProgressTask(ietProcessing);
  IEAddInnerShadow(fIEBitmap, Radius, OffsetX, OffsetY, TColorToRGB(ShadowColor), OnProgress, this);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::PaintPenMarker(int32_t x, int32_t y, int32_t Width, TColor Color, TColor BackgroundColor,
                                  int32_t Tolerance) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return;
  if (!IEPaintPenMarker(fIEBitmap, x, y, Width, TColorToRGB(Color), TColorToRGB(BackgroundColor), Tolerance))
    return;
  if (!fView || !fView->PlacedInWindow()) return;
  const TPoint s = fView->BitmapToScreen(x, y);
  const double reach = (double(Width / 2) + 1) * fView->ViewZoom() / 100;
  const int32_t b = std::isfinite(reach) ? int32_t(std::clamp(std::nearbyint(reach), 0.0, 1073741823.0)) : 1073741823;
  const auto at = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  fView->RepaintScreenRect(TRect(at(int64_t(s.X) - b), at(int64_t(s.Y) - b), at(int64_t(s.X) + b + 1), at(int64_t(s.Y) + b + 1)));
}
