// Grey levels of any pixel format with the library's colour-to-grey
// weights: the 256-level histogram of a rectangle, and the black-and-white
// copy of an image by a fixed, mean or automatic (maximum-entropy)
// threshold. The container reaches the threshold through its image
// geometry (imaging/container/bitmap_geometry.h).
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

// Writes into the allocated ie1g Dest (Source's size) a black-and-white copy
// of Source, any pixel format: a pixel is white when its grey reaches the
// threshold. Threshold -1 takes the grey of the image's mean colour (at
// least 1, so that black stays black), -2 the maximum-entropy threshold of
// the grey histogram (-2 itself, all white, for an image of one grey);
// other values are used as they are. Returns the threshold used; -1 for an
// ie1g source, which is copied as it is, and when nothing was written
// (sizes differ, Dest not ie1g).
int32_t IEThresholdTo1Bit(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TProgressRec& Progress);
