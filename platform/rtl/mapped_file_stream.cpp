// Read-only file mapping behind a memory stream.
#include "platform/rtl/mapped_file_stream.h"

#include <cstdint>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

const void* MapFile(int Handle, int64_t Size) {
  struct stat st {};
  if (Handle < 0 || Size <= 0 || fstat(Handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < Size) return nullptr;
  if (uint64_t(Size) > uint64_t(SIZE_MAX)) return nullptr;
  void* p = mmap(nullptr, size_t(Size), PROT_READ, MAP_PRIVATE, Handle, 0);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

TMappedFileStream::TMappedFileStream(int Handle, int64_t Size) : TReadOnlyMemoryStream(MapFile(Handle, Size), Size) {}

TMappedFileStream::~TMappedFileStream() {
  if (Memory() != nullptr) munmap(const_cast<uint8_t*>(Memory()), size_t(Size()));
}
