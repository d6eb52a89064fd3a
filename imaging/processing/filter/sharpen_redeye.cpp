#include "imaging/processing/filter/sharpen_redeye.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

namespace {

// The rectangle cut to the bitmap; false when nothing is left.
bool CutRect(TIEBitmap* Bitmap, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  return x1 < x2 && y1 < y2;
}

// A Double limited to a byte; the limit comes before the conversion so a
// huge value never overflows the integer.
uint8_t TruncByte(double v) { return ClampByte(int32_t(std::trunc(std::clamp(v, -1.0, 256.0)))); }
uint8_t RoundByte(double v) { return ClampByte(int32_t(std::nearbyint(std::clamp(v, -1.0, 256.0)))); }

// Runs Row(y) for rows y1 .. y2 - 1 on the worker pool and reports
// Trunc(100 / (last - y1 + 0.5) * done) on the calling thread.
template <class Fn>
void ForRows(int32_t y1, int32_t y2, int32_t Threads, const TIEProgressEvent& OnProgress, TObject* Sender, Fn Row) {
  int32_t last = -1;
  std::atomic<int64_t> done{0};
  const double span = double(y2 - 1 - y1) + 0.5;
  auto poll = [&] {
    const int64_t n = done.load();
    if (n > 0) ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / span * double(n))), last);
  };
  const std::vector<TIERowStrip> strips = IESplitRows(y2 - y1, Threads);
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t s) {
        const TIERowStrip strip = strips[size_t(s)];
        for (int32_t y = y1 + strip.First; y < y1 + strip.First + strip.Count; ++y) {
          Row(y);
          ++done;
          if (strips.size() == 1) poll();
        }
      },
      poll);
}

}  // namespace

void SharpenBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
                   int32_t Neighbourhood, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if ((f != ie24RGB && f != ie32RGB) || !CutRect(Bitmap, x1, y1, x2, y2)) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  const size_t px = f == ie24RGB ? 3 : 4;
  const size_t rowBytes = size_t(w) * px;
  const int32_t r = std::max(Neighbourhood / 2, 0);
  const double k = Intensity / 10.0;
  // Every mean comes from the unchanged source; the results go to a copy.
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  std::vector<uint8_t> dst = src;
  const std::vector<TIERowStrip> strips = IESplitRows(y2 - y1, IEProcThreadCountFor(int64_t(x2 - x1) * (y2 - y1)));
  int32_t last = -1;
  std::atomic<int64_t> done{0};
  const double span = double(y2 - 1 - y1) + 0.5;
  auto poll = [&] {
    const int64_t n = done.load();
    if (n > 0) ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 / span * double(n))), last);
  };
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t si) {
        const TIERowStrip strip = strips[size_t(si)];
        // Per column and channel, the sum over the window's rows; it slides
        // down one row at a time, so each window sum costs one pass over
        // the window's columns (prefix sums make that two look-ups).
        std::vector<int64_t> col(size_t(w) * 3, 0), prefix((size_t(w) + 1) * 3, 0), rowPrefix((size_t(w) + 1) * 3, 0);
        auto addRow = [&](int32_t y, int64_t sign) {
          const uint8_t* s = src.data() + size_t(y) * rowBytes;
          for (int32_t x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c) col[size_t(x) * 3 + c] += sign * s[size_t(x) * px + c];
        };
        int32_t ya = 0, yb = -1;  // rows in col
        for (int32_t y = y1 + strip.First; y < y1 + strip.First + strip.Count; ++y) {
          const int32_t na = std::max(0, y - r), nb = std::min(h - 1, y + r);
          if (yb < ya || na > yb) {
            std::fill(col.begin(), col.end(), 0);
            for (int32_t j = na; j <= nb; ++j) addRow(j, 1);
          } else {
            for (int32_t j = ya; j < na; ++j) addRow(j, -1);
            for (int32_t j = yb + 1; j <= nb; ++j) addRow(j, 1);
          }
          ya = na;
          yb = nb;
          const uint8_t* s = src.data() + size_t(y) * rowBytes;
          for (int32_t x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c) {
              prefix[(size_t(x) + 1) * 3 + c] = prefix[size_t(x) * 3 + c] + col[size_t(x) * 3 + c];
              rowPrefix[(size_t(x) + 1) * 3 + c] = rowPrefix[size_t(x) * 3 + c] + s[size_t(x) * px + c];
            }
          uint8_t* d = dst.data() + size_t(y) * rowBytes;
          for (int32_t x = x1; x < x2; ++x) {
            const int32_t xa = std::max(0, x - r), xb = std::min(w - 1, x + r);
            const int64_t n = int64_t(yb - ya) * (xb - xa);
            for (size_t c = 0; c < 3; ++c) {
              const int64_t v = s[size_t(x) * px + c];
              int64_t mean = 0;
              if (n > 0) {
                // The window without the pixel's row and column.
                const int64_t window = prefix[(size_t(xb) + 1) * 3 + c] - prefix[size_t(xa) * 3 + c];
                const int64_t row = rowPrefix[(size_t(xb) + 1) * 3 + c] - rowPrefix[size_t(xa) * 3 + c];
                mean = (window - row - col[size_t(x) * 3 + c] + v) / n;
              }
              d[size_t(x) * px + c] = TruncByte(double(v) + k * double(v - mean));
            }
          }
          ++done;
          if (strips.size() == 1) poll();
        }
      },
      poll);
  proc_rows::WritePlane(Bitmap, dst, rowBytes);
}

void UnsharpMaskBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius, double Amount,
                       double Threshold, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || !CutRect(Bitmap, x1, y1, x2, y2)) return;
  if (!std::isfinite(Radius) || !std::isfinite(Amount) || !std::isfinite(Threshold)) return;
  const size_t rowBytes = size_t(Bitmap->Width()) * 3;
  const double t = Threshold * 255;
  TIEBitmap blurred;
  blurred.Assign(Bitmap);
  blurred.RemoveAlphaChannel(false);
  IEGaussianBlur(&blurred, Radius, OnProgress, Sender);
  const std::vector<uint8_t> soft = proc_rows::ReadPlane(&blurred, rowBytes);
  std::vector<uint8_t> img = proc_rows::ReadPlane(Bitmap, rowBytes);
  ForRows(y1, y2, IEProcThreadCountFor(int64_t(x2 - x1) * (y2 - y1)), {}, nullptr, [&](int32_t y) {
    uint8_t* p = img.data() + size_t(y) * rowBytes;
    const uint8_t* b = soft.data() + size_t(y) * rowBytes;
    for (size_t i = size_t(x1) * 3; i < size_t(x2) * 3; ++i) {
      const double d = double(p[i]) - double(b[i]);
      if (std::fabs(2 * d) >= t) p[i] = RoundByte(p[i] + d * Amount);
    }
  });
  proc_rows::WritePlane(Bitmap, img, rowBytes);
}

void RemoveRedEyesBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || !CutRect(Bitmap, x1, y1, x2, y2)) return;
  const size_t rowBytes = size_t(Bitmap->Width()) * 3;
  std::vector<uint8_t> img = proc_rows::ReadPlane(Bitmap, rowBytes);
  ForRows(y1, y2, IEProcThreadCountFor(int64_t(x2 - x1) * (y2 - y1)), OnProgress, Sender, [&](int32_t y) {
    uint8_t* row = img.data() + size_t(y) * rowBytes;
    for (int32_t x = x1; x < x2; ++x) {
      uint8_t* p = row + size_t(x) * 3;  // blue, green, red
      const double B = p[0], G = p[1], R = p[2];
      const double s = G <= 1 ? std::sqrt(B) : std::sqrt(B / G);
      const double q = std::clamp(s, 0.5, 1.5);
      const double u = R / std::max(G + B, 1.0) * q;
      if (u <= 0.7) continue;
      double v = std::max(1.775 - (u * 0.75 + 0.25), 0.0);
      v *= v;
      p[2] = RoundByte(v * R);
      p[0] = RoundByte((1 - (1 - v) / 2) * B);
      p[1] = RoundByte((1 - (1 - v) / 4) * G);
    }
  });
  proc_rows::WritePlane(Bitmap, img, rowBytes);
}
