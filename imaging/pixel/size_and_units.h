// Small size and unit helpers of the vector importers and shape code: fitting
// a requested size with or without keeping proportions, pixels to typographic
// points, and the distance of two points.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// The size an image of SrcWidth x SrcHeight takes for a request, in integer
// arithmetic:
// - both requested sides 0 or less: the source size;
// - both above 0: the requested size, or with KeepAspect the source scaled by
//   the smaller of the two ratios, each side at most the requested one and at
//   least 1;
// - one side above 0 and the other 0 or less: that side as asked, the other
//   from the source's proportions (SrcWidth x ReqHeight div SrcHeight or
//   SrcHeight x ReqWidth div SrcWidth); a source side of 0 gives 0 there.
// Results are held within the 32-bit range.
void FitSizeToBox(int32_t SrcWidth, int32_t SrcHeight, int32_t ReqWidth, int32_t ReqHeight, bool KeepAspect,
                  int32_t& OutWidth, int32_t& OutHeight);

// Screen pixels (96 per inch) to points (72 per inch), rounded half to even;
// NaN gives 0 and values beyond the 32-bit range are held at its ends.
int32_t PixelsToPoints(double Value);

// Euclidean distance of two integer points, in doubles (no integer overflow).
double PointDistance(const TPoint& A, const TPoint& B);
