// Buffered read and write streams and the byte-order helpers.
#include "imaging/pixel/buffered_streams.h"

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/stream_helpers.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// TIEBufferedReadStream

TIEBufferedReadStream::TIEBufferedReadStream(TStream* InputStream, int32_t BufferSize, bool UseRelativePosition)
    : fStream(InputStream), fBufferSize(std::max<int32_t>(BufferSize, 0)) {
  if (fStream == nullptr) {
    fBufferSize = 0;
    return;
  }
  const int64_t pos = fStream->Position();
  fRelativePosition = UseRelativePosition ? pos : 0;
  fSize = fStream->Size();
  fPosition = pos;
  if (fBufferSize > 0) {
    // A buffer beyond the source's size would never fill: don't allocate it.
    fBufferSize = static_cast<int32_t>(std::clamp<int64_t>(fSize, 1, fBufferSize));
    fMemory.assign(static_cast<size_t>(fBufferSize), 0);
    FillBuffer();
  }
}

TIEBufferedReadStream::~TIEBufferedReadStream() {
  if (fStream == nullptr || fBufferSize == 0) return;
  try {
    fStream->SetPosition(fPosition);
  } catch (...) {
    // A destructor must not throw; the source keeps whatever position it has.
  }
}

void TIEBufferedReadStream::FillBuffer() {
  fPositionBuf = 0;
  fBufferFilled = 0;
  if (fBufferSize <= 0) return;
  fStream->SetPosition(fPosition);
  const int64_t want = std::clamp<int64_t>(fSize - fPosition, 0, fBufferSize);
  if (want > 0) {
    const int64_t got = fStream->Read(fMemory.data(), want);
    fBufferFilled = static_cast<int32_t>(std::clamp<int64_t>(got, 0, want));
  }
}

int64_t TIEBufferedReadStream::Read(void* Buffer, int64_t Count) {
  if (fStream == nullptr) return 0;
  if (fBufferSize == 0) return fStream->Read(Buffer, Count);
  fOverPosition = false;
  if (Buffer == nullptr || Count <= 0) return 0;
  const int64_t remain = std::max<int64_t>(fSize - fPosition, 0);
  if (Count > remain) {
    fOverPosition = true;
    Count = remain;
  }
  auto* dest = static_cast<uint8_t*>(Buffer);
  if (Count == 1) {
    if (fPositionBuf >= fBufferFilled) FillBuffer();
    if (fPositionBuf >= fBufferFilled) {
      // The source delivered less than its size promised.
      fOverPosition = true;
      return 0;
    }
    *dest = fMemory[static_cast<size_t>(fPositionBuf)];
    ++fPositionBuf;
    ++fPosition;
    return 1;
  }
  if (Count < 2) return 0;
  int64_t total = 0;
  while (true) {
    const int64_t n = std::min<int64_t>(Count - total, fBufferFilled - fPositionBuf);
    if (n > 0) {
      std::memcpy(dest + total, fMemory.data() + fPositionBuf, static_cast<size_t>(n));
      fPositionBuf += static_cast<int32_t>(n);
      fPosition += n;
      total += n;
    }
    if (total >= Count) return total;
    if (Count - total >= fBufferSize) {
      // A read of a whole buffer or more goes straight into the caller's
      // memory: copying it through the buffer would only cost time.
      fPositionBuf = 0;
      fBufferFilled = 0;
      fStream->SetPosition(fPosition);
      const int64_t got = std::clamp<int64_t>(fStream->Read(dest + total, Count - total), 0, Count - total);
      fPosition += got;
      total += got;
      if (total < Count) fOverPosition = true;  // the source delivered less than its size promised
      return total;
    }
    FillBuffer();
    if (fBufferFilled == 0) {
      fOverPosition = true;
      return total;
    }
  }
}

int64_t TIEBufferedReadStream::Write(const void*, int64_t) {
  throw EIEException("TIEBufferedReadStream cannot write!");
}

int64_t TIEBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (fStream == nullptr) return 0;
  if (fBufferSize == 0) return fStream->Seek(Offset, Origin);
  fOverPosition = false;
  // Offsets come from files: saturate instead of overflowing.
  auto addSat = [](int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
  };
  int64_t target;
  switch (Origin) {
    case soBeginning: target = addSat(Offset, fRelativePosition); break;
    case soCurrent: target = addSat(fPosition, Offset); break;
    default: {
      const int64_t back = Offset == INT64_MIN ? INT64_MAX : (Offset < 0 ? -Offset : Offset);
      target = addSat(fSize, -back);
      break;
    }
  }
  if (target < 0) target = 0;
  if (target >= fSize) {
    target = fSize;
    fOverPosition = true;
  }
  const int64_t windowStart = fPosition - fPositionBuf;
  const int64_t inWindow = target - windowStart;
  if (inWindow >= 0 && inWindow < fBufferSize && inWindow <= fBufferFilled) {
    fPositionBuf = static_cast<int32_t>(inWindow);
    fPosition = target;
  } else {
    // The buffer is filled at the next read, not here: a reader that seeks
    // back to where it started once it is done reads nothing more.
    fPosition = target;
    fPositionBuf = 0;
    fBufferFilled = 0;
  }
  return fPosition - fRelativePosition;
}

int64_t TIEBufferedReadStream::Size() {
  if (fStream == nullptr) return 0;
  if (fBufferSize == 0) return fStream->Size();
  return fSize - fRelativePosition;
}

// ---------------------------------------------------------------------------
// TIEBufferedWriteStream

TIEBufferedWriteStream::TIEBufferedWriteStream(TStream* InputStream, int32_t BufferSize)
    : fStream(InputStream), fBufferSize(std::max<int32_t>(BufferSize, 1)) {
  fMemory.assign(static_cast<size_t>(fBufferSize), 0);
}

TIEBufferedWriteStream::~TIEBufferedWriteStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; callers that must know call Flush().
  }
}

bool TIEBufferedWriteStream::Flush() {
  if (fBufferPos > 0) {
    const int64_t n = fBufferPos;
    fBufferPos = 0;
    const int64_t written = fStream != nullptr ? fStream->Write(fMemory.data(), n) : 0;
    if (written != n) fWriteFailed = true;
  }
  return !fWriteFailed;
}

int64_t TIEBufferedWriteStream::Read(void*, int64_t) {
  throw EIEException("TIEBufferedWriteStream cannot read!");
}

int64_t TIEBufferedWriteStream::Write(const void* Buffer, int64_t Count) {
  if (fWriteFailed) return 0;
  if (Buffer == nullptr || Count <= 0) return 0;
  const auto* src = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = std::min<int64_t>(Count - done, fBufferSize - fBufferPos);
    std::memcpy(fMemory.data() + fBufferPos, src + done, static_cast<size_t>(n));
    fBufferPos += static_cast<int32_t>(n);
    done += n;
    if (fBufferPos == fBufferSize && !Flush()) return 0;
  }
  return Count;
}

int64_t TIEBufferedWriteStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (!Flush()) throw EWriteError(QStringLiteral("Stream write error"));
  if (fStream == nullptr) return 0;
  return fStream->Seek(Offset, Origin);
}

int64_t TIEBufferedWriteStream::Size() {
  if (!Flush()) throw EWriteError(QStringLiteral("Stream write error"));
  if (fStream == nullptr) return 0;
  return fStream->Size();
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

template <int N>
uint64_t ReadOrdered(TStream* Stream, bool Swap) {
  uint8_t b[N] = {};
  if (Stream != nullptr) Stream->Read(b, N);
  uint64_t v = 0;
  // The value is assembled from its bytes, so the host's order never matters.
  for (int i = 0; i < N; ++i) {
    const int idx = Swap ? i : N - 1 - i;
    v = (v << 8) | b[idx];
  }
  return v;
}

}  // namespace

uint16_t IEReadWord(TStream* Stream, bool Swap) { return static_cast<uint16_t>(ReadOrdered<2>(Stream, Swap)); }

uint32_t IEReadDWord(TStream* Stream, bool Swap) { return static_cast<uint32_t>(ReadOrdered<4>(Stream, Swap)); }

int64_t IEReadInt64(TStream* Stream, bool Swap) { return static_cast<int64_t>(ReadOrdered<8>(Stream, Swap)); }

void IEWriteStringLn(TStream* Stream, const AnsiString& Text) {
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  static const uint8_t kCrLf[2] = {13, 10};
  Stream->WriteBuffer(kCrLf, 2);
}
