// Row conversion between bit depths, red-blue swaps and polygon copies
// between platform bitmaps.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/processing/exchange/pixel_rows.h"
#include "imaging/processing/drawing/polygon_copy.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<TRGB> kTable{TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}, TRGB{10, 11, 12}};

struct TRowCase {
  const char* Name;
  uint16_t SrcBits, DstBits, Count;
  std::vector<uint8_t> Src;
  std::vector<uint8_t> Expected;  // the first bytes of Dst
  int32_t Result;
};

class PixelRows : public ::testing::TestWithParam<TRowCase> {};

TEST_P(PixelRows, ConvertAndReturnTheRowLength) {
  const TRowCase& c = GetParam();
  std::vector<uint8_t> dst(64, 0);
  EXPECT_EQ(IEConvertPixelRow(c.Src.data(), dst.data(), c.SrcBits, c.DstBits, c.Count, kTable.data(),
                              int32_t(kTable.size()), nullptr),
            c.Result);
  EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + ptrdiff_t(c.Expected.size())), c.Expected);
  // Nothing beyond.
  for (size_t i = c.Expected.size(); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PixelRows,
    ::testing::Values(
        TRowCase{"OneToOne", 1, 1, 10, {0xA5, 0xC0}, {0xA5, 0xC0}, 2},
        TRowCase{"OneToFour", 1, 4, 5, {0xA8}, {0x10, 0x10, 0x10}, 3},
        TRowCase{"OneToEightTenPixels", 1, 8, 10, {0xA5, 0x40}, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}, 10},
        TRowCase{"OneToTwentyFour", 1, 24, 2, {0x40}, {1, 2, 3, 4, 5, 6}, 6},
        TRowCase{"FourToOneWritesNothing", 4, 1, 10, {0x12, 0x34}, {}, 2},
        TRowCase{"FourToFour", 4, 4, 3, {0x12, 0x30}, {0x12, 0x30}, 2},
        TRowCase{"FourToEight", 4, 8, 3, {0x12, 0x30}, {1, 2, 3}, 3},
        TRowCase{"FourToTwentyFour", 4, 24, 2, {0x31}, {10, 11, 12, 4, 5, 6}, 6},
        TRowCase{"EightToOne", 8, 1, 9, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {0xB1, 0x80}, 2},
        TRowCase{"EightToEight", 8, 8, 3, {7, 8, 9}, {7, 8, 9}, 3},
        TRowCase{"EightToTwentyFourBeyondTheTable", 8, 24, 2, {2, 200}, {7, 8, 9}, 6},
        TRowCase{"TwentyFourCopy", 24, 24, 1, {1, 2, 3}, {1, 2, 3}, 3},
        TRowCase{"ThirtyTwoToTwentyFour", 32, 24, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}, 6},
        TRowCase{"UnknownDestination", 8, 16, 4, {1, 2, 3, 4}, {}, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PixelRows, TenOneBitPixelsMakeThirtyBytes) {
  const std::vector<uint8_t> src{0xFF, 0xC0};
  std::vector<uint8_t> dst(30, 0);
  EXPECT_EQ(IEConvertPixelRow(src.data(), dst.data(), 1, 24, 10, kTable.data(), int32_t(kTable.size()), nullptr), 30);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(dst[size_t(3 * x)], 4) << x;
}

TEST(PixelRows, TwentyFourBitsGoThroughTheQuantizer) {
  TIEBitmap source(2, 1, ie24RGB, 0.0);
  source.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 255});
  source.SetPixels_ie24RGB(1, 0, TRGB{255, 0, 0});
  std::vector<TRGB> palette(16);
  TIEQuantizer q(&source, palette.data(), 16, false);
  const std::vector<uint8_t> row{0, 0, 255, 255, 0, 0};
  std::vector<uint8_t> eight(2, 0), four(1, 0);
  EXPECT_EQ(IEConvertPixelRow(row.data(), eight.data(), 24, 8, 2, nullptr, 0, &q), 2);
  EXPECT_EQ(IEConvertPixelRow(row.data(), four.data(), 24, 4, 2, nullptr, 0, &q), 1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(palette[eight[size_t(i)]], (TRGB{row[3 * i], row[3 * i + 1], row[3 * i + 2]}));
  EXPECT_EQ(four[0], uint8_t(eight[0] << 4 | eight[1]));
}

TEST(RedBlueSwaps, ExchangeTheOuterSamples) {
  std::vector<uint8_t> rgb{1, 2, 3, 4, 5, 6};
  IESwapRedBlue24(rgb.data(), 2);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  IESwapRedBlueRow(rgb.data(), 99, 1);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 6, 5, 4}));
  std::vector<uint8_t> copy(6, 0);
  IECopySwapRedBlue24(copy.data(), rgb.data(), 2);
  EXPECT_EQ(copy, (std::vector<uint8_t>{3, 2, 1, 4, 5, 6}));
  std::vector<uint16_t> wide{1, 2, 3};
  IESwapRedBlue48(wide.data(), 1);
  EXPECT_EQ(wide, (std::vector<uint16_t>{3, 2, 1}));
}

// ---- Polygons ----

void Solid(TBitmap& b, int32_t W, int32_t H, TColor Color) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(W, H);
  b.Canvas()->Brush()->Color = Color;
  b.Canvas()->FillRect(TRect(0, 0, W, H));
}

int32_t CountColor(TBitmap& b, TColor Color) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == Color;
  return n;
}

constexpr int32_t kSep = 0xFFFFF;

TEST(PolygonCopy, TooFewPointsCopyNothing) {
  TBitmap src, dst;
  Solid(src, 10, 10, clRed);
  Solid(dst, 10, 10, clBlue);
  const TPoint two[] = {{0, 0}, {9, 9}};
  IECopyPolygonFrom(&src, two, 2, &dst, TPoint(0, 0));
  IECopyPolygonTo(&src, two, 2, &dst, TPoint(0, 0));
  EXPECT_EQ(CountColor(dst, clBlue), 100);
}

TEST(PolygonCopy, RectangleFromGoesToPositionAndGrowsDest) {
  TBitmap src, dst;
  Solid(src, 20, 20, clRed);
  Solid(dst, 5, 5, clBlue);
  const TPoint square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  IECopyPolygonFrom(&src, square, 4, &dst, TPoint(3, 1));
  // The box is 6 x 4 at (3, 1): right edge 9, bottom edge 5.
  EXPECT_EQ(dst.Width(), 9);
  EXPECT_EQ(dst.Height(), 5);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(8, 4), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 1), clBlue);
  EXPECT_EQ(CountColor(dst, clRed), 6 * 4);
}

TEST(PolygonCopy, TwoTrianglesBehindASeparatorShareOneBox) {
  TBitmap src, dst;
  Solid(src, 20, 20, clRed);
  Solid(dst, 20, 20, clBlue);
  const TPoint shape[] = {{0, 0}, {8, 0}, {0, 8}, {kSep, kSep}, {19, 19}, {11, 19}, {19, 11}};
  IECopyPolygonFrom(&src, shape, 7, &dst, TPoint(0, 0));
  // Both corners arrived, the middle stayed.
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(17, 17), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(10, 10), clBlue);
  const int32_t red = CountColor(dst, clRed);
  EXPECT_GT(red, 2 * 25);
  EXPECT_LT(red, 2 * 45);
}

TEST(PolygonCopy, ToFillsTheAreaInDestCoordinatesFromPosition) {
  TBitmap src;
  Solid(src, 10, 10, clBlue);
  src.Canvas()->Brush()->Color = clLime;
  src.Canvas()->FillRect(TRect(5, 5, 10, 10));
  TBitmap dst;
  Solid(dst, 4, 4, clRed);
  const TPoint square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  IECopyPolygonTo(&src, square, 4, &dst, TPoint(5, 5));
  EXPECT_EQ(dst.Width(), 6);
  EXPECT_EQ(dst.Height(), 6);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clLime);
  EXPECT_EQ(dst.Canvas()->Pixels(5, 5), clLime);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(CountColor(dst, clLime), 16);
}

}  // namespace
