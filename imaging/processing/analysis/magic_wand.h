// The magic wand: the pixels that look like a seed pixel, as a selection
// mask (the 4-connected region around the seed, or every such pixel of the
// image) or as the outline polygon of the connected region. A pixel looks
// like the seed when each of its three channels lies within Tolerance of
// the seed colour: the seed pixel's own colour, or with SampleSize 2 and up
// the average of the disc of side 2 * (SampleSize div 2) + 1 around it.
//
// The region is found by a span fill with an explicit stack and one visited
// bit per pixel: no recursion, so any size of region is safe.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;
class TIEMask;

// Sets Mask (allocated by the caller at the image's size) to MaskValue over
// the region around (x, y); MaxFilter grows it by one pixel in every
// direction (within the image). A seed outside the image changes nothing.
void IEFloodFillMask(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance, TIEMask* Mask,
                     int32_t MaskValue, int32_t SampleSize);
// Every pixel of the image that looks like the seed, connected or not.
void IESelectColorMask(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t Tolerance, TIEMask* Mask, int32_t MaskValue,
                       int32_t SampleSize);
// The outline of the region around (x, y) as vertices on pixel corners, in
// tracing order; empty for a seed outside the image. With CheckAlpha and an
// alpha channel, a pixel's alpha must also lie within Tolerance of the
// seed's (255 when the seed colour is sampled).
TIEArrayOfTPoint IEMagicWandOutline(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance,
                                    int32_t SampleSize, bool CheckAlpha);
