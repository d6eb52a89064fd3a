#include "imaging/processing/color/gamma_correct.h"

#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/engine/worker_pool.h"

#include <atomic>
#include <cmath>

namespace {

bool UsableGamma(double Gamma) { return std::isfinite(Gamma) && Gamma > 0; }

// One table entry: round((i / Max) ^ (1 / Gamma) * Max), kept in 0..Max.
double Curve(double i, double Max, double Gamma) {
  const double e = 1 / Gamma;
  // pow(0, e) is 0 for e > 0; a tiny exponent still keeps 0 at 0.
  const double v = std::nearbyint(std::pow(i / Max, e) * Max);
  return v < 0 ? 0 : (v > Max ? Max : v);
}

// Walks the rows of Bitmap in strips; Row(row pointer) changes one row.
// Progress (Trunc(100 / height * y) after row y) is reported on the
// calling thread.
template <class Fn>
void ForRows(TIEBitmap* Bitmap, TObject* Sender, Fn Row) {
  const int32_t h = Bitmap->Height();
  if (h <= 0 || Bitmap->Width() <= 0) return;
  const TIEProgressEvent& onProgress = Bitmap->OnProgress();
  int32_t last = -1;
  std::atomic<int64_t> done{0};
  auto poll = [&] {
    const int64_t n = done.load();
    if (n > 0) ProgressFireChanged(onProgress, Sender, int32_t(std::trunc(100.0 / h * double(n - 1))), last);
  };
  const std::vector<uint8_t*> rows = proc_rows::MemoryRows(Bitmap);
  if (rows.empty()) {
    // Rows of a file-backed image come through one mapping: this thread only.
    proc_rows::ForEachRow(Bitmap, 0, h, proc_rows::TRowUse::kWrite,
                          proc_rows::TRowProgress::Changed(onProgress, Sender, proc_rows::TRowPercent::kBeforeScaled),
                          [&](uint8_t* r, int32_t) { Row(r); });
    return;
  }
  const std::vector<TIERowStrip> strips = IESplitRows(h, IEProcThreadCount(Bitmap));
  IERunStrips(
      int32_t(strips.size()),
      [&](int32_t s) {
        const TIERowStrip strip = strips[size_t(s)];
        for (int32_t y = strip.First; y < strip.First + strip.Count; ++y) {
          Row(rows[size_t(y)]);
          ++done;
          if (strips.size() == 1) poll();
        }
      },
      poll);
}

}  // namespace

void IEBuildGammaLUT8(double Gamma, uint8_t (&Table)[256]) {
  for (int32_t i = 0; i < 256; ++i) Table[i] = uint8_t(UsableGamma(Gamma) ? Curve(i, 255, Gamma) : i);
}

std::vector<uint16_t> IEBuildGammaLUT16(double Gamma) {
  std::vector<uint16_t> t(65536);
  for (int32_t i = 0; i < 65536; ++i) t[size_t(i)] = uint16_t(UsableGamma(Gamma) ? Curve(i, 65535, Gamma) : i);
  return t;
}

void IEGammaCorrectBitmap(TIEBitmap* Bitmap, double Gamma, TIEChannels Channel, TObject* Sender) {
  if (!Bitmap) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie24RGB && f != ie32RGB) return;
  uint8_t t[256];
  IEBuildGammaLUT8(Gamma, t);
  const size_t stride = f == ie24RGB ? 3 : 4;
  const int32_t w = Bitmap->Width();
  const bool r = Channel.Contains(iecRed), g = Channel.Contains(iecGreen), b = Channel.Contains(iecBlue);
  ForRows(Bitmap, Sender, [&](uint8_t* row) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = row + size_t(x) * stride;  // blue, green, red
      if (r) p[2] = t[p[2]];
      if (g) p[1] = t[p[1]];
      if (b) p[0] = t[p[0]];
    }
  });
}

void IEGammaCorrect48(TIEBitmap* Bitmap, double Gamma, TIEChannels Channel, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie48RGB) return;
  const std::vector<uint16_t> t = IEBuildGammaLUT16(Gamma);
  const int32_t w = Bitmap->Width();
  const bool r = Channel.Contains(iecRed), g = Channel.Contains(iecGreen), b = Channel.Contains(iecBlue);
  ForRows(Bitmap, Sender, [&](uint8_t* row) {
    auto* p = reinterpret_cast<TRGB48*>(row);
    for (int32_t x = 0; x < w; ++x) {
      if (r) p[x].r = t[p[x].r];
      if (g) p[x].g = t[p[x].g];
      if (b) p[x].b = t[p[x].b];
    }
  });
}
