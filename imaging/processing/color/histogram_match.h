// Histogram matching: gives a 24- or 48-bit image the tonal distribution of
// a 24-bit reference, channel by channel (byte c of a 24-bit pixel, word
// 2 - c of a 48-bit one, so the same colour is matched in both). The
// reference is first cut to the target's aspect ratio (height only) and
// its black border is removed; it is changed in place by that trimming.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

// Does nothing unless the reference is ie24RGB and both images are
// non-empty; a reference that holds nothing but black leaves the target as
// it was. A target of another format than ie24RGB or ie48RGB is skipped.
void MatchHistogramsTo(TIEBitmap* Reference, TIEBitmap* Target);
// Channel c (0 blue, 1 green, 2 red) of Target to the reference histogram
// RefHist of RefCount pixels. A 48-bit target keeps 8-bit precision
// (multiples of 257).
void MatchChannelHistogram(TIEBitmap* Target, int32_t Channel, const int32_t (&RefHist)[256], int64_t RefCount);
