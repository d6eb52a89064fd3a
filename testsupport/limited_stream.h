// A memory stream that stores only its first Limit bytes, as a full disk
// would: a write past them stores what fits and reports the shorter count.
#pragma once

#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstdint>

class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(int64_t Limit) : fLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t room = std::max<int64_t>(0, fLimit - Position());
    return TMemoryStream::Write(Buffer, std::min(Count, room));
  }

 private:
  int64_t fLimit;
};
