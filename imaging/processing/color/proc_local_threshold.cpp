// Local-threshold black-and-white and histogram comparison commands.
#include "imaging/processing/analysis/histogram_compare.h"
#include "imaging/processing/color/local_threshold.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::ConvertToBWLocalThreshold(int32_t WinSize, TIEThreshMode Mode, int32_t Offset) {
  CheckLayerBitmap();
  if (!BeginWholeImageIn24Bit(IEGetGlobalSettings()->GetLanguageWord(IEMsg_Monochrome), kOpMonochromeLocalThreshold))
    return;
  LocalThresholdBWBitmap(fIEBitmap, fIEBitmap, WinSize, Mode, Offset, OnProgress, this);
  Update();
  DoFinishWork();
}

double TVazuzAdProc::CompareHistogramWith(TIEBitmap* SecondImage, TIECmpMode Mode, bool GrayScale) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true) || !SecondImage) return 0;
  const double r = CompareHistogramsCore(fIEBitmap, SecondImage, Mode, GrayScale);
  DoFinishWork();
  return r;
}
