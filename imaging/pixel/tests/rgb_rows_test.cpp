#include "imaging/pixel/rgb_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Widths around the vector steps (four and sixteen pixels) and their tails.
constexpr int32_t kWidths[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 15, 16, 17, 20, 31, 32, 33, 47, 48, 49, 100, 1001};
constexpr uint8_t kGuard = 0xA5;

std::vector<uint8_t> Pattern(size_t Bytes) {
  std::vector<uint8_t> v(Bytes);
  for (size_t i = 0; i < Bytes; ++i) v[i] = uint8_t(i * 7 + i / 251);
  return v;
}

TEST(RgbRows, SwapRedBlueCopiesAndWorksInPlace) {
  for (const int32_t w : kWidths) {
    SCOPED_TRACE(w);
    const std::vector<uint8_t> in = Pattern(size_t(w) * 3);
    std::vector<uint8_t> expected(in.size());
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) expected[size_t(3 * x + k)] = in[size_t(3 * x + 2 - k)];
    // Bytes after the row stay as they were.
    std::vector<uint8_t> out(in.size() + 32, kGuard);
    IESwapRedBlueRow(in.data(), out.data(), w);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(in.size())), expected);
    for (size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << i;
    std::vector<uint8_t> same = in;
    same.resize(in.size() + 32, kGuard);
    IESwapRedBlueRow(same.data(), same.data(), w);
    EXPECT_EQ(std::vector<uint8_t>(same.begin(), same.begin() + std::ptrdiff_t(in.size())), expected);
    for (size_t i = in.size(); i < same.size(); ++i) ASSERT_EQ(same[i], kGuard) << i;
  }
}

TEST(RgbRows, SplitRGBAWritesNothingPastTheRows) {
  for (const int32_t w : kWidths) {
    SCOPED_TRACE(w);
    const std::vector<uint8_t> in = Pattern(size_t(w) * 4);
    std::vector<uint8_t> bgr(size_t(w) * 3 + 32, kGuard), alpha(size_t(w) + 32, kGuard);
    IESplitRGBARow(in.data(), bgr.data(), alpha.data(), w);
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(bgr[size_t(3 * x)], in[size_t(4 * x + 2)]) << x;
      ASSERT_EQ(bgr[size_t(3 * x + 1)], in[size_t(4 * x + 1)]) << x;
      ASSERT_EQ(bgr[size_t(3 * x + 2)], in[size_t(4 * x)]) << x;
      ASSERT_EQ(alpha[size_t(x)], in[size_t(4 * x + 3)]) << x;
    }
    for (size_t i = size_t(w) * 3; i < bgr.size(); ++i) ASSERT_EQ(bgr[i], kGuard) << i;
    for (size_t i = size_t(w); i < alpha.size(); ++i) ASSERT_EQ(alpha[i], kGuard) << i;
  }
}

}  // namespace
