// Edge detection by an infinite symmetric exponential filter: the grey image
// is smoothed recursively, the sign of (smoothed - original) is a two-valued
// band-limited Laplacian, its zero crossings that agree with the slope are
// weighted by an adaptive gradient, and a hysteresis walk with optional
// thinning keeps the strongest as edge chains. The result is a 1-bit image
// of the source's size: edges black, everything else white.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TIEBitmap;

// Source must be ie24RGB (EIEException "Pixel format must be 24bit"
// otherwise); Dest (which may be Source) becomes ie1g of its size.
// Ratio: the share of pixels meant to lie below the high threshold; Smooth:
// the filter's factor, 0 <= Smooth < 1; WindowSize: the side of the
// adaptive-gradient window, at most 50 (larger counts as 50); ThinFactor 0
// or less keeps whole chains, n keeps every n-th pixel inside a chain;
// without DoHysteresis the low threshold equals the high one. A Ratio or
// Smooth that is not a finite number, or Smooth outside its range, raises
// before anything changes.
void IEEdgeDetectShenCastan(TIEBitmap* Source, TIEBitmap* Dest, double Ratio, double Smooth, int32_t WindowSize,
                            int32_t ThinFactor, bool DoHysteresis, const TProgressRec& Progress);

// Raises what IEEdgeDetectShenCastan raises for these factors.
void IECheckShenCastan(double Ratio, double Smooth);

// The hysteresis stage on its own, for a gradient image of Rows x Columns
// values (row 0 first) whose outer 25 pixels take no part: thresholds from
// the histogram of the inner values (the high one leaves about Ratio of
// the whole image below it, the low one is half of it, or equal without
// DoHysteresis), then chains walked from every pixel above the high
// threshold. The result has 1 for kept pixels and 0 for the others; the
// thresholds go to the last two arguments when given.
std::vector<uint8_t> IEShenThresholdEdges(const std::vector<float>& Gradient, int32_t Rows, int32_t Columns,
                                          double Ratio, int32_t ThinFactor, bool DoHysteresis,
                                          double* LowThreshold = nullptr, double* HighThreshold = nullptr);
