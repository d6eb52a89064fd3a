// Removal of specks from black-and-white images and of small groups of
// one colour.
//
// IERemoveNoise is the kFill method: a k x k window slides over the
// image; when its core holds one colour and its perimeter is dominated, in
// one connected group, by the other colour, the core takes the perimeter's
// colour. Black-filling and white-filling passes alternate until nothing
// changes or Iterations passes ran. The outermost ring of the bitmap is
// never changed.
//
// IERemoveIsolatedPixels and IERemoveIsolatedColorRegions turn every
// 4-connected (8-connected with CheckDiagonals) group of at most
// PixelsCount pixels into the other colour (1-bit) or into the nearest
// other colour around each pixel (24-bit). Groups are measured as a whole,
// also beyond the rectangle, but only pixels inside it change.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>
#include <vector>

// Rule table of window size k (3..6) for one pass kind: 2^(4k-4) entries,
// one per perimeter pattern (bit set = white), 1 = fill.
std::vector<uint8_t> IEKFillRuleTable(int32_t k, bool BlackTable, bool CheckConnectivity, bool StrictBlack);

// Bitmap ie8g (thresholded at 128) or 1-bit (anything else but ie8g counts
// as 1-bit). kMax is kept in 3..6; Iterations below 1 changes nothing.
void IERemoveNoise(TIEBitmap* Bitmap, bool CheckConnectivity, bool StrictBlack, int32_t Iterations, int32_t kMax,
                   bool Invert);

// ie1g; x2, y2 exclusive; NoiseValue 0 black, 1 white.
void IERemoveIsolatedPixels(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t NoiseValue,
                            int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                            TObject* Sender);
// ie24RGB; x2, y2 exclusive; a rectangle of fewer than three columns stays.
void IERemoveIsolatedColorRegions(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                                  TObject* Sender);
// The colour nearest to that of (x, y) among the other colours of the
// smallest square ring around it that holds one; the pixel's own colour
// when the image holds no other.
TRGB IENearestOtherColor(TIEBitmap* Bitmap, int32_t x, int32_t y);
