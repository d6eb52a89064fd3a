// Mirroring and inverting whole bitmaps or rectangles of them, and filling
// the pixels a mask selects.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

class TIEMask;

// Inverts the rectangle x1 <= x < x2, y1 <= y < y2 (clipped); Ch chooses
// the colour channels (empty: all three). ie8p inverts the palette.
void IENegativeBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress,
                      TIEChannels Ch);
// Fills with Value the pixels of Bitmap that Mask selects.
void IEFillMaskedArea(TIEBitmap* Bitmap, TIEMask* Mask, double Value);
