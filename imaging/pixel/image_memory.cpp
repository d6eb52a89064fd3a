// Heap and global blocks for pixel buffers.
#include "imaging/pixel/image_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr uint8_t kFlagHeap = 0;
constexpr uint8_t kFlagGlobal = 1;
constexpr size_t kFlagBytes = 4;  // the flag byte and three bytes of slack

// No machine this runs on has a terabyte to give; anything larger is a
// miscomputed size, refused before it can overflow the arithmetic below.
constexpr int64_t kLargestBlock = int64_t(1) << 40;

// Blocks from this size on are images being loaded or made: the system is
// asked to back them with large pages, so that filling one takes a page
// fault every 2 MiB instead of every 4 KiB. Only whole large pages inside
// the block are marked; the system may still give small ones.
constexpr size_t kLargePageBlock = size_t(8) << 20;
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

void PreferLargePages(void* Block, size_t Size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (Size < kLargePageBlock) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(Block) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(Block) + Size) & ~(kLargePage - 1);
  // Advice only: a system without large pages refuses it and nothing changes.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_HUGEPAGE);
#else
  (void)Block;
  (void)Size;
#endif
}

uint8_t* Tagged(void* block, uint8_t flag) {
  auto* p = static_cast<uint8_t*>(block);
  p[0] = flag;
  return p + 1;
}

}  // namespace

void* GlobalAllocZeroed(size_t Size) {
  if (Size > size_t(kLargestBlock)) return nullptr;
  void* block = std::calloc(Size ? Size : 1, 1);
  if (block) PreferLargePages(block, Size);
  return block;
}

void GlobalFreeAndNil(void*& P) {
  std::free(P);
  P = nullptr;
}

void* AllocImageMemory(int64_t Size, bool UseGlobal) {
  if (Size < 0 || Size > kLargestBlock) return nullptr;
  const size_t total = size_t(Size) + kFlagBytes;
  if (!UseGlobal && Size < kImageMemoryGlobalThreshold) {
    if (void* block = std::malloc(total)) return Tagged(block, kFlagHeap);
    // A heap that cannot supply a small buffer is backed by global memory.
  }
  void* block = GlobalAllocZeroed(total);
  return block ? Tagged(block, kFlagGlobal) : nullptr;
}

uint8_t ImageMemoryFlag(const void* P) { return static_cast<const uint8_t*>(P)[-1]; }

void FreeImageMemory(void*& P) {
  if (!P) return;
  void* block = static_cast<uint8_t*>(P) - 1;
  if (ImageMemoryFlag(P) == kFlagGlobal)
    GlobalFreeAndNil(block);
  else
    std::free(block);
  P = nullptr;
}

void TryGetMem(void*& P, int32_t Size) { P = TryGetMem(int64_t(Size)); }

void* TryGetMem(int64_t Size) {
  if (Size < 0 || Size > kLargestBlock) return nullptr;
  return std::malloc(Size ? size_t(Size) : 1);
}

void TIEGlobalMemory::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

TIEGlobalMemory TIEGlobalMemory::Allocate(size_t Size) {
  TIEGlobalMemory m;
  m.fData.reset(static_cast<uint8_t*>(GlobalAllocZeroed(Size)));
  if (m.fData) m.fSize = Size;
  return m;
}

TIEGlobalMemory TIEGlobalMemory::FromBytes(const void* Data, size_t Size) {
  TIEGlobalMemory m = Allocate(Size);
  if (m.fData && Size) std::memcpy(m.fData.get(), Data, Size);
  return m;
}
