#include "imaging/pixel/cielab_conversion.h"

#include <cmath>

namespace {

// Below this the CIE curve is a straight line instead of a cube root.
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabSlope = 7.787;
constexpr double kLabOffset = 0.13793103448275862;  // 16 / 116

double LinearFromSRGB(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }

double SRGBFromLinear(double c) { return c > 0.0031308 ? 1.055 * std::pow(c, 0.41666666667) - 0.055 : 12.92 * c; }

double LabCurve(double t) { return t > kLabEpsilon ? std::pow(t, 1.0 / 3.0) : kLabSlope * t + kLabOffset; }

double LabCurveInverse(double v) {
  const double cube = v * v * v;
  return cube > kLabEpsilon ? cube : (v - 0.13793103448) / kLabSlope;
}

uint8_t ChannelFromUnit(double c) {
  const double v = std::nearbyint(c * 255.0);
  if (!(v > 0)) return 0;  // also NaN
  if (v > 255) return 255;
  return uint8_t(v);
}

// Trunc toward zero, then the low byte, as a narrower store keeps it.
uint8_t LowByteOfTrunc(double v) { return uint8_t(uint32_t(int32_t(std::trunc(v)))); }

}  // namespace

void CIELabToRGB(uint8_t L, int8_t A, int8_t B, TRGB& Color) {
  const double fy = (L * 0.39215686275 + 16.0) / 116.0;
  const double fx = A / 500.0 + fy;
  const double fz = fy - B / 200.0;
  const double y = LabCurveInverse(fy);
  const double x = LabCurveInverse(fx) * 0.95047;
  const double z = LabCurveInverse(fz) * 1.08883;
  const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  const double b = 0.0557 * x - 0.204 * y + 1.057 * z;
  Color.r = ChannelFromUnit(SRGBFromLinear(r));
  Color.g = ChannelFromUnit(SRGBFromLinear(g));
  Color.b = ChannelFromUnit(SRGBFromLinear(b));
}

TRGB CIELabToRGB(const TCIELab& Lab) {
  TRGB c;
  CIELabToRGB(Lab.l, Lab.a, Lab.b, c);
  return c;
}

TCIELab RGBToCIELab(const TRGB& Color) {
  const double r = LinearFromSRGB(Color.r / 255.0);
  const double g = LinearFromSRGB(Color.g / 255.0);
  const double b = LinearFromSRGB(Color.b / 255.0);
  const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
  const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
  const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
  const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  const double lightness = y > kLabEpsilon ? 116.0 * fy - 16.0 : 903.3 * y;
  TCIELab lab;
  lab.l = LowByteOfTrunc(lightness * 2.55);
  lab.a = int8_t(LowByteOfTrunc((fx - fy) * 500.0));
  lab.b = int8_t(LowByteOfTrunc((fy - fz) * 200.0));
  return lab;
}
