// TIEByteArray: a growable byte buffer that reserves its room in steps of
// BlockSize (used by the GIF decoder to gather LZW bytes and by processing).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>

class TStream;

class TIEByteArray : public TObject {
 public:
  // BlockSize = InitBlockSize, Size 0, InitBlockSize bytes reserved.
  explicit TIEByteArray(int32_t InitBlockSize);
  ~TIEByteArray() override = default;
  TIEByteArray(const TIEByteArray&) = delete;
  TIEByteArray& operator=(const TIEByteArray&) = delete;

  // Frees the room, Size 0, BlockSize bytes reserved again.
  void Clear();
  // Size grows by one and the new last byte is v.
  void AddByte(uint8_t v);
  // Grows by up to Count bytes read from the stream's position; returns the
  // bytes really read (0 at the end of the stream or for Count <= 0).
  int32_t AppendFromStream(TStream* Stream, int32_t Count);

  int32_t Size() const { return fSize; }
  // Growing past the reserved room reserves V + BlockSize; shrinking below
  // the room minus BlockSize reserves V + BlockSize again. Added bytes are
  // undefined until written. A negative V counts as 0; raises EOutOfMemory
  // when the room cannot be had.
  void SetSize(int32_t V);
  int32_t BlockSize() const { return fBlockSize; }
  // Affects only later growth.
  void SetBlockSize(int32_t V) { fBlockSize = V; }
  // Bytes reserved.
  int32_t RSize() const { return fRSize; }

  uint8_t* Data() { return fData.get(); }
  const uint8_t* Data() const { return fData.get(); }

 private:
  void Reserve(int32_t NewRoom, int32_t Keep);

  int32_t fSize = 0;
  int32_t fRSize = 0;
  int32_t fBlockSize = 0;
  std::unique_ptr<uint8_t[]> fData;
};
