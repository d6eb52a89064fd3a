// False colour and noise fill: each pixel replaced by the entry of a
// colour map its grey level selects, or by Gaussian noise of a given mean
// and standard deviation (on the scale 0 .. 1).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <vector>

// ie24RGB; grey by the global grey coefficients. An empty map changes
// nothing.
void MapGrayToColorBitmap(TIEBitmap* Bitmap, const std::vector<TRGB>& Map, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2);

// The shared uniform generator: a value in [0, 1).
double IEUniformRandom();

// One value of the normal distribution (polar method) from the shared
// uniform generator.
double IEGaussianRandom(double Mean, double StdDev);

// ie1g (bit set above 0.5), ie8g and ie24RGB (value x 255, rounded and
// limited); other formats stay as they are. A mean or deviation that is
// not a finite number gives 0 where the value would go.
void RandomBitmap(TIEBitmap* Bitmap, double Mean, double StdDev, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
