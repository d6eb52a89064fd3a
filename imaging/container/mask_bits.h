// The row helpers the selection mask's sources share: bits of a 1-bit row
// (most significant first), the blend of an 8-bit mask value, and the area
// a copy through the mask may touch.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ie_mask_bits {

// Weights of the bits of a 1-bit row, most significant first.
inline constexpr uint8_t kBitWeight[8] = {128, 64, 32, 16, 8, 4, 2, 1};

inline bool BitAt(const uint8_t* Row, int64_t x) { return (Row[x >> 3] & kBitWeight[x & 7]) != 0; }

inline void SetBitAt(uint8_t* Row, int64_t x, bool Value) {
  if (Value)
    Row[x >> 3] |= kBitWeight[x & 7];
  else
    Row[x >> 3] &= uint8_t(~kBitWeight[x & 7]);
}

// d + floor(m (s - d) / 256).
inline uint8_t Blend(uint8_t d, uint8_t s, uint8_t m) {
  // Arithmetic shift: floor also for negative differences.
  return uint8_t(int32_t(d) + ((int32_t(m) * (int32_t(s) - int32_t(d))) >> 8));
}

// Mask positions x1..x2 x y1..y2 inside the mask and inside both bitmaps at
// their offsets (subtracted from mask positions).
struct TMaskCopyArea {
  int64_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  int64_t srcX = 0, srcY = 0, dstX = 0, dstY = 0;
  bool IsEmpty() const { return x1 > x2 || y1 > y2; }
};

// The area of the mask rectangle X1,Y1 .. X2,Y2: a bitmap that covers only
// the mask's rectangle sits at X1,Y1; nothing is read or written outside the
// mask or either bitmap.
inline TMaskCopyArea ClampedCopyArea(int32_t MaskW, int32_t MaskH, int32_t X1, int32_t Y1, int64_t X2, int64_t Y2,
                                     int32_t SrcW, int32_t SrcH, int32_t DstW, int32_t DstH, bool DstOnlyMask,
                                     bool SrcOnlyMask) {
  TMaskCopyArea a;
  a.srcX = SrcOnlyMask ? X1 : 0;
  a.srcY = SrcOnlyMask ? Y1 : 0;
  a.dstX = DstOnlyMask ? X1 : 0;
  a.dstY = DstOnlyMask ? Y1 : 0;
  a.x1 = std::max<int64_t>({X1, 0, a.srcX, a.dstX});
  a.y1 = std::max<int64_t>({Y1, 0, a.srcY, a.dstY});
  a.x2 = std::min<int64_t>({X2, int64_t(MaskW) - 1, a.srcX + SrcW - 1, a.dstX + DstW - 1});
  a.y2 = std::min<int64_t>({Y2, int64_t(MaskH) - 1, a.srcY + SrcH - 1, a.dstY + DstH - 1});
  return a;
}

}  // namespace ie_mask_bits
