// CCITT fax coding: golden code sequences, encoder/decoder round trips over
// every coding and both fill orders, hostile data, and libtiff's tools as an
// independent coder in both directions.
#include "imaging/codecs/ccitt.h"

#include "imaging/pixel/pixel_format_tables.h"
#include "platform/rtl/streams.h"
#include "imaging/tiff/tests/strip_oracle_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// "0101..." to bytes, most significant bit first, the last byte padded
// with zero bits.
Bytes BitsToBytes(const std::string& bits) {
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= uint8_t(0x80u >> (i % 8));
  return out;
}

size_t RowBytes(int32_t width) { return (size_t(width) + 7) / 8; }

// A bilevel image in the encoders' convention: 1 = black.
struct TBilevel {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<Bytes> Rows;
};

enum class TPattern { White, Black, Noise, Bars, Blocks, LongRuns };

TBilevel MakeImage(int32_t width, int32_t height, TPattern pattern) {
  TBilevel img{width, height, {}};
  std::mt19937 rng(uint32_t(width * 131 + height * 7 + int(pattern)));
  for (int32_t y = 0; y < height; ++y) {
    Bytes row(RowBytes(width), 0);
    for (int32_t x = 0; x < width; ++x) {
      bool black = false;
      switch (pattern) {
        case TPattern::White:
          break;
        case TPattern::Black:
          black = true;
          break;
        case TPattern::Noise:
          black = (rng() & 1) != 0;
          break;
        case TPattern::Bars:
          black = ((x + y) / 3) % 2 == 0;
          break;
        case TPattern::Blocks:
          black = ((x / 37) + (y / 5)) % 3 == 0 || (x % 97 == y % 97);
          break;
        case TPattern::LongRuns:
          black = x >= width / 3 + y && x < width / 3 + y + 2700;
          break;
      }
      if (black) row[size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
    }
    img.Rows.push_back(row);
  }
  return img;
}

// The decoders' rows: 1 = white; the bits past the width are white too.
Bytes ToDecoded(const Bytes& row, int32_t width) {
  Bytes out(row.size());
  for (size_t i = 0; i < row.size(); ++i) out[i] = uint8_t(~row[i]);
  if (width % 8) out.back() |= uint8_t(0xFFu >> (width % 8));
  return out;
}

enum class TCoding { MH, G3_1D, G3_2D, G4 };

Bytes Encode(const TBilevel& img, TCoding coding, int32_t fillOrder, bool& aborting) {
  TMemoryStream s;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref;
  for (const Bytes& row : img.Rows) {
    switch (coding) {
      case TCoding::MH:
        CCITTEncodeMHRow(row.data(), img.Width, &s, aborting, fillOrder);
        break;
      case TCoding::G3_1D:
        CCITTEncode1DRow(row.data(), img.Width, &s, pendingByte, pendingBits, aborting, fillOrder, true);
        break;
      case TCoding::G3_2D:
        CCITTEncodeG3Line(row.data(), img.Width, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
        break;
      case TCoding::G4:
        CCITTEncodeG4Line(row.data(), img.Width, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
        break;
    }
  }
  switch (coding) {
    case TCoding::MH:
      break;
    case TCoding::G3_1D:
      CCITTEncode1DRow(nullptr, 0, &s, pendingByte, pendingBits, aborting, fillOrder, true);
      break;
    case TCoding::G3_2D:
      CCITTEncodeG3Line(nullptr, 0, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
      break;
    case TCoding::G4:
      CCITTEncodeG4Line(nullptr, 0, &s, pendingByte, pendingBits, ref, aborting, fillOrder);
      break;
  }
  EXPECT_EQ(pendingBits, 0);
  EXPECT_TRUE(ref.empty());
  return s.Bytes();
}

Bytes Encode(const TBilevel& img, TCoding coding, int32_t fillOrder = 1) {
  bool aborting = false;
  Bytes out = Encode(img, coding, fillOrder, aborting);
  EXPECT_FALSE(aborting);
  return out;
}

// Decodes Height rows; the data are copied into a block of exactly their
// size so that any overread shows.
std::vector<Bytes> Decode(const Bytes& coded, int32_t width, int32_t height, TCoding coding, int32_t fillOrder) {
  std::vector<uint8_t> data(coded);
  const uint8_t* p = data.data();
  int32_t len = int32_t(data.size());
  std::vector<uint8_t> ref(RowBytes(width), 0xFF);
  int64_t bitPos = 0;
  std::vector<Bytes> rows;
  for (int32_t y = 0; y < height; ++y) {
    Bytes out(RowBytes(width));
    switch (coding) {
      case TCoding::MH: {
        const int32_t used = CCITTDecodeMHRow(out.data(), p, len, width, fillOrder);
        EXPECT_LE(used, len);
        p += used;
        len -= used;
        break;
      }
      case TCoding::G3_1D:
        bitPos = CCITTDecode1DRow(out.data(), p, len, width, bitPos, fillOrder);
        break;
      case TCoding::G3_2D:
        bitPos = CCITTDecode2DRow(out.data(), p, len, width, ref.data(), bitPos, fillOrder, true);
        break;
      case TCoding::G4:
        bitPos = CCITTDecode2DRow(out.data(), p, len, width, ref.data(), bitPos, fillOrder, false);
        break;
    }
    rows.push_back(out);
  }
  return rows;
}

void ExpectSameImage(const TBilevel& img, const std::vector<Bytes>& decoded) {
  ASSERT_EQ(decoded.size(), img.Rows.size());
  for (size_t y = 0; y < decoded.size(); ++y) ASSERT_EQ(decoded[y], ToDecoded(img.Rows[y], img.Width)) << "row " << y;
}

// ---------------------------------------------------------------------------
// Golden code sequences

struct TGoldenRow {
  const char* Name;
  int32_t Width;
  Bytes Row;  // encoder convention
  std::string Bits;
};

class CCITTGoldenMH : public ::testing::TestWithParam<TGoldenRow> {};

TEST_P(CCITTGoldenMH, EncodesTheT4Codes) {
  const TGoldenRow& c = GetParam();
  TMemoryStream s;
  bool aborting = false;
  CCITTEncodeMHRow(c.Row.data(), c.Width, &s, aborting, 1);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(s.Bytes(), BitsToBytes(c.Bits));

  // Decoding uses exactly the bytes written, rounded up.
  Bytes out(RowBytes(c.Width));
  const Bytes coded = s.Bytes();
  EXPECT_EQ(CCITTDecodeMHRow(out.data(), coded.data(), int32_t(coded.size()), c.Width, 1), int32_t(coded.size()));
  EXPECT_EQ(out, ToDecoded(c.Row, c.Width));
}

INSTANTIATE_TEST_SUITE_P(Rows, CCITTGoldenMH,
                         ::testing::Values(
                             // make-up 1728, white terminating 0
                             TGoldenRow{"White1728", 1728, Bytes(216, 0x00),
                                        "010011011"
                                        "00110101"},
                             // the row starts with the white terminating code for 0
                             TGoldenRow{"BlackFirst", 8, Bytes{0x80},
                                        "00110101"
                                        "010"
                                        "1111"},
                             // make-up 2560, then white terminating 40
                             TGoldenRow{"White2600", 2600, Bytes(325, 0x00),
                                        "000000011111"
                                        "00101001"},
                             // runs of 10 around make-up-free terminating codes
                             TGoldenRow{"Runs", 64, Bytes{0x00, 0x3F, 0xF0, 0x03, 0xFF, 0x00, 0x00, 0x00},
                                        "00111"
                                        "0000100"
                                        "00111"
                                        "0000100"
                                        "0101000"},
                             // black make-up 64 then black terminating 0, then white 0 at the end
                             TGoldenRow{"Black64", 64, Bytes(8, 0xFF),
                                        "00110101"
                                        "0000001111"
                                        "0000110111"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CCITTGolden, G4RowEqualToReferenceIsVerticalZeroOnly) {
  // Row 0000 1111 1111 0000 (two changes) against itself: three V0 codes.
  const Bytes row = {0x0F, 0xF0};
  TMemoryStream s;
  bool aborting = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref = row;
  CCITTEncodeG4Line(row.data(), 16, &s, pendingByte, pendingBits, ref, aborting, 1);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(pendingBits, 3);
  EXPECT_EQ(pendingByte, 0xE0);

  // The end of the block: two end-of-line codes, padded to a whole byte.
  CCITTEncodeG4Line(nullptr, 0, &s, pendingByte, pendingBits, ref, aborting, 1);
  EXPECT_EQ(s.Bytes(), BitsToBytes("111"
                                   "000000000001"
                                   "000000000001"));
  EXPECT_EQ(pendingBits, 0);
  EXPECT_TRUE(ref.empty());
}

TEST(CCITTGolden, G3TwoDimensionalRowsStartWithEndOfLineAndTag) {
  const TBilevel img = MakeImage(8, 2, TPattern::White);
  // Row 1: EOL, tag 1, white 8; row 2: EOL, tag 0, V0; end: EOL.
  EXPECT_EQ(Encode(img, TCoding::G3_2D), BitsToBytes("000000000001"
                                                     "1"
                                                     "10011"
                                                     "000000000001"
                                                     "0"
                                                     "1"
                                                     "000000000001"));
}

TEST(CCITTGolden, G3OneDimensionalRowsWithEndOfLine) {
  const TBilevel img = MakeImage(8, 2, TPattern::White);
  EXPECT_EQ(Encode(img, TCoding::G3_1D), BitsToBytes("000000000001"
                                                     "10011"
                                                     "000000000001"
                                                     "10011"
                                                     "000000000001"));
}

TEST(CCITTGolden, FillOrderTwoReversesEveryByte) {
  const TBilevel img = MakeImage(300, 12, TPattern::Noise);
  for (TCoding coding : {TCoding::MH, TCoding::G3_1D, TCoding::G3_2D, TCoding::G4}) {
    const Bytes msb = Encode(img, coding, 1);
    Bytes lsb = Encode(img, coding, 2);
    ASSERT_EQ(msb.size(), lsb.size());
    for (uint8_t& b : lsb) ReverseByteBits(b);
    EXPECT_EQ(msb, lsb) << int(coding);
  }
}

TEST(CCITTGolden, ShortWriteSetsTheAbortFlag) {
  const TBilevel img = MakeImage(64, 4, TPattern::Noise);
  uint8_t sink[1];
  TReadOnlyMemoryStream readOnly(sink, 1);  // refuses every write
  bool aborting = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref;
  CCITTEncodeG4Line(img.Rows[0].data(), 64, &readOnly, pendingByte, pendingBits, ref, aborting, 1);
  EXPECT_TRUE(aborting);
  CCITTEncodeG4Line(nullptr, 0, &readOnly, pendingByte, pendingBits, ref, aborting, 1);
  EXPECT_TRUE(aborting);
}

// ---------------------------------------------------------------------------
// Decoder details

TEST(CCITTDecode, StripEndingInsideARowLeavesTheRestWhite) {
  // White 10, black 10, white 10, black 10, white 24, cut after two bytes:
  // the first two runs decode, the rest stays white.
  const Bytes full = BitsToBytes(
      "00111"
      "0000100"
      "00111"
      "0000100"
      "0101000");
  const Bytes cut(full.begin(), full.begin() + 2);
  Bytes out(8);
  const int32_t used = CCITTDecodeMHRow(out.data(), cut.data(), 2, 64, 1);
  EXPECT_LE(used, 2);
  EXPECT_EQ(out, (Bytes{0xFF, 0xC0, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(CCITTDecode, RowsPastTheDataAreWhite) {
  const Bytes nothing = {0x00};
  Bytes out(3, 0x00);
  std::vector<uint8_t> ref(3, 0xFF);
  EXPECT_EQ(CCITTDecode2DRow(out.data(), nothing.data(), 1, 20, ref.data(), 8, 1, false), 8);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(CCITTDecode1DRow(out.data(), nothing.data(), 0, 20, 0, 1), 0);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF}));
}

struct TUncompressedCase {
  const char* Name;
  int32_t Width;
  std::string Bits;
  Bytes Expected;  // decoded convention
};

class CCITTUncompressedMode : public ::testing::TestWithParam<TUncompressedCase> {};

TEST_P(CCITTUncompressedMode, DecodesLiteralPixels) {
  const TUncompressedCase& c = GetParam();
  const Bytes data = BitsToBytes(c.Bits);
  Bytes out(RowBytes(c.Width));
  std::vector<uint8_t> ref(RowBytes(c.Width), 0xFF);
  CCITTDecode2DRow(out.data(), data.data(), int32_t(data.size()), c.Width, ref.data(), 0, 1, false);
  EXPECT_EQ(out, c.Expected);
  EXPECT_EQ(ref, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CCITTUncompressedMode,
                         ::testing::Values(
                             // enter; "1" black; "01" white, black; "000001" five white: row full
                             TUncompressedCase{"Literals", 8,
                                               "0000001111"
                                               "1"
                                               "01"
                                               "000001",
                                               Bytes{0x5F}},
                             // enter; exit with one white and tag 1 (black next); horizontal
                             // black 3, white 12
                             TUncompressedCase{"ExitWithTag", 16,
                                               "0000001111"
                                               "00000001"
                                               "1"
                                               "001"
                                               "10"
                                               "001000",
                                               Bytes{0x8F, 0xFF}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CCITTDecode, HostileDataStaysInsideItsBuffers) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int32_t width = int32_t(rng() % 3000) + 1;
    Bytes data(rng() % 400);
    for (uint8_t& b : data) b = uint8_t(rng() % 4 == 0 ? 0 : rng());
    const int32_t fillOrder = 1 + int32_t(round & 1);
    for (TCoding coding : {TCoding::MH, TCoding::G3_1D, TCoding::G3_2D, TCoding::G4}) {
      const auto rows = Decode(data, width, 24, coding, fillOrder);
      EXPECT_EQ(rows.size(), 24u);
    }
  }
}

// ---------------------------------------------------------------------------
// Round trips

struct TRoundTrip {
  int32_t Width;
  int32_t Height;
  TPattern Pattern;
};

class CCITTRoundTrip : public ::testing::TestWithParam<std::tuple<TRoundTrip, TCoding, int32_t>> {};

TEST_P(CCITTRoundTrip, DecodesWhatWasEncoded) {
  const auto& [shape, coding, fillOrder] = GetParam();
  const TBilevel img = MakeImage(shape.Width, shape.Height, shape.Pattern);
  const Bytes coded = Encode(img, coding, fillOrder);
  ExpectSameImage(img, Decode(coded, img.Width, img.Height, coding, fillOrder));
}

INSTANTIATE_TEST_SUITE_P(
    Images, CCITTRoundTrip,
    ::testing::Combine(::testing::Values(TRoundTrip{1, 3, TPattern::Noise}, TRoundTrip{7, 5, TPattern::Noise},
                                         TRoundTrip{8, 4, TPattern::Black}, TRoundTrip{9, 6, TPattern::Bars},
                                         TRoundTrip{1728, 8, TPattern::White}, TRoundTrip{1728, 20, TPattern::Blocks},
                                         TRoundTrip{333, 40, TPattern::Noise}, TRoundTrip{6000, 6, TPattern::LongRuns}),
                       ::testing::Values(TCoding::MH, TCoding::G3_1D, TCoding::G3_2D, TCoding::G4),
                       ::testing::Values(1, 2)));

// ---------------------------------------------------------------------------
// libtiff as the other coder

struct TOracleCoding {
  const char* Name;
  const char* TiffcpCompression;
  uint16_t Compression;
  uint32_t T4Options;
  TCoding Coding;
};

// What libtiff writes and we decode.
constexpr TOracleCoding kLibtiffWrites[] = {
    {"G3_1D", "g3:1d", 3, 0, TCoding::G3_1D},
    {"G3_2D", "g3:2d", 3, 1, TCoding::G3_2D},
    {"G4", "g4", 4, 0, TCoding::G4},
    // end-of-line codes byte-aligned by fill bits
    {"G3_1D_Fill", "g3:1d:fill", 3, 4, TCoding::G3_1D},
    {"G3_2D_Fill", "g3:2d:fill", 3, 5, TCoding::G3_2D},
};
// What we write and libtiff decodes.
constexpr TOracleCoding kLibtiffReads[] = {
    {"MH", nullptr, 2, 0, TCoding::MH},
    {"G3_1D", nullptr, 3, 0, TCoding::G3_1D},
    {"G3_2D", nullptr, 3, 1, TCoding::G3_2D},
    {"G4", nullptr, 4, 0, TCoding::G4},
};

class CCITTLibtiffOracle : public ::testing::TestWithParam<std::tuple<TOracleCoding, int32_t>> {
 protected:
  void SetUp() override {
    if (!strip_oracle::HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp not installed";
    ASSERT_TRUE(dir.isValid());
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  const TBilevel img = MakeImage(413, 37, TPattern::Blocks);
};
class CCITTLibtiffWrites : public CCITTLibtiffOracle {};
class CCITTLibtiffReads : public CCITTLibtiffOracle {};

// A strip of libtiff's coding decodes to the original rows.
TEST_P(CCITTLibtiffWrites, WeDecodeTheStrip) {
  const auto& [c, fillOrder] = GetParam();
  strip_oracle::TStripImage plain;
  plain.Width = uint32_t(img.Width);
  plain.Height = uint32_t(img.Height);
  plain.RowsPerStrip = plain.Height;
  plain.Strips.emplace_back();
  for (const Bytes& row : img.Rows) plain.Strips[0].insert(plain.Strips[0].end(), row.begin(), row.end());
  ASSERT_TRUE(strip_oracle::WriteStripTiff(Path("plain.tif"), plain));
  QStringList args = {"-c", QString::fromLatin1(c.TiffcpCompression), "-r", "1000"};
  if (fillOrder == 2)
    args << "-f"
         << "lsb2msb";
  args << Path("plain.tif") << Path("coded.tif");
  ASSERT_TRUE(strip_oracle::RunTool("tiffcp", args));

  strip_oracle::TStripImage coded;
  ASSERT_TRUE(strip_oracle::ReadStripTiff(Path("coded.tif"), coded));
  ASSERT_EQ(coded.Compression, c.Compression);
  ASSERT_EQ(coded.T4Options, c.T4Options);
  ASSERT_EQ(coded.Strips.size(), 1u);
  ASSERT_EQ(int32_t(coded.FillOrder), fillOrder);
  ExpectSameImage(img, Decode(coded.Strips[0], img.Width, img.Height, c.Coding, fillOrder));
}

// libtiff decodes our strips to the original rows.
TEST_P(CCITTLibtiffReads, LibtiffDecodesOurStrip) {
  const auto& [c, fillOrder] = GetParam();
  strip_oracle::TStripImage coded;
  coded.Width = uint32_t(img.Width);
  coded.Height = uint32_t(img.Height);
  coded.RowsPerStrip = coded.Height;
  coded.Compression = c.Compression;
  coded.T4Options = c.T4Options;
  coded.FillOrder = uint16_t(fillOrder);
  coded.Strips.push_back(Encode(img, c.Coding, fillOrder));
  ASSERT_TRUE(strip_oracle::WriteStripTiff(Path("ours.tif"), coded));
  ASSERT_TRUE(strip_oracle::RunTool(
      "tiffcp", {"-c", "none", "-f", "msb2lsb", "-r", "1000", Path("ours.tif"), Path("plain.tif")}));

  strip_oracle::TStripImage plain;
  ASSERT_TRUE(strip_oracle::ReadStripTiff(Path("plain.tif"), plain));
  ASSERT_EQ(plain.Compression, 1);
  ASSERT_EQ(plain.Strips.size(), 1u);
  Bytes expected;
  for (const Bytes& row : img.Rows) expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(plain.Strips[0], expected);
}

std::string OracleName(const ::testing::TestParamInfo<std::tuple<TOracleCoding, int32_t>>& info) {
  return std::string(std::get<0>(info.param).Name) + "_FillOrder" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Codings, CCITTLibtiffWrites,
                         ::testing::Combine(::testing::ValuesIn(kLibtiffWrites), ::testing::Values(1, 2)), OracleName);
INSTANTIATE_TEST_SUITE_P(Codings, CCITTLibtiffReads,
                         ::testing::Combine(::testing::ValuesIn(kLibtiffReads), ::testing::Values(1, 2)), OracleName);

}  // namespace
