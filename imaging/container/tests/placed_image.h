// A test image placed where the test asks (in memory, or in the temporary
// file), and a typed look at one of its pixels.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>

// A w x h image in memory, or in the temporary file (MinFileSize -1) with
// where ieFile; fails the test when it does not land there.
inline void Place(TIEBitmap& b, int32_t w, int32_t h, TIEPixelFormat f, TIELocation where = ieMemory,
                  double fill = 0.0) {
  b.SetMinFileSize(where == ieFile ? -1 : int64_t(1) << 40);
  ASSERT_TRUE(b.Allocate(w, h, f, fill));
  ASSERT_EQ(b.Location(), where);
}

// Pixel (x, y) of an image whose pixels are T.
template <class T>
T& At(TIEBitmap& b, int32_t x, int32_t y) {
  return static_cast<T*>(b.GetScanline(y))[x];
}
