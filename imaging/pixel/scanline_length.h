// Byte length of one stored image row, shared by the container, the codecs
// and the processing code so that every one of them pads rows alike.
#pragma once

#include <cstdint>

// Bytes of a row of Width pixels of BitsPerPixel bits, padded to Alignment
// bits: with 32, ((Width x BitsPerPixel + 31) div 32) x 4; with any other
// alignment A, ((Width x BitsPerPixel + A - 1) div A) x (A div 8), so 8 rounds
// the row's bits up to whole bytes. An alignment below 8 gives 0, as does a
// negative width or bit count.
//
// The result is 64-bit and computed without wrapping: a width read from a file
// can never turn into a short row that the pixels then overrun. For every row
// of fewer than 2^31 bits it equals the 32-bit result.
constexpr int64_t ScanlineByteLength(int64_t Width, int64_t BitsPerPixel, int32_t Alignment) {
  if (Width < 0 || BitsPerPixel < 0 || Alignment < 8) return 0;
  // Both factors come from 32-bit values in practice; clamp so that the product
  // cannot leave the 64-bit range whatever the caller passes.
  constexpr int64_t kLimit = int64_t(1) << 31;
  if (Width > kLimit) Width = kLimit;
  if (BitsPerPixel > kLimit) BitsPerPixel = kLimit;
  const int64_t bits = Width * BitsPerPixel;
  if (Alignment == 32) return ((bits + 31) >> 5) * 4;
  return ((bits + Alignment - 1) / Alignment) * (Alignment / 8);
}
