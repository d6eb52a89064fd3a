#include "imaging/processing/color/local_threshold.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

void LocalThresholdBWBitmap(TIEBitmap* Source, TIEBitmap* Dest, int32_t WinSize, TIEThreshMode Mode, int32_t Offset,
                            const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Source || !Dest) return;
  const int32_t w = Source->Width(), h = Source->Height();
  if (w <= 0 || h <= 0) return;
  // The grey copy first: Dest may be Source.
  TIEBitmap grey;
  if (!grey.Allocate(w, h, ie8g, 0.0)) throw EIEException("Not enough memory for the work image");
  grey.CopyAndConvertFormat(Source);
  const std::vector<uint8_t> g = proc_rows::ReadPlane(&grey, size_t(w));
  grey.FreeImage(false);
  if (!Dest->Allocate(w, h, ie1g, 0.0)) throw EIEException("Not enough memory for the work image");

  // A window wider than the image covers the same pixels as one just as
  // wide: the cut keeps the bounds below any overflow.
  const int32_t half = std::min(std::max(1, WinSize / 2), std::max(w, h));
  const size_t rowBytes = size_t((int64_t(w) + 7) / 8);
  std::vector<uint8_t> out(proc_rows::PlaneSize(int64_t(rowBytes), h, 1), 0);
  const size_t windowMax =
      proc_rows::PlaneSize(std::min<int64_t>(2 * int64_t(half), w), std::min<int64_t>(2 * int64_t(half), h), 1);

  std::atomic<int64_t> done{0};
  int32_t last = -1;
  auto poll = [&] {
    const int64_t n = done.load();
    if (n > 0) ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(n - 1) / h * 100)), last);
  };
  const std::vector<TIERowStrip> strips = IESplitRows(h, IEProcThreadCountFor(int64_t(w) * h));
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t s) {
        std::vector<uint8_t> values;
        if (Mode == ietMedian) values.reserve(windowMax);
        const TIERowStrip strip = strips[size_t(s)];
        for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
          const int32_t ya = std::max(0, y - half + 1), yb = std::min(h - 1, y + half);
          uint8_t* o = out.data() + size_t(y) * rowBytes;
          for (int32_t x = 0; x < w; ++x) {
            const int32_t xa = std::max(0, x - half + 1), xb = std::min(w - 1, x + half);
            int64_t t;
            if (Mode == ietMedian) {
              values.clear();
              for (int32_t yy = ya; yy <= yb; ++yy) {
                const uint8_t* r = g.data() + size_t(yy) * size_t(w);
                values.insert(values.end(), r + xa, r + xb + 1);
              }
              const auto mid = values.begin() + ptrdiff_t(values.size() / 2);
              std::nth_element(values.begin(), mid, values.end());
              t = int32_t(*mid) - int64_t(Offset);
            } else if (Mode == ietMeanMinMax) {
              int32_t lo = 255, hi = 0;
              for (int32_t yy = ya; yy <= yb; ++yy) {
                const uint8_t* r = g.data() + size_t(yy) * size_t(w);
                for (int32_t xx = xa; xx <= xb; ++xx) {
                  lo = std::min<int32_t>(lo, r[xx]);
                  hi = std::max<int32_t>(hi, r[xx]);
                }
              }
              t = (hi + lo) / 2 - int64_t(Offset);
            } else {
              int64_t sum = 0;
              for (int32_t yy = ya; yy <= yb; ++yy) {
                const uint8_t* r = g.data() + size_t(yy) * size_t(w);
                for (int32_t xx = xa; xx <= xb; ++xx) sum += r[xx];
              }
              const int64_t count = int64_t(yb - ya + 1) * (xb - xa + 1);
              t = int32_t(sum / count) - int64_t(Offset);
            }
            // Below the threshold: black (bit clear); otherwise white.
            if (!(int64_t(g[size_t(y) * size_t(w) + size_t(x)]) < t)) o[x >> 3] |= uint8_t(0x80u >> (x & 7));
          }
          ++done;
          if (strips.size() == 1) poll();
        }
      },
      poll);
  proc_rows::WritePlane(Dest, out, rowBytes);
}
