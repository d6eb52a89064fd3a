#include "imaging/processing/gaussian_blur.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void IEMakeGaussianKernel(TIEGaussianKernel& Kernel, double Radius) {
  double weights[201];
  double sum = 0;
  for (int32_t j = -100; j <= 100; ++j) {
    const double t = j / Radius;
    weights[j + 100] = std::exp(-(t * t) / 2);
    sum += weights[j + 100];
  }
  for (int32_t j = -100; j <= 100; ++j) Kernel.Taps[j + 100] = int32_t(std::nearbyint(weights[j + 100] * 65536 / sum));
  Kernel.HalfWidth = 100;
  while (Kernel.HalfWidth > 1 && Kernel.Tap(Kernel.HalfWidth) == 0 && Kernel.Tap(-Kernel.HalfWidth) == 0)
    --Kernel.HalfWidth;
}

namespace {

template <int C>
void GaussianRow(const TIEGaussianKernel& K, const uint8_t* Src, uint8_t* Dst, int32_t n) {
  if (n <= 0) return;
  const int32_t R = K.HalfWidth;
  for (int32_t x = 0; x < n; ++x) {
    uint32_t acc[C];
    for (int c = 0; c < C; ++c) acc[c] = 32768;
    for (int32_t k = -R; k <= R; ++k) {
      const int32_t i = std::clamp(x + k, 0, n - 1);
      const uint32_t t = uint32_t(K.Tap(k));
      for (int c = 0; c < C; ++c) acc[c] += t * Src[size_t(i) * C + size_t(c)];
    }
    // The taps may sum to a few units above 65536: kept inside a byte.
    for (int c = 0; c < C; ++c) Dst[size_t(x) * C + size_t(c)] = uint8_t(std::min<uint32_t>(acc[c] >> 16, 255));
  }
}

template <int C>
void BlurRect(TIEBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TIEGaussianKernel& K,
              const TIEProgressEvent* OnProgress, TObject* Sender) {
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  const int32_t W = B->Width(), H = B->Height();
  const double step = 100.0 / (double(W) + H);
  int32_t last = -1;
  std::vector<uint8_t> line(size_t(std::max(w, h)) * C), out(size_t(std::max(w, h)) * C);
  for (int32_t y = y1; y <= y2; ++y) {
    auto* row = static_cast<uint8_t*>(B->GetScanline(y));
    if (!row) throw EIEException("Cannot write a row of the image");
    std::memcpy(line.data(), row + size_t(x1) * C, size_t(w) * C);
    GaussianRow<C>(K, line.data(), out.data(), w);
    std::memcpy(row + size_t(x1) * C, out.data(), size_t(w) * C);
    if (OnProgress) ProgressFireChanged(*OnProgress, Sender, int32_t(std::trunc(step * y)), last);
  }
  // Columns: gathered from every row first (a file-backed image gives one
  // row at a time), filtered, scattered back.
  std::vector<uint8_t> block(size_t(w) * size_t(h) * C);
  for (int32_t y = y1; y <= y2; ++y) {
    const auto* row = static_cast<const uint8_t*>(B->GetScanline(y));
    if (!row) throw EIEException("Cannot read a row of the image");
    std::memcpy(block.data() + size_t(y - y1) * size_t(w) * C, row + size_t(x1) * C, size_t(w) * C);
  }
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(line.data() + size_t(y) * C, block.data() + (size_t(y) * size_t(w) + size_t(x)) * C, C);
    GaussianRow<C>(K, line.data(), out.data(), h);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(block.data() + (size_t(y) * size_t(w) + size_t(x)) * C, out.data() + size_t(y) * C, C);
    if (OnProgress) ProgressFireChanged(*OnProgress, Sender, int32_t(std::trunc(step * (x1 + x + H))), last);
  }
  for (int32_t y = y1; y <= y2; ++y) {
    auto* row = static_cast<uint8_t*>(B->GetScanline(y));
    if (!row) throw EIEException("Cannot write a row of the image");
    std::memcpy(row + size_t(x1) * C, block.data() + size_t(y - y1) * size_t(w) * C, size_t(w) * C);
  }
  B->UnmapAllRows();
}

}  // namespace

void IEGaussianRow24(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count) {
  GaussianRow<3>(Kernel, Src, Dst, Count);
}

void IEGaussianRow8(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count) {
  GaussianRow<1>(Kernel, Src, Dst, Count);
}

void IEGaussianBlur(TIEBitmap* Bitmap, double Radius, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || !(Radius > 0) || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  TIEGaussianKernel K;
  IEMakeGaussianKernel(K, Radius);
  const int32_t x2 = Bitmap->Width() - 1, y2 = Bitmap->Height() - 1;
  if (Bitmap->PixelFormat() == ie8g)
    BlurRect<1>(Bitmap, 0, 0, x2, y2, K, &OnProgress, Sender);
  else if (Bitmap->PixelFormat() == ie24RGB)
    BlurRect<3>(Bitmap, 0, 0, x2, y2, K, &OnProgress, Sender);
}
