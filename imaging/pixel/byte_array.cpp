// The growable byte buffer.
#include "imaging/pixel/byte_array.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// V + BlockSize as the size of a new block, refused past the Integer range.
int32_t RoomFor(int32_t V, int32_t BlockSize) {
  const int64_t room = int64_t(V) + (BlockSize > 0 ? BlockSize : 0);
  if (room > std::numeric_limits<int32_t>::max()) throw EOutOfMemory(QStringLiteral("Out of memory"));
  return int32_t(room);
}

}  // namespace

TIEByteArray::TIEByteArray(int32_t InitBlockSize) : fBlockSize(InitBlockSize) {
  Reserve(InitBlockSize > 0 ? InitBlockSize : 0, 0);
}

void TIEByteArray::Reserve(int32_t NewRoom, int32_t Keep) {
  std::unique_ptr<uint8_t[]> block;
  if (NewRoom > 0) {
    block.reset(new (std::nothrow) uint8_t[size_t(NewRoom)]);
    if (!block) throw EOutOfMemory(QStringLiteral("Out of memory"));
    if (Keep > 0) std::memcpy(block.get(), fData.get(), size_t(Keep));
  }
  fData = std::move(block);
  fRSize = NewRoom;
}

void TIEByteArray::Clear() {
  fData.reset();
  fRSize = 0;
  fSize = 0;
  Reserve(fBlockSize > 0 ? fBlockSize : 0, 0);
}

void TIEByteArray::SetSize(int32_t V) {
  if (V < 0) V = 0;
  if (V > fSize) {
    if (V > fRSize) Reserve(RoomFor(V, fBlockSize), fSize);
  } else if (int64_t(V) < int64_t(fRSize) - fBlockSize) {
    Reserve(RoomFor(V, fBlockSize), V);
  }
  fSize = V;
}

void TIEByteArray::AddByte(uint8_t v) {
  if (fSize == std::numeric_limits<int32_t>::max()) throw EOutOfMemory(QStringLiteral("Out of memory"));
  SetSize(fSize + 1);
  fData[size_t(fSize - 1)] = v;
}

int32_t TIEByteArray::AppendFromStream(TStream* Stream, int32_t Count) {
  if (!Stream || Count <= 0) return 0;
  Count = std::min(Count, std::numeric_limits<int32_t>::max() - fSize);
  // A count taken from a hostile file may promise far more than the stream
  // holds: room is made a bounded step at a time, each step only after the
  // previous one was filled.
  constexpr int32_t kStep = 1 << 20;
  const int32_t old = fSize;
  int32_t read = 0;
  while (read < Count) {
    const int32_t want = std::min(Count - read, kStep);
    SetSize(old + read + want);
    const int64_t got = Stream->Read(fData.get() + old + read, want);
    const int32_t n = got > 0 ? int32_t(got) : 0;
    read += n;
    if (n < want) break;
  }
  SetSize(old + read);
  return read;
}
