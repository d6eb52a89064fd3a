#include "imaging/pixel/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Reads the value's bytes as they lie in memory, lowest address first.
template <typename T>
std::array<uint8_t, sizeof(T)> BytesOf(T v) {
  std::array<uint8_t, sizeof(T)> b;
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

template <typename T>
T FromBytes(std::array<uint8_t, sizeof(T)> b) {
  T v;
  std::memcpy(&v, b.data(), sizeof(T));
  return v;
}

TEST(ByteOrder, WordSwaps) {
  EXPECT_EQ(SwapWord(0x1234), 0x3412);
  EXPECT_EQ(SwapWordIf(0x1234, true), 0x3412);
  EXPECT_EQ(SwapWordIf(0x1234, false), 0x1234);
  EXPECT_EQ(SwapWord(0x00FF), 0xFF00);
}

TEST(ByteOrder, DWordSwapReversesTheBytesInMemory) {
  const uint32_t v = FromBytes<uint32_t>({0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(BytesOf(SwapDWordIf(v, true)), (std::array<uint8_t, 4>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(BytesOf(SwapDWordIf(v, false)), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
}

TEST(ByteOrder, IntegerSwapKeepsTheBitsOfNegativeValues) {
  ASSERT_EQ(BytesOf(int32_t(-2)), (std::array<uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  const int32_t s = SwapIntegerIf(-2, true);
  EXPECT_EQ(BytesOf(s), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_LT(s, 0);
  EXPECT_EQ(SwapIntegerIf(s, true), -2);
  EXPECT_EQ(SwapIntegerIf(-2, false), -2);
}

TEST(ByteOrder, Int64SwapReversesAllEightBytes) {
  const int64_t v = FromBytes<int64_t>({1, 2, 3, 4, 5, 6, 7, 0x88});
  EXPECT_EQ(BytesOf(SwapInt64If(v, true)), (std::array<uint8_t, 8>{0x88, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(SwapInt64If(v, false), v);
  EXPECT_EQ(SwapInt64If(SwapInt64If(v, true), true), v);
}

TEST(ByteOrder, ArraySwapsWorkInPlaceAtAnyAddress) {
  // Start at an odd offset: file buffers hand us unaligned values.
  uint8_t buf[1 + 4 * 2] = {0xAA, 1, 2, 3, 4, 5, 6, 7, 8};
  SwapWordArray(buf + 1, 4);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + sizeof buf), (std::vector<uint8_t>{0xAA, 2, 1, 4, 3, 6, 5, 8, 7}));
  uint8_t dbuf[1 + 8] = {0xAA, 1, 2, 3, 4, 5, 6, 7, 8};
  SwapDWordArray(dbuf + 1, 2);
  EXPECT_EQ(std::vector<uint8_t>(dbuf, dbuf + sizeof dbuf), (std::vector<uint8_t>{0xAA, 4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST(ByteOrder, ArraySwapsWithZeroOrNegativeCountTouchNothing) {
  for (int32_t count : {0, -1, -1000}) {
    uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapWordArray(buf, count);
    SwapDWordArray(buf, count);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8})) << count;
  }
}

}  // namespace
