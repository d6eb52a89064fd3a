// The median window filter in three modes. Each keeps a running histogram
// of the window's luma ((54 R + 182 G + 20 B) shr 8) and reads its lower
// quartile, median and upper quartile from it:
// - mfMedianFilter replaces a pixel that lies outside the quartile spread
//   around the median by the window's colour nearest to the window mean;
// - mfSharpen pushes each pixel away from that nearest-to-mean colour;
// - mfEdgeExtract gives black where the pixel stands above the median by
//   more than the threshold, white elsewhere.
// Pixels closer to the border than half the window are copied (white in
// mfEdgeExtract).
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

enum TIEMedFilType : int32_t { mfMedianFilter = 0, mfSharpen = 1, mfEdgeExtract = 2 };

// ie24RGB only; other formats are left alone, and so is every pixel when
// the window holds fewer than two pixels (no neighbours to compare with).
// In mfSharpen a multiplier that makes the gain equal the window size
// (Multiplier 109) has no defined scale: the source pixels are kept.
void MedianFilterBitmap(TIEBitmap* Bitmap, int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                        int32_t Multiplier, int32_t Threshold, TIEMedFilType MedianOp,
                        const TIEProgressEvent& OnProgress, TObject* Sender);
