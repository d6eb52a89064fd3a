// The byte-stream interface through which the codec library reads and writes
// JPEG, PNG, JPEG 2000 and camera raw data, implemented over one of our own
// streams.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

// The codec library's stream interface, operations in their slot order. Each
// answers a status, 0 for success; results come back through the references.
class TRUDeduviCustomStreamProvider {
 public:
  virtual ~TRUDeduviCustomStreamProvider() = default;
  virtual int32_t size(int64_t& Size) = 0;
  // Origin 0 from the start, 1 from the position, 2 from the end.
  virtual int32_t seek(int64_t Offset, int32_t Origin) = 0;
  virtual int32_t tell(int64_t& Position) = 0;
  virtual int32_t silent_read(void* Buffer, int64_t Count, int64_t& Read) = 0;
  virtual int32_t silent_write(const void* Buffer, int64_t Count, int64_t& Written) = 0;
  // The next byte 0-255, or -1 at the end.
  virtual int32_t silent_getc(int32_t& C) = 0;
  // -1 when the position is at the end, 0 otherwise.
  virtual int32_t eof(int32_t& Flag) = 0;
};

// The status of an operation whose stream failed (size, seek, tell, eof).
constexpr int32_t kStreamProviderFailed = static_cast<int32_t>(0x80004005u);

// Over a stream it does not own: the caller keeps the stream alive until the
// last holder of the provider (typically a std::shared_ptr) lets it go. Read,
// write and single-byte errors never leave the provider: they become a zero
// count or -1.
class TIEVCLStreamProvider : public TRUDeduviCustomStreamProvider {
 public:
  explicit TIEVCLStreamProvider(TStream* Stream) : m_stream(Stream) {}

  int32_t size(int64_t& Size) override;
  int32_t seek(int64_t Offset, int32_t Origin) override;
  int32_t tell(int64_t& Position) override;
  int32_t silent_read(void* Buffer, int64_t Count, int64_t& Read) override;
  int32_t silent_write(const void* Buffer, int64_t Count, int64_t& Written) override;
  int32_t silent_getc(int32_t& C) override;
  int32_t eof(int32_t& Flag) override;

 private:
  TStream* m_stream;
};
