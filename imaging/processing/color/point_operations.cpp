#include "imaging/processing/color/point_operations.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

inline uint8_t ClampByte(double v) {
  if (!(v > 0)) return 0;  // NaN as well
  return v >= 255 ? 255 : uint8_t(v);
}
inline uint8_t ClampInt(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }
inline uint8_t RoundByte(double v) { return ClampByte(std::nearbyint(v)); }

// Runs Pixel(p) on the blue, green, red bytes of every pixel of the
// rectangle when the bitmap's format is allowed.
template <class Fn>
void ForPixels(TIEBitmap* Bitmap, bool Allow32, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               const TProgressRec& Progress, Fn Pixel) {
  if (!Bitmap) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie24RGB && !(Allow32 && f == ie32RGB)) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1) return;
  const size_t n = size_t(Bitmap->BitCount() / 8);
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, y2, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t) {
    for (int32_t x = x1; x < x2; ++x) Pixel(row + size_t(x) * n);
  });
}

template <class Table>
void ApplyTables(TIEBitmap* Bitmap, bool Allow32, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TProgressRec& Progress, const Table& R, const Table& G, const Table& B) {
  ForPixels(Bitmap, Allow32, x1, y1, x2, y2, Progress, [&](uint8_t* p) {
    p[0] = B[p[0]];
    p[1] = G[p[1]];
    p[2] = R[p[2]];
  });
}

}  // namespace

int32_t IEGrayFromRGB(const TRGB& Pixel, int32_t wr, int32_t wg, int32_t wb) {
  return (wr * Pixel.r + wg * Pixel.g + wb * Pixel.b) / 100;
}

void IEConvertToGray(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress) {
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  ForPixels(Bitmap, false, x1, y1, x2, y2, Progress, [&](uint8_t* p) {
    // Coefficients summing above 100 would leave the byte range.
    const uint8_t v = ClampInt((int64_t(p[2]) * cr + int64_t(p[1]) * cg + int64_t(p[0]) * cb) / 100);
    p[0] = p[1] = p[2] = v;
  });
}

void IEConvertToSepia(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Depth,
                      const TProgressRec& Progress) {
  const int32_t d = int32_t(uint32_t(Depth) & 0xFF);
  ForPixels(Bitmap, false, x1, y1, x2, y2, Progress, [&](uint8_t* p) {
    const int32_t o = (p[0] + p[1] + p[2]) / 3;
    p[2] = uint8_t(std::min(o + 2 * d, 255));
    p[1] = uint8_t(std::min(o + d, 255));
    p[0] = uint8_t(o);
  });
}

void IEContrast(TIEBitmap* Bitmap, double vv, int32_t MeanR, int32_t MeanG, int32_t MeanB, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2, const TProgressRec& Progress) {
  if (!std::isfinite(vv)) return;
  const double r = vv >= 0 ? vv / 10 + 1 : 1 - std::sqrt(-vv) / 10;
  uint8_t TR[256], TG[256], TB[256];
  for (int i = 0; i < 256; ++i) {
    TR[i] = RoundByte(MeanR + (i - MeanR) * r);
    TG[i] = RoundByte(MeanG + (i - MeanG) * r);
    TB[i] = RoundByte(MeanB + (i - MeanB) * r);
  }
  ApplyTables(Bitmap, true, x1, y1, x2, y2, Progress, TR, TG, TB);
}

void IEIntensityRGBBitmap(TIEBitmap* Bitmap, int32_t R, int32_t G, int32_t B, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, const TProgressRec& Progress) {
  uint8_t TR[256], TG[256], TB[256];
  for (int i = 0; i < 256; ++i) {
    TR[i] = ClampInt(int64_t(i) + R);
    TG[i] = ClampInt(int64_t(i) + G);
    TB[i] = ClampInt(int64_t(i) + B);
  }
  ApplyTables(Bitmap, true, x1, y1, x2, y2, Progress, TR, TG, TB);
}

void IEAdjustLevelsBitmap(TIEBitmap* Bitmap, int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow,
                          int32_t OutHighlight, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const TProgressRec& Progress) {
  if (Highlight == Shadow) return;
  const double F = MidTone / 255.0;
  const double g = MidTone < 128 ? std::min((1 - 2 * F) * 9 + 1, 9.99)
                   : MidTone > 128 ? std::max(1 - (2 * F - 1), 0.01)
                                   : 1.0;
  uint8_t T[256];
  for (int i = 0; i < 256; ++i) {
    double H = double(i - Shadow) / (double(Highlight) - Shadow) * 255;
    if (MidTone != 128) H = std::pow(std::max(0.0, H) / 255, 1 / g) * 255;
    T[i] = RoundByte(H / 255 * (double(OutHighlight) - OutShadow) + OutShadow);
  }
  ApplyTables(Bitmap, true, x1, y1, x2, y2, Progress, T, T, T);
}

void IEThresholdRGB(TIEBitmap* Bitmap, const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                    const TRGB& UpVal, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress) {
  if (DownLimit == TRGB{0, 0, 0} && UpLimit == TRGB{255, 255, 255}) return;
  uint8_t TR[256], TG[256], TB[256];
  for (int i = 0; i < 256; ++i) {
    TR[i] = i <= DownLimit.r ? DownVal.r : (i > UpLimit.r ? UpVal.r : uint8_t(i));
    TG[i] = i <= DownLimit.g ? DownVal.g : (i > UpLimit.g ? UpVal.g : uint8_t(i));
    TB[i] = i <= DownLimit.b ? DownVal.b : (i > UpLimit.b ? UpVal.b : uint8_t(i));
  }
  ApplyTables(Bitmap, true, x1, y1, x2, y2, Progress, TR, TG, TB);
}

void IEThresholdLevels(TIEBitmap* Bitmap, int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue,
                       int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress) {
  // A low threshold of 0 lifts nothing (so that (0, 255) is the identity).
  const double d1 = LoThreshold == 0 ? INFINITY : 255.0 / LoThreshold;
  const double d2 = HiThreshold == 0 ? 255 : 255.0 / HiThreshold;
  uint8_t T[256], I[256];
  for (int i = 0; i < 256; ++i) {
    int64_t t = ClampByte(std::trunc(i + (255 - i) / d1));
    if (t > LoThreshold) t = int64_t(ClampByte(std::trunc(t / d2)));
    T[i] = uint8_t(t);
    I[i] = uint8_t(i);
  }
  ApplyTables(Bitmap, false, x1, y1, x2, y2, Progress, Red ? T : I, Green ? T : I, Blue ? T : I);
}
