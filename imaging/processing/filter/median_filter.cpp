#include "imaging/processing/filter/median_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/engine/row_access.h"

namespace {

// A Double limited to a byte before the conversion, so a huge value never
// overflows the integer.
uint8_t TruncByte(double v) { return ClampByte(int32_t(std::trunc(std::clamp(v, -1.0, 256.0)))); }

// A pixel count limited to -1 .. m + 1: below 1 and above m give the same
// levels as any other such count.
int64_t CountTarget(double v, int64_t m) { return int64_t(std::clamp(std::trunc(v), -1.0, double(m + 1))); }

// The smallest luma level whose cumulative count reaches Target, kept up to
// date while the window slides: Below is the number of window pixels with
// a luma under Level.
struct TLevel {
  int64_t Target = 0;
  int32_t Level = 0;
  int64_t Below = 0;

  void Reset() {
    Level = 0;
    Below = 0;
  }
  void Seek(const int64_t (&Hist)[256]) {
    while (Level < 255 && Below + Hist[Level] < Target) Below += Hist[Level++];
    while (Level > 0 && Below >= Target) Below -= Hist[--Level];
  }
  void Count(int32_t Luma, int32_t Delta) {
    if (Luma < Level) Below += Delta;
  }
};

}  // namespace

void MedianFilterBitmap(TIEBitmap* Bitmap, int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                        int32_t Multiplier, int32_t Threshold, TIEMedFilType MedianOp,
                        const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  if (WindowX < 1 || WindowY < 1) return;
  const int64_t m = int64_t(WindowX) * WindowY;
  if (m < 2) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  const int32_t hx = WindowX / 2, hy = WindowY / 2;
  const size_t rowBytes = size_t(w) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  std::vector<uint8_t> dst(src.size());
  std::vector<uint8_t> luma(proc_rows::PlaneSize(w, h, 1));
  for (size_t i = 0; i < luma.size(); ++i) {
    const uint8_t* p = &src[i * 3];  // blue, green, red
    luma[i] = uint8_t((54u * p[2] + 182u * p[1] + 20u * p[0]) >> 8);
  }

  // Constants of the mode.
  const double offset = (Brightness - 50) * 5.1;
  double a = 0, k = 0;
  bool keepSource = false;
  int64_t thr = 0;
  const int64_t q = m / 4;
  TLevel l1, lm, l3;
  l1.Target = q;
  lm.Target = m / 2;
  l3.Target = 3 * q;
  switch (MedianOp) {
    case mfMedianFilter: {
      thr = int64_t(std::trunc(Threshold * 2.56));
      const double t1 = double(q) - std::trunc((Threshold - 50) * 0.02 * double(q));
      const double t3 = std::trunc((Threshold - 50) * 0.02 * t1) + 3.0 * double(q);
      l1.Target = CountTarget(t1, m);
      l3.Target = CountTarget(t3, m);
      break;
    }
    case mfSharpen: {
      const double p = 6.36 - (Multiplier * 0.04 + 1);
      a = p * double(m - 1) + 1;
      keepSource = a == double(m);
      k = keepSource ? 0 : 1 / (a - double(m));
      break;
    }
    case mfEdgeExtract:
      a = double(m);
      k = Contrast * 0.5 / double(m - 1);
      thr = int64_t(std::trunc(Threshold * 2.56));
      break;
  }
  const double r = 1 / double(m - 1);

  // The first pixel of the window nearest to the mean of the window without
  // its centre (x, y).
  const int32_t left = -hx, top = -hy;
  auto nearestToMean = [&](int32_t x, int32_t y) -> const uint8_t* {
    int64_t sum[3] = {0, 0, 0};
    for (int32_t j = top; j < top + WindowY; ++j) {
      const uint8_t* row = src.data() + size_t(y + j) * rowBytes;
      for (int32_t i = left; i < left + WindowX; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += row[size_t(x + i) * 3 + size_t(c)];
    }
    const uint8_t* centre = src.data() + size_t(y) * rowBytes + size_t(x) * 3;
    int32_t mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = TruncByte(double(sum[c] - centre[c]) * r);
    const uint8_t* best = nullptr;
    int32_t bestDist = 0;
    for (int32_t j = top; j < top + WindowY; ++j) {
      const uint8_t* row = src.data() + size_t(y + j) * rowBytes;
      for (int32_t i = left; i < left + WindowX; ++i) {
        if (i == 0 && j == 0) continue;
        const uint8_t* p = row + size_t(x + i) * 3;
        const int32_t d = std::abs(p[0] - mean[0]) + std::abs(p[1] - mean[1]) + std::abs(p[2] - mean[2]);
        if (!best || d < bestDist) {
          best = p;
          bestDist = d;
          if (d == 0) return best;
        }
      }
    }
    return best;
  };

  const bool white = MedianOp == mfEdgeExtract;
  auto margin = [&](int32_t y, int32_t xa, int32_t xb) {
    const size_t o = size_t(y) * rowBytes;
    for (size_t i = size_t(xa) * 3; i < size_t(xb) * 3; ++i) dst[o + i] = white ? 255 : src[o + i];
  };
  // Filtered area: rows hy .. h - hy - 1, columns hx .. w - hx - 1.
  const int32_t fy1 = hy, fy2 = h - hy, fx1 = hx, fx2 = w - hx;
  int64_t hist[256];
  int32_t last = -1;
  for (int32_t y = 0; y < h; ++y) {
    const bool filteredRow = y >= fy1 && y < fy2 && fx1 < fx2;
    if (!filteredRow) {
      margin(y, 0, w);
      ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(y) / h * 100)) + 1, last);
      continue;
    }
    margin(y, 0, fx1);
    margin(y, fx2, w);
    // The window of the first filtered column, then one column in and one
    // out per step.
    std::fill(std::begin(hist), std::end(hist), 0);
    for (TLevel* l : {&l1, &lm, &l3}) l->Reset();
    auto column = [&](int32_t cx, int32_t delta) {
      for (int32_t j = top; j < top + WindowY; ++j) {
        const int32_t v = luma[size_t(y + j) * size_t(w) + size_t(cx)];
        hist[v] += delta;
        for (TLevel* l : {&l1, &lm, &l3}) l->Count(v, delta);
      }
    };
    for (int32_t cx = fx1 + left; cx < fx1 + left + WindowX; ++cx) column(cx, 1);
    uint8_t* out = dst.data() + size_t(y) * rowBytes;
    const uint8_t* in = src.data() + size_t(y) * rowBytes;
    for (int32_t x = fx1; x < fx2; ++x) {
      if (x > fx1) {
        column(x - 1 + left, -1);
        column(x + left + WindowX - 1, 1);
      }
      for (TLevel* l : {&l1, &lm, &l3}) l->Seek(hist);
      const uint8_t* s = in + size_t(x) * 3;
      uint8_t* o = out + size_t(x) * 3;
      switch (MedianOp) {
        case mfMedianFilter: {
          const int32_t spread = l3.Level - l1.Level, med = lm.Level;
          const bool inside = thr != 0 && std::abs(s[1] - med) < spread && std::abs(s[2] - med) < spread &&
                              std::abs(s[0] - med) < spread;
          const uint8_t* n = inside ? s : nearestToMean(x, y);
          std::copy(n, n + 3, o);
          break;
        }
        case mfSharpen: {
          if (keepSource) {
            std::copy(s, s + 3, o);
            break;
          }
          const uint8_t* n = nearestToMean(x, y);
          for (int c = 0; c < 3; ++c) o[c] = TruncByte((a * s[c] - double(n[c]) * double(m)) * k + offset);
          break;
        }
        case mfEdgeExtract: {
          const int32_t v = TruncByte((a * s[1] - double(lm.Level) * double(m)) * k + offset);
          o[0] = o[1] = o[2] = 255 - v < thr ? 0 : 255;
          break;
        }
      }
    }
    if (y % 10 == 0) ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(y) / h * 100)) + 1, last);
  }
  proc_rows::WritePlane(Bitmap, dst, rowBytes);
}
