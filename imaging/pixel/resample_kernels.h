// The resampling kernels: for each filter that resamples through a
// convolution kernel, the kernel f(x) of the signed distance x from the
// sample centre (in source pixels) and its support (half-width). The
// separable resampler, the antialiasing of selection masks and the filtered
// drawing of an image all take their kernels from this one table, so a
// filter stands for the same curve wherever it is used.
#pragma once

#include "imaging/pixel/ie_types.h"

// The kernels of the separable resampler, rfTriangle .. rfLinear.
double IEFilterTriangle(double x);
double IEFilterHermite(double x);
double IEFilterBell(double x);
double IEFilterBSpline(double x);
double IEFilterLanczos3(double x);
double IEFilterMitchell(double x);
double IEFilterBox(double x);  // 1 on -1/2 < x <= 1/2: one sample wins a tie
double IEFilterLinear(double x);
// The cubic convolution of Catmull and Rom (B = 0, C = 1/2), support 2.
double IEFilterCatmullRom(double x);
// The box closed at both ends: on a tie both samples count, so on
// reduction it weighs every source pixel the target pixel covers.
double IEFilterArea(double x);

struct TIEResampleKernel {
  double (*f)(double) = nullptr;  // null: the filter has no kernel
  double Support = 0;
  // The area box: a reduction through it is the mean of the covered source
  // area, which the drawing may compute by a faster route.
  bool Area = false;
  explicit operator bool() const { return f != nullptr; }
};

// The kernel of Filter. rfNone, rfProjectBW and rfProjectWB have none. The
// interpolating and platform-scaler filters have the kernel of their curve:
// the linear ones the triangle, the cubic ones (rfWICCubicHQ too: a
// high-quality cubic is a cubic, applied with its support widened on
// reduction) the Catmull-Rom cubic, rfWICNearestNeighbor and rfWICFant the
// area box; rfFastLinear the triangle when it enlarges.
TIEResampleKernel IEResampleKernel(TResampleFilter Filter);
