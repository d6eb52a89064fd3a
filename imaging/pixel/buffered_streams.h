// Buffered streams in front of another stream, and the small byte-order and
// text helpers the TIFF code and other codecs share.
//
// TIEBufferedReadStream serves readers that fetch a header or a file byte by
// byte; it can also count positions from where the source stood when it was
// made, so an image embedded in a larger stream reads as a stream of its own.
// TIEBufferedWriteStream gathers many small writes into blocks.
// Neither owns the stream it wraps; the wrapped stream must outlive it.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <vector>

class TIEBufferedReadStream : public TStream {
 public:
  // BufferSize 0 (or less) makes the stream a plain pass-through to
  // InputStream. With UseRelativePosition the source's current position
  // counts as position 0. The source's size is taken once, here.
  TIEBufferedReadStream(TStream* InputStream, int32_t BufferSize, bool UseRelativePosition = false);
  // Leaves the source positioned right after what was consumed.
  ~TIEBufferedReadStream() override;
  TIEBufferedReadStream(const TIEBufferedReadStream&) = delete;
  TIEBufferedReadStream& operator=(const TIEBufferedReadStream&) = delete;

  // Returns the bytes delivered; asking for more than remains delivers the
  // rest and sets OverPosition.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Always raises EIEException "TIEBufferedReadStream cannot write!".
  int64_t Write(const void* Buffer, int64_t Count) override;
  // From the end, the sign of Offset is ignored (10 and -10 both land ten
  // bytes before the end). Targets are clamped to 0..size; reaching the end
  // sets OverPosition. Returns the position (relative when asked for).
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Size of the source at creation, less the relative origin.
  int64_t Size() override;

  // The last read or seek asked for more than the source holds.
  bool OverPosition() const { return fOverPosition; }

 private:
  void FillBuffer();

  TStream* fStream;
  int32_t fBufferSize;
  std::vector<uint8_t> fMemory;
  int64_t fPosition = 0;
  int32_t fPositionBuf = 0;
  int64_t fSize = 0;
  int64_t fRelativePosition = 0;
  bool fOverPosition = false;
  // Bytes the last fill really obtained (a source may deliver less than its
  // size promised); reads never go past them.
  int32_t fBufferFilled = 0;
};

class TIEBufferedWriteStream : public TStream {
 public:
  // A BufferSize of 0 or less gives a one-byte buffer.
  TIEBufferedWriteStream(TStream* InputStream, int32_t BufferSize);
  // Flushes what is waiting. A destructor cannot report a failure: callers
  // that must know call Flush() first.
  ~TIEBufferedWriteStream() override;
  TIEBufferedWriteStream(const TIEBufferedWriteStream&) = delete;
  TIEBufferedWriteStream& operator=(const TIEBufferedWriteStream&) = delete;

  // Always raises EIEException "TIEBufferedWriteStream cannot read!".
  int64_t Read(void* Buffer, int64_t Count) override;
  // Returns Count while the destination takes every byte. Once the
  // destination has stored fewer bytes than a flush gave it (a full disk),
  // this and every later call return 0, so SafeStreamWrite sets its abort
  // flag; the failure is never silent.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Flushes, then seeks the destination: positions and sizes are the
  // destination's. Raises EWriteError when the flush is short.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;

  // Writes the waiting bytes; false when the destination stored fewer
  // (now or at an earlier flush).
  bool Flush();
  // A flush has been short: bytes were lost.
  bool WriteFailed() const { return fWriteFailed; }

 private:
  TStream* fStream;
  std::vector<uint8_t> fMemory;
  int32_t fBufferSize;
  int32_t fBufferPos = 0;
  bool fWriteFailed = false;
};

// Reads 2, 4 or 8 bytes at the stream's position, byte-reversed when Swap
// (the TIFF readers pass true for big-endian files). Bytes the stream does
// not have read as zero; callers that must know compare positions.
uint16_t IEReadWord(TStream* Stream, bool Swap);
uint32_t IEReadDWord(TStream* Stream, bool Swap);
int64_t IEReadInt64(TStream* Stream, bool Swap);

// Writes the bytes of Text followed by CR LF. A short write raises
// EWriteError.
void IEWriteStringLn(TStream* Stream, const AnsiString& Text);
