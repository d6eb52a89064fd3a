// The bytes behind a stream that lives in memory, so that a block walker
// can look at them directly instead of one virtual call per byte.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

// The stream's bytes and their count when it is a memory stream (growable
// or read-only), else null. Valid until the stream is changed.
inline const uint8_t* StreamMemory(TStream* Stream, int64_t& Size) {
  if (auto* m = dynamic_cast<TReadOnlyMemoryStream*>(Stream)) {
    Size = m->Size();
    return m->Memory();
  }
  if (auto* m = dynamic_cast<TMemoryStream*>(Stream)) {
    Size = m->Size();
    return m->Memory();
  }
  Size = 0;
  return nullptr;
}
