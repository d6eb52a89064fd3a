// The lookup-table recolouring commands.
#include "imaging/processing/color/cube_lut.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

void TVazuzAdProc::ApplyCubeLUT(const TIE3DLutArray& LUT3D, bool Interpolate) {
  // Refused before the bracket, so that no undo entry is left behind.
  if (!IECubeLUTIsFull(LUT3D)) throw EIEException("Invalid 3D LUT");
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_AdjustColors), bitmap, mask, kOpApplyCubeLUT))
    return;
  try {
    ApplyCubeLUTBitmap(bitmap, LUT3D, Interpolate, x1, y1, x2, y2, OnProgress, this);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::ApplyCubeLUT(const String& LUTFile, bool Interpolate) {
  TIE3DLutArray table;
  ReadCubeLUTFile(LUTFile, table);
  ApplyCubeLUT(table, Interpolate);
}
