// Removal of small connected groups: every 4-connected (8-connected with
// CheckDiagonals) group of at most PixelsCount pixels turns into the other
// colour (1-bit) or into the nearest other colour around each pixel
// (24-bit). Groups are measured as a whole, also beyond the rectangle, but
// only pixels inside it change.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>

// ie1g; x2, y2 exclusive; NoiseValue 0 black, 1 white.
void IERemoveIsolatedPixels(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t NoiseValue,
                            int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                            TObject* Sender);
// ie24RGB; x2, y2 exclusive; a rectangle of fewer than three columns stays.
void IERemoveIsolatedColorRegions(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                                  TObject* Sender);
// The colour nearest to that of (x, y) among the other colours of the
// smallest square ring around it that holds one; the pixel's own colour
// when the image holds no other.
TRGB IENearestOtherColor(TIEBitmap* Bitmap, int32_t x, int32_t y);
