// Pixel-format conversion commands of the processing object.
#include "imaging/processing/exchange/format_conversion.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/graphics/bitmap.h"

bool TVazuzAdProc::ConvertTo(TIEPixelFormat, TIEPaletteType, TIEDitherType, bool) {
  // No system format converter here: refused before any undo entry.
  return false;
}

bool TVazuzAdProc::ConvertTo(TIEPixelFormat, const std::vector<TRGB>&, TIEDitherType, bool) { return false; }

void TVazuzAdProc::ConvertTo24Bit() {
  if (!fIEBitmap || fIEBitmap->PixelFormat() != ie1g) return;
  if (fBitmap && fBitmap->PixelFormat() != pf1bit) return;
  if (!PrepareBitmap(TIEPixelFormats{ie1g}, true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Convert to 24bit"), ieuImage, true, kOpConvertTo24Bit);
  TIEBitmap copy;
  copy.AssignEx(fIEBitmap, false);
  IEExpand1BitTo24Bit(&copy, fIEBitmap, ProgressInit(this, OnProgress, nullptr));
  Update();
  DoFinishWork();
}
