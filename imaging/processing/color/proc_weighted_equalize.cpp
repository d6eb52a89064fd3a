// Weighted histogram equalisation commands.
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/color/weighted_equalize.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::Contrast2(double Amount) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_Contrast), bitmap, mask, kOpContrast2))
    return;
  try {
    proc_rect::OnRectWithAlpha(bitmap, x1, y1, x2, y2,
                               [&](TIEBitmap* b) { Contrast2Bitmap(b, float(Amount), OnProgress, this); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::AdjustLumSatHistogram(double Saturation, double Luminance) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_AdjustLuminanceSaturation), bitmap, mask,
                            kOpAdjustLumSatHistogram))
    return;
  try {
    proc_rect::OnRectWithAlpha(bitmap, x1, y1, x2, y2, [&](TIEBitmap* b) {
      AdjustLumSatHistogramBitmap(b, float(Saturation), float(Luminance), OnProgress, this);
    });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
