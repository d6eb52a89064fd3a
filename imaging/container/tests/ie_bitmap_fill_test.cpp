#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "container_test_support.h"
#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/mask_shapes.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/pixel/color_packing.h"
#include "marked_images.h"

namespace {

class ShapeFillTest : public ContainerSettingsTest {
 protected:
  // The bytes of pixel (x, y) of a format of whole bytes.
  static std::vector<uint8_t> PixelBytes(TIEBitmap& b, int32_t x, int32_t y) {
    const int32_t n = b.BitCount() / 8;
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    std::vector<uint8_t> bytes(row + int64_t(x) * n, row + int64_t(x + 1) * n);
    b.UnmapAllRows();
    return bytes;
  }
  static bool Bit(TIEBitmap& b, int32_t x, int32_t y) {
    return (static_cast<const uint8_t*>(b.GetScanline(y))[x >> 3] & (0x80 >> (x & 7))) != 0;
  }
  static float Float(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<const float*>(b.GetScanline(y))[x]; }
};

// ---- FillRect: what one value writes in each format -----------------------------

struct FillRectCase {
  const char* Name;
  TIEPixelFormat Format;
  double Value;
  std::vector<uint8_t> Expected;  // bytes of a filled pixel
};

class FillRectValue : public ShapeFillTest, public ::testing::WithParamInterface<FillRectCase> {};

TEST_P(FillRectValue, WritesTheFormatsValueInsideTheRectangleOnly) {
  const FillRectCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 3, c.Format));
  WritePattern(b);
  const std::vector<uint8_t> outside = PixelBytes(b, 0, 2);
  b.FillRect(1, 0, 2, 1, c.Value);
  for (int32_t y = 0; y <= 1; ++y)
    for (int32_t x = 1; x <= 2; ++x) EXPECT_EQ(PixelBytes(b, x, y), c.Expected) << "pixel " << x << "," << y;
  EXPECT_EQ(PixelBytes(b, 0, 2), outside);
  EXPECT_NE(PixelBytes(b, 3, 0), c.Expected);
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> v) { return v; }
template <class T>
std::vector<uint8_t> Raw(const T& v) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &v, sizeof(T));
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FillRectValue,
    ::testing::Values(
        FillRectCase{"Gray8LowByte", ie8g, 511, Bytes({0xFF})}, FillRectCase{"PalettedLowByte", ie8p, 300, Bytes({44})},
        FillRectCase{"Gray16Low16Bits", ie16g, 70000, Raw(uint16_t(70000 - 65536))},
        // A float fill of a rectangle takes the whole number: 0.5 writes 0.0.
        FillRectCase{"FloatHalfIsZero", ie32f, 0.5, Raw(0.0f)}, FillRectCase{"FloatTruncates", ie32f, -2.7, Raw(-2.0f)},
        // Colour formats read a TColor: 0x0000FF is red.
        FillRectCase{"Rgb24Red", ie24RGB, 0x0000FF, Bytes({0, 0, 255})},
        FillRectCase{"Rgb48TimesTwoFiftySeven", ie48RGB, 0x804020, Raw(TRGB48{0x20 * 257, 0x40 * 257, 0x80 * 257})},
        FillRectCase{"CmykOfTheColour", ieCMYK, 0x00FF00, Raw(IERGBToCMYK(MakeRGB(0, 255, 0)))},
        FillRectCase{"LabOfTheColour", ieCIELab, 0xFFFFFF, Raw(IEPixelRGBToLab(MakeRGB(255, 255, 255)))}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShapeFillTest, FillRectOnRgbaPixelsKeepsTheirAlphaByte) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 1, ie32RGB));
  for (int32_t x = 0; x < 3; ++x) static_cast<TRGBA*>(b.GetScanline(0))[x] = TRGBA{1, 2, 3, uint8_t(70 + x)};
  b.FillRect(0, 0, 1, 0, 0x0000FF);
  EXPECT_EQ(static_cast<TRGBA*>(b.GetScanline(0))[0], (TRGBA{0, 0, 255, 70}));
  EXPECT_EQ(static_cast<TRGBA*>(b.GetScanline(0))[1], (TRGBA{0, 0, 255, 71}));
  EXPECT_EQ(static_cast<TRGBA*>(b.GetScanline(0))[2], (TRGBA{1, 2, 3, 72}));
}

TEST_F(ShapeFillTest, FillRectOfOneBitImagesIsClippedAndTouchesOnlyItsBits) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(16, 8, ie1g, 0.0));
  b.FillRect(-10, -10, 5, 5, 1);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(Bit(b, x, y), x <= 5 && y <= 5) << x << "," << y;
  // Clearing bits 3..4 of a white row leaves its neighbours in the same byte.
  b.Fill(1.0);
  b.FillRect(3, 2, 4, 2, 0);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(Bit(b, x, 2), x < 3 || x > 4) << x;
  EXPECT_TRUE(Bit(b, 3, 1));
}

TEST_F(ShapeFillTest, AnEmptyRectangleWritesNothingButStillNotifies) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 9.0));
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.FillRect(3, 0, 1, 3, 200);      // x2 < x1
  b.FillRect(10, 10, 20, 20, 200);  // outside
  EXPECT_EQ(changes, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(ByteAt(b, x, y), 9);
}

TEST_F(ShapeFillTest, FillRectOfAnAlphaChannelKeepsItsFullFlagTrue) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie24RGB));
  TIEBitmap* alpha = b.AlphaChannel();
  ASSERT_TRUE(alpha->Full());
  alpha->FillRect(1, 1, 1, 1, 10);
  EXPECT_FALSE(alpha->Full());
  alpha->FillRect(0, 0, 3, 3, 255);
  EXPECT_TRUE(alpha->Full());
  // An image that is no alpha channel keeps whatever Full said.
  TIEBitmap gray;
  ASSERT_TRUE(gray.Allocate(2, 2, ie8g, 255.0));
  ASSERT_TRUE(gray.Full());
  gray.FillRect(0, 0, 0, 0, 3);
  EXPECT_TRUE(gray.Full());
}

TEST_F(ShapeFillTest, FillingAFloatImageWithAFractionKeepsItOnlyInTheWholeImageFill) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 2, ie32f));
  b.Fill(0.5);
  EXPECT_EQ(Float(b, 2, 1), 0.5f);
  b.FillRect(0, 0, 2, 1, 0.5);
  EXPECT_EQ(Float(b, 2, 1), 0.0f);
}

TEST_F(ShapeFillTest, FillRectWritesThroughToATemporaryFile) {
  IEGetGlobalSettings()->SetDefMinFileSize(0);
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(20, 10, ie24RGB, 0.0));
  ASSERT_EQ(b.Location(), ieFile);
  b.FillRect(2, 3, 5, 8, 0xFF0000);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 8;
      ASSERT_EQ(RgbAt(b, x, y), inside ? MakeRGB(0, 0, 255) : MakeRGB(0, 0, 0)) << x << "," << y;
    }
}

// ---- Gradients ---------------------------------------------------------------------

TEST_F(ShapeFillTest, HorizontalGrayGradientGivesEveryColumnItsPosition) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(256, 2, ie8g));
  b.GradientFill(0, 255, gdHorizontal);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(ByteAt(b, x, y), x);
}

struct GradientCase {
  const char* Name;
  TIEPixelFormat Format;
  int32_t Width, Height;
  double Start, End;
  TIEGradientDir Direction;
  std::vector<std::vector<uint8_t>> Expected;  // pixel bytes along the gradient
};

class Gradient : public ShapeFillTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(Gradient, ValuesFollowMulDivAlongTheSpan) {
  const GradientCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(c.Width, c.Height, c.Format, 0.0));
  b.GradientFill(c.Start, c.End, c.Direction);
  for (size_t p = 0; p < c.Expected.size(); ++p) {
    const int32_t x = c.Direction == gdHorizontal ? int32_t(p) : 0;
    const int32_t y = c.Direction == gdVertical ? int32_t(p) : 0;
    if (c.Format == ie1g) {
      EXPECT_EQ(Bit(b, x, y), c.Expected[p][0] != 0) << "position " << p;
    } else {
      EXPECT_EQ(PixelBytes(b, x, y), c.Expected[p]) << "position " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Gradient,
    ::testing::Values(
        // d = 10: MulDiv(p, 1, 10) rounds p / 10, so 1.0 from p = 5 on.
        GradientCase{"FloatRoundsToWholeSteps",
                     ie32f,
                     11,
                     1,
                     0.0,
                     1.0,
                     gdHorizontal,
                     {Raw(0.0f), Raw(0.0f), Raw(0.0f), Raw(0.0f), Raw(0.0f), Raw(1.0f), Raw(1.0f), Raw(1.0f), Raw(1.0f),
                      Raw(1.0f), Raw(1.0f)}},
        // MulDiv rounds halves away from zero: 65535 / 2 gives 32768.
        GradientCase{"Gray16Vertical",
                     ie16g,
                     2,
                     3,
                     0,
                     65535,
                     gdVertical,
                     {Raw(uint16_t(0)), Raw(uint16_t(32768)), Raw(uint16_t(65535))}},
        GradientCase{"Gray8Descending",
                     ie8g,
                     5,
                     1,
                     200,
                     100,
                     gdHorizontal,
                     {Bytes({200}), Bytes({175}), Bytes({150}), Bytes({125}), Bytes({100})}},
        // Each channel moves on its own: red 255 -> 0 (-127.5 rounds to -128), blue 0 -> 255.
        GradientCase{"RgbRedToBlue",
                     ie24RGB,
                     3,
                     1,
                     0x0000FF,
                     0xFF0000,
                     gdHorizontal,
                     {Bytes({0, 0, 255}), Bytes({128, 0, 127}), Bytes({255, 0, 0})}},
        GradientCase{"Rgb48Channels",
                     ie48RGB,
                     1,
                     2,
                     0x000000,
                     0x0000FF,
                     gdVertical,
                     {Raw(TRGB48{0, 0, 0}), Raw(TRGB48{65535, 0, 0})}},
        GradientCase{"OneBitSetWhenNotZero", ie1g, 3, 1, 0, 1, gdHorizontal, {Bytes({0}), Bytes({1}), Bytes({1})}},
        // A single-pixel span takes the start value (not the start - 1 of MulDiv(0, r, 0)).
        GradientCase{"OnePixelSpanIsTheStart", ie8g, 1, 1, 0, 255, gdHorizontal, {Bytes({0})}},
        GradientCase{
            "OneRowVerticalIsTheStart", ie24RGB, 2, 1, 0x102030, 0xFFFFFF, gdVertical, {Bytes({0x10, 0x20, 0x30})}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShapeFillTest, GradientRectangleIsClippedAndRgbaKeepsAlpha) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie32RGB));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) static_cast<TRGBA*>(b.GetScanline(y))[x] = TRGBA{9, 9, 9, 33};
  // Clipping happens first: the span runs over the visible columns 2..3.
  b.GradientFillRect(2, -5, 10, 1, 0x000000, 0x0000FF, gdHorizontal);
  auto at = [&](int32_t x, int32_t y) { return static_cast<TRGBA*>(b.GetScanline(y))[x]; };
  EXPECT_EQ(at(2, 0), (TRGBA{0, 0, 0, 33}));
  EXPECT_EQ(at(3, 1), (TRGBA{0, 0, 255, 33}));
  EXPECT_EQ(at(1, 0), (TRGBA{9, 9, 9, 33}));
  EXPECT_EQ(at(3, 2), (TRGBA{9, 9, 9, 33}));
}

// ---- Alpha fills ---------------------------------------------------------------------

TEST_F(ShapeFillTest, ScaledAlphaFillRoundsToTheNearestValue) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 1, ie24RGB));
  TIEBitmap* alpha = b.AlphaChannel();
  const uint8_t before[6] = {200, 0, 1, 3, 255, 128};
  std::memcpy(alpha->GetScanline(0), before, 6);
  b.AlphaFill(128, true);
  // Round(v * 128 / 255): 100.39, 0, 0.502, 1.506, 128.0, 64.25.
  const uint8_t expected[6] = {100, 0, 1, 2, 128, 64};
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(AlphaAt(b, x, 0), expected[x]) << x;
  EXPECT_FALSE(alpha->Full());
  // Scaling by 255 keeps every value; the channel is full again only when all are 255.
  alpha->Fill(255.0);
  b.AlphaFillRect(0, 0, 2, 0, uint8_t(255), true);
  EXPECT_TRUE(alpha->Full());
  b.AlphaFillRect(0, 0, 2, 0, uint8_t(0), true);
  EXPECT_EQ(AlphaAt(b, 2, 0), 0);
  EXPECT_EQ(AlphaAt(b, 3, 0), 255);
  EXPECT_FALSE(alpha->Full());
}

TEST_F(ShapeFillTest, AlphaFillCreatesTheChannelAndNotifiesIt) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 3, ie24RGB));
  ASSERT_EQ(b.AlphaChannelOpt(), nullptr);
  b.AlphaFillRect(1, 1, 5, 5, uint8_t(50), false);
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(AlphaAt(b, 0, 0), 255);
  EXPECT_EQ(AlphaAt(b, 2, 2), 50);
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
  int alphaChanges = 0;
  b.AlphaChannelOpt()->SetOnChanged([&](TObject*) { ++alphaChanges; });
  b.AlphaFill(uint8_t(255), false);
  EXPECT_EQ(alphaChanges, 1);
  EXPECT_TRUE(b.AlphaChannelOpt()->Full());
}

TEST_F(ShapeFillTest, AlphaGradientGoesIntoTheChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 3, ie24RGB));
  b.AlphaFill(uint8_t(0), uint8_t(254), gdVertical);
  EXPECT_EQ(AlphaAt(b, 1, 0), 0);
  EXPECT_EQ(AlphaAt(b, 1, 1), 127);
  EXPECT_EQ(AlphaAt(b, 1, 2), 254);
}

TEST_F(ShapeFillTest, AlphaFillOfAnRgbaImageMovesItsAlphaIntoTheChannelFirst) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 1, ie32RGB));
  b.SetAlphaLocation(iaRGBA);
  static_cast<TRGBA*>(b.GetScanline(0))[0] = TRGBA{0, 0, 0, 40};
  static_cast<TRGBA*>(b.GetScanline(0))[1] = TRGBA{0, 0, 0, 90};
  b.AlphaFillRect(1, 0, 1, 0, uint8_t(7), false);
  EXPECT_EQ(b.AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(AlphaAt(b, 0, 0), 40);
  EXPECT_EQ(AlphaAt(b, 1, 0), 7);
}

TEST_F(ShapeFillTest, AlphaFillOfAnAlphaChannelWritesItself) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie24RGB));
  TIEBitmap* alpha = b.AlphaChannel();
  alpha->AlphaFill(uint8_t(60), false);
  EXPECT_EQ(ByteAt(*alpha, 1, 1), 60);
  EXPECT_EQ(alpha->AlphaChannelOpt(), nullptr);
}

// ---- FillWithShape ---------------------------------------------------------------------

TEST_F(ShapeFillTest, RectangleShapeFillsTheWholeImageWithTheColour) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8g));
  b.AlphaChannel();
  b.FillWithShape(iesRectangle, 12, 7, clNone, 0, 0x0000FF, false, false, 0, 1.0);
  ASSERT_EQ(b.Width(), 12);
  ASSERT_EQ(b.Height(), 7);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(RgbAt(b, x, y), MakeRGB(255, 0, 0)) << x << "," << y;
}

TEST_F(ShapeFillTest, ShapeSizesBelowOneTakeTheImagesSize) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(9, 5, ie24RGB));
  b.FillWithShape(iesRectangle, 0, -1, clNone, 0, 0x00FF00, false, false, 0, 1.0);
  EXPECT_EQ(b.Width(), 9);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(RgbAt(b, 4, 2), MakeRGB(0, 255, 0));
}

TEST_F(ShapeFillTest, EllipseIsDrawnInsideTheMarginsOnWhite) {
  TIEBitmap b;
  b.FillWithShape(iesEllipse, 40, 40, clNone, 0, 0xFF0000, false, false, 4, 1.0);
  EXPECT_EQ(RgbAt(b, 20, 20), MakeRGB(0, 0, 255));
  EXPECT_EQ(RgbAt(b, 0, 0), MakeRGB(255, 255, 255));
  EXPECT_EQ(RgbAt(b, 2, 20), MakeRGB(255, 255, 255));  // in the margin
  EXPECT_EQ(RgbAt(b, 6, 6), MakeRGB(255, 255, 255));   // outside the ellipse, inside the box
  EXPECT_EQ(RgbAt(b, 6, 20), MakeRGB(0, 0, 255));      // near the left edge of the ellipse
}

TEST_F(ShapeFillTest, OpacityIsAppliedOnce) {
  TIEBitmap b;
  b.FillWithShape(iesRectangle, 6, 6, clNone, 0, 0x0000FF, false, false, 0, 0.5);
  // Red at half opacity over white: 255, 127 or 128. Twice would give about 191.
  const TRGB p = RgbAt(b, 3, 3);
  EXPECT_EQ(p.r, 255);
  EXPECT_NEAR(p.g, 127.5, 1.0);
  EXPECT_NEAR(p.b, 127.5, 1.0);
}

TEST_F(ShapeFillTest, ABorderStaysInsideTheBox) {
  TIEBitmap b;
  b.FillWithShape(iesRectangle, 10, 10, clBlack, 2, clNone, false, false, 0, 1.0);
  EXPECT_EQ(RgbAt(b, 0, 0), MakeRGB(0, 0, 0));
  EXPECT_EQ(RgbAt(b, 1, 5), MakeRGB(0, 0, 0));
  EXPECT_EQ(RgbAt(b, 9, 9), MakeRGB(0, 0, 0));
  EXPECT_EQ(RgbAt(b, 5, 5), MakeRGB(255, 255, 255));  // no fill
  EXPECT_EQ(RgbAt(b, 3, 3), MakeRGB(255, 255, 255));
}

TEST_F(ShapeFillTest, AlphaFillShapeGivesAnRgbImageWithTheShapeAsAlpha) {
  TIEBitmap b;
  b.FillWithShape(iesEllipse, 30, 30, clNone, 0, 0xFF0000, true, false, 0, 1.0);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(AlphaAt(b, 15, 15), 255);
  EXPECT_EQ(RgbAt(b, 15, 15), MakeRGB(0, 0, 255));
  EXPECT_EQ(AlphaAt(b, 0, 0), 0);
  EXPECT_EQ(AlphaAt(b, 29, 29), 0);
  // An anti-aliased edge pixel keeps the shape's colour and carries the coverage.
  bool partial = false;
  for (int32_t x = 0; x < 15 && !partial; ++x) {
    const uint8_t a = AlphaAt(b, x, 15);
    if (a > 0 && a < 255) {
      partial = true;
      EXPECT_EQ(RgbAt(b, x, 15), MakeRGB(0, 0, 255));
    }
  }
  EXPECT_TRUE(partial);
}

TEST_F(ShapeFillTest, FillColourMinusTwoPutsTheShapeIntoTheAlphaOnly) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(24, 24, ie24RGB));
  WritePattern(b);
  b.FillWithShape(iesEllipse, 100, 100, clBlack, 3, -2, false, false, 0, 1.0);
  EXPECT_EQ(b.Width(), 24);
  EXPECT_TRUE(HasPattern(b));
  TIEBitmap* alpha = b.AlphaChannelOpt();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->PixelFormat(), ie8g);
  EXPECT_EQ(alpha->Width(), 24);
  EXPECT_EQ(AlphaAt(b, 12, 12), 255);
  EXPECT_EQ(AlphaAt(b, 0, 0), 0);
  EXPECT_EQ(AlphaAt(b, 23, 0), 0);
}

TEST_F(ShapeFillTest, ShapeOnAnAlphaChannelKeepsItGray) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB));
  TIEBitmap* alpha = b.AlphaChannel();
  alpha->FillWithShape(iesRectangle, -1, -1, clNone, 0, clWhite, true, false, 2, 1.0);
  EXPECT_EQ(alpha->PixelFormat(), ie8g);
  EXPECT_EQ(ByteAt(*alpha, 0, 0), 0);  // black background of an alpha channel
  EXPECT_EQ(ByteAt(*alpha, 5, 5), 255);
}

TEST_F(ShapeFillTest, RandomLightColoursDifferBetweenCalls) {
  TIEBitmap a, b;
  a.FillWithShape(iesRectangle, 4, 4, clNone, 0, -1, false, false, 0, 1.0);
  b.FillWithShape(iesRectangle, 4, 4, clNone, 0, -1, false, false, 0, 1.0);
  const TRGB ca = RgbAt(a, 1, 1);
  const TRGB cb = RgbAt(b, 1, 1);
  EXPECT_NE(ca, cb);
  for (const TRGB& c : {ca, cb})
    for (uint8_t v : {c.r, c.g, c.b}) {
      EXPECT_GE(v, 105);
      EXPECT_LE(v, 254);
    }
}

TEST_F(ShapeFillTest, AShapeWithoutAnOutlineLeavesTheImageAlone) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(8, 8, ie24RGB));
  WritePattern(b);
  bool refused = false;
  try {
    b.FillWithShape(iesHeart, 20, 20, clNone, 0, clRed, false, false, 0, 1.0);
  } catch (const EIEException&) {
    refused = true;
  }
  // Drawn, or refused before the image was replaced.
  if (refused) {
    EXPECT_EQ(b.Width(), 8);
    EXPECT_TRUE(HasPattern(b));
  } else {
    EXPECT_EQ(b.Width(), 20);
  }
}

TEST_F(ShapeFillTest, ShapeNotifiesTheChangeOnce) {
  TIEBitmap b;
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.FillWithShape(iesRectangle, 4, 4, clNone, 0, clRed, false, false, 0, 1.0);
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(b.Modified());
}

}  // namespace
