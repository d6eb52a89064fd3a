// A file's bytes mapped read-only into memory and read as a memory stream:
// for readers that walk a large file in small steps, which then costs
// neither a system call nor a copy of the bytes they skip.
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>

class TMappedFileStream : public TReadOnlyMemoryStream {
 public:
  // Maps Size bytes of the open file Handle from its start. When the system
  // refuses (not a regular file, an empty one, no address space) the stream
  // is empty and Mapped() is false; the caller reads the file another way.
  TMappedFileStream(int Handle, int64_t Size);
  ~TMappedFileStream() override;
  TMappedFileStream(const TMappedFileStream&) = delete;
  TMappedFileStream& operator=(const TMappedFileStream&) = delete;

  bool Mapped() const { return Memory() != nullptr; }
};
