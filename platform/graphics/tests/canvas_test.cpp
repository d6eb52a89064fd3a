// TCanvas over bitmaps and images: drawing lands in the bytes ScanLine
// returns, the platform's pixel rules for rectangles and lines, pen modes,
// text, and the copies between surfaces.
#include "platform/graphics/canvas.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A pfDevice bitmap of the size, filled white.
TBitmap* WhiteBitmap(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->Color = clWhite;
  b.Canvas()->FillRect(TRect(0, 0, w, h));
  return &b;
}

// The pixels as rows of characters: '.' white, '#' black, 'r' red, '?' other.
std::vector<std::string> Picture(TBitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Canvas()->Pixels(x, y);
      row += c == clWhite ? '.' : c == clBlack ? '#' : c == clRed ? 'r' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

struct FillCase {
  TPixelFormat Format;
  TColor Color;
  std::vector<uint8_t> Bytes;  // the bytes of pixel 1 (a whole byte for sub-byte formats)
};

class CanvasFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(CanvasFill, FillRectLandsInTheScanLineBytes) {
  const FillCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(8, 2);
  b.Canvas()->Brush()->Color = c.Color;
  b.Canvas()->FillRect(TRect(1, 1, 2, 2));
  const auto* row1 = static_cast<const uint8_t*>(b.ScanLine(1));
  const int bits = b.BitsPerPixel();
  const int offset = bits >= 8 ? bits / 8 : 0;
  for (size_t i = 0; i < c.Bytes.size(); ++i) EXPECT_EQ(row1[offset + i], c.Bytes[i]) << i;
  // Row 0 is untouched.
  const auto* row0 = static_cast<const uint8_t*>(b.ScanLine(0));
  for (int i = 0; i < b.BytesPerScanline(); ++i) EXPECT_EQ(row0[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CanvasFill,
    ::testing::Values(FillCase{pf24bit, clRed, {0x00, 0x00, 0xFF}}, FillCase{pfDevice, 0x332211, {0x33, 0x22, 0x11}},
                      FillCase{pf32bit, clBlue, {0xFF, 0x00, 0x00, 0xFF}},
                      // clNone fills 32-bit pixels with transparent white.
                      FillCase{pf32bit, clNone, {0xFF, 0xFF, 0xFF, 0x00}},
                      FillCase{pf16bit, clRed, {0x00, 0xF8}}, FillCase{pf15bit, clRed, {0x00, 0x7C}},
                      FillCase{pf15bit, clWhite, {0xFF, 0x7F}},
                      // The cube puts red at 5 x 36; white is index 1 of 1-bit, 9 is red of 4-bit.
                      FillCase{pf8bit, clRed, {180}}, FillCase{pf1bit, clWhite, {0x40}},
                      FillCase{pf4bit, clRed, {0x09}}));

TEST(CanvasRules, FillRectExcludesRightAndBottom) {
  TBitmap b;
  WhiteBitmap(b, 6, 4);
  b.Canvas()->Brush()->Color = clBlack;
  b.Canvas()->FillRect(TRect(1, 1, 4, 3));
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", ".###..", ".###..", "......"}));
  // Empty and reversed rectangles fill nothing.
  b.Canvas()->FillRect(TRect(5, 0, 5, 4));
  b.Canvas()->FillRect(TRect(5, 3, 4, 0));
  b.Canvas()->Brush()->Style = bsClear;
  b.Canvas()->FillRect(TRect(0, 0, 6, 4));
  EXPECT_EQ(Picture(b)[0], "......");
}

TEST(CanvasRules, RectangleOutlineCoversLeftToRightMinusOne) {
  TBitmap b;
  WhiteBitmap(b, 7, 6);
  TCanvas* c = b.Canvas();
  c->Pen()->Color = clBlack;
  c->Brush()->Color = clRed;
  c->Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));
}

TEST(CanvasRules, RectangleWithoutPenFillsOnePixelLess) {
  TBitmap b;
  WhiteBitmap(b, 6, 5);
  TCanvas* c = b.Canvas();
  c->Pen()->Style = psClear;
  c->Brush()->Color = clRed;
  c->Rectangle(1, 1, 5, 4);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", ".rrr..", ".rrr..", "......", "......"}));
}

TEST(CanvasRules, FrameRectIsOnePixelOfBrush) {
  TBitmap b;
  WhiteBitmap(b, 6, 5);
  b.Canvas()->Brush()->Color = clBlack;
  b.Canvas()->FrameRect(TRect(1, 1, 5, 5));
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", ".####.", ".#..#.", ".#..#.", ".####."}));
}

struct LineCase {
  const char* Name;
  TPoint From;
  TPoint To;
  std::vector<std::string> Expected;
};

class CanvasLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasLines, LineToLeavesOutTheEndPoint) {
  const LineCase& c = GetParam();
  TBitmap b;
  WhiteBitmap(b, 6, 4);
  b.Canvas()->Pen()->Color = clBlack;
  b.Canvas()->MoveTo(c.From.X, c.From.Y);
  b.Canvas()->LineTo(c.To.X, c.To.Y);
  EXPECT_EQ(Picture(b), c.Expected) << c.Name;
  EXPECT_EQ(b.Canvas()->PenPos(), c.To);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, CanvasLines,
    ::testing::Values(LineCase{"right", {0, 1}, {5, 1}, {"......", "#####.", "......", "......"}},
                      LineCase{"left", {5, 1}, {0, 1}, {"......", ".#####", "......", "......"}},
                      LineCase{"down", {2, 0}, {2, 3}, {"..#...", "..#...", "..#...", "......"}},
                      LineCase{"up", {2, 3}, {2, 0}, {"......", "..#...", "..#...", "..#..."}},
                      LineCase{"diagonal", {0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
                      LineCase{"point", {1, 1}, {1, 1}, {"......", "......", "......", "......"}},
                      // Far-away ends cost nothing and still clip right.
                      LineCase{"huge", {-2000000000, 2}, {2000000000, 2}, {"......", "......", "######", "......"}}));

TEST(CanvasPen, XorTwiceRestoresAndPolylineDrawsEachVertexOnce) {
  TBitmap b;
  WhiteBitmap(b, 6, 4);
  TCanvas* c = b.Canvas();
  c->Pen()->Color = clWhite;
  c->Pen()->Mode = pmXor;
  const std::vector<TPoint> path = {{0, 0}, {4, 0}, {4, 3}};
  c->Polyline(path);
  // White xor white is black; the corner at (4, 0) is black, not restored.
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"#####.", "....#.", "....#.", "......"}));
  c->Polyline(path);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", "......", "......", "......"}));
}

TEST(CanvasPen, NotInvertsWhateverIsThere) {
  TBitmap b;
  WhiteBitmap(b, 4, 1);
  b.Canvas()->Pen()->Mode = pmNot;
  b.Canvas()->MoveTo(0, 0);
  b.Canvas()->LineTo(2, 0);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"##.."}));
}

TEST(CanvasPen, DashedLinesLeaveGapsOrFillThemWithASolidBrush) {
  TBitmap b;
  WhiteBitmap(b, 8, 2);
  TCanvas* c = b.Canvas();
  c->Pen()->Style = psDot;  // 3 on, 3 off
  c->Brush()->Style = bsClear;
  c->MoveTo(0, 0);
  c->LineTo(8, 0);
  c->Brush()->Style = bsSolid;
  c->Brush()->Color = clRed;
  c->MoveTo(0, 1);
  c->LineTo(8, 1);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"###...##", "###rrr##"}));
}

struct PixelCase {
  TPixelFormat Format;
  TColor Set;
  TColor Read;
};

class CanvasPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(CanvasPixels, SetThenGetGivesTheFormatsColour) {
  const PixelCase& c = GetParam();
  TBitmap b;
  b.SetPixelFormat(c.Format);
  b.SetSize(5, 5);
  b.Canvas()->SetPixels(4, 3, c.Set);
  EXPECT_EQ(b.Canvas()->Pixels(4, 3), c.Read);
  EXPECT_EQ(b.Canvas()->Pixels(5, 3), -1);
  EXPECT_EQ(b.Canvas()->Pixels(-1, 0), -1);
  b.Canvas()->SetPixels(5, 0, c.Set);  // outside: ignored
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasPixels,
                         ::testing::Values(PixelCase{pf24bit, 0x123456, 0x123456}, PixelCase{pf32bit, 0x123456, 0x123456},
                                           PixelCase{pf16bit, 0x123456, 0x103450}, PixelCase{pf15bit, 0x123456, 0x103050},
                                           PixelCase{pf8bit, 0x336699, 0x336699}, PixelCase{pf8bit, 0x010203, 0x000000},
                                           PixelCase{pf4bit, 0x0000F0, 0x0000FF}, PixelCase{pf1bit, 0x909090, 0xFFFFFF}));

TEST(CanvasIndexed, DrawingKeepsTheIndicesOfUnchangedPixels) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(4, 1);
  // Entries 0 and 1 are both black; pixel 3 uses entry 1.
  const TRGBQuad black{0, 0, 0, 0};
  b.SetDIBColorTable(1, 1, &black);
  static_cast<uint8_t*>(b.ScanLine(0))[3] = 1;
  b.Canvas()->Brush()->Color = clRed;
  b.Canvas()->FillRect(TRect(0, 0, 1, 1));
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 180);
  EXPECT_EQ(row[3], 1);
}

TEST(CanvasClip, ClipRectLimitsDrawing) {
  TBitmap b;
  WhiteBitmap(b, 5, 3);
  TCanvas* c = b.Canvas();
  c->SetClipRect(TRect(1, 0, 3, 2));
  EXPECT_EQ(c->ClipRect(), TRect(1, 0, 3, 2));
  c->Brush()->Color = clBlack;
  c->FillRect(TRect(0, 0, 5, 3));
  c->SetPixels(4, 2, clBlack);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{".##..", ".##..", "....."}));
  c->ResetClipRect();
  EXPECT_EQ(c->ClipRect(), TRect(0, 0, 5, 3));
}

TEST(CanvasText, TextHasAWidthAndLandsInItsCell) {
  TBitmap b;
  WhiteBitmap(b, 80, 30);
  TCanvas* c = b.Canvas();
  c->Font()->Name = QStringLiteral("DejaVu Sans");
  c->Font()->SetSize(10);
  c->Font()->Color = clBlack;
  const TSize extent = c->TextExtent(QStringLiteral("Hello"));
  EXPECT_GT(extent.cx, 10);
  EXPECT_GT(extent.cy, 8);
  EXPECT_EQ(c->TextWidth(QStringLiteral("Hello")), extent.cx);
  EXPECT_GT(c->TextWidth(QStringLiteral("Hello, world")), extent.cx);
  EXPECT_EQ(c->TextWidth(QString()), 0);
  c->Brush()->Style = bsClear;
  c->TextOut(5, 4, QStringLiteral("Hello"));
  EXPECT_EQ(c->PenPos(), TPoint(5 + extent.cx, 4));
  int inside = 0, outside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      if (c->Pixels(x, y) == clWhite) continue;
      const bool inCell = x >= 5 && x < 5 + extent.cx + 1 && y >= 4 && y < 4 + extent.cy;
      (inCell ? inside : outside)++;
    }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
}

TEST(CanvasText, ASolidBrushFillsTheCell) {
  TBitmap b;
  WhiteBitmap(b, 60, 20);
  TCanvas* c = b.Canvas();
  c->Brush()->Color = clRed;
  c->TextOut(0, 0, QStringLiteral("ab"));
  const TSize extent = c->TextExtent(QStringLiteral("ab"));
  EXPECT_EQ(c->Pixels(extent.cx - 1, extent.cy - 1), clRed);
  EXPECT_EQ(c->Pixels(extent.cx + 1, 0), clWhite);
}

TEST(CanvasText, CalcRectMeasuresWithoutDrawing) {
  TBitmap b;
  WhiteBitmap(b, 40, 40);
  TCanvas* c = b.Canvas();
  TRect r(2, 3, 2, 3);
  c->TextRect(r, QStringLiteral("Wide text"), tfCalcRect | tfSingleLine);
  EXPECT_EQ(r.Width(), c->TextWidth(QStringLiteral("Wide text")));
  EXPECT_EQ(r.Height(), c->TextHeight(QStringLiteral("Wide text")));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(c->Pixels(x, y), clWhite);
}

TEST(CanvasCopy, DrawPlacesABitmapAtItsOwnSize) {
  TBitmap dest;
  WhiteBitmap(dest, 6, 4);
  TBitmap src(2, 2);  // black
  dest.Canvas()->Draw(3, 1, &src);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"......", "...##.", "...##.", "......"}));
}

TEST(CanvasCopy, StretchDrawSamplesNearestPixels) {
  TBitmap src(2, 1);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clWhite);
  TBitmap dest;
  WhiteBitmap(dest, 5, 2);
  dest.Canvas()->Pen()->Color = clBlack;
  dest.Canvas()->StretchDraw(TRect(0, 0, 4, 2), &src);
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"rr...", "rr..."}));
}

TEST(CanvasCopy, CopyRectBetweenFormatsAndMirrored) {
  TBitmap src;
  src.SetPixelFormat(pf8bit);
  src.SetSize(3, 1);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 0, clBlack);
  src.Canvas()->SetPixels(2, 0, clWhite);
  TBitmap dest;
  WhiteBitmap(dest, 3, 2);
  dest.Canvas()->CopyRect(TRect(0, 0, 3, 1), src.Canvas(), TRect(0, 0, 3, 1));
  // A reversed source rectangle mirrors.
  dest.Canvas()->CopyRect(TRect(0, 1, 3, 2), src.Canvas(), TRect(3, 0, 0, 1));
  EXPECT_EQ(Picture(dest), (std::vector<std::string>{"r#.", ".#r"}));
}

TEST(CanvasCopy, SameFormatCopiesAreByteExactIncludingAlpha) {
  TBitmap src;
  src.SetPixelFormat(pf32bit);
  src.SetSize(2, 1);
  auto* p = static_cast<uint8_t*>(src.ScanLine(0));
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(p, bytes, 8);
  TBitmap dest;
  dest.SetPixelFormat(pf32bit);
  dest.SetSize(3, 1);
  dest.Canvas()->CopyRect(TRect(1, 0, 3, 1), src.Canvas(), TRect(0, 0, 2, 1));
  const auto* q = static_cast<const uint8_t*>(dest.ScanLine(0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[4 + i], bytes[i]) << i;
  EXPECT_EQ(q[0], 0);
}

TEST(CanvasCopy, CopyWithinOneBitmapReadsTheOldPixels) {
  TBitmap b;
  WhiteBitmap(b, 4, 1);
  b.Canvas()->SetPixels(0, 0, clBlack);
  b.Canvas()->CopyRect(TRect(1, 0, 4, 1), b.Canvas(), TRect(0, 0, 3, 1));
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"##.."}));
}

TEST(CanvasCopy, CopyModesCombineSourceAndDestination) {
  TBitmap src(1, 1);
  src.Canvas()->SetPixels(0, 0, 0x00FF00);
  TBitmap dest(1, 1);
  dest.Canvas()->SetPixels(0, 0, 0xFF00FF);
  dest.Canvas()->SetCopyMode(cmSrcInvert);
  dest.Canvas()->CopyRect(TRect(0, 0, 1, 1), src.Canvas(), TRect(0, 0, 1, 1));
  EXPECT_EQ(dest.Canvas()->Pixels(0, 0), 0xFFFFFF);
  dest.Canvas()->SetCopyMode(cmSrcAnd);
  dest.Canvas()->CopyRect(TRect(0, 0, 1, 1), src.Canvas(), TRect(0, 0, 1, 1));
  EXPECT_EQ(dest.Canvas()->Pixels(0, 0), 0x00FF00);
  dest.Canvas()->SetCopyMode(cmBlackness);
  dest.Canvas()->CopyRect(TRect(0, 0, 1, 1), src.Canvas(), TRect(0, 0, 1, 1));
  EXPECT_EQ(dest.Canvas()->Pixels(0, 0), clBlack);
}

TEST(CanvasCopy, AlphaBitmapsBlendWhenDrawn) {
  TBitmap src;
  src.SetPixelFormat(pf32bit);
  src.SetSize(1, 1);
  auto* p = static_cast<uint8_t*>(src.ScanLine(0));
  p[0] = 0;
  p[1] = 0;
  p[2] = 255;
  p[3] = 128;  // half-transparent red
  TBitmap dest;
  WhiteBitmap(dest, 1, 1);
  src.SetAlphaFormat(afIgnored);
  dest.Canvas()->Draw(0, 0, &src);
  EXPECT_EQ(dest.Canvas()->Pixels(0, 0), clRed);
  WhiteBitmap(dest, 1, 1);
  src.SetAlphaFormat(afDefined);
  dest.Canvas()->Draw(0, 0, &src);
  const TColor c = dest.Canvas()->Pixels(0, 0);
  EXPECT_EQ(c & 0xFF, 0xFF);
  EXPECT_NEAR((c >> 8) & 0xFF, 127, 2);
}

TEST(CanvasSurface, ACanvasOverAnImageDrawsIntoIt) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  const uchar* bits = image.constBits();
  TCanvas c(&image);
  EXPECT_EQ(c.Size(), TSize(4, 2));
  c.Brush()->Color = clBlue;
  c.FillRect(TRect(1, 0, 3, 1));
  EXPECT_EQ(image.constBits(), bits);
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(3, 0), QColor(255, 255, 255));
  EXPECT_EQ(c.Pixels(2, 0), clBlue);
  c.SetPixels(0, 1, clRed);
  EXPECT_EQ(image.pixelColor(0, 1), QColor(255, 0, 0));
  // The image can be a copy source too.
  TBitmap b(4, 2);
  b.Canvas()->CopyRect(TRect(0, 0, 4, 2), &c, TRect(0, 0, 4, 2));
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), clRed);
}

TEST(CanvasSurface, ACanvasWithoutSurfaceMeasuresButDrawsNothing) {
  TCanvas c;
  EXPECT_GT(c.TextWidth(QStringLiteral("x")), 0);
  c.FillRect(TRect(0, 0, 10, 10));
  EXPECT_EQ(c.Pixels(0, 0), -1);
  EXPECT_EQ(c.ClipRect(), TRect(0, 0, 0, 0));
}

TEST(CanvasSurface, APainterDrawsOnTheSameBytes) {
  TBitmap b(3, 1);
  {
    TCanvas::TPainter painter(b.Canvas());
    ASSERT_TRUE(painter.IsActive());
    painter->fillRect(QRect(2, 0, 1, 1), QColor(0, 0, 255));
  }
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(0))[6], 0xFF);
}

TEST(CanvasShapes, EllipseAndPolygonStayInsideTheirBox) {
  TBitmap b;
  WhiteBitmap(b, 12, 12);
  TCanvas* c = b.Canvas();
  c->Brush()->Color = clBlack;
  c->Pen()->Color = clBlack;
  c->Ellipse(2, 2, 10, 8);
  c->Polygon({{0, 11}, {3, 9}, {3, 11}});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inEllipseBox = x >= 2 && x < 10 && y >= 2 && y < 8;
      const bool inTriangleBox = x <= 3 && y >= 9;
      if (!inEllipseBox && !inTriangleBox) {
        EXPECT_EQ(c->Pixels(x, y), clWhite) << x << "," << y;
      }
    }
  EXPECT_EQ(c->Pixels(6, 5), clBlack);
  EXPECT_EQ(c->Pixels(2, 2), clWhite);  // a corner of the box is outside the ellipse
}

TEST(CanvasShapes, PieRunsCounterClockwiseOnTheScreen) {
  TBitmap b;
  WhiteBitmap(b, 11, 11);
  TCanvas* c = b.Canvas();
  c->Brush()->Color = clBlack;
  c->Pen()->Color = clBlack;
  // From the ray to the east round to the ray to the north: the top-right quarter.
  c->Pie(0, 0, 11, 11, 10, 5, 5, 0);
  EXPECT_EQ(c->Pixels(7, 2), clBlack);
  EXPECT_EQ(c->Pixels(2, 8), clWhite);
  EXPECT_EQ(c->Pixels(8, 8), clWhite);
  EXPECT_EQ(c->Pixels(2, 2), clWhite);
}

}  // namespace
