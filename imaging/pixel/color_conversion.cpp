// Colour-space conversion of single colours.
#include "imaging/pixel/color_conversion.h"

#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/value_helpers.h"

#include <cmath>

namespace {

// ClampByte(Round(x)) and ClampByte(Trunc(x)) taken on the double, so that a
// value beyond the integer range (or a NaN, which gives 0) stays defined.
uint8_t RoundClampByte(double x) {
  if (!(x > 0)) return 0;
  const double r = std::nearbyint(x);
  return r >= 255 ? uint8_t(255) : uint8_t(r);
}

uint8_t TruncClampByte(double x) {
  if (!(x > 0)) return 0;
  const double t = std::trunc(x);
  return t >= 255 ? uint8_t(255) : uint8_t(t);
}

// The hue of the HSV scales, brought into 0..359.
int32_t WrapHue(int64_t H) { return int32_t(((H % 360) + 360) % 360); }

// The hue shared by both HSV scales, from the largest channel Max and the
// spread d (> 0): 60-degree sectors with truncating divisions.
int32_t SectorHue(int32_t r, int32_t g, int32_t b, int32_t Max, int32_t d) {
  int32_t h;
  if (r == Max)
    h = (g - b) * 60 / d;
  else if (g == Max)
    h = (b - r) * 60 / d + 120;
  else
    h = (r - g) * 60 / d + 240;
  return h < 0 ? h + 360 : h;
}

// The six sectors shared by both HSV scales: (R, G, B) from V, p, q, t.
void AssignSector(int32_t Sector, int32_t V, int32_t p, int32_t q, int32_t t, int32_t& R, int32_t& G, int32_t& B) {
  switch (Sector) {
    case 0: R = V, G = t, B = p; break;
    case 1: R = q, G = V, B = p; break;
    case 2: R = p, G = V, B = t; break;
    case 3: R = p, G = q, B = V; break;
    case 4: R = t, G = p, B = V; break;
    default: R = V, G = p, B = q; break;
  }
}

}  // namespace

void RGBToHSL(const TRGB& c, double& H, double& S, double& L) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double mx = FloatMax(FloatMax(r, g), b);
  const double mn = FloatMin(FloatMin(r, g), b);
  L = (mx + mn) / 2;
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  S = L < 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
  const double d = mx - mn;
  if (r == mx)
    H = (g - b) / d;
  else if (g == mx)
    H = 2 + (b - r) / d;
  else
    H = 4 + (r - g) / d;
  H = H / 6;
  if (H < 0) H = H + 1;
}

double HueToChannel(double m1, double m2, double h) {
  if (h < 0) h = h + 1;
  if (h > 1) h = h - 1;
  if (6 * h < 1) return m1 + (m2 - m1) * h * 6;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
  return m1;
}

TRGB HSLToRGB(double H, double S, double L) {
  if (H < 0) H = H + 1;
  if (H > 1) H = H - 1;
  S = ClampFloat(S, 0, 1);
  L = ClampFloat(L, 0, 1);
  double r, g, b;
  if (S == 0) {
    r = g = b = L;
  } else {
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    r = HueToChannel(m1, m2, H + 1.0 / 3.0);
    g = HueToChannel(m1, m2, H);
    b = HueToChannel(m1, m2, H - 1.0 / 3.0);
  }
  return MakeRGB(RoundClampByte(r * 255), RoundClampByte(g * 255), RoundClampByte(b * 255));
}

void HSLToRGB(TRGB& c, double H, double S, double L) { c = HSLToRGB(H, S, L); }

void TColorToHSL(TColor Color, double& H, double& S, double& L) { RGBToHSL(TColorToRGB(Color), H, S, L); }

TColor HSLToTColor(double H, double S, double L) { return RGBToTColor(HSLToRGB(H, S, L)); }

double RGBLightness(const TRGB& c) {
  const int32_t mx = IntMax3(c.r, c.g, c.b);
  const int32_t mn = IntMin3(c.r, c.g, c.b);
  return (mx + mn) / 2.0;
}

void MinMax3(int32_t A, int32_t B, int32_t C, int32_t& Min, int32_t& Max) {
  Min = IntMin3(A, B, C);
  Max = IntMax3(A, B, C);
}

void RGBToHSV99(const TRGB& c, int32_t& H, int32_t& S, int32_t& V) {
  const int32_t r = int32_t(std::nearbyint(c.r / 255.0 * 99));
  const int32_t g = int32_t(std::nearbyint(c.g / 255.0 * 99));
  const int32_t b = int32_t(std::nearbyint(c.b / 255.0 * 99));
  int32_t mn;
  MinMax3(r, g, b, mn, V);
  const int32_t d = V - mn;
  S = V == 0 ? 0 : d * 99 / V;
  H = S == 0 ? 0 : SectorHue(r, g, b, V, d);
}

TRGB HSV99ToRGB(int32_t H, int32_t S, int32_t V) {
  // Every hue is brought into 0..359 (a single turn of correction only
  // covered -360..720 and left other hues without a sector).
  const int32_t h = WrapHue(H);
  S = ClampInt(S, 0, 99);
  V = ClampInt(V, 0, 99);
  int32_t R, G, B;
  if (S == 0) {
    R = G = B = V;
  } else {
    const int32_t f = h % 60;
    const int32_t sector = h / 60;
    const int32_t sv = V * S;
    const int32_t p = V - sv / 99;
    const int32_t q = V - sv * f / 5940;
    const int32_t t = V - sv * (60 - f) / 5940;
    AssignSector(sector, V, p, q, t, R, G, B);
  }
  auto scale = [](int32_t x) { return RoundClampByte(x / 99.0 * 255); };
  return MakeRGB(scale(R), scale(G), scale(B));
}

void HSV99ToRGB(TRGB& c, int32_t H, int32_t S, int32_t V) { c = HSV99ToRGB(H, S, V); }

void RGBToHSV360(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint16_t& S, uint16_t& V) {
  int32_t mn, mx;
  MinMax3(R, G, B, mn, mx);
  const int32_t d = mx - mn;
  const int32_t s = mx == 0 ? 0 : d * 255 / mx;
  H = uint16_t(s == 0 ? 0 : SectorHue(R, G, B, mx, d));
  S = uint16_t(s);
  V = uint16_t(mx);
}

void HSV360ToRGB(uint16_t H, uint16_t S, uint16_t V, uint8_t& R, uint8_t& G, uint8_t& B) {
  // Saturation and value beyond 255 would leave the byte range: they are held
  // at 255, and every hue is brought into 0..359.
  const int32_t s = IntMin(S, 255);
  const int32_t v = IntMin(V, 255);
  if (s == 0) {
    R = G = B = uint8_t(v);
    return;
  }
  const int32_t h = WrapHue(H);
  const int32_t f = h % 60;
  const int32_t sector = h / 60;
  const int32_t sv = v * s;
  const int32_t p = v - sv / 255;
  const int32_t q = v - sv * f / 15300;
  const int32_t t = v - sv * (60 - f) / 15300;
  int32_t r, g, b;
  AssignSector(sector, v, p, q, t, r, g, b);
  R = uint8_t(r);
  G = uint8_t(g);
  B = uint8_t(b);
}

void RGBToYCbCr(const TRGB& c, int32_t& Y, int32_t& Cb, int32_t& Cr) {
  const double R = c.r, G = c.g, B = c.b;
  Y = TruncClampByte(0.299 * R + 0.587 * G + 0.114 * B);
  Cb = TruncClampByte(-0.16874 * R - 0.33126 * G + 0.5 * B + 128);
  Cr = TruncClampByte(0.5 * R - 0.41869 * G - 0.08131 * B + 128);
}

TRGB YCbCrToRGB(int32_t Y, int32_t Cb, int32_t Cr) {
  const double y = Y, cb = Cb - 128.0, cr = Cr - 128.0;
  return MakeRGB(TruncClampByte(y + 1.402 * cr), TruncClampByte(y - 0.34414 * cb - 0.71414 * cr),
                 TruncClampByte(y + 1.772 * cb));
}

void YCbCrToRGB(TRGB& Pixel, int32_t Y, int32_t Cb, int32_t Cr) { Pixel = YCbCrToRGB(Y, Cb, Cr); }

void YUVToRGB(int32_t Y, int32_t U, int32_t V, TRGB& Pixel) {
  const double y = 1.164 * (Y - 16.0);
  Pixel.b = RoundClampByte(y + 2.018 * (U - 128.0));
  Pixel.g = RoundClampByte(y - 0.813 * (V - 128.0) - 0.391 * (U - 128.0));
  Pixel.r = RoundClampByte(y + 1.596 * (V - 128.0));
}
