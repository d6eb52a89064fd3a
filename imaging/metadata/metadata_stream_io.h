// Little-endian field reads and writes for the stream forms of the metadata
// lists. Reads report a short stream by their result instead of raising, so a
// list can keep what it read before the stream ended; counts taken from a
// stream are checked against the bytes left before anything is allocated.
#pragma once

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ie_metadata_io {

// Bytes between the position and the end (0 when the position is past it).
inline int64_t BytesLeft(TStream* Stream) {
  const int64_t left = Stream->Size() - Stream->Position();
  return left > 0 ? left : 0;
}

// Reads one little-endian integer; false (Value untouched) when the stream
// holds fewer bytes.
template <typename T>
  requires std::is_integral_v<T>
bool ReadLE(TStream* Stream, T& Value) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  uint8_t bytes[sizeof(T)];
  if (Stream->Read(bytes, sizeof(T)) != static_cast<int64_t>(sizeof(T))) return false;
  const TByteReader r(bytes, sizeof(T));
  if constexpr (sizeof(T) == 1)
    Value = static_cast<T>(r.U8At(0));
  else if constexpr (sizeof(T) == 2)
    Value = static_cast<T>(r.LE16At(0));
  else if constexpr (sizeof(T) == 4)
    Value = static_cast<T>(r.LE32At(0));
  else
    Value = static_cast<T>(r.LE64At(0));
  return true;
}

template <typename T>
  requires std::is_integral_v<T>
void WriteLE(TStream* Stream, T Value) {
  uint8_t bytes[sizeof(T)];
  auto v = static_cast<std::make_unsigned_t<T>>(Value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<uint8_t>(v & 0xFFu);
    v = static_cast<std::make_unsigned_t<T>>(v >> 8);
  }
  Stream->WriteBuffer(bytes, sizeof(T));
}

// Reads Count bytes into Out; false when Count is negative or more than the
// stream holds (then nothing is allocated and Out is left empty).
inline bool ReadBlock(TStream* Stream, int64_t Count, std::vector<uint8_t>& Out) {
  Out.clear();
  if (Count < 0 || Count > BytesLeft(Stream)) return false;
  Out.resize(static_cast<size_t>(Count));
  if (Count == 0) return true;
  if (Stream->Read(Out.data(), Count) != Count) {
    Out.clear();
    return false;
  }
  return true;
}

}  // namespace ie_metadata_io
