// Byte-order exchange of 16, 32 and 64-bit values, plain and conditional (the
// codecs pass Swap = the file is big-endian, so one path reads both orders),
// and in place over arrays.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint16_t SwapWord(uint16_t Value) { return uint16_t((Value >> 8) | (Value << 8)); }

constexpr uint16_t SwapWordIf(uint16_t Value, bool Swap) { return Swap ? SwapWord(Value) : Value; }

constexpr uint32_t SwapDWordIf(uint32_t Value, bool Swap) {
  if (!Swap) return Value;
  return (Value >> 24) | ((Value >> 8) & 0x0000FF00u) | ((Value << 8) & 0x00FF0000u) | (Value << 24);
}

// The bits of a signed value, byte-reversed: the result may change sign.
constexpr int32_t SwapIntegerIf(int32_t Value, bool Swap) { return int32_t(SwapDWordIf(uint32_t(Value), Swap)); }

constexpr int64_t SwapInt64If(int64_t Value, bool Swap) {
  if (!Swap) return Value;
  const uint64_t v = uint64_t(Value);
  const uint64_t lo = SwapDWordIf(uint32_t(v), true);
  const uint64_t hi = SwapDWordIf(uint32_t(v >> 32), true);
  return int64_t((lo << 32) | hi);
}

// In place, Count values from the start; Count 0 or less touches nothing.
// Buffer may sit at any address (rows and file buffers are often unaligned).
inline void SwapWordArray(void* Buffer, int32_t Count) {
  auto* p = static_cast<unsigned char*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = SwapWord(v);
    std::memcpy(p, &v, 2);
  }
}
inline void SwapDWordArray(void* Buffer, int32_t Count) {
  auto* p = static_cast<unsigned char*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = SwapDWordIf(v, true);
    std::memcpy(p, &v, 4);
  }
}
