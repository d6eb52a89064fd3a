// Cartoon effect commands: the whole image, whatever the selection.
#include "imaging/processing/filter/cartoon_effect.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::Cartoonify(int32_t Radius, int32_t RemoveNoiseSize, int32_t ThresholdWinSize,
                              int32_t ThresholdOffset, int32_t ContrastLevel) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_Cartoonify), bitmap, mask, kOpCartoonify,
                            false))
    return;
  CartoonifyBitmap(bitmap, Radius, RemoveNoiseSize, ThresholdWinSize, ThresholdOffset, ContrastLevel);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Cartoonify(TColor LineColor, bool Overlay, int32_t Radius, int32_t RemoveNoiseSize,
                              int32_t ThresholdWinSize, int32_t ThresholdOffset, int32_t ContrastLevel) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats(), x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_Cartoonify), bitmap, mask, kOpCartoonify,
                            false))
    return;
  CartoonifyOverlayBitmap(bitmap, LineColor, Overlay, Radius, RemoveNoiseSize, ThresholdWinSize, ThresholdOffset,
                          ContrastLevel);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
