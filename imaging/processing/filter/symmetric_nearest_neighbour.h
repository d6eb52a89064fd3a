// Symmetric nearest neighbour smoothing: for every pixel, of each pair of
// pixels lying symmetrically about it (the upper-left quadrant of the
// (2 Radius + 1)-square window, with its centre row and column, paired with
// the mirror images) the one closer in colour to the centre is kept, and
// the pixel becomes the mean of the kept ones. Flat areas are smoothed,
// edges stay sharp. Positions outside the image count as black.
//
// The rows are cut into strips that run on the worker pool.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// The weighted colour distance the filter compares with: red and blue are
// weighted by the mean red level of the two colours.
int32_t IESNNColorDistance(const TRGB& Centre, const TRGB& Other);

// Rows of strip Index of Count over Height rows: Height div Count each, the
// last strip taking what is left.
void IESNNStripRows(int32_t Height, int32_t Count, int32_t Index, int32_t& y1, int32_t& y2);

// ie24RGB only; other formats and a Radius of 0 or less are left alone.
// Progress follows the first strip and is reported on the calling thread.
void SymmetricNearestNeighbourBitmap(TIEBitmap* Bitmap, int32_t Radius, const TIEProgressEvent& OnProgress,
                                     TObject* Sender);
