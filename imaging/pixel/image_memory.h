// How pixel buffers are allocated and freed: from the heap, or from "global
// memory" (zero-filled blocks that the platform this code came from handed
// out for large pixel buffers, packed DIBs and clipboard data). Here global
// memory is the C allocator with zero fill; the distinction is kept because a
// block must go back the way it came. Stateless; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// Buffers of this size and more never come from the heap.
constexpr int64_t kImageMemoryGlobalThreshold = 1048576;

// A block of Size + 4 bytes whose first byte records where it came from
// (1 global memory, 0 heap); the result points at the byte after that flag,
// so Size + 3 bytes are usable and the pointer is aligned to one byte only.
// Global memory is used when UseGlobal is set, when Size is 1 MiB or more,
// and when the heap cannot supply the block. Global blocks are zero-filled,
// heap blocks are not. Null when no memory can be had or Size is negative.
// Only FreeImageMemory may release the pointer.
void* AllocImageMemory(int64_t Size, bool UseGlobal);
// Releases a block of AllocImageMemory the way it was allocated and sets P to
// null (for either kind: a dangling pointer helps no one). Null is ignored.
void FreeImageMemory(void*& P);
// Where a live block of AllocImageMemory came from: 1 global, 0 heap.
uint8_t ImageMemoryFlag(const void* P);

// A fixed, zero-filled global block of Size bytes, or null.
void* GlobalAllocZeroed(size_t Size);
// Frees a block of GlobalAllocZeroed (null is ignored) and sets P to null.
void GlobalFreeAndNil(void*& P);

// P := a heap block of Size bytes, or null when the heap cannot supply it or
// Size is negative; no exception. Release the block with std::free.
void TryGetMem(void*& P, int32_t Size);
// The same as a result.
void* TryGetMem(int64_t Size);

// A movable global block: the owner of the bytes of a packed DIB or of data
// handed to or taken from the clipboard. It knows its size, so that whoever
// reads it can check every offset against what is there. Move-only.
class TIEGlobalMemory {
 public:
  TIEGlobalMemory() = default;
  TIEGlobalMemory(TIEGlobalMemory&& Other) noexcept
      : fData(std::move(Other.fData)), fSize(std::exchange(Other.fSize, 0)) {}
  TIEGlobalMemory& operator=(TIEGlobalMemory&& Other) noexcept {
    fData = std::move(Other.fData);
    fSize = std::exchange(Other.fSize, 0);
    return *this;
  }
  // Zero-filled Size bytes; IsNull() when the memory cannot be had.
  static TIEGlobalMemory Allocate(size_t Size);
  // A copy of Size bytes at Data; IsNull() when the memory cannot be had.
  static TIEGlobalMemory FromBytes(const void* Data, size_t Size);

  bool IsNull() const { return !fData; }
  explicit operator bool() const { return fData != nullptr; }
  // The bytes (null for a null block) and their count.
  uint8_t* Lock() { return fData.get(); }
  const uint8_t* Lock() const { return fData.get(); }
  size_t Size() const { return fSize; }
  void Free() {
    fData.reset();
    fSize = 0;
  }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], FreeDeleter> fData;
  size_t fSize = 0;
};
