#include "imaging/pixel/stream_copy.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + (i >> 8));
  return v;
}

// Counts the reads, so the block size shows.
class CountingStream : public TReadOnlyMemoryStream {
 public:
  using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
  int64_t Read(void* Buffer, int64_t Count) override {
    largest = std::max(largest, Count);
    ++reads;
    return TReadOnlyMemoryStream::Read(Buffer, Count);
  }
  int64_t largest = 0;
  int reads = 0;
};

// A source of unknown size that delivers its bytes in small pieces.
class UnknownSizeStream : public TReadOnlyMemoryStream, public IEStreamOfUnknownSize {
 public:
  using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
  int64_t Size() override { return 0; }
  int64_t Read(void* Buffer, int64_t Count) override { return TReadOnlyMemoryStream::Read(Buffer, std::min<int64_t>(Count, 1000)); }
};

struct CopyCase {
  const char* name;
  size_t size;
  int64_t start;
  int64_t count;
  int64_t expected;
};

class CopyStreamBytesTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyStreamBytesTest, CopiesWhatRemainsInBlocks) {
  const CopyCase c = GetParam();
  const std::vector<uint8_t> data = Pattern(c.size);
  CountingStream src(data.data(), int64_t(data.size()));
  src.SetPosition(c.start);
  TMemoryStream dst;
  EXPECT_EQ(CopyStreamBytes(&src, &dst, c.count), c.expected);
  ASSERT_EQ(dst.Size(), c.expected);
  EXPECT_TRUE(std::equal(dst.Memory(), dst.Memory() + c.expected, data.begin() + c.start));
  EXPECT_LE(src.largest, 0x2FFFF);
  EXPECT_EQ(src.Position(), c.start + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Golden, CopyStreamBytesTest,
                         ::testing::Values(CopyCase{"Exact", 1000, 0, 1000, 1000}, CopyCase{"LimitedToRest", 1000, 600, 1000, 400},
                                           CopyCase{"Part", 1000, 10, 20, 20}, CopyCase{"Negative", 1000, 0, -5, 0},
                                           CopyCase{"AtEnd", 1000, 1000, 10, 0},
                                           CopyCase{"SeveralBlocks", 0x2FFFF * 2 + 17, 3, INT64_MAX, 0x2FFFF * 2 + 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CopyStreamBytes, ShortSourceOfUnknownSizeRaisesAfterEarlierBlocks) {
  const std::vector<uint8_t> data = Pattern(0x2FFFF + 10);
  UnknownSizeStream src(data.data(), int64_t(data.size()));
  TMemoryStream dst;
  EXPECT_THROW(CopyStreamBytes(&src, &dst, 0x2FFFF * 2), EReadError);
}

TEST(CopyStreamBytes, ReportsProgressOnlyForLargeCopies) {
  std::vector<int32_t> reported;
  TIEProgressEvent event = [&](TObject*, int32_t per) { reported.push_back(per); };

  const std::vector<uint8_t> small = Pattern(10485759);
  TReadOnlyMemoryStream smallSrc(small.data(), int64_t(small.size()));
  TMemoryStream sink;
  CopyStreamBytes(&smallSrc, &sink, INT64_MAX, event, nullptr);
  EXPECT_TRUE(reported.empty());

  // 25 MiB: u = 2, so the percentage goes 0, 50, 100 as the 10 MiB steps pass.
  const std::vector<uint8_t> large(25 * 1048576, 1);
  TReadOnlyMemoryStream largeSrc(large.data(), int64_t(large.size()));
  TMemoryStream sink2;
  EXPECT_EQ(CopyStreamBytes(&largeSrc, &sink2, INT64_MAX, event, nullptr), int64_t(large.size()));
  EXPECT_EQ(reported, (std::vector<int32_t>{0, 50, 100}));
}

TEST(CopyStreamToEnd, FromStartOrPositionAndUnknownSizes) {
  const std::vector<uint8_t> data = Pattern(5000);
  TReadOnlyMemoryStream src(data.data(), int64_t(data.size()));
  src.SetPosition(4000);
  TMemoryStream dst;
  EXPECT_EQ(CopyStreamToEnd(&src, &dst, false), 1000);
  EXPECT_EQ(CopyStreamToEnd(&src, &dst, true), 5000);
  EXPECT_EQ(dst.Size(), 6000);

  UnknownSizeStream unknown(data.data(), int64_t(data.size()));
  TMemoryStream all;
  EXPECT_EQ(CopyStreamToEnd(&unknown, &all, true), 5000);
  EXPECT_TRUE(std::equal(all.Memory(), all.Memory() + 5000, data.begin()));
}

}  // namespace
