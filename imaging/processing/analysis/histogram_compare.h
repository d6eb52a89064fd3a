// How alike the colour histograms of two images are: 1 minus a measure of
// their difference per channel (root-mean-square difference scaled by the
// counts' range, the share of differing levels, or the covariance of the
// counts), for the grey channel or averaged over red, green and blue.
#pragma once

#include <cstdint>

class TIEBitmap;

enum TIECmpMode : int32_t { iecmpRMSE = 0, iecmpHamming = 1, iecmpCovariance = 2 };

// Each histogram is taken over its whole bitmap (raw counts, so images of
// unequal size compare their pixel counts too). With iecmpRMSE and every
// count of both histograms equal, the measure is 0 (the histograms are the
// same), not 0 / 0. An unknown Mode measures 0. Either bitmap null: 0.
double CompareHistogramsCore(TIEBitmap* Image, TIEBitmap* SecondImage, TIECmpMode Mode, bool GrayScale);
