// Guarded stream writes and the read-only stream over borrowed memory that
// the codecs use. A writer hands every write to SafeStreamWrite and checks its
// abort flag once at the end, instead of testing each result.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

// Writes Count bytes from Buffer at the stream's position and returns how many
// the stream stored. When it stored fewer (a full disk, a read-only stream, no
// stream at all) Aborting becomes true; it is never cleared here. A Count of 0
// or less writes nothing and leaves the flag alone.
int64_t SafeStreamWrite(TStream* Stream, bool& Aborting, const void* Buffer, int64_t Count);

// When the stream's position is odd, writes one zero byte (guarded: a short
// write sets Aborting) and returns the position + 1; otherwise returns the
// position unchanged.
int64_t IEAlignStreamWord(TStream* Stream, bool& Aborting);

// Read-only stream over a block that the caller owns and keeps alive for the
// stream's life: the block is neither copied nor freed; reading past the size
// reads nothing and writing stores nothing. A null address or a negative size
// gives an empty stream.
class TIEMemStream : public TReadOnlyMemoryStream {
 public:
  TIEMemStream(const void* Data, int64_t Size);
};
