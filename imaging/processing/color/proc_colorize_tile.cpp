// Colorize, tiling and alpha-edge feathering commands.
#include <cstdint>
#include <limits>

#include "imaging/processing/color/colorize_tile.h"
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::Colorize(int32_t Hue, int32_t Saturation, double Luminosity) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie8p, ie24RGB}, x1, y1, x2, y2, QStringLiteral("Colorize"), bitmap, mask,
                            kOpColorize))
    return;
  try {
    // A palette image changes its palette as a whole.
    if (bitmap->PixelFormat() == ie8p)
      ColorizeBitmap(bitmap, Hue, Saturation, Luminosity, OnProgress, this);
    else
      IEWorkOnRect(bitmap, x1, y1, x2, y2, false,
                   [&](TIEBitmap* b) { ColorizeBitmap(b, Hue, Saturation, Luminosity, OnProgress, this); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::MakeTile(int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1 || !fIEBitmap) return;
  const int64_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  if (w * columns > std::numeric_limits<int32_t>::max() || h * rows > std::numeric_limits<int32_t>::max()) return;
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Tile Image"), ieuImage, true, kOpTileImage);
  TIEBitmap copy(fIEBitmap);
  fIEBitmap->Resize(int32_t(w * columns), int32_t(h * rows), 0.0, 255, iehLeft, ievTop);
  const bool alpha = copy.HasAlphaChannel(false);
  for (int32_t i = 0; i < columns; ++i)
    for (int32_t j = 0; j < rows; ++j)
      copy.CopyRectTo(fIEBitmap, 0, 0, int32_t(i * w), int32_t(j * h), int32_t(w), int32_t(h), alpha);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::FeatherAlphaEdges(int32_t FeatherDepth) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Feather Edges"), ieuImage, true, kOpFeatherEdges);
  fIEBitmap->FeatherAlphaEdges(FeatherDepth, false);
  Update();
  DoFinishWork();
}
