// TIFF LZW: golden code streams, encoder/decoder round trips split into
// rows, hostile strips, old-style strips, libtiff as the other coder, and
// the coder checked byte for byte against the plain form it was tuned from.
#include "imaging/tiff/tiff_lzw.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/rtl/streams.h"
#include "strip_oracle_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes codes most significant bit first, as TIFF LZW packs them.
class TMsbCodeWriter {
 public:
  void Put(uint32_t code, int width) {
    for (int b = width - 1; b >= 0; --b) {
      if (fBits % 8 == 0) fBytes.push_back(0);
      if ((code >> b) & 1u) fBytes.back() |= uint8_t(0x80u >> (fBits % 8));
      ++fBits;
    }
  }
  const Bytes& Get() const { return fBytes; }

 private:
  Bytes fBytes;
  size_t fBits = 0;
};

// Reads codes most significant bit first.
class TMsbCodeReader {
 public:
  explicit TMsbCodeReader(const Bytes& b) : fBytes(b) {}
  uint32_t Get(int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i, ++fBits) v = (v << 1) | ((fBytes.at(fBits / 8) >> (7 - fBits % 8)) & 1u);
    return v;
  }

 private:
  const Bytes& fBytes;
  size_t fBits = 0;
};

// The input split into rows of RowBytes, one EncodeLZWData call each.
Bytes EncodeRows(const Bytes& input, size_t rowBytes, bool* aborting = nullptr, TStream* target = nullptr) {
  TMemoryStream s;
  TStream* out = target ? target : &s;
  TIELZWEncoderState state;
  for (size_t i = 0; i < input.size(); i += rowBytes)
    EncodeLZWData(input.data() + i, int32_t(std::min(rowBytes, input.size() - i)), out, state, aborting);
  EncodeLZWData(nullptr, 0, out, state, aborting);
  EXPECT_FALSE(state);
  return s.Bytes();
}

// Decodes Rows rows; null rows end it. The strip sits in a block of exactly
// its size so that an overread shows.
std::vector<Bytes> DecodeRows(const Bytes& strip, int32_t rows, int32_t rowBytes, int32_t fillOrder = 1,
                              bool* corrupt = nullptr) {
  const Bytes data(strip);
  TIELZWDecoderState state;
  std::vector<Bytes> out;
  if (corrupt) *corrupt = false;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* row = DecodeTIFFLZW(data.data(), int64_t(data.size()), rows, rowBytes, state, fillOrder);
    if (row == nullptr) {
      if (corrupt) *corrupt = true;
      break;
    }
    out.emplace_back(row, row + rowBytes);
  }
  EXPECT_EQ(DecodeTIFFLZW(nullptr, 0, 0, 0, state, fillOrder), nullptr);
  EXPECT_FALSE(state);
  return out;
}

Bytes Concat(const std::vector<Bytes>& rows) {
  Bytes all;
  for (const Bytes& r : rows) all.insert(all.end(), r.begin(), r.end());
  return all;
}

Bytes Random(size_t n, uint32_t seed, uint32_t alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(rng() % alphabet);
  return b;
}

// ---------------------------------------------------------------------------
// The plain coder the library's was tuned from, kept here as the reference
// its output must match byte for byte: the encoder one byte at a time with
// separate key and code tables, the decoder walking each string's prefix
// chain and keeping the rows in one buffer.

namespace reference {

Bytes Encode(const Bytes& input) {
  constexpr int kHash = 5003;
  std::vector<int32_t> keys(kHash, -1);
  std::vector<uint16_t> codes(kHash, 0);
  TMsbCodeWriter out;
  int width = 9, limit = 511, next = 258, prefix = input.at(0);
  bool clearFlag = false;
  const auto write = [&](int code) {
    out.Put(uint32_t(code), width);
    if (clearFlag) {
      width = 9, limit = 511, clearFlag = false;
    } else if (next > limit - 1 && width < 12) {
      ++width;
      limit = (1 << width) - 1;
    }
  };
  write(256);
  for (size_t i = 1; i < input.size(); ++i) {
    const int c = input[i];
    const int32_t key = (int32_t(c) << 12) + prefix;
    int slot = (c << 4) ^ prefix;
    if (keys[size_t(slot)] == key) {
      prefix = codes[size_t(slot)];
      continue;
    }
    bool found = false;
    if (keys[size_t(slot)] >= 0) {
      const int step = slot == 0 ? 1 : kHash - slot;
      do {
        slot -= step;
        if (slot < 0) slot += kHash;
        if (keys[size_t(slot)] == key) {
          prefix = codes[size_t(slot)];
          found = true;
          break;
        }
      } while (keys[size_t(slot)] > 0);
    }
    if (found) continue;
    write(prefix);
    prefix = c;
    if (next >= 4094) {
      std::fill(keys.begin(), keys.end(), -1);
      next = 258;
      clearFlag = true;
      write(256);
    } else {
      codes[size_t(slot)] = uint16_t(next++);
      keys[size_t(slot)] = key;
    }
  }
  write(prefix);
  write(257);
  return out.Get();
}

class TDecoder {
 public:
  TDecoder(const Bytes& strip, int32_t rowBytes, bool reverse)
      : fData(strip), fRowBytes(rowBytes), fReverse(reverse), fTable(4097), fBuffer(size_t(rowBytes) + 4098, 0) {
    for (int i = 0; i < 256; ++i) fTable[size_t(i)] = {0, 1, uint8_t(i), uint8_t(i)};
  }
  // The next row, or nothing when the strip is corrupt.
  std::optional<Bytes> Row() {
    if (fHeld > fRowBytes) {
      std::memmove(fBuffer.data(), fBuffer.data() + fRowBytes, size_t(fHeld - fRowBytes));
      fHeld -= fRowBytes;
    } else {
      fHeld = 0;
    }
    if (!Fill()) return std::nullopt;
    return Bytes(fBuffer.begin(), fBuffer.begin() + fRowBytes);
  }

 private:
  struct TEntry {
    uint16_t Prefix, Length;
    uint8_t Suffix, First;
  };
  bool Read(int& code) {
    if (fBitPos + size_t(fWidth) > fData.size() * 8) return false;
    code = 0;
    for (int i = 0; i < fWidth; ++i, ++fBitPos) {
      uint8_t b = fData[fBitPos / 8];
      if (fReverse) ReverseByteBits(b);
      code = (code << 1) | ((b >> (7 - fBitPos % 8)) & 1);
    }
    return true;
  }
  void Out(int code) {
    fHeld += fTable[size_t(code)].Length;
    uint8_t* end = fBuffer.data() + fHeld;
    for (int c = code;; c = fTable[size_t(c)].Prefix) {
      *--end = fTable[size_t(c)].Suffix;
      if (fTable[size_t(c)].Length <= 1) break;
    }
  }
  bool Add(uint8_t byte) {
    if (fNext >= 4097) return false;
    const TEntry& p = fTable[size_t(fPrevious)];
    fTable[size_t(fNext++)] = {uint16_t(fPrevious), uint16_t(p.Length + 1), byte, p.First};
    if (fWidth < 12 && fNext + 1 >= (1 << fWidth)) ++fWidth;
    return true;
  }
  bool Fill() {
    while (fHeld < fRowBytes && !fFinished) {
      int code = 0;
      if (!Read(code)) {
        fFinished = true;
        break;
      }
      if (code == 256) {
        do {
          fNext = 258, fWidth = 9;
          if (!Read(code)) {
            fFinished = true;
            return true;
          }
        } while (code == 256);
        if (code == 257) {
          fFinished = true;
          break;
        }
        if (code > 256) return false;
        Out(code);
        fPrevious = code;
        continue;
      }
      if (code == 257) {
        fFinished = true;
        break;
      }
      if (fPrevious < 0) {
        if (code > 256) return false;
        Out(code);
      } else if (code < fNext) {
        Out(code);
        if (!Add(fTable[size_t(code)].First)) return false;
      } else if (code == fNext) {
        if (!Add(fTable[size_t(fPrevious)].First)) return false;
        Out(code);
      } else {
        return false;
      }
      fPrevious = code;
    }
    return true;
  }

  const Bytes& fData;
  int32_t fRowBytes;
  bool fReverse;
  std::vector<TEntry> fTable;
  Bytes fBuffer;
  int64_t fHeld = 0;
  size_t fBitPos = 0;
  int fWidth = 9, fNext = 258, fPrevious = -1;
  bool fFinished = false;
};

}  // namespace reference

// Inputs of the kinds that stress the hash table: noise over alphabets of
// several sizes, long runs of zeros (the key of "0 then 0" is 0, which the
// table's probing treats like a free slot), and bytes whose slots collide
// with slot 0.
Bytes Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  b.reserve(n);
  while (b.size() < n) {
    const uint32_t kind = rng() % 5, len = rng() % 3000 + 1;
    for (uint32_t i = 0; i < len && b.size() < n; ++i) {
      switch (kind) {
        case 0: b.push_back(0); break;
        case 1: b.push_back(uint8_t(rng())); break;
        case 2: b.push_back(uint8_t(rng() % 3 == 0 ? 0 : rng() % 20)); break;
        case 3: b.push_back(uint8_t(16 * (rng() % 16) + rng() % 2)); break;
        default: b.push_back(uint8_t(rng() % 48)); break;
      }
    }
  }
  return b;
}

TEST(TIFFLZWReference, EncoderMatchesThePlainCoderByteForByte) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 60; ++round) {
    const size_t n = size_t(rng() % 70000) + 1;
    const Bytes input = round % 3 == 0 ? Random(n, uint32_t(round), 1 + rng() % 256) : Mixed(n, uint32_t(round));
    const Bytes expected = reference::Encode(input);
    // Rows of many sizes, down to one byte: row ends never show.
    for (size_t rowBytes : {size_t(1), size_t(rng() % 97 + 2), size_t(rng() % 40000 + 100), n})
      ASSERT_EQ(EncodeRows(input, rowBytes), expected) << "round " << round << ", rows of " << rowBytes;
  }
}

TEST(TIFFLZWReference, DecoderRowsMatchThePlainDecoder) {
  // Valid, truncated and damaged strips, both bit orders: every row the
  // plain decoder gives (bytes a short row did not fill included) and the
  // rows where it reports corruption, calls going on past them.
  std::mt19937 rng(77);
  for (int round = 0; round < 150; ++round) {
    const int32_t rowBytes = int32_t(round % 4 == 0 ? rng() % 9 + 1 : rng() % 3000 + 1);
    const int32_t rows = int32_t(rng() % 30) + 1;
    Bytes strip = EncodeRows(Mixed(size_t(rowBytes) * size_t(rows), uint32_t(round) + 1000), size_t(rowBytes));
    switch (round % 5) {
      case 1: strip.resize(rng() % strip.size()); break;
      case 2:
        for (int k = 0; k < 3; ++k) strip[rng() % strip.size()] ^= uint8_t(1u << (rng() % 8));
        break;
      case 3: strip.resize(strip.size() - 1); break;
      default: break;
    }
    const int32_t fillOrder = 1 + round % 2;
    if (fillOrder == 2)
      for (uint8_t& b : strip) ReverseByteBits(b);
    if (strip.size() >= 2 && strip[0] == 0 && (strip[1] & 1) != 0) continue;  // old-style: the GIF decoder's

    reference::TDecoder plain(strip, rowBytes, fillOrder == 2);
    const Bytes data(strip);
    TIELZWDecoderState state;
    for (int32_t r = 0; r < rows + 2; ++r) {
      const std::optional<Bytes> want = plain.Row();
      const uint8_t* got = DecodeTIFFLZW(data.data(), int64_t(data.size()), rows, rowBytes, state, fillOrder);
      ASSERT_EQ(got != nullptr, want.has_value()) << "round " << round << ", row " << r;
      if (!want) continue;
      ASSERT_EQ(Bytes(got, got + rowBytes), *want) << "round " << round << ", row " << r;
    }
    DecodeTIFFLZW(nullptr, 0, 0, 0, state, fillOrder);
  }
}

// ---------------------------------------------------------------------------
// Golden streams

TEST(TIFFLZWEncode, OneByteIsClearByteEndIn27Bits) {
  // 256, 0x41, 257 in 9 bits each, padded to four bytes.
  EXPECT_EQ(EncodeRows({0x41}, 1), (Bytes{0x80, 0x10, 0x60, 0x20}));
}

TEST(TIFFLZWEncode, NoDataMakesNoStream) {
  TMemoryStream s;
  TIELZWEncoderState state;
  EncodeLZWData(nullptr, 0, &s, state);
  const uint8_t byte = 7;
  EncodeLZWData(&byte, 0, &s, state);
  EXPECT_FALSE(state);
  EXPECT_EQ(s.Size(), 0);
}

TEST(TIFFLZWEncode, CodesWidenRightAfterEntry511IsMade) {
  // Bytes whose adjacent pairs never repeat: every byte but the first
  // writes one literal code and makes one entry. Code k (from 1) is written
  // before entry 257 + k is made, so codes 1..254 are 9 bits wide and the
  // rest 10 bits.
  Bytes input;
  for (int i = 0; i < 256; ++i) input.push_back(uint8_t(i));
  for (int v : {0, 2, 4, 6}) input.push_back(uint8_t(v));
  const Bytes coded = EncodeRows(input, 37);
  TMsbCodeReader reader(coded);
  EXPECT_EQ(reader.Get(9), 256u);
  for (size_t k = 1; k <= input.size(); ++k) ASSERT_EQ(reader.Get(k <= 254 ? 9 : 10), input[k - 1]) << k;
  EXPECT_EQ(reader.Get(10), 257u);
  EXPECT_EQ(coded.size(), (9 * 255 + 10 * 7 + 7) / 8u);
}

TEST(TIFFLZWEncode, FullTableWritesA12BitClearAndStartsOverAt9Bits) {
  // Again no pair repeats, so every code is a literal. Code k is written
  // when entry 257 + k is next: 9 bits up to code 254, 10 up to 766, 11 up
  // to 1790, then 12; after code 3837 entry 4094 is due, so a Clear follows
  // in 12 bits and the codes after it are 9 bits wide again.
  Bytes input = {0};
  std::vector<std::vector<bool>> used(256, std::vector<bool>(256, false));
  while (input.size() < 3900) {
    const uint8_t prev = input.back();
    int next = (prev * 37 + int(input.size())) % 256;
    while (used[prev][size_t(next)]) next = (next + 1) % 256;
    used[prev][size_t(next)] = true;
    input.push_back(uint8_t(next));
  }
  const Bytes coded = EncodeRows(input, 500);
  TMsbCodeReader reader(coded);
  auto width = [](size_t k) { return k <= 254 ? 9 : k <= 766 ? 10 : k <= 1790 ? 11 : 12; };
  EXPECT_EQ(reader.Get(9), 256u);
  for (size_t k = 1; k <= 3837; ++k) ASSERT_EQ(reader.Get(width(k)), input[k - 1]) << k;
  EXPECT_EQ(reader.Get(12), 256u);
  for (size_t k = 3838; k <= input.size(); ++k) ASSERT_EQ(reader.Get(9), input[k - 1]) << k;
  EXPECT_EQ(reader.Get(9), 257u);
  EXPECT_EQ(Concat(DecodeRows(coded, 39, 100)), input);
}

TEST(TIFFLZWEncode, ShortWriteIsReported) {
  uint8_t sink[1];
  const Bytes input = Random(5000, 3);
  bool aborting = false;
  TReadOnlyMemoryStream readOnly(sink, 1);
  EncodeRows(input, 100, &aborting, &readOnly);
  EXPECT_TRUE(aborting);
  EXPECT_THROW(EncodeRows(input, 100, nullptr, &readOnly), EWriteError);
}

// ---------------------------------------------------------------------------
// Round trips

struct TLZWRoundTrip {
  const char* Name;
  Bytes Input;
  int32_t RowBytes;
};

Bytes RunOf(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes Ramp(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 / 5);
  return b;
}

class TIFFLZWRoundTrip : public ::testing::TestWithParam<TLZWRoundTrip> {};

TEST_P(TIFFLZWRoundTrip, DecodesWhatWasEncoded) {
  const TLZWRoundTrip& c = GetParam();
  const int32_t rows = int32_t((c.Input.size() + size_t(c.RowBytes) - 1) / size_t(c.RowBytes));
  Bytes padded = c.Input;
  padded.resize(size_t(rows) * size_t(c.RowBytes), 0);
  const Bytes coded = EncodeRows(padded, size_t(c.RowBytes));
  EXPECT_EQ(coded.at(0), 0x80);

  bool corrupt = false;
  EXPECT_EQ(Concat(DecodeRows(coded, rows, c.RowBytes, 1, &corrupt)), padded);
  EXPECT_FALSE(corrupt);

  // The same strip with every byte's bits reversed, read with FillOrder 2.
  Bytes reversed = coded;
  for (uint8_t& b : reversed) ReverseByteBits(b);
  EXPECT_EQ(Concat(DecodeRows(reversed, rows, c.RowBytes, 2)), padded);
}

INSTANTIATE_TEST_SUITE_P(Inputs, TIFFLZWRoundTrip,
                         ::testing::Values(TLZWRoundTrip{"OneByte", {0x00}, 1},
                                           TLZWRoundTrip{"TwoBytes", {0xFF, 0x00}, 2},
                                           TLZWRoundTrip{"RunInTinyRows", RunOf(20000, 0x55), 1},
                                           TLZWRoundTrip{"RunInRows", RunOf(100000, 0), 333},
                                           TLZWRoundTrip{"RandomClearsTheTable", Random(60000, 1), 300},
                                           TLZWRoundTrip{"RandomSmallAlphabet", Random(80000, 2, 3), 1000},
                                           TLZWRoundTrip{"RampInOddRows", Ramp(30000), 7},
                                           TLZWRoundTrip{"WholeStripOneRow", Random(9000, 4, 16), 9000}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Decoder: old-style strips and hostile data

TEST(TIFFLZWDecode, OldStyleStripGoesThroughTheGIFDecoder) {
  const int32_t rowBytes = 50, rows = 30;
  const Bytes pixels = Random(size_t(rowBytes * rows), 9, 40);
  TMemoryStream gif;
  EncodeGIFLZWData(&gif, rows, rowBytes, false, pixels.data(), 8);
  // Drop the code-size byte and the sub-block lengths: what is left is the
  // least-significant-bit-first code stream of old TIFF LZW.
  Bytes strip;
  const Bytes& g = gif.Bytes();
  for (size_t p = 1; p < g.size() && g[p] != 0; p += size_t(g[p]) + 1)
    strip.insert(strip.end(), g.begin() + long(p) + 1, g.begin() + long(p) + 1 + g[p]);
  ASSERT_EQ(strip.at(0), 0x00);
  ASSERT_EQ(strip.at(1) & 1, 1);
  bool corrupt = false;
  EXPECT_EQ(Concat(DecodeRows(strip, rows, rowBytes, 1, &corrupt)), pixels);
  EXPECT_FALSE(corrupt);
}

struct TCorruptStrip {
  const char* Name;
  std::vector<std::pair<uint32_t, int>> Codes;  // code, width
};

class TIFFLZWCorrupt : public ::testing::TestWithParam<TCorruptStrip> {};

TEST_P(TIFFLZWCorrupt, ReturnsNothing) {
  TMsbCodeWriter w;
  for (const auto& [code, width] : GetParam().Codes) w.Put(code, width);
  bool corrupt = false;
  DecodeRows(w.Get(), 1, 64, 1, &corrupt);
  EXPECT_TRUE(corrupt);
}

INSTANTIATE_TEST_SUITE_P(Strips, TIFFLZWCorrupt,
                         ::testing::Values(TCorruptStrip{"CodeAboveNextFree", {{256, 9}, {65, 9}, {300, 9}, {257, 9}}},
                                           TCorruptStrip{"StringCodeFirst", {{258, 9}, {257, 9}}},
                                           TCorruptStrip{"UndefinedCodeAfterClear", {{256, 9}, {258, 9}, {257, 9}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Code streams built code by code, each code as wide as the decoder reads
// it: TIFF strips widen one code early (once the next free entry reaches
// 2^width - 1), old strips when it reaches 2^width and pack the codes least
// significant bit first.
class TCodeStream {
 public:
  explicit TCodeStream(bool oldStyle) : fOld(oldStyle) {}

  void Code(uint32_t code) {
    for (int b = 0; b < fWidth; ++b, ++fBits) {
      if (fBits % 8 == 0) fBytes.push_back(0);
      const int bit = fOld ? b : fWidth - 1 - b;
      if ((code >> bit) & 1u) fBytes.back() |= uint8_t(fOld ? 1u << (fBits % 8) : 0x80u >> (fBits % 8));
    }
    if (code == 256) {
      fNextFree = 258;
      fWidth = 9;
      fFirst = true;
      return;
    }
    if (code == 257) return;
    if (!fFirst) ++fNextFree;  // every code after the first makes an entry
    fFirst = false;
    if (fNextFree >= (1u << fWidth) - (fOld ? 0 : 1) && fWidth < 12) ++fWidth;
  }
  uint32_t NextFree() const { return fNextFree; }
  const Bytes& Get() const { return fBytes; }

 private:
  bool fOld;
  Bytes fBytes;
  size_t fBits = 0;
  int fWidth = 9;
  uint32_t fNextFree = 258;
  bool fFirst = true;
};

// Steps of a code stream: a code, or a run of literals 0, 1, 2 ... (mod 256)
// that fills the table, or the entry made last (the run's last two bytes).
constexpr uint32_t kRunOf = 1u << 20;  // kRunOf + n: n literals
constexpr uint32_t kLastEntry = 1u << 24;

struct TCodePathCase {
  const char* Name;
  std::vector<uint32_t> Steps;
  std::string Want;  // the decoded bytes; a run's bytes stand as '#'
  bool Corrupt = false;
  bool OldStyle = false;
  int32_t FillOrder = 1;
  int32_t RowBytes = 3;
};

class TIFFLZWCodePaths : public ::testing::TestWithParam<TCodePathCase> {};

TEST_P(TIFFLZWCodePaths, DecodeAsWritten) {
  const TCodePathCase& c = GetParam();
  TCodeStream codes(c.OldStyle);
  Bytes want;
  uint32_t runCount = 0;
  for (uint32_t step : c.Steps) {
    if (step == kLastEntry) {
      codes.Code(codes.NextFree() - 1);
      want.push_back(uint8_t(runCount - 2));
      want.push_back(uint8_t(runCount - 1));
    } else if (step >= kRunOf) {
      for (uint32_t i = 0; i < step - kRunOf; ++i, ++runCount) {
        codes.Code(runCount % 256);
        want.push_back(uint8_t(runCount));
      }
    } else {
      codes.Code(step);
    }
  }
  // The named bytes follow the run's.
  for (char ch : c.Want)
    if (ch != '#') want.push_back(uint8_t(ch));
  Bytes strip = codes.Get();
  if (c.FillOrder == 2)
    for (uint8_t& b : strip) ReverseByteBits(b);
  ASSERT_EQ(!c.OldStyle, strip.size() < 2 || strip[0] != 0 || (strip[1] & 1) == 0) << "old-style mark";

  const int32_t rows = int32_t((want.size() + size_t(c.RowBytes) - 1) / size_t(c.RowBytes));
  bool corrupt = false;
  const Bytes got = Concat(DecodeRows(strip, std::max(rows, 1), c.RowBytes, c.FillOrder, &corrupt));
  EXPECT_EQ(corrupt, c.Corrupt);
  if (c.Corrupt) return;
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(Bytes(got.begin(), got.begin() + long(want.size())), want);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TIFFLZWCodePaths,
    ::testing::Values(
        TCodePathCase{"Literals", {256, 'A', 'B', 'C', 257}, "ABC"},
        TCodePathCase{"WithoutAClear", {'q', 'r', 258, 257}, "qrqr"},
        TCodePathCase{"StringOfTheTable", {256, 'a', 'b', 258, 257}, "abab"},
        // The code of the entry about to be made: the previous string and
        // its own first byte.
        TCodePathCase{"CodeOnePastTheTable", {256, 'a', 258, 259, 257}, "aaaaaa"},
        TCodePathCase{"CodeOnePastTheTableAfterAString", {256, 'a', 'b', 258, 260, 257}, "abababa"},
        TCodePathCase{"CodeTwoPastTheTable", {256, 'a', 259, 257}, "", true},
        TCodePathCase{"LiteralAfterClearOutOfRange", {256, 'a', 256, 258, 257}, "", true},
        // After a Clear, 258 is free again.
        TCodePathCase{"ClearStartsOver", {256, 'a', 'b', 256, 'c', 258, 257}, "abccc"},
        TCodePathCase{"RepeatedClears", {256, 256, 256, 'z', 257}, "z"},
        // Codes after End-of-Information are never read, on later rows
        // neither: those keep the byte the row held.
        TCodePathCase{"NothingAfterTheEnd", {256, 'x', 257, 'y', 'z'}, "xxx", false, false, 1, 1},
        TCodePathCase{"NineToTenBits", {256, kRunOf + 300, kLastEntry, 257}, "#"},
        TCodePathCase{"UpToTwelveBits", {256, kRunOf + 3800, kLastEntry, 257}, "#", false, false, 1, 4096},
        TCodePathCase{"ClearAtTwelveBits", {256, kRunOf + 3000, 256, 'a', 'b', 258, 257}, "#abab", false, false, 1, 700},
        // Writers that clear one code late fill entry 4096; one more is not
        // there.
        TCodePathCase{"ClearOneCodeLate", {256, kRunOf + 3840, 256, 'k', 257}, "#k", false, false, 1, 1000},
        TCodePathCase{"TableFull", {256, kRunOf + 3841, 256, 'k', 257}, "", true, false, 1, 1000},
        TCodePathCase{"ReversedBitOrder", {256, 'A', 'B', 258, 257}, "ABAB", false, false, 2},
        TCodePathCase{"OldStyle", {256, 'A', 'B', 258, 260, 257}, "ABABABA", false, true},
        TCodePathCase{"OldStyleNineToTenBits", {256, kRunOf + 300, kLastEntry, 257}, "#", false, true, 1, 50}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TIFFLZWDecode, TableOverflowWithoutClearIsCorrupt) {
  // Literal codes only, widths as the decoder widens, never a Clear: the
  // table passes its last entry.
  TMsbCodeWriter w;
  int width = 9, nextFree = 258;
  w.Put(256, 9);
  for (int n = 0; n < 5000; ++n) {
    w.Put(uint32_t(n % 256), width);
    if (n > 0 && ++nextFree + 1 >= (1 << width) && width < 12) ++width;
  }
  bool corrupt = false;
  DecodeRows(w.Get(), 1, 6000, 1, &corrupt);
  EXPECT_TRUE(corrupt);
}

TEST(TIFFLZWDecode, TruncatedStripsGiveTheirPrefix) {
  const Bytes input = Random(4000, 5, 8);
  const Bytes coded = EncodeRows(input, 100);
  for (size_t cut : {size_t(1), size_t(2), coded.size() / 3, coded.size() - 1}) {
    const Bytes part(coded.begin(), coded.begin() + long(cut));
    const std::vector<Bytes> rows = DecodeRows(part, 40, 100);
    ASSERT_EQ(rows.size(), 40u);
    // Every code of at most 12 bits gives at least one byte: the rows these
    // codes surely fill decode exactly.
    const size_t safeRows = cut * 8 / 12 / 100;
    for (size_t r = 0; r + 1 < safeRows; ++r)
      EXPECT_EQ(rows[r], Bytes(input.begin() + long(r * 100), input.begin() + long(r * 100 + 100))) << cut;
  }
}

TEST(TIFFLZWDecode, HostileStripsStayInsideTheirBytes) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    // At least a byte: no data at all is the decoder's call to start over.
    Bytes strip = Random(rng() % 600 + 1, uint32_t(round));
    if (round % 3 == 0 && strip.size() > 1) strip[0] = 0x80;  // looks like a Clear code
    if (round % 5 == 0 && strip.size() > 1) {
      strip[0] = 0;
      strip[1] |= 1;  // old-style
    }
    const int32_t rowBytes = int32_t(rng() % 200) + 1;
    const int32_t rows = int32_t(rng() % 20) + 1;
    const int32_t fillOrder = 1 + round % 2;
    // The same strip followed by other bytes: what lies past the strip's
    // stated length must change nothing, row for row.
    Bytes padded = strip;
    for (int k = 0; k < 64; ++k) padded.push_back(uint8_t(rng()));
    TIELZWDecoderState exact, inside;
    for (int32_t r = 0; r < rows + 1; ++r) {
      const uint8_t* a = DecodeTIFFLZW(strip.data(), int64_t(strip.size()), rows, rowBytes, exact, fillOrder);
      const uint8_t* b = DecodeTIFFLZW(padded.data(), int64_t(strip.size()), rows, rowBytes, inside, fillOrder);
      ASSERT_EQ(a != nullptr, b != nullptr) << "round " << round << ", row " << r;
      if (a) ASSERT_EQ(Bytes(a, a + rowBytes), Bytes(b, b + rowBytes)) << "round " << round << ", row " << r;
    }
    DecodeTIFFLZW(nullptr, 0, 0, 0, exact, fillOrder);
    DecodeTIFFLZW(nullptr, 0, 0, 0, inside, fillOrder);
    // A strip in the TIFF form matches the plain decoder on noise too.
    if (strip.size() >= 2 && strip[0] == 0 && (strip[1] & 1) != 0) continue;  // old-style: the GIF decoder's
    reference::TDecoder plain(strip, rowBytes, fillOrder == 2);
    TIELZWDecoderState state;
    for (int32_t r = 0; r < rows + 1; ++r) {
      const std::optional<Bytes> want = plain.Row();
      const uint8_t* got = DecodeTIFFLZW(strip.data(), int64_t(strip.size()), rows, rowBytes, state, fillOrder);
      ASSERT_EQ(got != nullptr, want.has_value()) << "round " << round << ", row " << r;
      if (want) ASSERT_EQ(Bytes(got, got + rowBytes), *want) << "round " << round << ", row " << r;
    }
    DecodeTIFFLZW(nullptr, 0, 0, 0, state, fillOrder);
  }
}

// ---------------------------------------------------------------------------
// libtiff as the other coder

class TIFFLZWLibtiffOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!strip_oracle::HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp not installed";
    ASSERT_TRUE(dir.isValid());
    // Noise enough to clear the table several times, then long runs.
    pixels = Random(size_t(kWidth) * 150, 21);
    const Bytes calm = Random(size_t(kWidth) * 50, 22, 2);
    pixels.insert(pixels.end(), calm.begin(), calm.end());
    pixels.resize(size_t(kWidth) * kHeight, 0x7F);
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  strip_oracle::TStripImage Grey(uint16_t compression, Bytes strip) const {
    strip_oracle::TStripImage img;
    img.Width = kWidth;
    img.Height = kHeight;
    img.BitsPerSample = 8;
    img.Photometric = 1;
    img.Compression = compression;
    img.RowsPerStrip = kHeight;
    img.Strips.push_back(std::move(strip));
    return img;
  }

  static constexpr uint32_t kWidth = 301;
  static constexpr uint32_t kHeight = 240;
  QTemporaryDir dir;
  Bytes pixels;
};

TEST_F(TIFFLZWLibtiffOracle, WeDecodeLibtiffStrips) {
  ASSERT_TRUE(strip_oracle::WriteStripTiff(Path("plain.tif"), Grey(1, pixels)));
  ASSERT_TRUE(strip_oracle::RunTool("tiffcp", {"-c", "lzw", "-r", "1000", Path("plain.tif"), Path("lzw.tif")}));
  strip_oracle::TStripImage coded;
  ASSERT_TRUE(strip_oracle::ReadStripTiff(Path("lzw.tif"), coded));
  ASSERT_EQ(coded.Compression, 5);
  ASSERT_EQ(coded.Strips.size(), 1u);
  bool corrupt = false;
  EXPECT_EQ(Concat(DecodeRows(coded.Strips[0], int32_t(kHeight), int32_t(kWidth), 1, &corrupt)), pixels);
  EXPECT_FALSE(corrupt);
}

TEST_F(TIFFLZWLibtiffOracle, LibtiffDecodesOurStrips) {
  ASSERT_TRUE(strip_oracle::WriteStripTiff(Path("ours.tif"), Grey(5, EncodeRows(pixels, kWidth))));
  ASSERT_TRUE(strip_oracle::RunTool("tiffcp", {"-c", "none", "-r", "1000", Path("ours.tif"), Path("plain.tif")}));
  strip_oracle::TStripImage plain;
  ASSERT_TRUE(strip_oracle::ReadStripTiff(Path("plain.tif"), plain));
  ASSERT_EQ(plain.Compression, 1);
  ASSERT_EQ(plain.Strips.size(), 1u);
  EXPECT_EQ(plain.Strips[0], pixels);
}

}  // namespace
