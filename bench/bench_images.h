// Test pictures the benchmarks share: containers kept in memory (the pixels
// are measured, not the disk) and a photograph-like 24-bit content, smooth
// gradients with grain, that neither side can take a shortcut through.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "imaging/container/ie_bitmap.h"

inline std::unique_ptr<TIEBitmap> BenchImage(int32_t W, int32_t H, TIEPixelFormat Format = ie24RGB) {
  auto b = std::make_unique<TIEBitmap>();
  b->SetMinFileSize(int64_t(1) << 40);
  if (!b->Allocate(W, H, Format, -1, 255)) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", W, H);
    std::exit(1);
  }
  return b;
}

// Waves of a different period per channel, with 4 bits of noise.
inline void PaintPhotoLike(TIEBitmap& B, uint32_t Seed = 7) {
  std::mt19937 gen(Seed);
  for (int32_t y = 0; y < B.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(B.GetScanline(y));
    for (int32_t x = 0; x < B.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = uint8_t(int(127 + 100 * std::sin((x * (c + 1)) / 97.0 + y / 61.0)) + int(gen() % 16));
  }
}
