// Running a worker that knows only whole bitmaps on a rectangle of one.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

namespace proc_rect {

// Runs Work(bitmap) on the rectangle (right and bottom exclusive) of
// Bitmap: in place when it is the whole bitmap, otherwise on a copy of it,
// with its alpha channel, that is written back, so that nothing outside
// the rectangle changes.
template <class Fn>
void OnRectWithAlpha(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn Work) {
  if (x1 == 0 && y1 == 0 && x2 == Bitmap->Width() && y2 == Bitmap->Height()) {
    Work(Bitmap);
    return;
  }
  if (x2 <= x1 || y2 <= y1) return;
  TIEBitmap part;
  if (!part.Allocate(x2 - x1, y2 - y1, Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory for the selected area");
  const bool alpha = Bitmap->HasAlphaChannel(false);
  Bitmap->CopyRectTo(&part, x1, y1, 0, 0, x2 - x1, y2 - y1, alpha);
  Work(&part);
  if (part.HasAlphaChannel(false)) Bitmap->EnsureAlphaChannel();
  part.CopyRectTo(Bitmap, 0, 0, x1, y1, x2 - x1, y2 - y1, part.HasAlphaChannel(false));
  if (part.HasAlphaChannel(false)) Bitmap->AlphaChannel()->SetFull(false);
}

}  // namespace proc_rect
