// Reading single pixels in tests, and images whose every pixel carries its
// own coordinates, so that a test sees where each pixel ended up after a
// copy, crop, resize or move.
#pragma once

#include <gtest/gtest.h>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_packing.h"

inline TRGB RgbAt(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<const TRGB*>(b.GetScanline(y))[x]; }
inline uint8_t ByteAt(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<const uint8_t*>(b.GetScanline(y))[x]; }
// The separate alpha channel's value; the channel must exist.
inline uint8_t AlphaAt(TIEBitmap& b, int32_t x, int32_t y) { return ByteAt(*b.AlphaChannelOpt(), x, y); }

// The colour that pixel (x, y) of a marked image holds (x, y below 256).
inline TRGB Marker(int32_t x, int32_t y) { return MakeRGB(uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 3 + 1)); }

// Writes every pixel's marker into an ie24RGB image.
inline void Mark(TIEBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < b.Width(); ++x) row[x] = Marker(x, y);
  }
  b.UnmapAllRows();
}

// Every pixel of the W x H block at (DstX, DstY) holds the marker of (SrcX + i, SrcY + j).
inline ::testing::AssertionResult ShowsMarkers(TIEBitmap& b, int32_t DstX, int32_t DstY, int32_t SrcX, int32_t SrcY,
                                               int32_t W, int32_t H) {
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i)
      if (!(RgbAt(b, DstX + i, DstY + j) == Marker(SrcX + i, SrcY + j)))
        return ::testing::AssertionFailure() << "pixel " << DstX + i << "," << DstY + j;
  return ::testing::AssertionSuccess();
}
