// Lens and wave commands.
#include "imaging/processing/geometry/lens_wave.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

String Caption(TMsgLanguageWords Msg) { return IEGetGlobalSettings()->GetLanguageWord(Msg); }

}  // namespace

void TVazuzAdProc::Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, Caption(IEMsg_Lens), bitmap, mask, kOpLens))
    return;
  try {
    TProgressRec progress = ProgressInit(this, OnProgress, nullptr);
    IELensBitmap(bitmap, cx, cy, Width, Height, Refraction, progress);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie8g, ie24RGB, ieCMYK, ie32RGB}, x1, y1, x2, y2, Caption(IEMsg_Wave),
                            bitmap, mask, kOpWave))
    return;
  try {
    TProgressRec progress = ProgressInit(this, OnProgress, nullptr);
    IEWaveBitmap(bitmap, Amplitude, WaveLength, Phase, Reflective, progress);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
