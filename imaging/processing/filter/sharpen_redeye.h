// Three retouching workers on the pixels x1 .. x2 - 1 of rows y1 .. y2 - 1
// (right and bottom cut to the bitmap, left and top to 0):
// - sharpening against the mean of the neighbourhood without the pixel's
//   own row and column,
// - unsharp masking against a Gaussian-blurred copy, with a threshold,
// - red-eye removal, which darkens pixels whose red clearly dominates.
// The retouching tool passes (0, 0, 2147483647, 2147483647) for the whole
// bitmap. Colour values are computed per channel and limited to 0 .. 255.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// ie24RGB and ie32RGB (the fourth byte stays); other formats are left alone.
// Each channel c with neighbourhood mean m becomes c + Intensity / 10 * (c - m).
void SharpenBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
                   int32_t Neighbourhood, const TIEProgressEvent& OnProgress, TObject* Sender);
// ie24RGB only. A channel that differs from the blurred copy by d with
// |2 d| >= Threshold * 255 becomes c + d * Amount. Values that are not
// finite numbers leave the bitmap alone.
void UnsharpMaskBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius, double Amount,
                       double Threshold, const TIEProgressEvent& OnProgress, TObject* Sender);
// ie24RGB only.
void RemoveRedEyesBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const TIEProgressEvent& OnProgress, TObject* Sender);
