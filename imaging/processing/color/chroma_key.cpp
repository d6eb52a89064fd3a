#include "imaging/processing/color/chroma_key.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/container/alpha_feather.h"
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/geometry.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/morphology/kfill_noise_removal.h"
#include "platform/graphics/font.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

bool UsableMask(TIEMask* Mask) { return Mask && !Mask->IsEmpty(); }

// The per-pixel key test shared by the bitmap and the brush routines.
struct TKeyTest {
  double Cb = 0, Cr = 0, Limit = 0;
  int32_t Hue = 0, Sat = 0, Saturation = 0;
  bool LowSaturated = false;

  TKeyTest(const TRGB& Key, double Tolerance, int32_t SaturationLimit)
      : Limit(Tolerance / 3), Saturation(SaturationLimit) {
    IERGBToCbCr(Key, Cb, Cr);
    int32_t v;
    RGBToHSV99(Key, Hue, Sat, v);
    LowSaturated = Sat <= kIELowSaturationKey;
  }
  // s: the pixel's saturation on the 0..99 scale.
  bool IsKey(const TRGB& p, int32_t s) const {
    double cb, cr;
    IERGBToCbCr(p, cb, cr);
    // A NaN tolerance makes no pixel close.
    const bool close = Limit >= std::sqrt(((cb - Cb) * (cb - Cb) + (cr - Cr) * (cr - Cr)) / 2);
    return close && (LowSaturated ? s <= Saturation : s >= Saturation);
  }
};

}  // namespace

void IERGBToCbCr(const TRGB& c, double& Cb, double& Cr) {
  Cb = c.r * -0.000661725490196 - c.g * 0.00129905882353 + c.b * 0.00196078431373 + 0.5;
  Cr = c.r * 0.00196078431373 - c.g * 0.00164192156863 - c.b * 0.000318862745098 + 0.5;
}

double IEChromaDistance(const TRGB& a, const TRGB& b) {
  double cb1, cr1, cb2, cr2;
  IERGBToCbCr(a, cb1, cr1);
  IERGBToCbCr(b, cb2, cr2);
  return std::sqrt(((cb1 - cb2) * (cb1 - cb2) + (cr1 - cr2) * (cr1 - cr2)) / 2);
}

double IEMaxChromaDistance(TIEBitmap* Bitmap, TIEMask* Mask, const TRGB& Key, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2) {
  if (!Bitmap || Bitmap->IsEmpty()) return 0;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  const bool masked = UsableMask(Mask);
  const bool rgb24 = Bitmap->PixelFormat() == ie24RGB;
  double largest = 0;
  for (int32_t y = y1; y < y2; ++y) {
    const auto* row = rgb24 ? static_cast<const TRGB*>(Bitmap->GetScanline(y)) : nullptr;
    for (int32_t x = x1; x < x2; ++x) {
      if (masked && !Mask->IsPointInside(x + Mask->X1(), y + Mask->Y1())) continue;
      // Other formats are read through the container's colour access, so
      // the measured tolerance means the same for every format.
      const TRGB p = row ? row[x] : Bitmap->GetPixels(x, y);
      largest = std::max(largest, IEChromaDistance(p, Key));
    }
  }
  Bitmap->UnmapAllRows();
  return 3 * largest;
}

void IEGuessChromaKey(TIEBitmap* Bitmap, TRGB& Key, bool WantTolerance, double& Tolerance) {
  Tolerance = kIEDefaultChromaTolerance;
  Key = TRGB{};
  if (!Bitmap || Bitmap->IsEmpty()) return;
  const int32_t cw = Bitmap->Width() / 3, ch = Bitmap->Height() / 3;
  const int32_t sw = MulDiv(cw, 66, 100), sh = MulDiv(ch, 66, 100);
  auto offset = [](int32_t band, int32_t cell, int32_t size) {
    if (band == 0) return MulDiv(cell, 10, 100);
    if (band == 2) return cell - MulDiv(cell, 10, 100) - size;
    return (cell - size) / 2;
  };
  int32_t best = -1;
  TRect bestRect{};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t left = j * cw + offset(j, cw, sw), top = i * ch + offset(i, ch, sh);
      int32_t spread = 0;
      const TRGB avg = IECalcAverageColor(Bitmap, nullptr, left, top, left + sw, top + sh, spread, 225, false);
      if (best < 0 || spread < best) {
        best = spread;
        Key = avg;
        bestRect = TRect{left, top, left + sw, top + sh};
      }
    }
  }
  if (WantTolerance)
    Tolerance = IEMaxChromaDistance(Bitmap, nullptr, Key, bestRect.Left, bestRect.Top, bestRect.Right, bestRect.Bottom);
}

void RemoveChromaKeyBitmap(TIEBitmap* Bitmap, TIEMask* Mask, const TChromaKeyRemoval& Removal,
                           const TIEProgressEvent& OnProgress, TObject* Sender) {
  const TRGB& Key = Removal.Key;
  const double Tolerance = Removal.Tolerance;
  const int32_t Saturation = Removal.Saturation, FeatherEdges = Removal.FeatherEdges;
  const int32_t HueReduction = Removal.HueReduction, MaskValue = Removal.MaskValue;
  const bool RemoveNoise = Removal.RemoveNoise, Invert = Removal.Invert;
  if (!Bitmap || Bitmap->IsEmpty() || Bitmap->PixelFormat() != ie24RGB) return;
  const TKeyTest test(Key, Tolerance, Saturation);
  double e = 2, f = 3;
  switch (HueReduction) {
    case 1:
      e = 8, f = 1;
      break;
    case 2:
      e = 4, f = 1;
      break;
    case 3:
      e = 2, f = 1;
      break;
    case 4:
      e = 2, f = 2;
      break;
    default:
      break;
  }
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  ForEachRow(Bitmap, 0, h, TRowUse::kRead, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    // Pixel and alpha rows are changed one after the other: a file-backed
    // bitmap maps one row of each at a time.
    std::vector<int8_t> newAlpha(size_t(w), -1);  // -1 keep, 0 clear, 1 opaque
    for (int32_t x = 0; x < w; ++x) {
      TRGB& p = row[x];
      int32_t hp, sp, vp;
      RGBToHSV99(p, hp, sp, vp);
      const bool key = test.IsKey(p, sp);
      if (Mask) {
        if (key != Invert) Mask->SetPixel(x, y, MaskValue);
      } else if (key) {
        p = TRGB{255, 255, 255};
        newAlpha[size_t(x)] = 0;
      } else if (HueReduction > 0) {
        // The hue distance is taken without wrapping round the circle.
        const double t = 1 - std::abs(hp - test.Hue) / 180.0;
        if (t > 0) {
          const double u = std::pow(t, e);
          const int32_t s2 = sp - int32_t(std::trunc(sp * u * f));
          p = HSV99ToRGB(hp, std::clamp(s2, 0, 99), vp);
          newAlpha[size_t(x)] = 1;
        }
      }
    }
    auto* arow = proc_rows::RowOf(alpha, y, proc_rows::TRowUse::kWrite);
    for (int32_t x = 0; x < w; ++x)
      if (newAlpha[size_t(x)] >= 0) arow[x] = newAlpha[size_t(x)] ? 255 : 0;
    if (OnProgress) OnProgress(Sender, int32_t(std::trunc(double(y) / h * 100)));
  });
  alpha->UnmapAllRows();
  alpha->SetFull(false);
  if (RemoveNoise) IERemoveNoise(alpha, false, false, 6, 6, false);
  if (!Mask && FeatherEdges > 0) Bitmap->FeatherAlphaEdges(FeatherEdges, false);
  Bitmap->Changed();
}

void RemoveChromaKeyRect(TIEBitmap* Bitmap, const TRect& Rect, bool Elliptic, const TRGB& Key, double Tolerance,
                         int32_t Saturation, int32_t FeatherWidth, uint8_t AlphaValue) {
  if (!Bitmap || Bitmap->IsEmpty() || Bitmap->PixelFormat() != ie24RGB) return;
  const TKeyTest test(Key, Tolerance, Saturation);
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  const int32_t y1 = std::max(0, Rect.Top), y2 = std::min(Rect.Bottom, Bitmap->Height() - 1);
  const int32_t x1 = std::max(0, Rect.Left), x2 = std::min(Rect.Right, Bitmap->Width() - 1);
  std::vector<uint8_t> hits(size_t(std::max(x2 - x1 + 1, 0)));
  for (int32_t y = y1; y <= y2 && x1 <= x2; ++y) {
    const auto* row = reinterpret_cast<const TRGB*>(proc_rows::RowOf(Bitmap, y, proc_rows::TRowUse::kRead));
    for (int32_t x = x1; x <= x2; ++x) {
      bool hit = false;
      if (!Elliptic || PointInEllipse(x, y, Rect)) {
        int32_t hp, sp, vp;
        RGBToHSV99(row[x], hp, sp, vp);
        hit = test.IsKey(row[x], sp);
      }
      hits[size_t(x - x1)] = hit;
    }
    auto* arow = proc_rows::RowOf(alpha, y, proc_rows::TRowUse::kWrite);
    for (int32_t x = x1; x <= x2; ++x)
      if (hits[size_t(x - x1)]) arow[x] = AlphaValue;
  }
  Bitmap->UnmapAllRows();
  alpha->UnmapAllRows();
  if (FeatherWidth > 0) {
    // Grown in 64 bits and cut to the image, so that no bound wraps.
    auto grow = [](int32_t v, int64_t by, int32_t limit) { return int32_t(std::clamp<int64_t>(v + by, -1, limit)); };
    const int32_t W = Bitmap->Width(), H = Bitmap->Height();
    FeatherAlphaRect(Bitmap,
                     TRect{grow(Rect.Left, -int64_t(FeatherWidth), W), grow(Rect.Top, -int64_t(FeatherWidth), H),
                           grow(Rect.Right, FeatherWidth, W), grow(Rect.Bottom, FeatherWidth, H)},
                     FeatherWidth, false);
  }
  alpha->SetFull(false);
}
