// Flood fill: the connected area (4-neighbours) around a seed pixel whose
// colour lies within a per-channel tolerance of the seed colour, as a byte
// mask, then painting of the marked pixels. The area is grown with an
// explicit span stack on the heap, so a fill of any size needs no deep
// recursion.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

// One byte a pixel (0 or Value), with the bounding rectangle of the marked
// pixels (inclusive); Empty when nothing is marked.
struct TIEFillMask {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bits;
  int32_t X1 = 0, Y1 = 0, X2 = -1, Y2 = -1;
  bool Empty() const { return X2 < X1 || Y2 < Y1; }
  uint8_t At(int32_t x, int32_t y) const { return Bits[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Marks into Mask (resized to the bitmap) the area around (x, y) of an
// ie24RGB or ie32RGB bitmap (the fourth byte is not compared). SampleSize
// of 2 or more takes the seed colour as the average over a square of that
// side around the seed (clipped to the bitmap). MaxFilter also marks the
// 3 x 3 neighbourhood of every reached pixel. A seed outside the bitmap,
// or another pixel format, marks nothing.
void IEFloodFillMask(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance, TIEFillMask& Mask,
                     uint8_t Value, int32_t SampleSize);

// Paints the area around (x, y) of an ie24RGB bitmap with Color (clNone:
// colours stay) and sets its alpha to Alpha when Alpha >= 0 and the bitmap
// has an alpha channel. A colour on another format raises EIEException
// "Pixel format must be 24bit".
void CastColorBitmap(TIEBitmap* Bitmap, int32_t x, int32_t y, TColor Color, int32_t Tolerance,
                     const TIEProgressEvent& OnProgress, TObject* Sender, int32_t SampleSize, bool MaxFilter,
                     int32_t Alpha);
// Each marked pixel of an ie32RGB bitmap gets the 32-bit word Value
// (0xAARRGGBB).
void CastColorBitmap32(TIEBitmap* Bitmap, int32_t x, int32_t y, uint32_t Value, int32_t Tolerance,
                       const TIEProgressEvent& OnProgress, TObject* Sender, int32_t SampleSize, bool MaxFilter);
