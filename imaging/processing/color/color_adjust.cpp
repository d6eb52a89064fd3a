#include "imaging/processing/color/color_adjust.h"

#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <utility>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
uint8_t ClampRound(double v) {
  const double r = std::nearbyint(v);  // halves to the even neighbour
  return uint8_t(std::clamp(r, 0.0, 255.0));
}
int32_t Round(double v) { return int32_t(std::nearbyint(v)); }

bool Usable24(TIEBitmap* Bitmap) {
  return Bitmap && Bitmap->PixelFormat() == ie24RGB && Bitmap->Width() > 0 && Bitmap->Height() > 0;
}

// Pixel(p) changes one pixel (blue, green, red) of every row.
template <class Fn>
void ForPixels(TIEBitmap* Bitmap, TRowProgress Progress, Fn Pixel) {
  const int32_t w = Bitmap->Width();
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite, std::move(Progress), [&](uint8_t* r, int32_t) {
    for (int32_t x = 0; x < w; ++x) Pixel(r + size_t(x) * 3);
  });
}

template <class Fn>
void ForPixels(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender, Fn Pixel) {
  ForPixels(Bitmap, TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore), Pixel);
}

}  // namespace

void AdjustSaturationBitmap(TIEBitmap* Bitmap, int32_t Amount, const TProgressRec& Progress) {
  if (!Usable24(Bitmap)) return;
  const double e = Amount / 100.0;
  // A step of a longer operation: its share (per1) after the steps done (tot).
  const auto percent = [&](int32_t y, int32_t h) {
    return Progress.tot + int32_t(std::trunc(double(y) / h * Progress.per1 * 100));
  };
  ForPixels(Bitmap, TRowProgress::EveryRow(Progress, percent), [&](uint8_t* p) {
    const double R = p[2], G = p[1], B = p[0];
    const double l = 0.3 * R + 0.59 * G + 0.11 * B;
    p[2] = ClampRound((0.7 * R - 0.59 * G - 0.11 * B) * e + l);
    p[1] = ClampRound((-0.3 * R + 0.41 * G - 0.11 * B) * e + l);
    p[0] = ClampRound((-0.3 * R - 0.59 * G + 0.89 * B) * e + l);
  });
}

void AdjustTintBitmap(TIEBitmap* Bitmap, int32_t Amount, bool UseRange, const TRGB& RangeStart, const TRGB& RangeEnd,
                      const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  // The angle and both factors are kept in single precision.
  const float theta = float(Amount * 3.14159 / 180);
  const float c = float(std::cos(double(theta)) * 256), s = float(std::sin(double(theta)) * 256);
  ForPixels(Bitmap, OnProgress, Sender, [&](uint8_t* p) {
    const int32_t R = p[2], G = p[1], B = p[0];
    if (UseRange && R >= RangeStart.r && R <= RangeEnd.r && G >= RangeStart.g && G <= RangeEnd.g && B >= RangeStart.b &&
        B <= RangeEnd.b)
      return;
    const int32_t rd = Round((70 * R - 59 * G - 11 * B) / 100.0);
    const int32_t bd = Round((-30 * R - 59 * G + 89 * B) / 100.0);
    const int32_t y = Round((30 * R + 59 * G + 11 * B) / 100.0);
    const int32_t nb = Round((double(c) * bd - double(s) * rd) / 256);
    const int32_t nr = Round((double(s) * bd + double(c) * rd) / 256);
    const int32_t ng = Round((-51 * nr - 19 * nb) / 100.0);
    p[2] = Clamp255(nr + y);
    p[1] = Clamp255(ng + y);
    p[0] = Clamp255(nb + y);
  });
}

void AdjustBrightnessContrastSaturationBitmap(TIEBitmap* Bitmap, int32_t BrightFactor, int32_t Contrast,
                                              int32_t SatFactor, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  if (Contrast == 100) Contrast = 99;  // 1 / cos(90°) has no finite value
  const double k = Contrast > 0 ? 1 / std::cos(Contrast * 0.015707963267948967) : std::cos(Contrast * 0.015708);
  uint8_t C[256], T[256];
  for (int32_t i = 0; i < 256; ++i) C[i] = ClampRound(k * (i - 170) + 170);
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t v = (int64_t(BrightFactor) * (i - 1) + 256) / 256;  // truncates toward zero
    T[i] = C[std::clamp<int64_t>(v, 0, 255)];
  }
  int32_t S[256], D[256];
  for (int32_t c = 0; c < 256; ++c) {
    // An unsigned shift and a 16-bit store: a negative factor wraps.
    S[c] = uint16_t(uint32_t((c + 1) * SatFactor) >> 8);
    D[c] = c - S[c];
  }
  int32_t D3[768];
  for (int32_t s = 0; s < 768; ++s) D3[s] = D[s / 3];
  ForPixels(Bitmap, OnProgress, Sender, [&](uint8_t* p) {
    const int32_t g = D3[p[0] + p[1] + p[2]];
    p[0] = T[Clamp255(g + S[p[0]])];
    p[1] = T[Clamp255(g + S[p[1]])];
    p[2] = T[Clamp255(g + S[p[2]])];
  });
}

void Contrast3Bitmap(TIEBitmap* Bitmap, int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue,
                     const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (Change == 0 || !Usable24(Bitmap)) return;
  Change = std::clamp(Change, -255, 255);
  Midpoint = std::clamp(Midpoint, -100, 100);
  const double f = Change > 0 ? 1 + Change / 50.0 : 1 / (5 - (Change + 100) / 25.0);
  const int32_t pivot = Midpoint + 100;
  uint8_t L[256];
  for (int32_t i = 0; i < 256; ++i) L[i] = Clamp255(int32_t(std::trunc((i - pivot) * f + pivot)));
  ForPixels(Bitmap, OnProgress, Sender, [&](uint8_t* p) {
    if (DoRed) p[2] = L[p[2]];
    if (DoGreen) p[1] = L[p[1]];
    if (DoBlue) p[0] = L[p[0]];
  });
}

void IntensityBitmap(TIEBitmap* Bitmap, int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB,
                     bool DoRed, bool DoGreen, bool DoBlue, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Usable24(Bitmap)) return;
  // The tables are indexed by the limits: keep them on the table.
  LoLimit = std::clamp(LoLimit, 0, 255);
  HiLimit = std::clamp(HiLimit, 0, 255);
  if (LoLimit == 255 || HiLimit == 0 || HiLimit <= LoLimit || Change == 0 || HiLimit - LoLimit <= 1) return;
  const int32_t mid = int32_t(std::trunc(LoLimit + (HiLimit - LoLimit) / 2.0));
  const double step = double(Change) / (mid - LoLimit);
  int32_t T[256], D[256];
  for (int32_t i = 0; i < 256; ++i) T[i] = i, D[i] = 0;
  double a = 0;  // accumulated, not recomputed, as the bump is walked
  for (int32_t i = LoLimit; i <= mid; ++i) {
    a += step;
    T[i] = int32_t(std::trunc(i + a));
    D[i] = int32_t(std::trunc(a));
  }
  for (int32_t i = mid + 1; i <= HiLimit; ++i) {
    a -= step;
    T[i] = int32_t(std::trunc(i + a));
    D[i] = int32_t(std::trunc(a));
  }
  for (int32_t i = 0; i < 256; ++i) {
    if (Change < 0 && T[i] < 0) T[i] = 0;
    if (Change > 0 && T[i] > 255) T[i] = 255;
  }
  ForPixels(Bitmap, OnProgress, Sender, [&](uint8_t* p) {
    if (UseAverageRGB) {
      const int32_t d = D[(p[0] + p[1] + p[2]) / 3];
      if (DoRed) p[2] = Clamp255(p[2] + d);
      if (DoGreen) p[1] = Clamp255(p[1] + d);
      if (DoBlue) p[0] = Clamp255(p[0] + d);
    } else {
      if (DoRed) p[2] = uint8_t(T[p[2]]);
      if (DoGreen) p[1] = uint8_t(T[p[1]]);
      if (DoBlue) p[0] = uint8_t(T[p[0]]);
    }
  });
}
