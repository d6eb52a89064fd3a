// Weighted histogram equalisation in HSV (hue 0..359, saturation and value
// 0..255): each level of a channel moves to 255 x the running sum / total
// of the histogram's counts, each count first raised to an exponent
// (truncated). An
// exponent of 1 is classic equalisation, 0 keeps every level, values in
// between equalise partly.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// New level of every level 0..255 for a histogram and exponent. Counts that
// weigh nothing defined (an empty bin under a negative exponent) weigh 0; a
// total that is 0 or not finite keeps every level.
std::array<uint8_t, 256> IEWeightedEqualizeTable(const std::array<int64_t, 256>& Counts, float Exponent);

// ie24RGB, the whole bitmap; other formats are left alone. Amount below
// -0.999 counts as -0.999. Progress Trunc(y / height * 100) after row y.
void Contrast2Bitmap(TIEBitmap* Bitmap, float Amount, const TIEProgressEvent& OnProgress, TObject* Sender);
void AdjustLumSatHistogramBitmap(TIEBitmap* Bitmap, float Saturation, float Luminance,
                                 const TIEProgressEvent& OnProgress, TObject* Sender);
