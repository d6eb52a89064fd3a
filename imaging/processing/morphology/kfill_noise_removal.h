// Removal of salt-and-pepper specks from black-and-white images by the
// kFill method: a k x k window slides over the image; when its core holds
// one colour and its perimeter is dominated, in one connected group, by the
// other colour, the core takes the perimeter's colour. Black-filling and
// white-filling passes alternate until nothing changes or Iterations passes
// ran. The outermost ring of the bitmap is never changed.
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
