// The resampling kernel table.
#include "imaging/pixel/resample_kernels.h"

#include <cmath>
#include <numbers>

double IEFilterTriangle(double x) {
  const double a = std::fabs(x);
  return a < 1 ? 1 - a : 0;
}

double IEFilterHermite(double x) {
  const double a = std::fabs(x);
  return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}

double IEFilterBell(double x) {
  const double a = std::fabs(x);
  if (a < 0.5) return 0.75 - a * a;
  if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
  return 0;
}

double IEFilterBSpline(double x) {
  const double a = std::fabs(x);
  if (a < 1) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
  if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6;
  return 0;
}

namespace {
double Sinc(double t) {
  if (t == 0) return 1;
  const double p = std::numbers::pi * t;
  return std::sin(p) / p;
}
}  // namespace

double IEFilterLanczos3(double x) {
  const double a = std::fabs(x);
  return a < 3 ? Sinc(a) * Sinc(a / 3) : 0;
}

double IEFilterMitchell(double x) {
  const double a = std::fabs(x);
  if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0 / 3.0) / 6;
  if (a < 2) return (-7.0 / 3.0 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3.0) / 6;
  return 0;
}

double IEFilterBox(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double IEFilterLinear(double x) {
  if (x >= -1 && x < 0) return 1 + x;
  if (x >= 0 && x < 1) return 1 - x;
  return 0;
}

double IEFilterCatmullRom(double x) {
  const double a = std::fabs(x);
  if (a < 1) return (9 * a * a * a - 15 * a * a + 6) / 6;
  if (a < 2) return (-3 * a * a * a + 15 * a * a - 24 * a + 12) / 6;
  return 0;
}

double IEFilterArea(double x) { return std::fabs(x) <= 0.5 ? 1 : 0; }

TIEResampleKernel IEResampleKernel(TResampleFilter Filter) {
  switch (Filter) {
    case rfTriangle: return {IEFilterTriangle, 1.0};
    case rfHermite: return {IEFilterHermite, 1.0};
    case rfBell: return {IEFilterBell, 1.5};
    case rfBSpline: return {IEFilterBSpline, 2.0};
    case rfLanczos3: return {IEFilterLanczos3, 3.0};
    case rfMitchell: return {IEFilterMitchell, 2.0};
    case rfNearest: return {IEFilterBox, 1.0};
    case rfLinear: return {IEFilterLinear, 1.0};
    case rfFastLinear:
    case rfBilinear:
    case rfWICLinear: return {IEFilterTriangle, 1.0};
    case rfBicubic:
    case rfWICCubic:
    case rfWICCubicHQ: return {IEFilterCatmullRom, 2.0};
    case rfWICNearestNeighbor:
    case rfWICFant: return {IEFilterArea, 0.5, true};
    default: return {};
  }
}
