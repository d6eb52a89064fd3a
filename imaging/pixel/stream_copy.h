// Block-wise copying between streams, with progress for large copies.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>

// Marks a stream whose size is not known ahead (compression, decompression
// and hash streams): copies from it are not limited to Size - Position.
class IEStreamOfUnknownSize {
 public:
  virtual ~IEStreamOfUnknownSize() = default;
};

// Copies Count bytes from Source's position to Dest's position in blocks of
// at most 196,607 bytes and returns Count. Unless Source is of unknown size,
// Count is first limited to 0..(Size - Position). A source that delivers less
// raises the platform's EReadError after the earlier blocks were written; a
// destination that takes less raises EWriteError. Copies of 10 MiB or more
// report their percentage to OnProgress after each block when it changes.
int64_t CopyStreamBytes(TStream* Source, TStream* Dest, int64_t Count, const TIEProgressEvent& OnProgress = nullptr,
                        TObject* Sender = nullptr);

// With FromStart Source is rewound first; then everything from its position
// to its end is copied (for a source of unknown size: until it delivers
// nothing more). Returns the bytes copied.
int64_t CopyStreamToEnd(TStream* Source, TStream* Dest, bool FromStart, const TIEProgressEvent& OnProgress = nullptr,
                        TObject* Sender = nullptr);
