// Cartoon effect workers.
#include "imaging/processing/filter/cartoon_effect.h"

#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/morphology/isolated_pixels.h"
#include "imaging/processing/color/point_operations.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>

namespace {

// Black where a pixel's grey level is below the mean of the window
// (rows y - half + 1 .. y + half, columns likewise, limited to the image)
// less Offset; white elsewhere. Bitmap becomes ie1g.
void LocalMeanThreshold(TIEBitmap* Bitmap, int32_t WinSize, int32_t Offset) {
  TIEBitmap grey;
  grey.Allocate(Bitmap->Width(), Bitmap->Height(), ie8g, 0.0);
  grey.CopyAndConvertFormat(Bitmap);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  const std::vector<uint8_t> g = proc_rows::ReadPlane(&grey, size_t(w));
  grey.UnmapAllRows();
  if (!Bitmap->Allocate(w, h, ie1g, 0.0)) throw EIEException("Not enough memory for the work image");
  const int32_t half = std::max(1, WinSize / 2);
  // Column sums of the window's rows, then a sliding sum along the row:
  // the same integers as summing every window afresh.
  std::vector<int64_t> column(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const int32_t r0 = std::max(0, y - half + 1), r1 = std::min(h - 1, y + half);
    std::fill(column.begin(), column.end(), 0);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t x = 0; x < w; ++x) column[size_t(x)] += g[size_t(r) * size_t(w) + size_t(x)];
    const int64_t rows = r1 - r0 + 1;
    auto* out = proc_rows::RowOf(Bitmap, y, proc_rows::TRowUse::kWrite);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t c0 = std::max(0, x - half + 1), c1 = std::min(w - 1, x + half);
      int64_t sum = 0;
      for (int32_t c = c0; c <= c1; ++c) sum += column[size_t(c)];
      const int64_t t = sum / (rows * (c1 - c0 + 1)) - Offset;
      const uint8_t bit = uint8_t(0x80u >> (x & 7));
      if (g[size_t(y) * size_t(w) + size_t(x)] < t)
        out[x >> 3] &= uint8_t(~bit);
      else
        out[x >> 3] |= bit;
    }
  }
  Bitmap->UnmapAllRows();
}

}  // namespace

void CartoonifyBitmap(TIEBitmap* Bitmap, int32_t Radius, int32_t RemoveNoiseSize, int32_t ThresholdWinSize,
                      int32_t ThresholdOffset, int32_t ContrastLevel) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (!Bitmap->CheckFormat(TIEPixelFormats{ie24RGB}, true)) return;
  LocalMeanThreshold(Bitmap, ThresholdWinSize, ThresholdOffset);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (RemoveNoiseSize > 0) IERemoveIsolatedPixels(Bitmap, 0, 0, w, h, 0, RemoveNoiseSize, true, nullptr, nullptr);
  Bitmap->SetPixelFormat(ie24RGB);
  if (Radius > 0) IEGaussianBlur(Bitmap, Radius, nullptr, nullptr);
  int32_t r, g, b;
  IEAverageChannels(Bitmap, r, g, b);
  const TProgressRec quiet = ProgressInit(nullptr, TIEProgressEvent(), nullptr);
  // The means stay those of the blurred outlines for both passes.
  for (int pass = 0; pass < 2; ++pass) IEContrast(Bitmap, ContrastLevel, r, g, b, 0, 0, w, h, quiet);
}

void CartoonifyOverlayBitmap(TIEBitmap* Bitmap, TColor LineColor, bool Overlay, int32_t Radius,
                             int32_t RemoveNoiseSize, int32_t ThresholdWinSize, int32_t ThresholdOffset,
                             int32_t ContrastLevel) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  // Coloured lines need colour pixels to land on: the drawing goes onto an
  // ie24RGB image (other formats are converted first).
  if (Bitmap->PixelFormat() != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
  if (Bitmap->PixelFormat() != ie24RGB) throw EIEException("Dest bitmap must be ie24RGB");
  TIEBitmap lines;
  if (!lines.Allocate(Bitmap->Width(), Bitmap->Height(), LineColor, 255))
    throw EIEException("Not enough memory for the work image");
  TIEBitmap* alpha = lines.EnsureAlphaChannel();
  alpha->Assign(Bitmap);
  CartoonifyBitmap(alpha, Radius, RemoveNoiseSize, ThresholdWinSize, ThresholdOffset, ContrastLevel);
  // Dark outlines become opaque, the light ground transparent.
  alpha->Negative();
  alpha->SetPixelFormat(ie8g);
  alpha->SetFull(false);
  if (!Overlay) lines.RemoveAlphaChannel(true, TColor(0xFFFFFF));
  lines.DrawToTIEBitmap(Bitmap, 0, 0);
}
