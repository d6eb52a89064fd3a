// Deinterlace, Sobel edges, reflection and transparent-border crop
// commands; all work on the whole image, never on a selection.
#include "imaging/processing/filter/frame_effects.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::Deinterlace(TIEDeinterlaceMode mode) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return;
  if (mode == iedDiscard) {
    if (fAutoUndo) SaveUndo(QStringLiteral("Deinterlace"), ieuImage, true, kOpDeinterlace);
    IEDeinterlaceDiscard(fIEBitmap);
  } else if (mode == iedIntelliMerge) {
    // The discard is a whole operation of its own, with its own entry.
    if (IEInterlaceScore(fIEBitmap) > 5) Deinterlace(iedDiscard);
  }
  DoFinishWork();
  Update();
}

void TVazuzAdProc::EdgeDetect_Sobel() {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Edge Detection"), ieuImage, true, kOpEdgeDetect);
  SetProgressTask(ietProcessing);
  IESobelEdges(fIEBitmap, OnProgress, this);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Reflection(int32_t minAlpha, int32_t maxAlpha, int32_t percentage) {
  CheckLayerBitmap();
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Reflection"), ieuImage, true, kOpReflection);
  SetProgressTask(ietProcessing);
  IEReflection(fIEBitmap, minAlpha, maxAlpha, percentage, OnProgress, this);
  Update();
  DoFinishWork();
}

TRect TVazuzAdProc::CropTransparentBorder() {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return TRect();
  const TRect r = GetAlphaBounds(fIEBitmap, 0);
  if (r.Right < 0 || r.Bottom < 0) return TRect(0, 0, fIEBitmap->Width(), fIEBitmap->Height());
  // No undo entry: the crop of the whole image is nothing to do.
  fIEBitmap->Crop(r.Left, r.Top, r.Right, r.Bottom, clNone);
  Update();
  DoFinishWork();
  return r;
}
