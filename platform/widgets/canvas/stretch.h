// Nearest-pixel stretching of a rectangle of one bitmap onto a rectangle of
// another (the colour-on-colour stretch of block transfers): every
// destination pixel takes the source pixel under its centre, so a pixel
// grown large becomes a solid block. A negative destination width or height
// mirrors: the destination then runs leftward (upward) from DX (DY),
// column DX (row DY) included. Pixels outside either bitmap are skipped.
#pragma once

#include "platform/rtl/rtl_types.h"

class TBitmap;

void StretchNearest(TBitmap& Dest, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const TBitmap& Source, int32_t SX,
                    int32_t SY, int32_t SW, int32_t SH);
inline void StretchNearest(TBitmap& Dest, const TRect& DestRect, const TBitmap& Source, const TRect& SourceRect) {
  StretchNearest(Dest, DestRect.Left, DestRect.Top, DestRect.Width(), DestRect.Height(), Source, SourceRect.Left,
                 SourceRect.Top, SourceRect.Width(), SourceRect.Height());
}
