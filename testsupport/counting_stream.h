// A memory stream that counts the bytes read from it, so that a test can
// tell a reader that reads its data once from one that walks it again.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

class TCountingStream : public TMemoryStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t got = TMemoryStream::Read(Buffer, Count);
    BytesRead += got;
    return got;
  }
  int64_t BytesRead = 0;
};
