// Bounds-checked reads of 8/16/32/64-bit integers from a byte buffer, in
// either byte order. Every parser of outside bytes reads through this, so an
// offset or count taken from a file can never reach past the buffer: a read
// that would overrun raises EReadError ("Read beyond the end of the data"),
// and Has() lets a parser that reports failure by a false result ask first.
//
// Two ways to read: random access (U16At(Offset) ...) for directory walks
// that jump to offsets, and a cursor (U16() ...) that advances Position().
#pragma once

#include "platform/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TByteReader {
 public:
  TByteReader(const uint8_t* Data, size_t Size, bool LittleEndian = true)
      : fData(Data), fSize(Data ? Size : 0), fLittleEndian(LittleEndian) {}
  explicit TByteReader(std::span<const uint8_t> Bytes, bool LittleEndian = true)
      : TByteReader(Bytes.data(), Bytes.size(), LittleEndian) {}
  explicit TByteReader(const std::vector<uint8_t>& Bytes, bool LittleEndian = true)
      : TByteReader(Bytes.data(), Bytes.size(), LittleEndian) {}

  const uint8_t* Data() const { return fData; }
  size_t Size() const { return fSize; }
  bool LittleEndian() const { return fLittleEndian; }
  void SetLittleEndian(bool V) { fLittleEndian = V; }

  // True when Count bytes stand at Offset (no overflow for huge values).
  bool Has(size_t Offset, size_t Count) const { return Offset <= fSize && Count <= fSize - Offset; }

  // ---- Random access: the byte order set above, or an explicit one ----
  uint8_t U8At(size_t Offset) const { return *Need(Offset, 1); }
  uint16_t U16At(size_t Offset) const { return Load16(Need(Offset, 2), fLittleEndian); }
  uint32_t U32At(size_t Offset) const { return Load32(Need(Offset, 4), fLittleEndian); }
  uint64_t U64At(size_t Offset) const { return Load64(Need(Offset, 8), fLittleEndian); }
  uint16_t LE16At(size_t Offset) const { return Load16(Need(Offset, 2), true); }
  uint32_t LE32At(size_t Offset) const { return Load32(Need(Offset, 4), true); }
  uint64_t LE64At(size_t Offset) const { return Load64(Need(Offset, 8), true); }
  uint16_t BE16At(size_t Offset) const { return Load16(Need(Offset, 2), false); }
  uint32_t BE32At(size_t Offset) const { return Load32(Need(Offset, 4), false); }
  uint64_t BE64At(size_t Offset) const { return Load64(Need(Offset, 8), false); }
  // Count bytes at Offset, checked.
  std::span<const uint8_t> BytesAt(size_t Offset, size_t Count) const { return {Need(Offset, Count), Count}; }

  // ---- Cursor ----
  size_t Position() const { return fPos; }
  size_t Remaining() const { return fSize - fPos; }
  void Seek(size_t Offset) {
    if (Offset > fSize) Overrun();
    fPos = Offset;
  }
  void Skip(size_t Count) {
    if (!Has(fPos, Count)) Overrun();
    fPos += Count;
  }
  uint8_t U8() { return Advance(U8At(fPos), 1); }
  uint16_t U16() { return Advance(U16At(fPos), 2); }
  uint32_t U32() { return Advance(U32At(fPos), 4); }
  uint64_t U64() { return Advance(U64At(fPos), 8); }
  std::span<const uint8_t> Bytes(size_t Count) { return Advance(BytesAt(fPos, Count), Count); }

  // ---- Unchecked loads, for callers that checked the whole range first ----
  static uint16_t Load16(const uint8_t* p, bool LE) {
    return LE ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
  }
  static uint32_t Load32(const uint8_t* p, bool LE) {
    return LE ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
              : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  }
  static uint64_t Load64(const uint8_t* p, bool LE) {
    const uint64_t a = Load32(p, LE), b = Load32(p + 4, LE);
    return LE ? (a | (b << 32)) : ((a << 32) | b);
  }

 private:
  const uint8_t* Need(size_t Offset, size_t Count) const {
    if (!Has(Offset, Count)) Overrun();
    return fData + Offset;
  }
  template <typename T>
  T Advance(T Value, size_t Count) {
    fPos += Count;
    return Value;
  }
  [[noreturn]] static void Overrun() { throw EReadError(QStringLiteral("Read beyond the end of the data")); }

  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
  bool fLittleEndian;
};
