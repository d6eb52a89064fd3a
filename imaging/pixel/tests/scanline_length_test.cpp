#include "imaging/pixel/scanline_length.h"

#include <gtest/gtest.h>

namespace {

struct RowCase {
  int64_t width, bits;
  int32_t alignment;
  int64_t bytes;
};

const RowCase kRowCases[] = {
    // 32-bit alignment: rows padded to whole double words.
    {1, 1, 32, 4},
    {32, 1, 32, 4},
    {33, 1, 32, 8},
    {3, 24, 32, 12},
    {5, 24, 32, 16},
    {10, 8, 32, 12},
    {0, 24, 32, 0},
    // 8-bit alignment: the row's bits rounded up to whole bytes.
    {1, 1, 8, 1},
    {9, 1, 8, 2},
    {5, 24, 8, 15},
    {3, 4, 8, 2},
    // Any other multiple of 8.
    {10, 4, 16, 6},
    {3, 8, 64, 8},
    // Alignments below 8 give rows of length 0, including 0 itself.
    {5, 8, 7, 0},
    {5, 8, 0, 0},
    {5, 8, -32, 0},
    // Negative sizes are no rows.
    {-1, 8, 32, 0},
    {8, -1, 32, 0},
    // The largest row that fits 32 bits of bit count.
    {0x7FFFFFFF, 1, 32, 268435456},
    // Wider rows do not wrap to a small length: 2^30 pixels of 8 bits are
    // 2^33 bits, which 32-bit arithmetic would have cut to 0.
    {int64_t(1) << 30, 8, 32, int64_t(1) << 30},
    {int64_t(1) << 30, 48, 8, int64_t(6) << 30},
};

class ScanlineByteLengthTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ScanlineByteLengthTest, PadsRowsToTheAlignment) {
  const RowCase& c = GetParam();
  EXPECT_EQ(ScanlineByteLength(c.width, c.bits, c.alignment), c.bytes)
      << c.width << " x " << c.bits << " bits, alignment " << c.alignment;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanlineByteLengthTest, ::testing::ValuesIn(kRowCases));

}  // namespace
