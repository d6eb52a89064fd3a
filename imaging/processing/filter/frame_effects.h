// Whole-image effects: field discarding for interlaced frames, Sobel edge
// magnitude, a fading reflection below the image, and the bounding box of
// the visible (alpha above a threshold) pixels.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

enum TIEDeinterlaceMode : int32_t { iedDiscard = 0, iedIntelliMerge = 1 };

// Each row of the field without the last row becomes a copy of the row
// below it; row 0 is never replaced.
void IEDeinterlaceDiscard(TIEBitmap* Bitmap);
// Mean of |grey(r) - grey(r + 1)| over the even rows r < height - 2,
// divided by the whole pixel count (0 for an empty image).
double IEInterlaceScore(TIEBitmap* Bitmap);
// The image becomes the grey Sobel magnitude min(255, sqrt(gx² + gy²) / 4)
// with black borders: ie8g, or ie24RGB for a platform-bitmap image.
void IESobelEdges(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender);
// Doubles the height; the lower half mirrors the upper one and its alpha
// fades from about percentage % of the upper alpha at the seam, within
// minAlpha..maxAlpha.
void IEReflection(TIEBitmap* Bitmap, int32_t minAlpha, int32_t maxAlpha, int32_t percentage,
                  const TIEProgressEvent& OnProgress, TObject* Sender);
// Inclusive bounds of the pixels whose alpha exceeds Threshold; the whole
// image without an alpha channel; (width, height, -1, -1) when none does.
TRect GetAlphaBounds(TIEBitmap* Bitmap, int32_t Threshold);
