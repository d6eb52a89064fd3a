// Local-threshold black-and-white and histogram comparison commands.
#include "imaging/processing/analysis/histogram_compare.h"
#include "imaging/processing/color/local_threshold.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::ConvertToBWLocalThreshold(int32_t WinSize, TIEThreshMode Mode, int32_t Offset) {
  CheckLayerBitmap();
  // As in the bracket: a snapshot only for a call that will run, taken
  // before the conversion to ie24RGB so that undo brings back the original.
  if (!FormatAcceptable(TIEPixelFormats{ie24RGB})) return;
  const bool undo = fAutoUndo && SaveUndo(IEGetGlobalSettings()->GetLanguageWord(IEMsg_Monochrome), ieuImage, true,
                                          kOpMonochromeLocalThreshold);
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) {
    if (undo) ClearUndo();
    return;
  }
  SetProgressTask(ietProcessing);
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
