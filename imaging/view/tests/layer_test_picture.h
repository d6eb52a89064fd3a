// A picture for the view's layer tests: colours that change over its area,
// so that a shift or a wrong blend shows.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <memory>

inline std::unique_ptr<TIEBitmap> LayerTestPicture(int32_t W, int32_t H, int Seed) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 5 + Seed), uint8_t(y * 7 + Seed * 3), uint8_t((x + y) * 3 + 40)});
  return b;
}
