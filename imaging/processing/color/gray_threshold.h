// Grey levels of any pixel format with the library's colour-to-grey
// weights: the 256-level histogram of a rectangle, and the black-and-white
// copy of an image by a fixed, mean or automatic (maximum-entropy)
// threshold. IEThresholdTo1Bit itself is declared with the container's
// pixel conversions (imaging/container/pixel_conversion.h), which run it.
#pragma once

#include "imaging/container/pixel_conversion.h"

#include <array>
#include <cstdint>

class TIEBitmap;

using TIEGrayHistogram = std::array<int32_t, 256>;

// Counts the grey levels of columns x1 .. x2-1 and rows y1 .. y2-1 (x2 = 0
// means the width, y2 = 0 the height; the rectangle is clamped to the
// image). An ie1g bitmap gives the black count in entry 0 and the white
// count in entry 1.
void IECalcGrayHistogram(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEGrayHistogram& Hist);

// The maximum-entropy threshold of a histogram of Total pixels: the level
// t that best splits levels below t from those at t and above; -2 when no
// split exists (a single grey level).
int32_t IEMaxEntropyThreshold(const TIEGrayHistogram& Hist, double Total);
