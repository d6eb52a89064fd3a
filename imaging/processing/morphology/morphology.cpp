// Morphology passes. Each pass copies the region into a grey plane (and, for
// colour images, a copy of its colours), finds for every pixel the winning
// window position by comparing grey bytes only, and writes the colour found
// there back into the image. The search is a plain scan of the window in
// row order, so that of equal values the first one met wins.
#include "imaging/processing/morphology/morphology.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/engine/worker_pool.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct TRegion {
  int32_t x1, y1, w, h;
};

// The region's grey plane and, for 24-bit images, its colours.
void ReadRegion(TIEBitmap* Bitmap, const TRegion& r, bool OneBit, std::vector<uint8_t>& Gray,
                std::vector<uint8_t>& Colors) {
  int32_t cR, cG, cB;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  proc_rows::ForEachRow(Bitmap, r.y1, r.y1 + r.h, proc_rows::TRowUse::kRead, [&](const uint8_t* row, int32_t ay) {
    const int32_t y = ay - r.y1;
    uint8_t* g = Gray.data() + size_t(y) * size_t(r.w);
    if (OneBit) {
      for (int32_t x = 0; x < r.w; ++x) {
        const int32_t ax = r.x1 + x;
        g[x] = (row[ax >> 3] & (0x80u >> (ax & 7))) ? 255 : 0;
      }
    } else {
      uint8_t* c = Colors.data() + size_t(y) * size_t(r.w) * 3;
      std::memcpy(c, row + size_t(r.x1) * 3, size_t(r.w) * 3);
      for (int32_t x = 0; x < r.w; ++x) {
        const uint8_t* p = c + size_t(x) * 3;
        const int32_t v = (p[2] * cR + p[1] * cG + p[0] * cB) / 100;
        g[x] = uint8_t(std::clamp(v, 0, 255));
      }
    }
  });
}

// Index into the region of the winning position of pixel (x, y).
template <bool Maximum>
inline size_t Winner(const uint8_t* Gray, const TRegion& r, int32_t Radius, int32_t x, int32_t y) {
  int32_t best = Maximum ? 0 : 255;
  size_t at = size_t(y) * size_t(r.w) + size_t(x);
  for (int32_t dy = -Radius; dy <= Radius; ++dy) {
    const int32_t yy = std::clamp(y + dy, 0, r.h - 1);
    const uint8_t* row = Gray + size_t(yy) * size_t(r.w);
    for (int32_t dx = -Radius; dx <= Radius; ++dx) {
      const int32_t xx = std::clamp(x + dx, 0, r.w - 1);
      const int32_t v = row[xx];
      if (Maximum ? v > best : v < best) {
        best = v;
        at = size_t(yy) * size_t(r.w) + size_t(xx);
        // Nothing can beat the extreme value any more.
        if (best == (Maximum ? 255 : 0)) return at;
      }
    }
  }
  return at;
}

// One pass over the region; Rows is called with each finished row count on
// the calling thread.
void RunPass(TIEBitmap* Bitmap, const TRegion& r, int32_t Radius, bool Maximum, bool OneBit,
             const std::function<void(int64_t)>& Rows) {
  const size_t plane = proc_rows::PlaneSize(r.w, r.h, 1);
  std::vector<uint8_t> gray(plane), colors(OneBit ? 0 : proc_rows::PlaneSize(r.w, r.h, 3));
  ReadRegion(Bitmap, r, OneBit, gray, colors);
  // The result goes into a plane of its own first: worker threads never
  // touch the container, and every window reads the pass's input only.
  std::vector<uint8_t> out(OneBit ? plane : colors.size());
  const int32_t threads = Bitmap->Location() == ieFile ? 1 : IEProcThreadCountFor(int64_t(r.w) * r.h);
  const std::vector<TIERowStrip> strips = IESplitRows(r.h, threads);
  std::atomic<int64_t> done{0};
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t s) {
        const TIERowStrip strip = strips[size_t(s)];
        for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
          for (int32_t x = 0; x < r.w; ++x) {
            const size_t at = Maximum ? Winner<true>(gray.data(), r, Radius, x, y)
                                      : Winner<false>(gray.data(), r, Radius, x, y);
            const size_t here = size_t(y) * size_t(r.w) + size_t(x);
            if (OneBit) {
              out[here] = gray[at];
            } else {
              std::memcpy(out.data() + here * 3, colors.data() + at * 3, 3);
            }
          }
          ++done;
          if (strips.size() == 1) Rows(done.load());
        }
      },
      [&] { Rows(done.load()); });
  proc_rows::ForEachRow(Bitmap, r.y1, r.y1 + r.h, proc_rows::TRowUse::kWrite, [&](uint8_t* row, int32_t ay) {
    const int32_t y = ay - r.y1;
    const uint8_t* o = out.data() + size_t(y) * size_t(r.w) * (OneBit ? 1 : 3);
    if (OneBit) {
      for (int32_t x = 0; x < r.w; ++x) {
        const int32_t ax = r.x1 + x;
        const uint8_t bit = uint8_t(0x80u >> (ax & 7));
        if (o[x])
          row[ax >> 3] |= bit;
        else
          row[ax >> 3] &= uint8_t(~bit);
      }
    } else {
      std::memcpy(row + size_t(r.x1) * 3, o, size_t(r.w) * 3);
    }
  });
}

}  // namespace

void IEMorphology(TIEBitmap* Bitmap, int32_t WindowSize, int32_t Kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Kind < kMorphMaximum || Kind > kMorphClosing) return;
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if (format != ie24RGB && format != ie1g) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1 || WindowSize <= 0) return;
  const TRegion r{x1, y1, x2 - x1, y2 - y1};
  // A window wider than the region only repeats its border rows and
  // columns, which never change the winner: the radius stops there.
  const int32_t radius = std::min(WindowSize, std::max(r.w, r.h));
  const bool twoPasses = Kind >= kMorphOpening;
  double factor = 100.0 / (r.h - 1 + 0.5);
  if (twoPasses) factor /= 2;
  const bool passes[2][2] = {{true, false}, {false, true}};  // maximum first / minimum first
  const bool* order = (Kind == kMorphMaximum || Kind == kMorphClosing) ? passes[0] : passes[1];
  int32_t last = -1;
  for (int32_t pass = 0; pass < (twoPasses ? 2 : 1); ++pass) {
    const bool maximum = pass == 0 ? order[0] : order[1];
    RunPass(Bitmap, r, radius, maximum, format == ie1g, [&](int64_t rows) {
      // The factor runs a little past 100 on the last row: held there.
      const int32_t per = int32_t(std::min(std::trunc(factor * double(rows + int64_t(pass) * r.h)), 100.0));
      ProgressFireChanged(OnProgress, Sender, per, last);
    });
  }
}
