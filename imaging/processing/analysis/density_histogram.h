// Row and column brightness sums of a rectangle, each scaled so that its
// largest entry becomes a requested maximum; and a regular grid of single
// dots painted over a rectangle.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <vector>

class TIEBitmap;

// Brightness: the grey level of ie24RGB pixels (global colour-to-grey
// weights), 1 for a white ie1g pixel. The rectangle is right and bottom
// exclusive and limited to the bitmap; VertHist gets one entry per row of
// it, HorzHist one per column (entry 0 the first). Then every entry becomes
// Trunc(entry / largest * maximum) unless the largest is 0. Other formats
// sum nothing: the arrays (sized to the rectangle, new entries 0) are only
// scaled.
void IECalcDensityHistogram(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const TIEProgressEvent& OnProgress, TObject* Sender, std::vector<int32_t>& VertHist,
                            std::vector<int32_t>& HorzHist, int32_t VertMax, int32_t HorzMax);

// Dots of Color at every (Frequency + 1)-th row and column of the rectangle
// (right and bottom exclusive), starting at its top-left pixel; Frequency
// 0 or less paints every pixel. Only ie24RGB bitmaps change.
void IEPaintMark(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Frequency,
                 const TRGB& Color, const TIEProgressEvent& OnProgress, TObject* Sender);
