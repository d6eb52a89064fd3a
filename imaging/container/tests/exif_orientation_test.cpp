#include "imaging/container/exif_orientation.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixel values of a 24-bit bitmap, row by row, as the red byte.
std::vector<std::vector<int>> Reds(TIEBitmap& b) {
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    std::vector<int> row;
    for (int32_t x = 0; x < b.Width(); ++x) row.push_back(px[x].r);
    rows.push_back(row);
  }
  return rows;
}

// A bitmap whose every pixel is marked by its position: red = 1 + y * W + x.
void Mark(TIEBitmap& b, int32_t W, int32_t H) {
  ASSERT_TRUE(b.Allocate(W, H, ie24RGB));
  for (int32_t y = 0; y < H; ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    for (int32_t x = 0; x < W; ++x) px[x] = TRGB{uint8_t(200 - x), uint8_t(100 + y), uint8_t(1 + y * W + x)};
  }
}

struct TOrientationCase {
  int32_t Orientation;
  std::vector<std::vector<int>> Expected;  // of the 3 x 2 image A B C / D E F (1 to 6)
};

// The EXIF standard's meanings: 5 is transpose, 7 transverse.
const TOrientationCase kOrientations[] = {
    {1, {{1, 2, 3}, {4, 5, 6}}},
    {2, {{3, 2, 1}, {6, 5, 4}}},        // mirror horizontal
    {3, {{6, 5, 4}, {3, 2, 1}}},        // rotate 180
    {4, {{4, 5, 6}, {1, 2, 3}}},        // mirror vertical
    {5, {{1, 4}, {2, 5}, {3, 6}}},      // transpose
    {6, {{4, 1}, {5, 2}, {6, 3}}},      // rotate 90 clockwise
    {7, {{6, 3}, {5, 2}, {4, 1}}},      // transverse
    {8, {{3, 6}, {2, 5}, {1, 4}}},      // rotate 270 clockwise
    {0, {{1, 2, 3}, {4, 5, 6}}},
    {9, {{1, 2, 3}, {4, 5, 6}}},
};

TEST(ExifOrientation, MarkedPixelsLandWhereTheStandardSays) {
  // In memory and in a temporary file (where only one row is mapped at a time).
  for (TIELocation location : {ieMemory, ieFile}) {
    for (const auto& c : kOrientations) {
      TIEBitmap b;
      Mark(b, 3, 2);
      b.SetLocation(location);
      IEApplyExifOrientation(&b, c.Orientation);
      EXPECT_EQ(Reds(b), c.Expected) << "orientation " << c.Orientation << " location " << int(location);
      EXPECT_EQ(b.PixelFormat(), ie24RGB);
    }
  }
}

TEST(ExifOrientation, WholePixelsAndTheAlphaChannelMoveTogether) {
  TIEBitmap b;
  Mark(b, 3, 2);
  TIEBitmap* alpha = b.AlphaChannel();
  for (int32_t y = 0; y < 2; ++y) {
    auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < 3; ++x) a[x] = uint8_t(10 * (1 + y * 3 + x));
  }
  IEApplyExifOrientation(&b, 6);
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 3);
  ASSERT_TRUE(b.HasAlphaChannel(false));
  TIEBitmap* turned = b.AlphaChannel();
  ASSERT_EQ(turned->Width(), 2);
  ASSERT_EQ(turned->Height(), 3);
  for (int32_t y = 0; y < 3; ++y) {
    auto* px = static_cast<TRGB*>(b.Scanline(y));
    for (int32_t x = 0; x < 2; ++x) {
      EXPECT_EQ(static_cast<uint8_t*>(turned->Scanline(y))[x], 10 * px[x].r);
      // Green and blue came from the same stored pixel as red.
      const int index = px[x].r - 1;
      EXPECT_EQ(px[x].g, 100 + index / 3);
      EXPECT_EQ(px[x].b, 200 - index % 3);
    }
  }
}

TEST(ExifOrientation, OneBitAndPaletteImages) {
  // 1-bit 10 x 2: only the pixel at (9, 0) is set.
  TIEBitmap mono;
  ASSERT_TRUE(mono.Allocate(10, 2, ie1g, 0.0));
  for (int32_t y = 0; y < 2; ++y) std::memset(mono.Scanline(y), 0, size_t(mono.RowLen()));
  static_cast<uint8_t*>(mono.Scanline(0))[1] = 0x40;  // bit of x = 9
  IEApplyExifOrientation(&mono, 6);                    // rotate 90 clockwise
  ASSERT_EQ(mono.Width(), 2);
  ASSERT_EQ(mono.Height(), 10);
  for (int32_t y = 0; y < 10; ++y) {
    const uint8_t row = static_cast<uint8_t*>(mono.Scanline(y))[0] & 0xC0;
    // Stored top row becomes the right column; x = 9 becomes the bottom row.
    EXPECT_EQ(row, y == 9 ? 0x40 : 0x00) << "row " << y;
  }

  TIEBitmap pal;
  ASSERT_TRUE(pal.Allocate(2, 1, ie8p));
  pal.SetPalette(7, TRGB{1, 2, 3});
  static_cast<uint8_t*>(pal.Scanline(0))[0] = 7;
  static_cast<uint8_t*>(pal.Scanline(0))[1] = 9;
  IEApplyExifOrientation(&pal, 3);
  EXPECT_EQ(static_cast<uint8_t*>(pal.Scanline(0))[0], 9);
  EXPECT_EQ(static_cast<uint8_t*>(pal.Scanline(0))[1], 7);
  EXPECT_EQ(pal.Palette(7), (TRGB{1, 2, 3}));
}

// ImageMagick's -auto-orient as an outside judge over a larger marked image.
TEST(ExifOrientation, AgreesWithImageMagick) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  constexpr int32_t W = 5, H = 3;
  QByteArray ppm = QByteArrayLiteral("P6\n5 3\n255\n");
  for (int i = 0; i < W * H; ++i) ppm.append(char(1 + i)).append(char(0)).append(char(0));
  const char* names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (int32_t o = 1; o <= 8; ++o) {
    QProcess p;
    p.start(convert, {QStringLiteral("ppm:-"), QStringLiteral("-orient"), QString::fromLatin1(names[o]),
                      QStringLiteral("-auto-orient"), QStringLiteral("-compress"), QStringLiteral("none"),
                      QStringLiteral("ppm:-")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(ppm);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList words = QString::fromLatin1(p.readAllStandardOutput()).split(QRegularExpression(
        QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_GE(words.size(), 4);
    const int ow = words[1].toInt(), oh = words[2].toInt();
    std::vector<std::vector<int>> expected(size_t(oh), std::vector<int>(size_t(ow), 0));
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x) expected[size_t(y)][size_t(x)] = words[4 + 3 * (y * ow + x)].toInt();
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(W, H, ie24RGB));
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) static_cast<TRGB*>(b.Scanline(y))[x] = TRGB{0, 0, uint8_t(1 + y * W + x)};
    IEApplyExifOrientation(&b, o);
    EXPECT_EQ(Reds(b), expected) << "orientation " << o;
  }
}

TEST(ExifOrientation, TwoByOneEdgeCases) {
  TIEBitmap b;
  Mark(b, 2, 1);
  IEApplyExifOrientation(&b, 3);
  EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{2, 1}}));
  TIEBitmap c;
  Mark(c, 2, 1);
  IEApplyExifOrientation(&c, 6);
  EXPECT_EQ(Reds(c), (std::vector<std::vector<int>>{{1}, {2}}));
}

struct TSquareCase {
  int32_t DpiX, DpiY, Width, Height;
  int32_t ExpectedWidth, ExpectedHeight, ExpectedDpiX, ExpectedDpiY;
};

TEST(SquarePixels, RecordAndBitmapFollowTheRatio) {
  const TSquareCase cases[] = {
      {300, 150, 1000, 500, 1000, 1000, 300, 300},
      {300, 150, 500, 1000, 250, 1000, 150, 150},
      {300, 300, 40, 20, 40, 20, 300, 300},  // square already: nothing happens
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    ASSERT_TRUE(b.Allocate(c.Width, c.Height, ie24RGB, 0.0));
    TIOParams p;
    p.SetWidth(c.Width);
    p.SetHeight(c.Height);
    p.SetDpiX(c.DpiX);
    p.SetDpiY(c.DpiY);
    IEResampleToSquarePixels(&b, &p, false);
    EXPECT_EQ(p.Width(), c.ExpectedWidth);
    EXPECT_EQ(p.Height(), c.ExpectedHeight);
    EXPECT_EQ(p.DpiX(), c.ExpectedDpiX);
    EXPECT_EQ(p.DpiY(), c.ExpectedDpiY);
    EXPECT_EQ(b.Width(), c.ExpectedWidth);
    EXPECT_EQ(b.Height(), c.ExpectedHeight);
  }
}

TEST(SquarePixels, NearestStretchKeepsFormatAndValues) {
  TIEBitmap b;
  Mark(b, 2, 2);
  TIOParams p;
  p.SetWidth(2);
  p.SetHeight(2);
  p.SetDpiX(100);
  p.SetDpiY(200);  // W not above H: the width doubles
  IEResampleToSquarePixels(&b, &p, false);
  EXPECT_EQ(Reds(b), (std::vector<std::vector<int>>{{1, 1, 2, 2}, {3, 3, 4, 4}}));
}

}  // namespace
