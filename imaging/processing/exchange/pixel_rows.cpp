// Row conversion between bit depths and red-blue swaps.
#include "imaging/processing/exchange/pixel_rows.h"

#include "imaging/container/palette_quantizer.h"

#include <cstring>
#include <utility>

namespace {

inline uint8_t BitAt(const uint8_t* Row, int32_t x) { return uint8_t((Row[x >> 3] >> (7 - (x & 7))) & 1u); }
inline uint8_t NibbleAt(const uint8_t* Row, int32_t x) {
  return (x & 1) ? uint8_t(Row[x >> 1] & 0x0Fu) : uint8_t(Row[x >> 1] >> 4);
}
inline void OrNibble(uint8_t* Row, int32_t x, uint8_t v) { Row[x >> 1] |= (x & 1) ? uint8_t(v & 0x0Fu) : uint8_t(v << 4); }

inline void PutEntry(uint8_t* Dst, int32_t x, int32_t Index, const TRGB* Palette, int32_t PaletteLength) {
  const TRGB c = (Palette && Index < PaletteLength) ? Palette[Index] : TRGB{};
  Dst[3 * x] = c.b;
  Dst[3 * x + 1] = c.g;
  Dst[3 * x + 2] = c.r;
}

inline int32_t QuantizerIndex(const TIEQuantizer* Quantizer, const uint8_t* Pixel) {
  return Quantizer ? Quantizer->GetRGBIndex(TRGB{Pixel[0], Pixel[1], Pixel[2]}) : 0;
}

}  // namespace

int32_t IEConvertPixelRow(const void* Src, void* Dst, uint16_t SrcBits, uint16_t DstBits, uint16_t Count,
                          const TRGB* Palette, int32_t PaletteLength, const TIEQuantizer* Quantizer) {
  const int32_t n = Count;
  int32_t result = 0;
  switch (DstBits) {
    case 1: result = (n + 7) / 8; break;
    case 4: result = (n + 1) / 2; break;
    case 8: result = n; break;
    case 24: result = n * 3; break;
    default: return 0;
  }
  if (!Src || !Dst) return result;
  const auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  switch (SrcBits) {
    case 1:
      if (DstBits == 1) std::memcpy(d, s, size_t(result));
      else if (DstBits == 4) for (int32_t x = 0; x < n; ++x) OrNibble(d, x, BitAt(s, x));
      else if (DstBits == 8) for (int32_t x = 0; x < n; ++x) d[x] = BitAt(s, x);
      else for (int32_t x = 0; x < n; ++x) PutEntry(d, x, BitAt(s, x), Palette, PaletteLength);
      break;
    case 4:
      if (DstBits == 4) std::memcpy(d, s, size_t(result));
      else if (DstBits == 8) for (int32_t x = 0; x < n; ++x) d[x] = NibbleAt(s, x);
      else if (DstBits == 24) for (int32_t x = 0; x < n; ++x) PutEntry(d, x, NibbleAt(s, x), Palette, PaletteLength);
      break;
    case 8:
      if (DstBits == 1) {
        std::memset(d, 0, size_t(result));
        // Bytes are 0 or 1; only the low bit reaches the row.
        for (int32_t x = 0; x < n; ++x) d[x >> 3] |= uint8_t((s[x] & 1u) << (7 - (x & 7)));
      } else if (DstBits == 8) {
        std::memcpy(d, s, size_t(n));
      } else if (DstBits == 24) {
        for (int32_t x = 0; x < n; ++x) PutEntry(d, x, s[x], Palette, PaletteLength);
      }
      break;
    case 24:
      if (DstBits == 4) for (int32_t x = 0; x < n; ++x) OrNibble(d, x, uint8_t(QuantizerIndex(Quantizer, s + 3 * x)));
      else if (DstBits == 8) for (int32_t x = 0; x < n; ++x) d[x] = uint8_t(QuantizerIndex(Quantizer, s + 3 * x));
      else if (DstBits == 24) std::memcpy(d, s, size_t(n) * 3);
      break;
    case 32:
      if (DstBits == 24)
        for (int32_t x = 0; x < n; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
      break;
    default:
      break;
  }
  return result;
}

void IESwapRedBlue24(void* Data, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Data);
  if (!p) return;
  for (int32_t i = 0; i < Count; ++i, p += 3) std::swap(p[0], p[2]);
}

void IECopySwapRedBlue24(void* Dest, const void* Source, int32_t Count) {
  if (!Dest || !Source || Count <= 0) return;
  std::memmove(Dest, Source, size_t(Count) * 3);
  IESwapRedBlue24(Dest, Count);
}

void IESwapRedBlue48(void* Data, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Data);
  if (!p) return;
  // Byte-wise, so that unaligned rows are fine.
  for (int32_t i = 0; i < Count; ++i, p += 6) {
    std::swap(p[0], p[4]);
    std::swap(p[1], p[5]);
  }
}

void IESwapRedBlueRow(void* Data, int32_t /*Unused*/, int32_t Count) { IESwapRedBlue24(Data, Count); }
