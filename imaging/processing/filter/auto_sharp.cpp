#include "imaging/processing/filter/auto_sharp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/filter/shen_castan.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Integer means of the three channels over the window of half-width h
// about (x, y) without its centre row and centre column.
void LocalWindowMean(const uint8_t* Src, int32_t W, int32_t H, int32_t x, int32_t y, int32_t h, int32_t Mean[3]) {
  const int32_t x0 = std::max(0, x - h), x1 = std::min(W - 1, x + h);
  const int32_t y0 = std::max(0, y - h), y1 = std::min(H - 1, y + h);
  int32_t sum[3] = {0, 0, 0};
  for (int32_t j = y0; j <= y1; ++j) {
    if (j == y) continue;
    const uint8_t* row = Src + size_t(j) * size_t(W) * 3;
    for (int32_t i = x0; i <= x1; ++i) {
      if (i == x) continue;
      for (int c = 0; c < 3; ++c) sum[c] += row[size_t(i) * 3 + size_t(c)];
    }
  }
  const int32_t count = (y1 - y0) * (x1 - x0);
  for (int c = 0; c < 3; ++c) Mean[c] = count != 0 ? sum[c] / count : 0;
}

void SharpenPixelFromMean(const uint8_t* Src, uint8_t* Dst, int32_t W, int32_t H, int32_t x, int32_t y,
                          int32_t Amount, int32_t WindowSize) {
  int32_t mean[3];
  LocalWindowMean(Src, W, H, x, y, WindowSize / 2, mean);
  const size_t at = (size_t(y) * size_t(W) + size_t(x)) * 3;
  for (int c = 0; c < 3; ++c) {
    const double v = Src[at + size_t(c)];
    const double n = v + Amount / 10.0 * (v - mean[c]);
    Dst[at + size_t(c)] = ClampByte(int32_t(std::trunc(std::clamp(n, -1.0, 256.0))));
  }
}

}  // namespace

void AutoSharpByMap(TIEBitmap* Bitmap, TIEBitmap* Map, int32_t Intensity, const TIEProgressEvent& OnProgress,
                    TObject* Sender) {
  if (!Bitmap || !Map || Bitmap->PixelFormat() != ie24RGB || Map->PixelFormat() != ie8g) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W < 1 || H < 1 || Map->Width() != W || Map->Height() != H) return;
  const size_t rowBytes = size_t(W) * 3;
  // Every neighbourhood is read from the unchanged image.
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  std::vector<uint8_t> dst(src.size());
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(0, H, progress, [&](int32_t y) {
    const auto* m = static_cast<const uint8_t*>(Map->GetScanline(y));
    for (int32_t x = 0; x < W; ++x) {
      const int32_t amount = int32_t(std::nearbyint((255 - m[x]) / 255.0 * Intensity));
      SharpenPixelFromMean(src.data(), dst.data(), W, H, x, y, amount, 4);
    }
  });
  proc_rows::WritePlane(Bitmap, dst, rowBytes);
}

void AutoSharpBitmap(TIEBitmap* Bitmap, int32_t Intensity, double Rate, const TIEProgressEvent& OnProgress,
                     TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() < 1 || Bitmap->Height() < 1) return;
  TIEBitmap map;
  IEEdgeDetectShenCastan(Bitmap, &map, Rate, 0.9, 7, 0, true, ProgressInit(nullptr, TIEProgressEvent(), nullptr));
  map.SetPixelFormat(ie8g);
  IEGaussianBlur(&map, 4.0, {}, nullptr);
  AutoSharpByMap(Bitmap, &map, Intensity, OnProgress, Sender);
}
