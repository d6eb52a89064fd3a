#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class FillTest : public ContainerSettingsTest {};

struct FillCase {
  const char* Name;
  TIEPixelFormat Format;
  double Value;
  std::vector<uint8_t> FirstPixel;  // the bytes of pixel 0
  bool Full;
};

class FillValue : public FillTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillValue, EveryPixelTakesTheValueAsTheFormatReadsIt) {
  const FillCase& c = GetParam();
  // A file image too: its rows are written without being read first.
  for (int64_t minFileSize : {int64_t(INT64_MAX), int64_t(-1)}) {
    TIEBitmap b;
    b.SetMinFileSize(minFileSize);
    ASSERT_TRUE(b.Allocate(3, 2, c.Format));
    b.Fill(c.Value);
    EXPECT_EQ(b.Full(), c.Full);
    const size_t n = c.FirstPixel.size();
    for (int32_t y = 0; y < 2; ++y) {
      auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
      ASSERT_NE(row, nullptr);
      const int32_t pixels = c.Format == ie1g ? 1 : 3;
      for (int32_t x = 0; x < pixels; ++x)
        ASSERT_EQ(std::vector<uint8_t>(row + x * n, row + (x + 1) * n), c.FirstPixel) << "row " << y << " x " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FillValue,
    ::testing::Values(FillCase{"Gray255IsFull", ie8g, 255, {255}, true},
                      FillCase{"Gray511WritesFFButIsNotFull", ie8g, 511, {255}, false},
                      FillCase{"OneBitNonZeroIsWhite", ie1g, 5, {0xFF}, true},
                      FillCase{"OneBitZeroIsBlack", ie1g, 0, {0}, false},
                      FillCase{"Gray16LowBits", ie16g, 65536 + 258, {2, 1}, false},
                      FillCase{"RedIsATColor", ie24RGB, 0x0000FF, {0, 0, 255}, false},
                      FillCase{"WhiteRgbIsFull", ie24RGB, 0xFFFFFF, {255, 255, 255}, true},
                      FillCase{"Rgb48TimesTwoFiftySeven", ie48RGB, 0x0000FF, {0xFF, 0xFF, 0, 0, 0, 0}, false},
                      FillCase{"Rgb32WhiteHasAlphaZero", ie32RGB, 0xFFFFFF, {255, 255, 255, 0}, true},
                      FillCase{"FloatHalf", ie32f, 0.5, {0, 0, 0, 0x3F}, false},
                      FillCase{"FloatOneIsFull", ie32f, 1.0, {0, 0, 0x80, 0x3F}, true},
                      // Beyond 32 bits the value saturates instead of being undefined.
                      FillCase{"HugeValueSaturates", ie8g, 1e300, {255}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FillTest, RGBAFillOfA24BitImageMakesTheAlphaChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie24RGB));
  b.Fill(TRGBA{0, 0, 0, 128});
  EXPECT_EQ(*static_cast<const TRGB*>(b.GetScanline(1)), (TRGB{0, 0, 0}));
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(b.AlphaChannelOpt()->GetScanline(1))[1], 128);
}

TEST_F(FillTest, RGBAFillOfA32BitImageWritesTheFourBytes) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 1, ie32RGB));
  b.Fill(TRGBA{255, 255, 255, 9});
  EXPECT_EQ(static_cast<const TRGBA*>(b.GetScanline(0))[1], (TRGBA{255, 255, 255, 9}));
  EXPECT_TRUE(b.Full());
}

}  // namespace
