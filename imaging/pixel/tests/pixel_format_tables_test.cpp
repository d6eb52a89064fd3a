#include "imaging/pixel/pixel_format_tables.h"

#include <gtest/gtest.h>

namespace {

struct FormatRow {
  TIEPixelFormat format;
  int32_t bits;
  int32_t channels;
};

constexpr FormatRow kFormats[] = {
    {ieNull, 0, 0},   {ie1g, 1, 1},     {ie8p, 8, 1},    {ie8g, 8, 1},       {ie16g, 16, 1},   {ie24RGB, 24, 3},
    {ie32f, 32, 1},   {ieCMYK, 32, 4},  {ie48RGB, 48, 3}, {ieCIELab, 24, 3}, {ie32RGB, 32, 4},
};

TEST(PixelFormatTables, BitsAndChannelsOfEveryFormat) {
  for (const FormatRow& row : kFormats) {
    SCOPED_TRACE(int(row.format));
    EXPECT_EQ(PixelFormatBitsPerPixel(row.format), row.bits);
    EXPECT_EQ(PixelFormatChannelCount(row.format), row.channels);
  }
}

TEST(PixelFormatTables, OrdinalOutsideTheEnumerationGivesZero) {
  EXPECT_EQ(PixelFormatBitsPerPixel(TIEPixelFormat(kPixelFormatCount)), 0);
  EXPECT_EQ(PixelFormatChannelCount(TIEPixelFormat(255)), 0);
}

struct VclRow {
  TPixelFormat format;
  int32_t bits;
  TIEPixelFormat ie;
};

constexpr VclRow kVclFormats[] = {
    {pfDevice, 0, ie24RGB}, {pf1bit, 1, ie1g},    {pf4bit, 4, ie8p},    {pf8bit, 8, ie8p},     {pf15bit, 15, ie24RGB},
    {pf16bit, 16, ie24RGB}, {pf24bit, 24, ie24RGB}, {pf32bit, 32, ie24RGB}, {pfCustom, 0, ie24RGB},
};

TEST(PixelFormatTables, PlatformFormatsMapToBitsAndContainerFormats) {
  for (const VclRow& row : kVclFormats) {
    SCOPED_TRACE(int(row.format));
    EXPECT_EQ(VclPixelFormatBits(row.format), row.bits);
    EXPECT_EQ(VclPixelFormatToIE(row.format), row.ie);
  }
}

struct RowLengthCase {
  int32_t width;
  TPixelFormat format;
  int64_t bytes;
};

constexpr RowLengthCase kRowLengths[] = {
    {3, pf24bit, 12},
    {1, pf1bit, 4},
    {33, pf1bit, 8},
    {3, pf15bit, 8},
    {32, pf1bit, 4},
    {0, pf24bit, 0},
    {1000, pfCustom, 0},
    {1000, pfDevice, 0},
    {-5, pf24bit, 0},
    // Rows wider than a 32-bit bit count must not wrap to a short length.
    {0x7FFFFFFF, pf32bit, int64_t(0x7FFFFFFF) * 4},
    {200000000, pf24bit, 600000000},
};

TEST(PixelFormatTables, DibRowLengthRoundsBitsUpToFourBytes) {
  for (const RowLengthCase& c : kRowLengths) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(VclScanlineByteLength(c.width, c.format), c.bytes);
  }
}

TEST(PixelFormatTables, ReverseByteBitsGoldenValuesAndInvolution) {
  struct { uint8_t in, out; } cases[] = {{0x01, 0x80}, {0x02, 0x40}, {0x03, 0xC0}, {0x0D, 0xB0}, {0x00, 0x00}, {0xFF, 0xFF}};
  for (auto c : cases) {
    uint8_t v = c.in;
    ReverseByteBits(v);
    EXPECT_EQ(v, c.out) << int(c.in);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t v = uint8_t(i);
    ReverseByteBits(v);
    // Bit b of i is bit 7 - b of the result.
    for (int b = 0; b < 8; ++b) ASSERT_EQ((v >> (7 - b)) & 1, (i >> b) & 1) << i;
    ReverseByteBits(v);
    ASSERT_EQ(v, i);
  }
}

TEST(PixelFormatTables, ReverseDWordBitsMovesEveryBitEndForEnd) {
  for (int b = 0; b < 32; ++b) {
    uint32_t v = 1u << b;
    ReverseDWordBits(v);
    EXPECT_EQ(v, 1u << (31 - b)) << b;
  }
  uint32_t v = 0x12345678u;
  ReverseDWordBits(v);
  EXPECT_EQ(v, 0x1E6A2C48u);
  EXPECT_EQ(ReversedDWordBits(0x12345678u), 0x1E6A2C48u);
  EXPECT_EQ(ReversedByteBits(0x0D), 0xB0);
  ReverseDWordBits(v);
  EXPECT_EQ(v, 0x12345678u);
}

}  // namespace
