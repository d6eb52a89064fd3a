// Constant pixel-format tables and the bit-reversal routines.
#include "imaging/pixel/pixel_format_tables.h"

namespace {

constexpr int32_t kBitsPerPixel[kPixelFormatCount] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
constexpr int32_t kChannelsPerPixel[kPixelFormatCount] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};

}  // namespace

int32_t PixelFormatBitsPerPixel(TIEPixelFormat Format) {
  const unsigned i = unsigned(Format);
  return i < unsigned(kPixelFormatCount) ? kBitsPerPixel[i] : 0;
}

int32_t PixelFormatChannelCount(TIEPixelFormat Format) {
  const unsigned i = unsigned(Format);
  return i < unsigned(kPixelFormatCount) ? kChannelsPerPixel[i] : 0;
}

int32_t VclPixelFormatBits(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

TIEPixelFormat VclPixelFormatToIE(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return ie1g;
    case pf4bit:
    case pf8bit: return ie8p;
    default: return ie24RGB;
  }
}

int64_t VclScanlineByteLength(int32_t Width, TPixelFormat Format) {
  // In 64 bits: a 32-bit product would wrap for wide rows and undersize them.
  if (Width <= 0) return 0;
  const int64_t bits = int64_t(Width) * VclPixelFormatBits(Format);
  return (bits + 31) / 32 * 4;
}

void ReverseDWordBits(uint32_t& Value) { Value = ReversedDWordBits(Value); }
