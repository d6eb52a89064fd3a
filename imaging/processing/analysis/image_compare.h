// Comparison of two images: the classic error statistics of two ie24RGB
// images of one size, and a single similarity value (1 = identical) over
// the common area of two rectangles of any pixel format.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

enum TIECompareMethod : int32_t {
  iecwGrayScale = 0,    // difference of the grey levels
  iecwColorMetric = 1,  // red-mean weighted colour distance
};

// The ten statistics (minimum and maximum over the three channels) and
// whether no sample differs. Both images ie24RGB of one size; two empty
// images count as identical (every statistic 0, Equal true).
void IEImageEqualityStats(TIEBitmap* Image, TIEBitmap* Second, double& psnr_min, double& psnr_max, double& mse_min,
                          double& mse_max, double& rmse_min, double& rmse_max, double& pae_min, double& pae_max,
                          double& mae_min, double& mae_max, bool& Equal);

// Similarity of the common size of the two rectangles, anchored at their
// top-left corners. DiffBitmap (may be null) becomes an 8-bit map of that
// size: the scaled difference at each sampled pixel, 255 elsewhere.
// Coverage in (0, 1] thins out the longer side; a value outside counts
// as 1. A common area without pixels gives 1 when both rectangles have
// the same size, otherwise 0.
double IECompareBitmapRects(TIEBitmap* Image, int32_t Left1, int32_t Top1, int32_t Width1, int32_t Height1,
                            TIEBitmap* Second, int32_t Left2, int32_t Top2, int32_t Width2, int32_t Height2,
                            TIEBitmap* DiffBitmap, bool CheckAlpha, double Coverage, TIECompareMethod CompareMethod);

// Both 0..1 for opaque pixels; Coef* are the grey percentages.
double IEGrayDifference(const TRGB& P1, uint8_t A1, const TRGB& P2, uint8_t A2, int32_t CoefR, int32_t CoefG,
                        int32_t CoefB, bool CheckAlpha);
double IEColorDistance(const TRGB& P1, uint8_t A1, const TRGB& P2, uint8_t A2, bool CheckAlpha);
