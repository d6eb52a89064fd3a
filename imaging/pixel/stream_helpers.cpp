#include "imaging/pixel/stream_helpers.h"

int64_t SafeStreamWrite(TStream* Stream, bool& Aborting, const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t stored = (Stream && Buffer) ? Stream->Write(Buffer, Count) : 0;
  if (stored < Count) Aborting = true;
  return stored < 0 ? 0 : stored;
}

int64_t IEAlignStreamWord(TStream* Stream, bool& Aborting) {
  const int64_t pos = Stream->Position();
  if ((pos & 1) != 0) {
    const uint8_t zero = 0;
    SafeStreamWrite(Stream, Aborting, &zero, 1);
    return pos + 1;
  }
  return pos;
}

TIEMemStream::TIEMemStream(const void* Data, int64_t Size)
    : TReadOnlyMemoryStream(Data, (Data == nullptr || Size < 0) ? 0 : Size) {}
