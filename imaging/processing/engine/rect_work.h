// Runs a whole-bitmap worker on a rectangle of a bitmap: in place when the
// rectangle is the whole bitmap, else on a copy of the rectangle that is
// written back, so that a worker that knows no rectangle changes nothing
// outside it and sees the rectangle's own edges as the image's.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

template <class Fn>
void IEWorkOnRect(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool WithAlpha, Fn Work) {
  if (x1 == 0 && y1 == 0 && x2 == Bitmap->Width() && y2 == Bitmap->Height()) {
    Work(Bitmap);
    return;
  }
  if (x2 <= x1 || y2 <= y1) return;
  TIEBitmap part;
  if (!part.Allocate(x2 - x1, y2 - y1, Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory for the selected area");
  const bool alpha = WithAlpha && Bitmap->HasAlphaChannel(false);
  if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&part);
  Bitmap->CopyRectTo(&part, x1, y1, 0, 0, x2 - x1, y2 - y1, alpha);
  part.SetOnProgress(Bitmap->OnProgress());
  Work(&part);
  if (WithAlpha && part.HasAlphaChannel(false)) Bitmap->EnsureAlphaChannel();
  part.CopyRectTo(Bitmap, 0, 0, x1, y1, x2 - x1, y2 - y1, WithAlpha && part.HasAlphaChannel(false));
}

namespace proc_rect {

// IEWorkOnRect with the alpha channel carried both ways; an alpha channel
// written back is no longer taken as all opaque.
template <class Fn>
void OnRectWithAlpha(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn Work) {
  const bool whole = x1 == 0 && y1 == 0 && x2 == Bitmap->Width() && y2 == Bitmap->Height();
  IEWorkOnRect(Bitmap, x1, y1, x2, y2, true, Work);
  if (!whole && x2 > x1 && y2 > y1 && Bitmap->HasAlphaChannel(false)) Bitmap->AlphaChannel()->SetFull(false);
}

}  // namespace proc_rect
