#include "imaging/pixel/stream_helpers.h"

int64_t SafeStreamWrite(TStream* Stream, bool& Aborting, const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t stored = (Stream && Buffer) ? Stream->Write(Buffer, Count) : 0;
  if (stored < Count) Aborting = true;
  return stored < 0 ? 0 : stored;
}

TIEMemStream::TIEMemStream(const void* Data, int64_t Size)
    : TReadOnlyMemoryStream(Data, (Data == nullptr || Size < 0) ? 0 : Size) {}
