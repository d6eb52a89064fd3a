#include "imaging/pixel/image_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct AllocCase {
  int64_t size;
  bool useGlobal;
  uint8_t flag;  // 1 global memory, 0 heap
};

class ImageMemoryAlloc : public ::testing::TestWithParam<AllocCase> {};

TEST_P(ImageMemoryAlloc, ComesFromTheRightPlaceAndGoesBack) {
  const AllocCase c = GetParam();
  void* p = AllocImageMemory(c.size, c.useGlobal);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ImageMemoryFlag(p), c.flag);
  // Size + 3 bytes are usable; global blocks arrive zero-filled.
  auto* bytes = static_cast<uint8_t*>(p);
  if (c.flag == 1) {
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[c.size + 2], 0);
  }
  std::memset(bytes, 0xAB, size_t(c.size + 3));
  FreeImageMemory(p);
  EXPECT_EQ(p, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Threshold, ImageMemoryAlloc,
                         ::testing::Values(AllocCase{1048575, false, 0}, AllocCase{1048576, false, 1},
                                           AllocCase{1, true, 1}, AllocCase{1, false, 0},
                                           AllocCase{0, false, 0},
                                           // Large enough for large pages, with a size none divides.
                                           AllocCase{(int64_t(8) << 20) + 12345, false, 1},
                                           AllocCase{(int64_t(24) << 20) + 1, true, 1}));

TEST(ImageMemory, ImpossibleSizesGiveNull) {
  EXPECT_EQ(AllocImageMemory(-1, false), nullptr);
  EXPECT_EQ(AllocImageMemory(INT64_MAX, false), nullptr);
  EXPECT_EQ(AllocImageMemory(INT64_MAX - 3, true), nullptr);
  EXPECT_EQ(GlobalAllocZeroed(SIZE_MAX), nullptr);
  void* p = reinterpret_cast<void*>(1);
  TryGetMem(p, -5);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(TryGetMem(int64_t(1) << 62), nullptr);
}

TEST(ImageMemory, FreeOfNullIsHarmless) {
  void* p = nullptr;
  FreeImageMemory(p);
  GlobalFreeAndNil(p);
  EXPECT_EQ(p, nullptr);
}

TEST(ImageMemory, GlobalBlocksAreZeroedAndFreedToNull) {
  void* p = GlobalAllocZeroed(64);
  ASSERT_NE(p, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(p);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0);
  GlobalFreeAndNil(p);
  EXPECT_EQ(p, nullptr);
}

TEST(ImageMemory, TryGetMemGivesAHeapBlock) {
  void* p = nullptr;
  TryGetMem(p, 100);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 100);
  std::free(p);
}

TEST(GlobalMemoryBlock, OwnsAndCopiesItsBytes) {
  const uint8_t src[5] = {1, 2, 3, 4, 5};
  TIEGlobalMemory copy = TIEGlobalMemory::FromBytes(src, sizeof src);
  ASSERT_FALSE(copy.IsNull());
  EXPECT_EQ(copy.Size(), 5u);
  EXPECT_EQ(std::memcmp(copy.Lock(), src, 5), 0);

  TIEGlobalMemory moved = std::move(copy);
  EXPECT_EQ(moved.Size(), 5u);
  EXPECT_EQ(moved.Lock()[4], 5);

  TIEGlobalMemory zeroed = TIEGlobalMemory::Allocate(8);
  ASSERT_TRUE(zeroed);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(zeroed.Lock()[i], 0);
  zeroed.Free();
  EXPECT_TRUE(zeroed.IsNull());
  EXPECT_EQ(zeroed.Size(), 0u);
  EXPECT_TRUE(TIEGlobalMemory::Allocate(SIZE_MAX).IsNull());
}

}  // namespace
