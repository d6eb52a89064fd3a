// Black-and-white conversion command.
#include "imaging/processing/color/floyd_steinberg.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::ConvertToBW_FloydSteinberg() {
  if (!FormatAcceptable(TIEPixelFormats{ie24RGB})) return;
  // Snapshot before an automatic conversion, so that undo restores the
  // original format; dropped again when the conversion fails.
  const bool undo = fAutoUndo && SaveUndo(QStringLiteral("Monochrome"), ieuImage, true, kOpMonochrome);
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) {
    if (undo) ClearUndo();
    return;
  }
  SetProgressTask(ietProcessing);
  FloydSteinbergBWBitmap(fIEBitmap, OnProgress, this);
  Update();
  DoFinishWork();
}
