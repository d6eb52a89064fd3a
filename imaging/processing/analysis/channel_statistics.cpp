#include "imaging/processing/analysis/channel_statistics.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowUse;

namespace {

bool UsableMask(TIEMask* Mask) { return Mask && !Mask->IsEmpty(); }

bool Selected(TIEMask* Mask, int32_t x, int32_t y) {
  return !UsableMask(Mask) || Mask->IsPointInside(x + Mask->X1(), y + Mask->Y1());
}

}  // namespace

TRGB IECalcExactAverageColor(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return TRGB{};
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  int64_t r = 0, g = 0, b = 0, n = 0;
  ForEachRow(Bitmap, y1, y2, TRowUse::kRead, [&](const uint8_t* bytes, int32_t y) {
    const auto* row = reinterpret_cast<const TRGB*>(bytes);
    for (int32_t x = x1; x < x2; ++x) {
      if (!Selected(Mask, x, y)) continue;
      r += row[x].r;
      g += row[x].g;
      b += row[x].b;
      ++n;
    }
  });
  if (n == 0) return TRGB{};
  return TRGB{uint8_t(b / n), uint8_t(g / n), uint8_t(r / n)};
}

TRGB IECalcAverageColor(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t& HueRange, int32_t SampleCount, bool InsideCircle) {
  TRGB result{};
  if (!Bitmap || Bitmap->IsEmpty()) return result;
  const double cx = (double(x2) + x1 - 1) / 2, cy = (double(y1) + y2 - 1) / 2, rx = (double(x2) - x1) / 2;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  const int32_t dx = x2 - x1, dy = y2 - y1;
  if (dx <= 0 || dy <= 0) return result;
  const int32_t side = std::max(int32_t(std::trunc(std::sqrt(std::max(SampleCount, 0)))), 5);
  const int32_t nx = std::min(side, dx), ny = std::min(side, dy);
  if (nx < 2 || ny < 2) return Bitmap->GetPixels(x1, y1);
  int64_t r = 0, g = 0, b = 0, n = 0;
  int32_t hueMin = 359, hueMax = 0;
  for (int32_t j = 0; j < ny; ++j) {
    const int32_t y = y1 + j * (dy / (ny - 1));
    for (int32_t i = 0; i < nx; ++i) {
      const int32_t x = x1 + i * (dx / (nx - 1));
      bool counts;
      if (UsableMask(Mask))
        counts = Mask->IsPointInside(x + Mask->X1(), y + Mask->Y1());
      else
        // A rectangle of width 1 has no circle to test against.
        counts = !InsideCircle || rx <= 0 ||
                 ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / rx) * ((y - cy) / rx) <= 1;
      if (!counts) continue;
      const TRGB c = Bitmap->GetPixels(std::min(x, Bitmap->Width() - 1), std::min(y, Bitmap->Height() - 1));
      r += c.r;
      g += c.g;
      b += c.b;
      ++n;
      int32_t h, s, v;
      RGBToHSV99(c, h, s, v);
      hueMin = std::min(hueMin, h);
      hueMax = std::max(hueMax, h);
    }
  }
  if (n > 0) {
    HueRange = hueMax - hueMin;
    return TRGB{uint8_t(b / n), uint8_t(g / n), uint8_t(r / n)};
  }
  HueRange = 0;
  return IECalcExactAverageColor(Bitmap, Mask, x1, y1, x2, y2);
}

TRGB IECalcBorderSampleAverage(TIEBitmap* Bitmap) {
  if (!Bitmap || Bitmap->IsEmpty()) return TRGB{};
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const int32_t xs[3] = {0, W / 2, W - 1}, ys[3] = {0, H / 2, H - 1};
  int32_t r = 0, g = 0, b = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1) continue;
      const TRGB c = Bitmap->GetPixels(xs[i], ys[j]);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  return TRGB{uint8_t(b / 8), uint8_t(g / 8), uint8_t(r / 8)};
}

void IECalcChannelStdDev(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& R,
                         double& G, double& B) {
  R = G = B = 0;
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  int32_t mr, mg, mb;
  IEAverageChannels(Bitmap, mr, mg, mb);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  double sr = 0, sg = 0, sb = 0;
  int64_t n = 0;
  ForEachRow(Bitmap, y1, y2, TRowUse::kRead, [&](const uint8_t* bytes, int32_t y) {
    const auto* row = reinterpret_cast<const TRGB*>(bytes);
    for (int32_t x = x1; x < x2; ++x) {
      if (!Selected(Mask, x, y)) continue;
      sr += double(row[x].r - mr) * (row[x].r - mr);
      sg += double(row[x].g - mg) * (row[x].g - mg);
      sb += double(row[x].b - mb) * (row[x].b - mb);
      ++n;
    }
  });
  if (n == 0) return;
  R = std::sqrt(sr / double(n));
  G = std::sqrt(sg / double(n));
  B = std::sqrt(sb / double(n));
}

double IECalcStdDev(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  double r, g, b;
  IECalcChannelStdDev(Bitmap, Mask, x1, y1, x2, y2, r, g, b);
  return (r + g + b) / 3;
}

void IEAverageChannels(TIEBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B) {
  R = G = B = 128;
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const TIEPixelFormat f = Bitmap->PixelFormat();
  // 64-bit sums: a 16-bit row of 100000 pixels overflows 32 bits.
  int64_t ar = 0, ag = 0, ab = 0;
  ForEachRow(Bitmap, 0, H, TRowUse::kRead, [&](const uint8_t* row, int32_t) {
    int64_t sr = 0, sg = 0, sb = 0;
    for (int32_t x = 0; x < W; ++x) {
      int64_t r = 0, g = 0, b = 0;
      switch (f) {
        case ie1g: r = g = b = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
        case ie8p: {
          const TRGB c = Bitmap->GetPalette(row[x]);
          r = c.r;
          g = c.g;
          b = c.b;
          break;
        }
        case ie8g: r = g = b = row[x]; break;
        case ie16g: r = g = b = reinterpret_cast<const uint16_t*>(row)[x]; break;
        case ie24RGB:
        case ie32RGB: {
          const uint8_t* p = row + size_t(x) * (f == ie24RGB ? 3 : 4);
          b = p[0];
          g = p[1];
          r = p[2];
          break;
        }
        case ie32f: {
          const float v = reinterpret_cast<const float*>(row)[x];
          // NaN or out-of-range samples count as the nearest end.
          r = g = b = std::isfinite(v) ? int64_t(std::trunc(std::clamp(double(v), -1e6, 1e6) * 255)) : 0;
          break;
        }
        case ieCMYK: {
          const TRGB c = IECMYKToRGB(reinterpret_cast<const TCMYK*>(row)[x]);
          r = c.r;
          g = c.g;
          b = c.b;
          break;
        }
        case ieCIELab: {
          const TRGB c = CIELabToRGB(reinterpret_cast<const TCIELab*>(row)[x]);
          r = c.r;
          g = c.g;
          b = c.b;
          break;
        }
        case ie48RGB: {
          // Reduced to 8 bits, like the other formats' results.
          const TRGB48 c = reinterpret_cast<const TRGB48*>(row)[x];
          r = c.r >> 8;
          g = c.g >> 8;
          b = c.b >> 8;
          break;
        }
        default: break;
      }
      sr += r;
      sg += g;
      sb += b;
    }
    ar += sr / W;
    ag += sg / W;
    ab += sb / W;
  });
  R = int32_t(ar / H);
  G = int32_t(ag / H);
  B = int32_t(ab / H);
}

bool IEHasPartialAlpha(TIEBitmap* Bitmap) {
  if (!Bitmap || !Bitmap->HasAlphaChannel(false)) return false;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  for (int32_t y = 0; y < alpha->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha->GetScanline(y));
    if (!row) continue;
    for (int32_t x = 0; x < alpha->Width(); ++x)
      if (row[x] != 0 && row[x] != 255) return true;
  }
  return false;
}

bool DIBIsGrayPalette(TBitmap* Bitmap) {
  if (!Bitmap) return true;
  const int32_t n = std::min(Bitmap->PaletteCount(), 256);
  std::vector<TRGBQuad> table(size_t(std::max(n, 0)));
  const int32_t got = n > 0 ? Bitmap->GetDIBColorTable(0, n, table.data()) : 0;
  for (int32_t i = 0; i < got; ++i)
    if (table[size_t(i)].rgbRed != i || table[size_t(i)].rgbGreen != i || table[size_t(i)].rgbBlue != i) return false;
  return true;
}
