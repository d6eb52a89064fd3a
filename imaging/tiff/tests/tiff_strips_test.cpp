// TIFF strip and tile decoding: PackBits, predictors, sub-byte samples,
// fill order and tiles, on hand-built pages.
#include "imaging/tiff/tests/tiff_test_support.h"
#include "imaging/tiff/tiff_reader_context.h"
#include "imaging/tiff/tiff_strips.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

using namespace tifftest;

namespace {

TEST(TiffPackBits, DecodesRunsLiteralsAndSkipsNoOp) {
  struct Case {
    std::vector<uint8_t> In;
    std::vector<uint8_t> Out;
    int64_t Consumed;
    int64_t RowBytes = -1;  // -1: the size of Out
  } cases[] = {
      {{0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A}, {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A}, 6},
      {{0x80, 0x00, 0x11}, {0x11}, 3},               // 0x80 is skipped
      {{0x05, 0x01, 0x02}, {0x01, 0x02}, 3},         // literal run cut by the data's end
      {{0xFD}, {}, 1, 2},                            // repeat without its byte
      {{0x02, 1, 2, 3, 0xFF, 9}, {1, 2, 3, 9}, 6},   // output stops at the row, input consumed
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(c.Out.size() + 8, 0xEE);
    int64_t consumed = 0;
    DecodePackBitsRow(c.In.data(), int64_t(c.In.size()), consumed, row.data(),
                      c.RowBytes >= 0 ? c.RowBytes : int64_t(c.Out.size()), 1);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + int64_t(c.Out.size())), c.Out);
    EXPECT_EQ(row[c.Out.size()], 0xEE) << "wrote past the row";
    EXPECT_EQ(consumed, c.Consumed);
  }
}

TEST(TiffPredictor, HorizontalDifferencing) {
  TTIFFReaderContext c;
  c.Compression = 5;
  c.Predictor = 2;
  c.BitsPerSample = 8;
  c.SamplesPerPixel = 3;
  uint8_t rgb[] = {0x10, 0x20, 0x30, 0x01, 0x01, 0x01};
  UndoTIFFPredictor(c, rgb, 2, false);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x11, 0x21, 0x31}));

  // 16-bit samples wrap modulo 65536, four samples per pixel included.
  c.BitsPerSample = 16;
  c.SamplesPerPixel = 4;
  uint16_t w[] = {0xFFFF, 1, 2, 3, 2, 1, 1, 1};
  UndoTIFFPredictor(c, reinterpret_cast<uint8_t*>(w), 2, false);
  EXPECT_EQ(w[4], 1);
  EXPECT_EQ(w[5], 2);
  EXPECT_EQ(w[7], 4);

  // Not applied to uncompressed data.
  c.Compression = 1;
  uint16_t same[] = {5, 5, 5, 5, 5, 5, 5, 5};
  UndoTIFFPredictor(c, reinterpret_cast<uint8_t*>(same), 2, false);
  EXPECT_EQ(same[4], 5);
}

// 8-bit RGB rows of every width up to many vector steps and beyond, each
// sample the running sum of its differences modulo 256, and nothing past
// the row touched.
TEST(TiffPredictor, HorizontalDifferencingOfRGBRowsOfAnyWidth) {
  TTIFFReaderContext c;
  c.Compression = 8;
  c.Predictor = 2;
  c.BitsPerSample = 8;
  c.SamplesPerPixel = 3;
  uint32_t seed = 7;
  for (int32_t width : {1, 2, 5, 6, 7, 10, 11, 12, 13, 21, 33, 64, 1000, 8000}) {
    SCOPED_TRACE(width);
    const size_t n = size_t(width) * 3;
    std::vector<uint8_t> row(n + 16, 0xEE), expected(n);
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = uint8_t(seed >> 16);
      expected[i] = uint8_t(row[i] + (i >= 3 ? expected[i - 3] : 0));
    }
    UndoTIFFPredictor(c, row.data(), width, false);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + std::ptrdiff_t(n)), expected);
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + std::ptrdiff_t(n), row.end()), std::vector<uint8_t>(16, 0xEE))
        << "wrote past the row";
  }
}

TEST(TiffPredictor, FloatingPointRegroupsBytes) {
  TTIFFReaderContext c;
  c.Compression = 8;
  c.Predictor = 3;
  c.SampleFormat = 3;
  c.BitsPerSample = 32;
  c.SamplesPerPixel = 1;
  // Two floats, 0.5 (3F000000) and 0.25 (3E800000), stored as byte planes
  // most significant first and differenced.
  const uint8_t planes[8] = {0x3F, 0x3E, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  uint8_t diff[8];
  diff[0] = planes[0];
  for (int i = 1; i < 8; ++i) diff[i] = uint8_t(planes[i] - planes[i - 1]);
  UndoTIFFPredictor(c, diff, 2, false);
  float f[2];
  std::memcpy(f, diff, 8);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], 0.25f);
}

// A one-strip page of the given layout and strip bytes.
std::vector<uint8_t> Page(uint32_t Width, uint32_t Height, uint32_t Bits, uint32_t Samples, uint16_t Photometric,
                          uint16_t Compression, const std::vector<uint8_t>& Strip, uint16_t FillOrder = 1) {
  TiffBuilder b;
  const uint32_t at = b.AddData(Strip);
  b.Long(256, {Width});
  b.Long(257, {Height});
  b.Short(258, std::vector<uint32_t>(Samples, Bits));
  b.Short(259, {Compression});
  b.Short(262, {Photometric});
  b.Short(266, {FillOrder});
  b.Long(273, {at});
  b.Short(277, {Samples});
  b.Long(279, {uint32_t(Strip.size())});
  return b.Build();
}

TEST(TiffStrips, SubByteGreySamplesScaleToEightBits) {
  // 4-bit: a row of 5 pixels has 3 bytes; nibbles 0, 1, 15 become 0, 17, 255.
  auto r4 = LoadBytes(Page(5, 1, 4, 1, 1, 1, {0x01, 0xF0, 0x10}));
  ASSERT_FALSE(r4->Aborted);
  EXPECT_EQ(r4->RGB(0, 0)[0], 0);
  EXPECT_EQ(r4->RGB(1, 0)[0], 17);
  EXPECT_EQ(r4->RGB(2, 0)[0], 255);
  EXPECT_EQ(r4->RGB(4, 0)[0], 17);
  // 7-bit: 127 becomes 254 in every column.
  auto r7 = LoadBytes(Page(8, 1, 7, 1, 1, 1, std::vector<uint8_t>(7, 0xFF)));
  ASSERT_FALSE(r7->Aborted);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(r7->RGB(x, 0)[1], 254);
  // 2-bit white-is-zero: 3 becomes 255, inverted to 0.
  auto r2 = LoadBytes(Page(4, 1, 2, 1, 0, 1, {0xC0}));
  EXPECT_EQ(r2->RGB(0, 0)[0], 0);
  EXPECT_EQ(r2->RGB(1, 0)[0], 255);
}

TEST(TiffStrips, FillOrderTwoReversesBits) {
  // Uncompressed 1-bit byte 01 reads as 80 (black-is-zero: first pixel white).
  auto r = LoadBytes(Page(8, 1, 1, 1, 1, 1, {0x01}, 2));
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->PixelFormat(), ie1g);
  EXPECT_EQ(static_cast<uint8_t*>(r->Bitmap->Scanline(0))[0], 0x80);
}

TEST(TiffStrips, BilevelPhotometricRules) {
  // A 1-bit page claiming RGB: white-is-zero when uncompressed.
  auto none = LoadBytes(Page(8, 1, 1, 1, 2, 1, {0x00}));
  EXPECT_EQ(none->Params->TIFF_PhotometInterpret, ioTIFF_WHITEISZERO);
  EXPECT_EQ(static_cast<uint8_t*>(none->Bitmap->Scanline(0))[0], 0xFF);
  // White-is-zero uncompressed byte 00 is white.
  auto wiz = LoadBytes(Page(8, 1, 1, 1, 0, 1, {0x00}));
  EXPECT_EQ(static_cast<uint8_t*>(wiz->Bitmap->Scanline(0))[0], 0xFF);
}

TEST(TiffStrips, PackBitsPage) {
  auto r = LoadBytes(Page(6, 1, 8, 1, 1, 32773, {0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A}));
  ASSERT_FALSE(r->Aborted);
  const int want[] = {0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(r->RGB(x, 0)[0], want[x]);
}

TEST(TiffStrips, TruncatedUncompressedStripReadsZero) {
  // The strip's 6 bytes end the file; the page claims 16.
  auto build = [](uint32_t at) {
    TiffBuilder b;
    b.Long(256, {4});
    b.Long(257, {4});
    b.Short(258, {8});
    b.Short(262, {1});
    b.Long(273, {at});
    b.Long(279, {6});
    return b.Build();
  };
  std::vector<uint8_t> bytes = build(0);
  bytes = build(uint32_t(bytes.size()));
  bytes.insert(bytes.end(), 6, 200);
  auto r = LoadBytes(bytes);
  ASSERT_FALSE(r->Aborted);
  EXPECT_EQ(r->RGB(1, 1)[0], 200);
  EXPECT_EQ(r->RGB(2, 1)[0], 0);
  EXPECT_EQ(r->RGB(3, 3)[0], 0);
}

// Deflate strips of a 16 x 4 grey page whose pixel (x, y) is y * 16 + x + 1.
// Sound strips take the whole-buffer inflater; the others must fall back to
// the tolerant one and give what the data hold: all rows despite a bad
// checksum, rows cut at the page for data that inflate further, and for
// data cut short the rows before the cut, the row at the cut completed from
// the row before it, and later rows repeating that one.
TEST(TiffStrips, DeflateStripsSoundDamagedAndOverlong) {
  constexpr int W = 16, H = 4;
  auto pixels = [](int Rows) {
    std::vector<uint8_t> p(size_t(W) * Rows);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i + 1);
    return p;
  };
  auto deflate = [](const std::vector<uint8_t>& In, int Level) {
    uLongf n = compressBound(uLong(In.size()));
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, In.data(), uLong(In.size()), Level), Z_OK);
    out.resize(n);
    return out;
  };
  const std::vector<uint8_t> sound = deflate(pixels(H), 9);
  std::vector<uint8_t> badSum = sound;
  badSum.back() ^= 0x5A;
  // Stored (level 0): 2 header bytes and 5 block header bytes before the
  // pixels; cut after 40 of them (row 2 ends at byte 8).
  std::vector<uint8_t> cut = deflate(pixels(H), 0);
  cut.resize(2 + 5 + 40);
  const std::vector<uint8_t> longer = deflate(pixels(H + 3), 6);

  auto expectSound = [](int x, int y) { return y * W + x + 1; };
  auto expectCut = [](int x, int y) {
    if (y < 2) return y * W + x + 1;
    return x < 8 ? 2 * W + x + 1 : 1 * W + x + 1;  // rows 2 and 3 alike
  };
  struct Case {
    const char* Name;
    const std::vector<uint8_t>* Strip;
    uint16_t Compression;
    int (*Expect)(int, int);
  } cases[] = {
      {"sound", &sound, 8, +expectSound},
      {"sound-32946", &sound, 32946, +expectSound},
      {"bad-checksum", &badSum, 8, +expectSound},
      {"inflates-past-the-page", &longer, 8, +expectSound},
      {"cut-short", &cut, 8, +expectCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto r = LoadBytes(Page(W, H, 8, 1, 1, c.Compression, *c.Strip));
    ASSERT_FALSE(r->Aborted);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(r->RGB(x, y)[0], c.Expect(x, y)) << x << "," << y;
  }
}

// An uncompressed RGB strip larger than the group of rows read at once,
// cut inside its second group: rows on both sides of the group boundary
// keep their pixels (red and blue exchanged into the bitmap's order), bytes
// past the file's end read as zero.
TEST(TiffStrips, LargeUncompressedStripAcrossRowGroups) {
  constexpr uint32_t W = 700, H = 600, Row = W * 3;
  std::vector<uint8_t> strip(size_t(Row) * 560);  // 40 rows missing
  for (size_t i = 0; i < strip.size(); ++i) strip[i] = uint8_t(i % 251 + 1);
  TiffBuilder b;
  const uint32_t at = b.AddData(strip);
  b.Long(256, {W});
  b.Long(257, {H});
  b.Short(258, {8, 8, 8});
  b.Short(262, {2});
  b.Long(273, {at});
  b.Short(277, {3});
  b.Long(279, {Row * H});
  auto r = LoadBytes(b.Build());
  ASSERT_FALSE(r->Aborted);
  for (const uint32_t y : {0u, 498u, 499u, 500u, 501u, 559u}) {
    for (const uint32_t x : {0u, 1u, W - 1}) {
      const size_t i = size_t(y) * Row + x * 3;
      const std::array<int, 3> want = {strip[i], strip[i + 1], strip[i + 2]};
      ASSERT_EQ(r->RGB(int32_t(x), int32_t(y)), want) << x << "," << y;
    }
  }
  // Row 560 holds the directory that follows the strip in the file.
  for (const uint32_t y : {561u, 599u}) EXPECT_EQ(r->RGB(5, int32_t(y)), (std::array<int, 3>{0, 0, 0}));
}

// A bitmap large enough to be written with streaming stores, in rows of an
// odd length, so that the rows start at every alignment and end in a part
// of a group: every pixel of the rows looked at keeps its colour.
TEST(TiffStrips, LargeRGBPageRowsAtEveryAlignment) {
  constexpr uint32_t W = 5001, H = 4600, Row = W * 3;
  std::vector<uint8_t> pixels(size_t(Row) * H);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t i = 0; i < Row; ++i) pixels[size_t(y) * Row + i] = uint8_t((i + y) % 251);
  uLongf n = compressBound(uLong(pixels.size()));
  std::vector<uint8_t> strip(n);
  ASSERT_EQ(compress2(strip.data(), &n, pixels.data(), uLong(pixels.size()), 1), Z_OK);
  strip.resize(n);
  TiffBuilder b;
  const uint32_t at = b.AddData(strip);
  b.Long(256, {W});
  b.Long(257, {H});
  b.Short(258, {8, 8, 8});
  b.Short(259, {8});
  b.Short(262, {2});
  b.Long(273, {at});
  b.Short(277, {3});
  b.Long(279, {uint32_t(strip.size())});
  auto r = LoadBytes(b.Build());
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->Width(), int32_t(W));
  for (uint32_t y = 0; y < 20; ++y) {
    const uint32_t row = y < 10 ? y : H - 20 + y;
    for (uint32_t x = 0; x < W; ++x) {
      const uint8_t* p = &pixels[size_t(row) * Row + x * 3];
      ASSERT_EQ(r->RGB(int32_t(x), int32_t(row)), (std::array<int, 3>{p[0], p[1], p[2]})) << x << "," << row;
    }
  }
}

TEST(TiffTiles, EdgeTilesAreClippedAndPlanarTilesAbort) {
  // 3 x 3 page of 2 x 2 tiles: four tiles, the right and bottom ones cut.
  TiffBuilder b;
  std::vector<uint32_t> offsets;
  for (int t = 0; t < 4; ++t) offsets.push_back(b.AddData(std::vector<uint8_t>(4, uint8_t(10 * (t + 1)))));
  b.Long(256, {3});
  b.Long(257, {3});
  b.Short(258, {8});
  b.Short(262, {1});
  b.Long(322, {2});
  b.Long(323, {2});
  b.Long(324, offsets);
  b.Long(325, {4, 4, 4, 4});
  auto r = LoadBytes(b.Build());
  ASSERT_FALSE(r->Aborted);
  ASSERT_EQ(r->Bitmap->Width(), 3);
  EXPECT_EQ(r->RGB(0, 0)[0], 10);
  EXPECT_EQ(r->RGB(2, 0)[0], 20);
  EXPECT_EQ(r->RGB(0, 2)[0], 30);
  EXPECT_EQ(r->RGB(2, 2)[0], 40);
  // The fourth tile alone lands at 0, 0.
  auto one = LoadBytes(b.Build(), LoadOptions{.GetTile = 3});
  ASSERT_FALSE(one->Aborted);
  EXPECT_EQ(one->Bitmap->Width(), 2);
  EXPECT_EQ(one->RGB(1, 1)[0], 40);

  TiffBuilder p;
  const uint32_t at = p.AddData(std::vector<uint8_t>(12, 1));
  p.Long(256, {2});
  p.Long(257, {2});
  p.Short(258, {8, 8, 8});
  p.Short(262, {2});
  p.Short(277, {3});
  p.Short(284, {2});
  p.Long(322, {2});
  p.Long(323, {2});
  p.Long(324, {at, at + 4, at + 8});
  p.Long(325, {4, 4, 4});
  EXPECT_TRUE(LoadBytes(p.Build())->Aborted);
}

}  // namespace
