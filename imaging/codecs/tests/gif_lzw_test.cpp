// GIF LZW: the encoder's framing, round trips over depths, sizes and row
// orders, handcrafted code streams for the decoder's edge cases, hostile
// data, and ImageMagick as the other coder in both directions.
#include "imaging/codecs/gif_lzw.h"

#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes codes least significant bit first and frames them as GIF data.
class TLsbCodeWriter {
 public:
  void Put(uint32_t code, int width) {
    for (int b = 0; b < width; ++b, ++fBits) {
      if (fBits % 8 == 0) fData.push_back(0);
      if ((code >> b) & 1u) fData.back() |= uint8_t(1u << (fBits % 8));
    }
  }
  void PutByte(uint8_t b) { Put(b, 8); }
  // Code-size byte, sub-blocks, terminator.
  Bytes Framed(uint8_t minCodeSize) const {
    Bytes out{minCodeSize};
    for (size_t i = 0; i < fData.size(); i += 255) {
      const size_t n = std::min<size_t>(255, fData.size() - i);
      out.push_back(uint8_t(n));
      out.insert(out.end(), fData.begin() + long(i), fData.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
  }

 private:
  Bytes fData;
  size_t fBits = 0;
};

Bytes Encode(const Bytes& pixels, int32_t width, int32_t height, bool interlaced, int32_t bpp) {
  TMemoryStream s;
  EncodeGIFLZWData(&s, height, width, interlaced, pixels.data(), bpp);
  return s.Bytes();
}

struct TDecodeResult {
  Bytes Pixels;
  int64_t EndPosition;
  int64_t Filled;  // the pixels the decoder says the data filled
};

// Decodes from a stream with two bytes in front (the start position is not 0)
// and one byte behind the data.
TDecodeResult Decode(const Bytes& data, int32_t width, int32_t height, bool interlaced, uint8_t fill = 0xEE) {
  Bytes framed = {0xAB, 0xCD};
  framed.insert(framed.end(), data.begin(), data.end());
  framed.push_back(0x3B);
  TReadOnlyMemoryStream s(framed.data(), int64_t(framed.size()));
  s.SetPosition(2);
  Bytes pixels(size_t(width) * size_t(height), fill);
  int64_t filled = -1;
  DecodeLZWData(&s, height, width, interlaced, pixels.data(), false, &filled);
  return {pixels, s.Position() - 2, filled};
}

Bytes Random(size_t n, uint32_t seed, uint32_t alphabet) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(rng() % alphabet);
  return b;
}

// ---------------------------------------------------------------------------
// Encoder framing

TEST(GIFLZWEncode, CodeSizeByteFollowsThePaletteDepth) {
  const Bytes pixels(16, 1);
  struct {
    int32_t Bpp;
    uint8_t Expected;
  } cases[] = {{1, 2}, {2, 2}, {3, 3}, {7, 7}, {8, 8}};
  for (const auto& c : cases) EXPECT_EQ(Encode(pixels, 4, 4, false, c.Bpp).at(0), c.Expected) << c.Bpp;
}

TEST(GIFLZWEncode, SubBlocksHold254BytesExceptTheLast) {
  const Bytes pixels = Random(40000, 1, 256);
  const Bytes coded = Encode(pixels, 200, 200, false, 8);
  size_t p = 1, blocks = 0;
  while (coded.at(p) != 0) {
    const size_t n = coded[p];
    const bool last = coded.at(p + n + 1) == 0;
    if (!last) {
      EXPECT_EQ(n, 254u) << "block " << blocks;
    }
    p += n + 1;
    ++blocks;
  }
  EXPECT_GT(blocks, 100u);
  EXPECT_EQ(p + 1, coded.size());  // the terminator ends the data
}

// ---------------------------------------------------------------------------
// Round trips

struct TGifRoundTrip {
  const char* Name;
  int32_t Width;
  int32_t Height;
  int32_t Bpp;
  uint32_t Alphabet;  // 0: a long run of one value
  bool Interlaced;
};

class GIFLZWRoundTrip : public ::testing::TestWithParam<TGifRoundTrip> {};

TEST_P(GIFLZWRoundTrip, DecodesWhatWasEncoded) {
  const TGifRoundTrip& c = GetParam();
  const size_t n = size_t(c.Width) * size_t(c.Height);
  const Bytes pixels = c.Alphabet == 0 ? Bytes(n, 1) : Random(n, uint32_t(c.Width + c.Bpp), c.Alphabet);
  const Bytes coded = Encode(pixels, c.Width, c.Height, c.Interlaced, c.Bpp);
  const TDecodeResult r = Decode(coded, c.Width, c.Height, c.Interlaced);
  EXPECT_EQ(r.EndPosition, int64_t(coded.size()));
  EXPECT_EQ(r.Pixels, pixels);
}

INSTANTIATE_TEST_SUITE_P(Images, GIFLZWRoundTrip,
                         ::testing::Values(TGifRoundTrip{"OnePixel", 1, 1, 1, 2, false},
                                           TGifRoundTrip{"OneBitNoise", 97, 61, 1, 2, false},
                                           TGifRoundTrip{"TwoBitNoiseInterlaced", 33, 17, 2, 4, true},
                                           TGifRoundTrip{"FourBit", 300, 200, 4, 16, false},
                                           TGifRoundTrip{"EightBitNoiseResetsTheTable", 400, 300, 8, 256, false},
                                           TGifRoundTrip{"EightBitInterlaced", 123, 77, 8, 256, true},
                                           TGifRoundTrip{"FewValuesWideRows", 5000, 40, 8, 3, false},
                                           // a run long enough that the string-plus-first-byte
                                           // codes cross 511/512, 1023/1024 and 2047/2048
                                           TGifRoundTrip{"LongRunCrossesEveryWidth", 2200, 1000, 1, 0, false},
                                           TGifRoundTrip{"OneRowInterlaced", 50, 1, 3, 8, true},
                                           TGifRoundTrip{"NineRowsInterlaced", 20, 9, 5, 32, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GIFLZWEncode, EmptyImageIsClearAndEnd) {
  // Code size 2: clear 4 and end 5 in three bits each, one data byte.
  const Bytes coded = Encode({}, 0, 0, false, 1);
  EXPECT_EQ(coded, (Bytes{2, 1, 0x2C, 0}));
  EXPECT_EQ(Decode(coded, 1, 1, false).EndPosition, int64_t(coded.size()));
}

TEST(GIFLZWEncode, ValuesAboveTheDepthAreMasked) {
  const Bytes pixels = {0, 1, 2, 3, 255, 254};
  const TDecodeResult r = Decode(Encode(pixels, 6, 1, false, 1), 6, 1, false);
  EXPECT_EQ(r.Pixels, (Bytes{0, 1, 2, 3, 3, 2}));  // code size 2 keeps two bits
}

// ---------------------------------------------------------------------------
// Decoder edge cases

TEST(GIFLZWDecode, InterlacedRowOrder) {
  // Nine rows of values 0..8 in data order land in rows 0, 8, 4, 2, 6, 1, 3, 5, 7.
  Bytes pixels;
  for (uint8_t v = 0; v < 9; ++v) pixels.insert(pixels.end(), 4, v);
  const TDecodeResult r = Decode(Encode(pixels, 4, 9, false, 4), 4, 9, true);
  const int order[9] = {0, 8, 4, 2, 6, 1, 3, 5, 7};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(r.Pixels[size_t(order[k]) * 4], k) << k;
}

TEST(GIFLZWDecode, SurplusDataInPlainOrderIsDropped) {
  const Bytes pixels = Random(12 * 10, 3, 16);
  const TDecodeResult r = Decode(Encode(pixels, 12, 10, false, 4), 12, 7, false);
  EXPECT_EQ(r.Pixels, Bytes(pixels.begin(), pixels.begin() + 12 * 7));
  EXPECT_EQ(r.Filled, 12 * 7);
}

TEST(GIFLZWDecode, SurplusDataInInterlacedOrderRestartsAtTheTop) {
  // Ten data rows into nine: after the fourth pass the walk restarts at row 0.
  Bytes pixels;
  for (uint8_t v = 0; v < 10; ++v) pixels.insert(pixels.end(), 3, v);
  const TDecodeResult r = Decode(Encode(pixels, 3, 10, false, 4), 3, 9, true);
  EXPECT_EQ(r.Pixels[0], 9);
  EXPECT_EQ(r.Pixels[8 * 3], 1);
  EXPECT_EQ(r.Filled, 3 * 9);
}

TEST(GIFLZWDecode, ShortDataLeavesTheRestUntouched) {
  const Bytes pixels = Random(8 * 3, 4, 4);
  const TDecodeResult r = Decode(Encode(pixels, 8, 3, false, 2), 8, 5, false, 0xAA);
  EXPECT_EQ(Bytes(r.Pixels.begin(), r.Pixels.begin() + 24), pixels);
  EXPECT_EQ(Bytes(r.Pixels.begin() + 24, r.Pixels.end()), Bytes(16, 0xAA));
  // The caller learns that the data ended early.
  EXPECT_EQ(r.Filled, 24);
}

// Handcrafted code streams; with code size 2: clear 4, end 5, first free 6.
struct TCodeStream {
  const char* Name;
  uint8_t MinCodeSize;
  std::vector<std::pair<uint32_t, int>> Codes;
  Bytes Expected;  // the first pixels; rest keeps the fill byte
  bool Succeeds;   // the stream ends after the data, else it is put back
};

class GIFLZWCodeStream : public ::testing::TestWithParam<TCodeStream> {};

TEST_P(GIFLZWCodeStream, Decodes) {
  const TCodeStream& c = GetParam();
  TLsbCodeWriter w;
  for (const auto& [code, width] : c.Codes) w.Put(code, width);
  const Bytes data = w.Framed(c.MinCodeSize);
  const TDecodeResult r = Decode(data, 8, 1, false, 0xEE);
  EXPECT_EQ(r.EndPosition, c.Succeeds ? int64_t(data.size()) : 0);
  Bytes expected = c.Expected;
  expected.resize(8, 0xEE);
  EXPECT_EQ(r.Pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GIFLZWCodeStream,
    ::testing::Values(TCodeStream{"WithClear", 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}, {1, 2, 1, 2}, true},
                      // no clear code first: decodes as if there were one
                      TCodeStream{"WithoutClear", 2, {{1, 3}, {2, 3}, {6, 3}, {5, 4}}, {1, 2, 1, 2}, true},
                      // the string-plus-first-byte code: 1, then 6 = "1 1"
                      TCodeStream{"CodeEqualToNextFree", 2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {1, 1, 1}, true},
                      TCodeStream{"ClearThenEnd", 2, {{4, 3}, {5, 3}}, {}, true},
                      // the end code right after a clear while data bytes remain
                      TCodeStream{"ClearEndThenData", 2, {{4, 3}, {5, 3}, {0, 2}, {0xFF, 8}, {0xFF, 8}}, {}, false},
                      // code 7 when 6 is the next free code: the pixels before it stay
                      TCodeStream{"CodeAboveNextFree", 2, {{4, 3}, {1, 3}, {7, 3}, {5, 3}}, {1}, false},
                      TCodeStream{"CodeSizeTooSmall", 1, {{2, 2}, {1, 2}, {3, 2}}, {}, false},
                      TCodeStream{"CodeSizeTooLarge", 12, {{4096, 13}, {1, 13}, {4097, 13}}, {}, false},
                      // code size 11: 12-bit codes from the start, literals above 255 keep their low byte
                      TCodeStream{"CodeSize11", 11, {{2048, 12}, {1, 12}, {300, 12}, {2050, 12}, {2049, 12}},
                                  {1, 44, 1, 44}, true},
                      // and a string that starts with such a literal keeps only its low byte too
                      TCodeStream{"CodeSize11StringOfAHighLiteral", 11,
                                  {{2048, 12}, {300, 12}, {1, 12}, {2050, 12}, {2049, 12}}, {44, 1, 44, 1}, true},
                      // code size 8: a last code with 6 of its 9 bits in the data is dropped
                      TCodeStream{"LastCodeCut", 8, {{256, 9}, {65, 9}, {66, 6}}, {65}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GIFLZWDecode, FullTableWithoutClearKeepsDecoding) {
  // Code size 8: literals at the widths the decoder widens by until the table
  // is full, then more 12-bit literals with no clear code (deferred clear).
  TLsbCodeWriter w;
  int width = 9, nextFree = 258;
  w.Put(256, 9);
  Bytes expected;
  for (int n = 0; n < 6000; ++n) {
    const uint8_t v = uint8_t((n * 31) % 256);
    w.Put(v, width);
    expected.push_back(v);
    if (n > 0 && nextFree < 4096 && ++nextFree >= (1 << width) && width < 12) ++width;
  }
  w.Put(257, width);
  const Bytes data = w.Framed(8);
  Bytes framed = data;
  TReadOnlyMemoryStream s(framed.data(), int64_t(framed.size()));
  Bytes pixels(6000, 0);
  DecodeLZWData(&s, 1, 6000, false, pixels.data(), false);
  EXPECT_EQ(s.Position(), int64_t(data.size()));
  EXPECT_EQ(pixels, expected);
}

// Minimum code size 11: the codes are 12 bits from the first, the table
// fills after 2046 codes and, with no clear code, stays full; later codes
// still name the entries made before. ImageMagick decodes it to the same
// pixels.
TEST(GIFLZWDecode, TableFullFromTheStartStaysFull) {
  TLsbCodeWriter w;
  w.Put(2048, 12);
  Bytes expected;
  for (int n = 0; n < 2047; ++n) {  // entries 2050 .. 4095
    const uint8_t v = uint8_t((n * 7) % 16);
    w.Put(v, 12);
    expected.push_back(v);
  }
  // Entry 2050 is the first two pixels, 4095 the last two literals.
  for (int k = 0; k < 50; ++k) {
    w.Put(2050, 12);
    expected.insert(expected.end(), {expected[0], expected[1]});
    w.Put(4095, 12);
    expected.insert(expected.end(), {expected[2045], expected[2046]});
    w.Put(uint32_t(k % 16), 12);
    expected.push_back(uint8_t(k % 16));
  }
  w.Put(2049, 12);
  const Bytes data = w.Framed(11);
  const int32_t width = int32_t(expected.size());
  const TDecodeResult r = Decode(data, width, 1, false);
  EXPECT_EQ(r.EndPosition, int64_t(data.size()));
  EXPECT_EQ(r.Pixels, expected);

  if (!outside_tools::ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick convert not installed";
  QTemporaryDir dir;
  Bytes f = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), 1, 0, 0xF3, 0, 0};
  for (int i = 0; i < 16; ++i) f.insert(f.end(), 3, uint8_t(17 * i));
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), 1, 0, 0});
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  const QString gif = dir.filePath(QStringLiteral("full.gif"));
  QFile out(gif);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
  out.close();
  const auto grey = outside_tools::RunTool("convert", {gif, "-depth", "8", "gray:-"}, {}, -1);
  ASSERT_TRUE(grey.Ok());
  Bytes theirs = outside_tools::ToVector(grey.Out);
  for (uint8_t& g : theirs) g = uint8_t(g / 17);
  EXPECT_EQ(theirs, expected);
}

TEST(GIFLZWDecode, TIFFModeTakesTheWholeStream) {
  const Bytes pixels = Random(64 * 20, 8, 200);
  const Bytes gif = Encode(pixels, 64, 20, false, 8);
  Bytes raw;
  for (size_t p = 1; gif.at(p) != 0; p += size_t(gif[p]) + 1)
    raw.insert(raw.end(), gif.begin() + long(p) + 1, gif.begin() + long(p) + 1 + gif[p]);
  TReadOnlyMemoryStream s(raw.data(), int64_t(raw.size()));
  Bytes out(pixels.size(), 0);
  DecodeLZWData(&s, 20, 64, false, out.data(), true);
  EXPECT_EQ(s.Position(), int64_t(raw.size()));
  EXPECT_EQ(out, pixels);
}

TEST(GIFLZWDecode, HostileDataStaysInsideItsBuffers) {
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    Bytes data = Random(rng() % 800, uint32_t(round), 256);
    if (!data.empty()) data[0] = uint8_t(2 + rng() % 8);
    const int32_t width = int32_t(rng() % 40) + 1, height = int32_t(rng() % 40) + 1;
    const TDecodeResult r = Decode(data, width, height, (round & 1) != 0);
    EXPECT_GE(r.EndPosition, 0);
    EXPECT_LE(r.EndPosition, int64_t(data.size()) + 1);
  }
}

// ---------------------------------------------------------------------------
// ImageMagick as the other coder

class GIFLZWImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!outside_tools::ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick convert not installed";
    ASSERT_TRUE(dir.isValid());
    // Sixteen grey levels in blocks and noise: the palette holds them exactly.
    std::mt19937 rng(17);
    grey.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        grey[size_t(y) * kWidth + size_t(x)] = uint8_t(17 * (y < kHeight / 2 ? ((x / 9 + y / 7) % 16) : rng() % 16));
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  static bool Run(const QStringList& args) { return outside_tools::RunTool("convert", args, {}, -1).Ok(); }
  static Bytes ReadFile(const QString& path) { return outside_tools::ToVector(outside_tools::ReadFileBytes(path)); }

  static constexpr int kWidth = 157;
  static constexpr int kHeight = 93;
  QTemporaryDir dir;
  Bytes grey;
};

TEST_F(GIFLZWImageMagick, WeDecodeItsImageData) {
  for (bool interlaced : {false, true}) {
    QFile pgm(Path("in.pgm"));
    ASSERT_TRUE(pgm.open(QIODevice::WriteOnly));
    pgm.write(outside_tools::PnmHeader(1, kWidth, kHeight));
    pgm.write(reinterpret_cast<const char*>(grey.data()), qint64(grey.size()));
    pgm.close();
    ASSERT_TRUE(Run({Path("in.pgm"), "-interlace", interlaced ? "GIF" : "none", Path("out.gif")}));

    // Header, logical screen, colour table, extensions, image descriptor.
    const Bytes g = ReadFile(Path("out.gif"));
    ASSERT_GT(g.size(), 13u);
    size_t p = 13;
    std::vector<uint8_t> palette;  // grey of each entry (red channel)
    auto readTable = [&](uint8_t flags) {
      if (!(flags & 0x80)) return;
      const size_t n = size_t(1) << ((flags & 7) + 1);
      palette.clear();
      for (size_t i = 0; i < n; ++i) palette.push_back(g.at(p + 3 * i));
      p += 3 * n;
    };
    readTable(g[10]);
    while (g.at(p) == 0x21) {
      p += 2;
      while (g.at(p) != 0) p += size_t(g[p]) + 1;
      ++p;
    }
    ASSERT_EQ(g.at(p), 0x2C);
    const uint8_t flags = g.at(p + 9);
    EXPECT_EQ((flags & 0x40) != 0, interlaced);
    p += 10;
    readTable(flags);

    TReadOnlyMemoryStream s(g.data(), int64_t(g.size()));
    s.SetPosition(int64_t(p));
    Bytes indices(grey.size(), 0);
    DecodeLZWData(&s, kHeight, kWidth, interlaced, indices.data(), false);
    ASSERT_NE(s.Position(), int64_t(p));
    Bytes decoded;
    for (uint8_t i : indices) decoded.push_back(palette.at(i));
    EXPECT_EQ(decoded, grey) << "interlaced " << interlaced;
  }
}

TEST_F(GIFLZWImageMagick, ItDecodesOurImageData) {
  for (bool interlaced : {false, true}) {
    // A GIF with a 16-entry grey table, indices = grey / 17.
    Bytes f = {
        'G',  'I', 'F', '8', '9', 'a', uint8_t(kWidth), uint8_t(kWidth >> 8), uint8_t(kHeight), uint8_t(kHeight >> 8),
        0xF3, 0,   0};
    for (int i = 0; i < 16; ++i) f.insert(f.end(), 3, uint8_t(17 * i));
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, uint8_t(kWidth), uint8_t(kWidth >> 8), uint8_t(kHeight), uint8_t(kHeight >> 8),
                       uint8_t(interlaced ? 0x40 : 0)});
    Bytes indices;
    for (uint8_t v : grey) indices.push_back(uint8_t(v / 17));
    const Bytes data = Encode(indices, kWidth, kHeight, interlaced, 4);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x3B);
    QFile gif(Path("ours.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
    gif.close();

    ASSERT_TRUE(Run({Path("ours.gif"), "-depth", "8", "gray:" + Path("out.raw")}));
    EXPECT_EQ(ReadFile(Path("out.raw")), grey) << "interlaced " << interlaced;
  }
}

// ---------------------------------------------------------------------------
// The GIF test suite's reference pixels (gdk-pixbuf-tests)

const QString kGifSuite = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite");

Bytes ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return Bytes(b.begin(), b.end());
}

// The first image of a GIF: its position in the file's LZW data, size,
// interlace flag and palette (RGB triples).
struct TGifImage {
  size_t DataAt = 0;
  int32_t Width = 0, Height = 0;
  bool Interlaced = false;
  Bytes Palette;
};

bool FindFirstImage(const Bytes& g, TGifImage& img) {
  if (g.size() < 13) return false;
  size_t p = 13;
  auto table = [&](uint8_t flags) {
    if (!(flags & 0x80)) return true;
    const size_t n = 3 * (size_t(1) << ((flags & 7) + 1));
    if (p + n > g.size()) return false;
    img.Palette.assign(g.begin() + long(p), g.begin() + long(p + n));
    p += n;
    return true;
  };
  if (!table(g[10])) return false;
  while (p < g.size() && g[p] == 0x21) {
    p += 2;
    while (p < g.size() && g[p] != 0) p += size_t(g[p]) + 1;
    ++p;
  }
  if (p + 10 > g.size() || g[p] != 0x2C) return false;
  img.Width = g[p + 5] | g[p + 6] << 8;
  img.Height = g[p + 7] | g[p + 8] << 8;
  img.Interlaced = (g[p + 9] & 0x40) != 0;
  const uint8_t flags = g[p + 9];
  p += 10;
  if (!table(flags)) return false;
  img.DataAt = p;
  return true;
}

class GIFLZWTestSuite : public ::testing::TestWithParam<const char*> {};

TEST_P(GIFLZWTestSuite, DecodesToTheReferencePixels) {
  const QString name = QString::fromLatin1(GetParam());
  const Bytes gif = ReadAll(kGifSuite + "/" + name + ".gif");
  if (gif.empty()) GTEST_SKIP() << "gif test suite not installed";
  // The reference pixels named by the test's configuration.
  QString pixels;
  QFile conf(kGifSuite + "/" + name + ".conf");
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  for (const QByteArray& line : conf.readAll().split('\n'))
    if (line.startsWith("pixels = ")) pixels = QString::fromLatin1(line.mid(9).trimmed());
  const Bytes rgba = ReadAll(kGifSuite + "/" + pixels);
  TGifImage img;
  ASSERT_TRUE(FindFirstImage(gif, img));
  ASSERT_EQ(rgba.size(), size_t(img.Width) * size_t(img.Height) * 4);

  TReadOnlyMemoryStream s(gif.data(), int64_t(gif.size()));
  s.SetPosition(int64_t(img.DataAt));
  Bytes indices(size_t(img.Width) * size_t(img.Height), 0);
  DecodeLZWData(&s, img.Height, img.Width, img.Interlaced, indices.data(), false);
  EXPECT_NE(s.Position(), int64_t(img.DataAt));
  for (size_t i = 0; i < indices.size(); ++i) {
    const size_t e = size_t(indices[i]) * 3;
    ASSERT_LT(e + 2, img.Palette.size()) << i;
    ASSERT_EQ(Bytes(img.Palette.begin() + long(e), img.Palette.begin() + long(e + 3)),
              Bytes(rgba.begin() + long(4 * i), rgba.begin() + long(4 * i + 3)))
        << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GIFLZWTestSuite,
                         ::testing::Values("depth1", "depth2", "depth4", "depth8", "four-colors", "local-color-table",
                                           "no-clear", "no-eoi", "no-clear-and-eoi", "many-clears", "double-clears",
                                           "255-codes", "4095-codes", "4095-codes-clear", "max-codes", "large-codes", "extra-data",
                                           "extra-pixels"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

TEST(GIFLZWDecode, HostileSampleFilesEndCleanly) {
  const QString base = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images");
  int tried = 0;
  for (const char* folder : {"fail", "randomly-modified", "gif-test-suite"}) {
    const QDir dir(base + "/" + folder);
    for (const QString& file : dir.entryList({"*.gif"}, QDir::Files)) {
      const Bytes gif = ReadAll(dir.filePath(file));
      TGifImage img;
      if (!FindFirstImage(gif, img)) continue;
      TReadOnlyMemoryStream s(gif.data(), int64_t(gif.size()));
      s.SetPosition(int64_t(img.DataAt));
      // The grid is capped: the files may claim sizes far beyond their data.
      const int32_t w = std::clamp(img.Width, 1, 4096), h = std::clamp(img.Height, 1, 4096);
      Bytes indices(size_t(w) * size_t(h), 0);
      DecodeLZWData(&s, h, w, img.Interlaced, indices.data(), false);
      EXPECT_LE(s.Position(), int64_t(gif.size())) << file.toStdString();
      ++tried;
    }
  }
  if (tried == 0) GTEST_SKIP() << "sample images not installed";
}

}  // namespace
