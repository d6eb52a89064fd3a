#include "imaging/pixel/format_texts.h"
#include "imaging/pixel/system_drawing.h"
#include "imaging/pixel/system_features.h"

#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

struct FormatCase {
  TIEPixelFormat format;
  const char* text;
  int32_t bitsPerSample, samplesPerPixel;
};

TEST(PixelFormatText, NamesAndSampleLayouts) {
  const FormatCase cases[] = {
      {ieNull, "ieNull", 8, 3},   {ie1g, "ie1g", 1, 1},       {ie8p, "ie8p", 8, 1},
      {ie8g, "ie8g", 8, 1},       {ie16g, "ie16g", 16, 1},    {ie24RGB, "ie24RGB", 8, 3},
      {ie32f, "ie32f", 32, 1},    {ieCMYK, "ieCMYK", 8, 3},   {ie48RGB, "ie48RGB", 8, 3},
      {ieCIELab, "ieCIELab", 8, 3}, {ie32RGB, "ie32RGB", 8, 4},
      {TIEPixelFormat(11), "ieNull", 8, 3}, {TIEPixelFormat(200), "ieNull", 8, 3},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(PixelFormatToText(c.format), QString::fromLatin1(c.text)) << int(c.format);
    int32_t bps = -1, spp = -1;
    PixelFormatToSampleLayout(c.format, bps, spp);
    EXPECT_EQ(bps, c.bitsPerSample) << c.text;
    EXPECT_EQ(spp, c.samplesPerPixel) << c.text;
  }
}

struct BitCountCase {
  int32_t bitCount;
  bool hasAlpha;
  int32_t bitsPerSample, samplesPerPixel;
};

TEST(BitCountToSampleLayout, Table) {
  const BitCountCase cases[] = {
      {1, false, 1, 1},  {4, false, 4, 1}, {8, false, 8, 1},  {15, false, 5, 3}, {16, false, 8, 3},
      {24, false, 8, 3}, {32, true, 8, 4}, {32, false, 8, 3}, {1, true, 1, 1},   {0, false, 8, 3},
      {-1, true, 8, 3},
  };
  for (const BitCountCase& c : cases) {
    int32_t bps = -1, spp = -1;
    BitCountToSampleLayout(c.bitCount, c.hasAlpha, bps, spp);
    EXPECT_EQ(bps, c.bitsPerSample) << c.bitCount << " alpha " << c.hasAlpha;
    EXPECT_EQ(spp, c.samplesPerPixel) << c.bitCount << " alpha " << c.hasAlpha;
  }
}

TEST(RectToText, FourCoordinatesInOrder) {
  EXPECT_EQ(RectToText(TRect(1, -2, 300, 4)), QStringLiteral("(1, -2, 300, 4)"));
}

TEST(SetAnsiStringFromBuffer, CopiesExactlyLengthBytes) {
  const char src[] = {'a', 0, 'b', char(0xFF), 'z'};
  AnsiString s = "old";
  SetAnsiStringFromBuffer(s, src, 4);
  EXPECT_EQ(s, AnsiString("a\0b\xFF", 4));
  SetAnsiStringFromBuffer(s, src, 0);
  EXPECT_TRUE(s.empty());
  s = "old";
  SetAnsiStringFromBuffer(s, src, -3);
  EXPECT_TRUE(s.empty());
  s = "old";
  SetAnsiStringFromBuffer(s, nullptr, 5);
  EXPECT_TRUE(s.empty());
}

TEST(SystemGestureApi, NotAvailableOnThisDesktop) {
  LoadGestureApi();
  EXPECT_FALSE(GestureApiAvailable());
  UnloadGestureApi();
  EXPECT_FALSE(GestureApiAvailable());
}

TEST(SystemGradientFill, VerticesCarrySixteenBitChannels) {
  const TIEGradientVertices v = GradientFillVertices(TRect(2, 3, 12, 23), clRed, clBlue);
  EXPECT_EQ(v.First, (TIEGradientVertex{2, 3, 0xFF00, 0, 0, 0}));
  EXPECT_EQ(v.Second, (TIEGradientVertex{12, 23, 0, 0, 0xFF00, 0}));
  const TIEGradientVertices grey = GradientFillVertices(TRect(), TColor(0x010203), clWhite);
  EXPECT_EQ(grey.First, (TIEGradientVertex{0, 0, 0x0300, 0x0200, 0x0100, 0}));
  EXPECT_EQ(grey.Second, (TIEGradientVertex{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}));
  EXPECT_TRUE(LoadGradientFillApi());
}

TEST(SystemEnvironment, NoMMX) { EXPECT_FALSE(CpuHasMMX()); }

}  // namespace

// --- Drawing on a canvas ---------------------------------------------------------------

namespace {

class CanvasDrawing : public ::testing::Test {
 protected:
  void SetUp() override { image.fill(Qt::white); }
  QColor At(int x, int y) const { return image.pixelColor(x, y); }
  static void ExpectNear(const QColor& c, int r, int g, int b, int tolerance, const char* where) {
    EXPECT_NEAR(c.red(), r, tolerance) << where;
    EXPECT_NEAR(c.green(), g, tolerance) << where;
    EXPECT_NEAR(c.blue(), b, tolerance) << where;
  }
  QImage image{24, 30, QImage::Format_RGB32};
  TCanvas canvas{&image};
};

TEST_F(CanvasDrawing, VerticalGradientRunsFromTheFirstColourAtTheTop) {
  ASSERT_TRUE(GradientFillRect(TRect(2, 3, 12, 23), &canvas, clRed, clBlue, true));
  // One step of a 20-row gradient is 255 / 20 in each channel.
  ExpectNear(At(2, 3), 255, 0, 0, 13, "top row");
  ExpectNear(At(11, 22), 0, 0, 255, 13, "bottom row");
  ExpectNear(At(5, 13), 128, 0, 128, 13, "middle row");
  for (int x = 2; x < 12; ++x) EXPECT_EQ(At(x, 8), At(2, 8)) << "rows are even, column " << x;
  // Right and bottom lie outside the rectangle.
  EXPECT_EQ(At(12, 10), QColor(Qt::white));
  EXPECT_EQ(At(5, 23), QColor(Qt::white));
  EXPECT_EQ(At(1, 10), QColor(Qt::white));
  EXPECT_EQ(At(5, 2), QColor(Qt::white));
}

TEST_F(CanvasDrawing, HorizontalGradientRunsLeftToRight) {
  ASSERT_TRUE(GradientFillRect(TRect(0, 0, 20, 4), &canvas, clLime, clBlack, false));
  ExpectNear(At(0, 1), 0, 255, 0, 13, "left column");
  ExpectNear(At(19, 1), 0, 0, 0, 13, "right column");
  for (int y = 0; y < 4; ++y) EXPECT_EQ(At(10, y), At(10, 0)) << "columns are even, row " << y;
}

TEST_F(CanvasDrawing, GradientWithoutCanvasFails) {
  EXPECT_FALSE(GradientFillRect(TRect(0, 0, 4, 4), nullptr, clRed, clBlue, true));
  EXPECT_TRUE(GradientFillRect(TRect(4, 4, 4, 8), &canvas, clRed, clBlue, true)) << "an empty rectangle fills nothing";
  EXPECT_EQ(At(4, 5), QColor(Qt::white));
}

TEST_F(CanvasDrawing, ShadeDarkensTheFrameAroundTheInnerRectangle) {
  ShadeOutsideRect(&canvas, 0, 0, 23, 29, 5, 5, 15, 15);
  const int once = 255 * (255 - kShadeOpacity) / 255;  // white under one layer of black
  const int twice = once * (255 - kShadeOpacity) / 255;
  ExpectNear(At(1, 20), once, once, once, 2, "left band");
  ExpectNear(At(20, 20), once, once, once, 2, "right band");
  ExpectNear(At(10, 6), once, once, once, 2, "top band");
  ExpectNear(At(10, 16), once, once, once, 2, "bottom band");
  ExpectNear(At(6, 2), twice, twice, twice, 2, "left and top bands overlap by one column");
  EXPECT_EQ(At(7, 7), QColor(Qt::white));
  EXPECT_EQ(At(14, 15), QColor(Qt::white));
}

TEST_F(CanvasDrawing, ShadeNeedsANonEmptyInnerRectangle) {
  ShadeOutsideRect(&canvas, 0, 0, 23, 29, 15, 5, 15, 15);
  ShadeOutsideRect(&canvas, 0, 0, 23, 29, 5, 9, 15, 8);
  ShadeOutsideRect(nullptr, 0, 0, 23, 29, 5, 5, 15, 15);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(At(x, y), QColor(Qt::white)) << x << "," << y;
}

}  // namespace
