// IEInflateBuffer: exact results for whole, damaged and highly compressed
// zlib blocks, with zlib's own deflate as the producer.
#include "imaging/codecs/inflate_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Deflate(const Bytes& plain, int level = Z_DEFAULT_COMPRESSION) {
  uLongf size = compressBound(uLong(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), uLong(plain.size()), level), Z_OK);
  out.resize(size);
  return out;
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

// Inflates from a block of exactly the input's size, so an overread shows.
Bytes Inflate(const Bytes& in, int32_t estimate = 0) {
  const Bytes exact(in);
  Bytes out{1, 2, 3};  // whatever was there is dropped
  int32_t outSize = -1;
  IEInflateBuffer(exact.empty() ? nullptr : exact.data(), int32_t(exact.size()), out, outSize, estimate);
  EXPECT_EQ(size_t(outSize), out.size());
  return out;
}

struct TInflateCase {
  const char* Name;
  Bytes Plain;
  int32_t Estimate;
};

class InflateRoundTrip : public ::testing::TestWithParam<TInflateCase> {};

TEST_P(InflateRoundTrip, GivesExactlyTheInflatedBytes) {
  const TInflateCase& c = GetParam();
  const Bytes out = Inflate(Deflate(c.Plain), c.Estimate);
  EXPECT_EQ(out, c.Plain);
  EXPECT_EQ(out.capacity(), out.size());  // shrunk to its contents
}

INSTANTIATE_TEST_SUITE_P(Blocks, InflateRoundTrip,
                         ::testing::Values(TInflateCase{"EmptyStream", {}, 0}, TInflateCase{"OneByte", {42}, 0},
                                           TInflateCase{"Random", Random(100000, 1), 0},
                                           // a tiny input growing the buffer many times over
                                           TInflateCase{"OneMegabyteOfZeros", Bytes(1048576, 0), 0},
                                           TInflateCase{"EstimateTooLarge", Random(5000, 2), 1 << 20},
                                           TInflateCase{"EstimateTooSmall", Random(5000, 3), 10},
                                           TInflateCase{"EstimateExact", Random(5000, 4), 5000}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InflateBuffer, HighlyCompressedInputEndsWithTheExactSize) {
  const Bytes coded = Deflate(Bytes(1048576, 0), Z_BEST_COMPRESSION);
  ASSERT_LT(coded.size(), 1200u);
  EXPECT_EQ(Inflate(coded).size(), 1048576u);
}

TEST(InflateBuffer, EmptyInputGivesAnEmptyResult) {
  EXPECT_TRUE(Inflate({}).empty());
  Bytes out;
  int32_t outSize = -1;
  IEInflateBuffer(nullptr, 100, out, outSize, 0);  // no bytes behind a count
  EXPECT_EQ(outSize, 0);
}

TEST(InflateBuffer, CutDeflateDataGivesThePrefix) {
  const Bytes plain = Random(50000, 5);
  const Bytes coded = Deflate(plain);
  for (size_t cut : {size_t(2), size_t(100), coded.size() / 2, coded.size() - 4, coded.size() - 1}) {
    const Bytes out = Inflate(Bytes(coded.begin(), coded.begin() + long(cut)));
    ASSERT_LE(out.size(), plain.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << cut;
  }
}

TEST(InflateBuffer, DamageEndsQuietly) {
  Bytes coded = Deflate(Random(20000, 6));
  Bytes badHeader = coded;
  badHeader[0] = 0x12;  // not a deflate header
  EXPECT_TRUE(Inflate(badHeader).empty());

  Bytes badTrailer = coded;
  badTrailer.back() ^= 0xFF;  // Adler-32 mismatch: the data are all there
  EXPECT_EQ(Inflate(badTrailer).size(), 20000u);

  // A stream asking for a preset dictionary returns what came before: nothing.
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
  const Bytes dict = {'a', 'b', 'c'};
  deflateSetDictionary(&zs, dict.data(), uInt(dict.size()));
  Bytes plain(300, 'a'), out(1000);
  zs.next_in = plain.data();
  zs.avail_in = uInt(plain.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  EXPECT_TRUE(Inflate(out).empty());
}

TEST(InflateBuffer, HostileBlocksStayInsideTheirBytes) {
  std::mt19937 rng(9);
  const Bytes good = Deflate(Random(3000, 7));
  for (int round = 0; round < 300; ++round) {
    Bytes b = good;
    for (int k = 0; k < 1 + round % 5; ++k) b[rng() % b.size()] = uint8_t(rng());
    b.resize(rng() % (b.size() + 1));
    EXPECT_LE(Inflate(b).size(), size_t(1) << 24);
  }
}

}  // namespace
