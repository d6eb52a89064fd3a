// Bits and channels per pixel of each container pixel format, the mapping of
// platform bitmap formats onto container formats and DIB row lengths, and the
// bit-reversal routines of 1-bit rows and fax codes.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/graphics/pixel_format.h"

#include <array>
#include <cstdint>

// Bits of one pixel of Format (0 for ieNull and for ordinals outside the enumeration).
int32_t PixelFormatBitsPerPixel(TIEPixelFormat Format);
// Channels of one pixel of Format (0 for ieNull and for ordinals outside the enumeration).
int32_t PixelFormatChannelCount(TIEPixelFormat Format);

// Bits of a platform bitmap format; 0 for pfDevice and pfCustom.
int32_t VclPixelFormatBits(TPixelFormat Format);
// The container format that holds a platform bitmap's pixels: 1-bit stays
// 1-bit, 4 and 8 bits become paletted 8-bit, the rest 24-bit RGB.
TIEPixelFormat VclPixelFormatToIE(TPixelFormat Format);
// Bytes of one DIB row: the row's bits up to a multiple of 32, in bytes.
// pfDevice, pfCustom and a negative width give 0.
int64_t VclScanlineByteLength(int32_t Width, TPixelFormat Format);

namespace ie_detail {
constexpr std::array<uint8_t, 256> MakeReverseBitsTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    t[i] = uint8_t(r);
  }
  return t;
}
}  // namespace ie_detail

// Entry i is i with its eight bits in reverse order.
inline constexpr std::array<uint8_t, 256> kReverseBitsTable = ie_detail::MakeReverseBitsTable();

// Replaces the byte by its bit-reversed form.
inline void ReverseByteBits(uint8_t& Value) { Value = kReverseBitsTable[Value]; }
// Replaces a 32-bit value by its fully bit-reversed form (bit 31 becomes bit 0).
void ReverseDWordBits(uint32_t& Value);

// The same two reversals as values, for expressions.
constexpr uint8_t ReversedByteBits(uint8_t Value) { return kReverseBitsTable[Value]; }
constexpr uint32_t ReversedDWordBits(uint32_t Value) {
  return uint32_t(kReverseBitsTable[Value >> 24]) | (uint32_t(kReverseBitsTable[(Value >> 16) & 0xFF]) << 8) |
         (uint32_t(kReverseBitsTable[(Value >> 8) & 0xFF]) << 16) | (uint32_t(kReverseBitsTable[Value & 0xFF]) << 24);
}
