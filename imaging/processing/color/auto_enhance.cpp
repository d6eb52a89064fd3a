#include "imaging/processing/color/auto_enhance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/row_access.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Round (halves to even) limited to a byte; the limit comes first so that
// a huge value never overflows the integer, and a value that is not a
// number gives 0.
uint8_t RoundByte(double v) {
  if (!(v > 0)) return 0;
  return ClampByte(int32_t(std::nearbyint(std::min(v, 256.0))));
}

// The pixels of a 24-bit bitmap as W x H x 3 bytes.
std::vector<uint8_t> Pixels(TIEBitmap* b) { return proc_rows::ReadPlane(b, size_t(b->Width()) * 3); }

}  // namespace

int32_t IEEnhanceReductionFactor(int32_t W, int32_t H, int32_t SubsampledSize) {
  if (SubsampledSize < 1 || W < 1 || H < 1) return 1;
  const int32_t f = int32_t(std::trunc(double(W) / SubsampledSize));
  return std::clamp(f, 1, std::min(W, H));
}

void IECheckAutoEnhance1(int32_t W, int32_t H, int32_t SubsampledSize, int32_t Neighbour) {
  if (SubsampledSize < 1) throw EIEException("Invalid subsampled size");
  if (Neighbour < 0) throw EIEException("Invalid neighbour");
  if (W < 1 || H < 1) return;
  const int32_t f = IEEnhanceReductionFactor(W, H, SubsampledSize);
  if (int64_t(W / f) * (H / f) > kIEMaxEnhanceReducedPixels)
    throw EIEException("Subsampled size too large for the image");
}

void UpsampleEnhancementBitmap(TIEBitmap* Reduced, TIEBitmap* Enhanced, TIEBitmap* Bitmap, int32_t Neighbour,
                               const TIEProgressEvent& OnProgress, TObject* Sender, int32_t Base, double Span) {
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const int32_t w = Reduced->Width(), h = Reduced->Height();
  if (W < 1 || H < 1 || w < 1 || h < 1) return;
  const std::vector<uint8_t> S = Pixels(Reduced), E = Pixels(Enhanced);
  const double ratio = double(W) / w;
  int32_t last = -1;
  // The report follows each pixel, not each row.
  ForEachRow(Bitmap, 0, H, TRowUse::kWrite, [&](uint8_t* row, int32_t Y) {
    const int32_t o = int32_t(std::trunc(Y / ratio));
    const int32_t r0 = std::max(0, o - 1), r1 = std::min(h - 1, o + 1);
    for (int32_t X = 0; X < W; ++X) {
      const int32_t u = int32_t(std::trunc(X / ratio));
      const int32_t c0 = int32_t(std::max<int64_t>(0, int64_t(u) - Neighbour));
      const int32_t c1 = int32_t(std::min<int64_t>(w - 1, int64_t(u) + Neighbour));
      for (int k = 0; k < 3; ++k) {
        const int32_t v = row[X * 3 + k];
        int32_t bestHi = 100000, bestLo = 100000;
        int32_t hi = 255, hiE = 255, lo = 0, loE = 0;
        bool haveHi = false, haveLo = false;
        for (int32_t i = r0; i <= r1; ++i)
          for (int32_t j = c0; j <= c1; ++j) {
            const size_t at = (size_t(i) * size_t(w) + size_t(j)) * 3 + size_t(k);
            const int32_t c = S[at];
            if (c >= v && c - v < bestHi) {
              bestHi = c - v;
              hi = c;
              hiE = E[at];
              haveHi = true;
            }
            if (c <= v && v - c < bestLo) {
              bestLo = v - c;
              lo = c;
              loE = E[at];
              haveLo = true;
            }
          }
        if (!haveHi) hi = hiE = 255;
        if (!haveLo) lo = loE = 0;
        const double nv = double((v - lo) * (hiE - loE)) / std::max(1, hi - lo) + loE;
        row[X * 3 + k] = RoundByte(nv);
      }
      ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(Base + double(Y) / H * Span)), last);
    }
  });
}

void AutoVazuzAdhance1Bitmap(TIEBitmap* Bitmap, int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour,
                             const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() < 1 || Bitmap->Height() < 1) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  IECheckAutoEnhance1(W, H, SubsampledSize, Neighbour);
  const double s = std::tan(Slope * std::numbers::pi / 180);
  const double L = Cut / 100.0 * s * 255;
  const int32_t f = IEEnhanceReductionFactor(W, H, SubsampledSize);

  TIEBitmap reduced;
  if (!reduced.Allocate(W / f, H / f, ie24RGB))
    throw EIEException("Not enough memory for the work image");
  IEResampleBitmap(Bitmap, &reduced, rfNone, {}, nullptr);
  reduced.RemoveAlphaChannel(false);
  const int32_t w = reduced.Width(), h = reduced.Height();
  const size_t n = size_t(w) * size_t(h);
  const std::vector<uint8_t> S = Pixels(&reduced);

  std::vector<float> D(n);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) D[size_t(y) * size_t(w) + size_t(x)] = float(std::sqrt(double(x * x + y * y)));
  D[0] = 1000000;

  std::vector<double> T(n);
  std::vector<float> R(n * 3);
  double mx[3] = {-100000, -100000, -100000}, mn[3] = {100000, 100000, 100000};
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, [&](int32_t Index, int32_t Count) {
    return int32_t(std::trunc(double(Index) / Count * 50));
  });
  ForEachRow(0, h, progress, [&](int32_t y) {
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j)
          T[size_t(i) * size_t(w) + size_t(j)] = D[size_t(std::abs(y - i)) * size_t(w) + size_t(std::abs(x - j))];
      const size_t self = size_t(y) * size_t(w) + size_t(x);
      for (int k = 0; k < 3; ++k) {
        const int32_t c = S[self * 3 + size_t(k)];
        double sum = 0, amax = 0;
        for (size_t p = 0; p < n; ++p) {
          double e = s * (c - S[p * 3 + size_t(k)]);
          if (e > L)
            e = L;
          else if (e < -L)
            e = -L;
          if (std::fabs(e) > amax) amax = std::fabs(e);
          sum += e / T[p];
        }
        double b = 0;
        for (size_t p = 0; p < n; ++p) b += amax / T[p];
        if (b == 0) b = 1;
        const float r = float(sum / b);
        R[self * 3 + size_t(k)] = r;
        if (double(r) > mx[k]) mx[k] = r;
        if (double(r) < mn[k]) mn[k] = r;
      }
    }
  });

  double scale[3];
  for (int k = 0; k < 3; ++k) scale[k] = mx[k] != mn[k] ? 255 / (mx[k] - mn[k]) : 255;
  TIEBitmap enhanced;
  if (!enhanced.Allocate(w, h, ie24RGB)) throw EIEException("Not enough memory for the work image");
  ForEachRow(&enhanced, 0, h, TRowUse::kWrite, [&](uint8_t* row, int32_t y) {
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k);
        row[x * 3 + k] = RoundByte(scale[k] * (double(R[at]) - mn[k]));
      }
  });
  UpsampleEnhancementBitmap(&reduced, &enhanced, Bitmap, Neighbour, OnProgress, Sender, 50, 50.0);
}
