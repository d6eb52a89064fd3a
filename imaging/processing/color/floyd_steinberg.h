// Black-and-white conversion by serpentine Floyd-Steinberg error
// diffusion: each pixel's grey level plus the error pushed to it becomes
// black (below 128) or white, and the difference spreads 7/16 ahead,
// 1/16 ahead below, 5/16 below and 3/16 behind below. Rows alternate
// direction, the first going left to right.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// Dithers n pixels of an ie24RGB row (b, g, r) into Bits (MSB first, 1 for
// white). Current holds the errors already pushed into this row; Next is
// cleared and gets those for the row below. Direction (+1 or -1) is
// reversed on return. Grey is (r*cR + g*cG + b*cB) div 100 with the global
// grey weights, compared as it stands even when the weights do not sum to
// 100.
void FloydSteinbergRow(const uint8_t* Source, uint8_t* Bits, double* Current, double* Next, int32_t n,
                       int32_t& Direction);
// Replaces an ie24RGB bitmap by its ie1g dithering; other formats are left
// alone. Progress once a row.
void FloydSteinbergBWBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender);
