#include "imaging/processing/filter/symmetric_nearest_neighbour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

int32_t IESNNColorDistance(const TRGB& C, const TRGB& K) {
  const int32_t m = (int32_t(C.r) + K.r) / 2;
  const int32_t dR = int32_t(C.r) - K.r, dG = int32_t(C.g) - K.g, dB = int32_t(C.b) - K.b;
  return ((512 + m) * dR * dR) / 256 + 4 * dG * dG + ((767 - m) * dB * dB) / 256;
}

void IESNNStripRows(int32_t Height, int32_t Count, int32_t Index, int32_t& y1, int32_t& y2) {
  const int32_t q = Height / Count;
  y1 = Index * q;
  y2 = Index == Count - 1 ? Height - 1 : (Index + 1) * q - 1;
}

void SymmetricNearestNeighbourBitmap(TIEBitmap* Bitmap, int32_t Radius, const TIEProgressEvent& OnProgress,
                                     TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Radius <= 0) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  const size_t rowBytes = size_t(w) * 3;
  // The image in the middle of a black border Radius pixels wide, so that
  // the inner loop needs no border test.
  const int64_t pw = int64_t(w) + 2 * int64_t(Radius), ph = int64_t(h) + 2 * int64_t(Radius);
  std::vector<TRGB> padded;
  std::vector<uint8_t> out;
  try {
    padded.assign(proc_rows::PlaneSize(pw, ph, 1), TRGB{0, 0, 0});
    out = proc_rows::ReadPlane(Bitmap, rowBytes);
  } catch (const std::bad_alloc&) {
    throw EIEException("Not enough memory for the work image");
  }
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(reinterpret_cast<const TRGB*>(out.data() + size_t(y) * rowBytes), w,
                padded.begin() + ptrdiff_t((int64_t(y) + Radius) * pw + Radius));

  const int32_t strips = std::min(IEProcThreadCount(Bitmap), h);
  const int64_t count = (int64_t(Radius) + 1) * (int64_t(Radius) + 1);
  int32_t firstY1 = 0, firstY2 = 0;
  IESNNStripRows(h, strips, 0, firstY1, firstY2);
  std::atomic<int32_t> firstDone{-1};  // last finished row of the first strip
  int32_t last = -1;
  auto poll = [&] {
    const int32_t y = firstDone.load();
    if (y >= 0)
      ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(y) / (double(firstY2 - firstY1) + 0.5) * 100)),
                          last);
  };
  IERunStrips(
      strips,
      [&](int32_t k) {
        int32_t y1 = 0, y2 = 0;
        IESNNStripRows(h, strips, k, y1, y2);
        for (int32_t y = y1; y <= y2; ++y) {
          TRGB* dst = reinterpret_cast<TRGB*>(out.data() + size_t(y) * rowBytes);
          const TRGB* centreRow = padded.data() + (int64_t(y) + Radius) * pw + Radius;
          for (int32_t x = 0; x < w; ++x) {
            const TRGB c = centreRow[x];
            int64_t sr = 0, sg = 0, sb = 0;
            for (int32_t i = -Radius; i <= 0; ++i) {
              const TRGB* rowP = centreRow + int64_t(i) * pw + x;
              const TRGB* rowQ = centreRow - int64_t(i) * pw + x;
              for (int32_t j = -Radius; j <= 0; ++j) {
                const TRGB& p = rowP[j];
                const TRGB& q = rowQ[-j];
                const TRGB& kept = IESNNColorDistance(c, p) < IESNNColorDistance(c, q) ? p : q;
                sr += kept.r;
                sg += kept.g;
                sb += kept.b;
              }
            }
            dst[x] = TRGB{uint8_t(sb / count), uint8_t(sg / count), uint8_t(sr / count)};
          }
          if (k == 0) {
            firstDone.store(y);
            if (strips == 1) poll();
          }
        }
      },
      poll);
  proc_rows::WritePlane(Bitmap, out, rowBytes);
}
