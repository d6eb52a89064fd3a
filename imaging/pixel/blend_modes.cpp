// The blend modes. Channel modes work on the three channel pairs one by one;
// the HSL, YCbCr, grey and stereo modes treat the pixel as a whole.
#include "imaging/pixel/blend_modes.h"

#include "imaging/pixel/settings_values.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/value_helpers.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>

namespace {

std::array<int32_t, 256> gInterpolation{};

// One channel of modes 1 to 30; D and S are 0..255 and so is the result.
inline int32_t BlendChannel(TIERenderOperation Op, int32_t S, int32_t D) {
  switch (Op) {
    case ielAdd: return IntMin(255, D + S);
    case ielSub: return std::abs(D - S);
    case ielDiv: return D / IntMax(S, 1);
    case ielMul: return int32_t(uint32_t(D * S) >> 8);
    case ielOR: return D | S;
    case ielAND: return D & S;
    case ielXOR: return D ^ S;
    case ielMAX: return IntMax(D, S);
    case ielMIN: return IntMin(D, S);
    case ielAverage: return int32_t(uint32_t(D + S) >> 1);
    case ielScreen: return int32_t(std::trunc(255 - (255 - D) * (255 - S) / 255.0));
    case ielNegation: return 255 - std::abs(255 - D - S);
    case ielExclusion: return D + S - int32_t(uint32_t(D * S) >> 7);
    case ielOverlay:
      return D < 128 ? int32_t(uint32_t(D * S) >> 7) : 255 - int32_t(uint32_t((255 - D) * (255 - S)) >> 7);
    case ielHardLight:
      return S < 128 ? int32_t(uint32_t(D * S) >> 7) : 255 - int32_t(uint32_t((255 - D) * (255 - S)) >> 7);
    case ielSoftLight: {
      const double a = D / 255.0, b = S / 255.0;
      const double r = b < 0.5 ? 2 * a * b + a * a * (1 - 2 * b) : std::sqrt(a) * (2 * b - 1) + 2 * a * (1 - b);
      return int32_t(std::trunc(255 * r));
    }
    case ielXFader: {
      const int32_t m = int32_t(uint32_t(D * S) >> 8);
      const int32_t k = int32_t(uint32_t((255 - D) * (255 - S)) >> 8);
      return m + int32_t(uint32_t(D * (255 - m - k)) >> 8);
    }
    case ielColorEdge: return S == 255 ? 255 : IntMin(255, (D * 256) / (255 - S));
    case ielColorBurn: return S == 0 ? 0 : IntMax(0, 255 - ((255 - D) * 256) / S);
    case ielInverseColorDodge: return D == 255 ? 255 : IntMin(255, (S * 256) / (255 - D));
    case ielInverseColorBurn: return D == 0 ? 0 : IntMax(0, 255 - ((255 - S) * 256) / D);
    case ielSoftDodge:
      if (D + S < 256) return S == 255 ? 255 : IntMin(255, (D * 128) / (255 - S));
      return IntMax(0, 255 - ((255 - S) * 128) / D);
    case ielSoftBurn:
      if (D + S < 256) return D == 255 ? 255 : IntMin(255, (S * 128) / (255 - D));
      return IntMax(0, 255 - ((255 - D) * 128) / S);
    case ielReflect: return S == 255 ? 255 : IntMin(255, (D * D) / (255 - S));
    case ielGlow: return D == 255 ? 255 : IntMin(255, (S * S) / (255 - D));
    case ielFreeze: return S == 0 ? 0 : IntMax(0, 255 - ((255 - D) * (255 - D)) / S);
    case ielEat: return D == 0 ? 0 : IntMax(0, 255 - ((255 - S) * (255 - S)) / D);
    case ielSubtractive: return IntMax(0, D + S - 256);
    case ielInterpolation: return IntMin(255, gInterpolation[size_t(D)] + gInterpolation[size_t(S)]);
    case ielStamp: return IntMax(0, IntMin(255, D + 2 * S - 256));
    default: return D;
  }
}

inline void BlendChannels(TIERenderOperation Op, const TRGB& S, TRGB& D) {
  D.r = uint8_t(BlendChannel(Op, S.r, D.r));
  D.g = uint8_t(BlendChannel(Op, S.g, D.g));
  D.b = uint8_t(BlendChannel(Op, S.b, D.b));
}

int32_t GreyOf(const TRGB& c, int32_t cR, int32_t cG, int32_t cB) {
  // Coefficients are percentages; 64 bits so that odd settings cannot overflow.
  return int32_t((int64_t(c.r) * cR + int64_t(c.g) * cG + int64_t(c.b) * cB) / 100);
}

void BlendDubois(const TRGB& S, TRGB& D) {
  const double Lr = D.r, Lg = D.g, Lb = D.b;
  const double Rr = S.r, Rg = S.g, Rb = S.b;
  auto toByte = [](double v) { return ClampByte(int32_t(ClampFloat(std::nearbyint(v), -1, 256))); };
  const uint8_t r =
      toByte(0.4561 * Lr + 0.500484 * Lg + 0.176381 * Lb - 0.0434706 * Rr - 0.0879388 * Rg - 0.00155529 * Rb);
  const uint8_t g =
      toByte(-0.0400822 * Lr - 0.0378246 * Lg - 0.0157589 * Lb + 0.378476 * Rr + 0.73364 * Rg - 0.0184503 * Rb);
  const uint8_t b =
      toByte(-0.0152161 * Lr - 0.0205971 * Lg - 0.00546856 * Lb - 0.0721527 * Rr - 0.112961 * Rg + 1.2264 * Rb);
  D.r = r;
  D.g = g;
  D.b = b;
}

}  // namespace

void BuildInterpolationTable() {
  // Filled once: a later call (another start-up) must not write under the
  // feet of threads that are blending.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 256; ++i)
      gInterpolation[size_t(i)] = int32_t(std::nearbyint(64 - 64 * std::cos(i * std::numbers::pi / 255)));
  });
}

const std::array<int32_t, 256>& InterpolationTable() { return gInterpolation; }

void BlendRGBPixel(const TRGB& Source, TRGB& Dest, TIERenderOperation Operation, int32_t Row) {
  switch (Operation) {
    case ielNormal: Dest = Source; return;
    case ielAdd: case ielSub: case ielDiv: case ielMul: case ielOR: case ielAND: case ielXOR: case ielMAX:
    case ielMIN: case ielAverage: case ielScreen: case ielNegation: case ielExclusion: case ielOverlay:
    case ielHardLight: case ielSoftLight: case ielXFader: case ielColorEdge: case ielColorBurn:
    case ielInverseColorDodge: case ielInverseColorBurn: case ielSoftDodge: case ielSoftBurn: case ielReflect:
    case ielGlow: case ielFreeze: case ielEat: case ielSubtractive: case ielInterpolation: case ielStamp:
      BlendChannels(Operation, Source, Dest);
      return;
    case ielRed: Dest.r = Source.r; return;
    case ielGreen: Dest.g = Source.g; return;
    case ielBlue: Dest.b = Source.b; return;
    case ielHue:
    case ielSaturation:
    case ielColor:
    case ielLuminosity: {
      double sh, ss, sl, dh, ds, dl;
      RGBToHSL(Source, sh, ss, sl);
      RGBToHSL(Dest, dh, ds, dl);
      if (Operation == ielHue) Dest = HSLToRGB(sh, ds, dl);
      else if (Operation == ielSaturation) Dest = HSLToRGB(dh, ss, dl);
      else if (Operation == ielColor) Dest = HSLToRGB(sh, ss, dl);
      else Dest = HSLToRGB(dh, ds, sl);
      return;
    }
    case ielStereoBW: {
      int32_t cR, cG, cB;
      IEPixelSettings().GrayCoefficients(cR, cG, cB);
      const uint8_t left = ClampByte(GreyOf(Dest, cR, cG, cB));
      const uint8_t right = ClampByte(GreyOf(Source, cR, cG, cB));
      Dest.r = left;
      Dest.g = right;
      Dest.b = right;
      return;
    }
    case ielStereoColor:
      Dest.g = Source.g;
      Dest.b = Source.b;
      return;
    case ielStereoColorDubois: BlendDubois(Source, Dest); return;
    case ielStereoEven:
      if ((uint32_t(Row) & 1u) == 0) Dest = Source;
      return;
    case ielStereoOdd:
      if ((uint32_t(Row) & 1u) != 0) Dest = Source;
      return;
    case ielLuminosity2: {
      int32_t sy, scb, scr, dy, dcb, dcr;
      RGBToYCbCr(Source, sy, scb, scr);
      RGBToYCbCr(Dest, dy, dcb, dcr);
      Dest = YCbCrToRGB(sy, dcb, dcr);
      return;
    }
    case ielStereoRedGreen:
      Dest.g = Source.g;
      Dest.b = 0;
      return;
  }
  // Any other ordinal: Dest stays as it is.
}
