// Gaussian blur of a byte rectangle and the 2x antialiasing round trip of
// selection masks.
#include "imaging/container/mask_filters.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- Gaussian kernel -----------------------------------------------------------

constexpr int32_t kMaxHalfWidth = 100;

// Taps[k + R] for k = -R .. R, in 1/65536 units.
struct GaussKernel {
  int32_t R = 0;
  std::vector<uint32_t> Taps;
};

GaussKernel MakeGaussKernel(double Radius) {
  double weights[2 * kMaxHalfWidth + 1];
  double sum = 0;
  for (int32_t j = -kMaxHalfWidth; j <= kMaxHalfWidth; ++j) {
    const double q = j / Radius;
    weights[j + kMaxHalfWidth] = std::exp(-(q * q) / 2);
    sum += weights[j + kMaxHalfWidth];
  }
  uint32_t taps[2 * kMaxHalfWidth + 1];
  for (int32_t i = 0; i < 2 * kMaxHalfWidth + 1; ++i)
    taps[i] = uint32_t(std::nearbyint(weights[i] * 65536 / sum));
  int32_t half = kMaxHalfWidth;
  while (half > 1 && taps[kMaxHalfWidth + half] == 0 && taps[kMaxHalfWidth - half] == 0) --half;
  GaussKernel k;
  k.R = half;
  k.Taps.assign(taps + kMaxHalfWidth - half, taps + kMaxHalfWidth + half + 1);
  return k;
}

// One line of n bytes into Out; samples beyond either end repeat the end pixel.
void GaussLine(const GaussKernel& K, const uint8_t* In, uint8_t* Out, int32_t n) {
  const int32_t last = n - 1;
  for (int32_t x = 0; x < n; ++x) {
    uint32_t acc = 32768;
    for (int32_t k = -K.R; k <= K.R; ++k) {
      const int32_t i = std::clamp(x + k, 0, last);
      acc += K.Taps[size_t(k + K.R)] * In[i];
    }
    Out[x] = uint8_t(acc >> 16);
  }
}

// ---- Separable resampler -------------------------------------------------------

struct Contributor {
  int64_t Index;
  int32_t Weight;
};
using ContributorList = std::vector<Contributor>;

// One list per destination index, corner samples mapped onto corner samples;
// indices beyond an edge are mirrored there.
std::vector<ContributorList> BuildContributors(int64_t DstCount, int64_t SrcCount, double (*f)(double),
                                               double Support) {
  const double s = (SrcCount == 1 || DstCount == 1) ? double(DstCount) / double(SrcCount)
                                                      : double(DstCount - 1) / double(SrcCount - 1);
  std::vector<ContributorList> lists(static_cast<size_t>(DstCount));
  for (int64_t i = 0; i < DstCount; ++i) {
    const bool shrinking = s < 1;
    const double w = shrinking ? Support / s : Support;
    const double c = double(i) / s;
    const int64_t first = int64_t(std::floor(c - w)), last = int64_t(std::ceil(c + w));
    for (int64_t j = first; j <= last; ++j) {
      const double v = shrinking ? f((c - double(j)) * s) * 256 * s : f(c - double(j)) * 256;
      const int32_t weight = int32_t(std::nearbyint(v));
      if (weight == 0) continue;
      const int64_t index = j < 0 ? -j : (j >= SrcCount ? 2 * SrcCount - 1 - j : j);
      lists[size_t(i)].push_back({index, weight});
    }
  }
  return lists;
}

uint8_t Resolve(int64_t Sum, int64_t WeightSum) {
  const int64_t v = Sum / (WeightSum == 0 ? 256 : WeightSum);
  return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

void IEBlurGrayPlane(const TIEBytePlane& Plane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius) {
  if (!(Radius >= 1) || Plane.Width <= 0 || Plane.Height <= 0 || !Plane.Row0) return;
  x1 = std::clamp(x1, 0, Plane.Width - 1);
  x2 = std::clamp(x2, 0, Plane.Width - 1);
  y1 = std::clamp(y1, 0, Plane.Height - 1);
  y2 = std::clamp(y2, 0, Plane.Height - 1);
  if (x1 > x2 || y1 > y2) return;
  const GaussKernel kernel = MakeGaussKernel(Radius);
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  std::vector<uint8_t> in(size_t(std::max(w, h))), out(in.size());
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* row = Plane.Row(y) + x1;
    GaussLine(kernel, row, out.data(), w);
    std::memcpy(row, out.data(), size_t(w));
  }
  for (int32_t x = x1; x <= x2; ++x) {
    for (int32_t y = 0; y < h; ++y) in[size_t(y)] = Plane.Row(y1 + y)[x];
    GaussLine(kernel, in.data(), out.data(), h);
    for (int32_t y = 0; y < h; ++y) Plane.Row(y1 + y)[x] = out[size_t(y)];
  }
}

void IEBlurGrayRect(TIEBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius) {
  if (!bitmap || bitmap->PixelFormat() != ie8g || !(Radius >= 1)) return;
  const int32_t width = bitmap->Width(), height = bitmap->Height();
  if (width <= 0 || height <= 0) return;
  x1 = std::clamp(x1, 0, width - 1);
  x2 = std::clamp(x2, 0, width - 1);
  y1 = std::clamp(y1, 0, height - 1);
  y2 = std::clamp(y2, 0, height - 1);
  if (x1 > x2 || y1 > y2) return;
  // The rectangle is blurred in a copy of its own, filled and written back a
  // row at a time: rows of a file-kept image are valid one at a time.
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  std::vector<uint8_t> plane(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap->GetScanline(y1 + y));
    if (!row) return;
    std::memcpy(&plane[size_t(y) * size_t(w)], row + x1, size_t(w));
  }
  IEBlurGrayPlane({plane.data(), w, w, h}, 0, 0, w - 1, h - 1, Radius);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->GetScanline(y1 + y));
    if (!row) return;
    std::memcpy(row + x1, &plane[size_t(y) * size_t(w)], size_t(w));
  }
}

void IEAntialiasPlaneBy2x(const TIEBytePlane& Plane, TResampleFilter Filter) {
  // The kernel path's filters only; the others have nothing to antialias with.
  if (Filter < rfTriangle || Filter > rfLinear || Plane.Width <= 0 || Plane.Height <= 0 || !Plane.Row0) return;
  const TIEResampleKernel kernel = IEResampleKernel(Filter);
  double (*f)(double) = kernel.f;
  const double support = kernel.Support;
  const int64_t dw = Plane.Width, dh = Plane.Height, sw = 2 * dw, sh = 2 * dh;
  // The doubled source is never built: its pixel (x, y) is the plane's
  // pixel (x div 2, y div 2).
  const std::vector<ContributorList> columns = BuildContributors(dw, sw, f, support);
  const std::vector<ContributorList> rows = BuildContributors(dh, sh, f, support);

  // Horizontal pass into a work plane of dw x sh bytes; rows 2k and 2k + 1 of
  // the doubled source are the same, so each is computed once.
  std::vector<uint8_t> work(size_t(dw) * size_t(dh));
  for (int64_t y = 0; y < dh; ++y) {
    const uint8_t* src = Plane.Row(int32_t(y));
    uint8_t* dst = &work[size_t(y * dw)];
    for (int64_t x = 0; x < dw; ++x) {
      int64_t sum = 0, weights = 0;
      for (const Contributor& c : columns[size_t(x)]) {
        const int64_t i = std::clamp<int64_t>(c.Index, 0, sw - 1);
        sum += int64_t(c.Weight) * src[i / 2];
        weights += c.Weight;
      }
      dst[x] = Resolve(sum, weights);
    }
  }
  // Vertical pass back into the plane.
  for (int64_t y = 0; y < dh; ++y) {
    uint8_t* dst = Plane.Row(int32_t(y));
    const ContributorList& list = rows[size_t(y)];
    for (int64_t x = 0; x < dw; ++x) {
      int64_t sum = 0, weights = 0;
      for (const Contributor& c : list) {
        const int64_t r = std::clamp<int64_t>(c.Index, 0, sh - 1);
        sum += int64_t(c.Weight) * work[size_t((r / 2) * dw + x)];
        weights += c.Weight;
      }
      dst[x] = Resolve(sum, weights);
    }
  }
}
