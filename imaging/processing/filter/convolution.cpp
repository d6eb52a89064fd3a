#include "imaging/processing/filter/convolution.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

const TGraphFilter kPresets[kFilterPresetCount] = {
    {{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 1},     {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9},
    {{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}, 1},    {{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}, 1},
    {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1}, {{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}, 1},
    {{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}, 1}, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 10},
    {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 16},
};
const char* const kPresetNames[kFilterPresetCount] = {"None",        "Blur",        "Edges",      "Emboss",    "High Pass 1",
                                                      "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};

void CheckPresetIndex(TIEFilterPresets Index) {
  if (Index < 0 || Index >= kFilterPresetCount)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

struct TArea {
  int32_t x1, y1, x2, y2;
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

TArea Clamp(TIEBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, B->Width()), std::min(y2, B->Height())};
}

// The rows of the area from Result back into Bitmap (pixels x1 .. x2-1).
void WriteBack(TIEBitmap* Bitmap, const std::vector<uint8_t>& Result, const TArea& a) {
  const size_t w = size_t(a.x2 - a.x1) * 3;
  ForEachRow(Bitmap, a.y1, a.y2, TRowUse::kWrite, [&](uint8_t* row, int32_t y) {
    std::memcpy(row + size_t(a.x1) * 3, Result.data() + size_t(y - a.y1) * w, w);
  });
}

}  // namespace

const TGraphFilter& IEFilterPreset(TIEFilterPresets Index) {
  CheckPresetIndex(Index);
  return kPresets[Index];
}

String IEFilterPresetName(TIEFilterPresets Index) {
  CheckPresetIndex(Index);
  return String::fromLatin1(kPresetNames[Index]);
}

void ConvolveBitmap(TIEBitmap* Bitmap, const std::vector<double>& Kernel, int32_t KernelWidth, int32_t KernelHeight,
                    double Factor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TIEProgressEvent& OnProgress,
                    TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Factor == 0 || !std::isfinite(Factor)) return;
  if (KernelWidth <= 0 || KernelHeight <= 0 || KernelWidth % 2 == 0 || KernelHeight % 2 == 0)
    throw EIEException("The convolution kernel must have an odd width and height");
  if (int64_t(Kernel.size()) < int64_t(KernelWidth) * KernelHeight)
    throw EIEException("The convolution kernel has fewer weights than its size");
  const TArea a = Clamp(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  std::vector<int32_t> coX, coY;
  for (int32_t dy = -(KernelHeight / 2); dy <= KernelHeight / 2; ++dy)
    for (int32_t dx = -(KernelWidth / 2); dx <= KernelWidth / 2; ++dx) {
      coX.push_back(dx);
      coY.push_back(dy);
    }
  const size_t ksize = coX.size();
  // The rows the kernel reaches, as they were before the convolution.
  const int32_t r0 = std::max(0, a.y1 - KernelHeight / 2), r1 = std::min(H - 1, a.y2 - 1 + KernelHeight / 2);
  const size_t srcRow = size_t(W) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadBand(Bitmap, r0, r1, srcRow);
  const size_t outRow = size_t(a.x2 - a.x1) * 3;
  std::vector<uint8_t> out(proc_rows::PlaneSize(int64_t(outRow), a.y2 - a.y1, 1));
  const int32_t threads = Bitmap->Location() == ieFile ? 1 : IEProcThreadCount(Bitmap);
  const std::vector<TIERowStrip> strips = IESplitRows(a.y2 - a.y1, threads);
  std::atomic<int64_t> rowsDone{0};
  int32_t last = -1;
  const int32_t rows = a.y2 - a.y1;
  auto poll = [&] {
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(100.0 * double(rowsDone.load()) / rows)), last);
  };
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t s) {
        const TIERowStrip strip = strips[size_t(s)];
        for (int32_t y = a.y1 + strip.First; y < a.y1 + strip.First + strip.Count; ++y) {
          uint8_t* o = out.data() + size_t(y - a.y1) * outRow;
          for (int32_t x = a.x1; x < a.x2; ++x) {
            double sb = 0, sg = 0, sr = 0;
            for (size_t i = 0; i < ksize; ++i) {
              const int32_t sy = std::clamp(y + coY[i], 0, H - 1), sx = std::clamp(x + coX[i], 0, W - 1);
              const uint8_t* p = src.data() + size_t(sy - r0) * srcRow + size_t(sx) * 3;
              const double k = Kernel[i];
              sb += k * p[0];
              sg += k * p[1];
              sr += k * p[2];
            }
            auto toByte = [Factor](double v) {
              const double r = std::nearbyint(Factor * v);
              return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));  // NaN-free: the weights are finite
            };
            uint8_t* q = o + size_t(x - a.x1) * 3;
            q[0] = toByte(sb);
            q[1] = toByte(sg);
            q[2] = toByte(sr);
          }
          ++rowsDone;
          if (strips.size() == 1) poll();
        }
      },
      poll);
  WriteBack(Bitmap, out, a);
}

void ApplyFilterBitmap(TIEBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  const TArea a = Clamp(Bitmap, x1, y1, x2, y2);
  if (a.Empty()) return;
  const int32_t divisor = Filter.Divisor == 0 ? 1 : Filter.Divisor;
  // 64 bits: the filter's values come from the caller (or a filter file).
  int64_t table[9][256];
  for (int k = 0; k < 9; ++k)
    for (int i = 0; i < 256; ++i) table[k][i] = int64_t(i) * Filter.Values[k / 3][k % 3];
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const int32_t r0 = std::max(0, a.y1 - 1), r1 = std::min(H - 1, a.y2);
  const size_t srcRow = size_t(W) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadBand(Bitmap, r0, r1, srcRow);
  const size_t outRow = size_t(a.x2 - a.x1) * 3;
  std::vector<uint8_t> out(proc_rows::PlaneSize(int64_t(outRow), a.y2 - a.y1, 1));
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(a.y1, a.y2, progress, [&](int32_t y) {
    const uint8_t* rows[3] = {src.data() + size_t(std::max(y - 1, 0) - r0) * srcRow,
                              src.data() + size_t(y - r0) * srcRow,
                              src.data() + size_t(std::min(y + 1, H - 1) - r0) * srcRow};
    for (int32_t x = a.x1; x < a.x2; ++x) {
      const int32_t cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, W - 1)};
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int k = 0; k < 9; ++k) sum += table[k][rows[k / 3][size_t(cols[k % 3]) * 3 + size_t(c)]];
        out[size_t(y - a.y1) * outRow + size_t(x - a.x1) * 3 + size_t(c)] =
            uint8_t(std::min<int64_t>(std::abs(sum) / std::abs(int64_t(divisor)), 255));
      }
    }
  });
  WriteBack(Bitmap, out, a);
}
