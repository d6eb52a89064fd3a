// The drawing layer's shape routine, drawn into small images: what is
// inside and outside a shape, borders, opacity, gradients, measuring
// without drawing and fitting to the preferred ratio.
#include "imaging/container/advanced_draw_shape.h"

#include "imaging/pixel/ie_types.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/ie_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kBlack = 0x000000;

// A white image with a plain and an anti-aliased drawing canvas over it.
struct Surface {
  QImage Image;
  TCanvas Plain;
  TIECanvas Canvas;
  Surface(int W, int H) : Image(W, H, QImage::Format_RGB32), Plain(&Image), Canvas(&Plain, true) {
    Image.fill(Qt::white);
  }
  bool Is(int X, int Y, int R, int G, int B, int Tolerance = 0) const {
    const QRgb p = Image.pixel(X, Y);
    return std::abs(qRed(p) - R) <= Tolerance && std::abs(qGreen(p) - G) <= Tolerance &&
           std::abs(qBlue(p) - B) <= Tolerance;
  }
  bool IsWhite(int X, int Y) const { return Is(X, Y, 255, 255, 255); }
  // Pixels outside Box that are not white.
  int ChangedOutside(const TRect& Box) const {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) {
        const bool inside = x >= Box.Left && x < Box.Right && y >= Box.Top && y < Box.Bottom;
        if (!inside && !IsWhite(x, y)) ++n;
      }
    return n;
  }
};

// A plain red fill: no border, fully opaque, anti-aliased.
TRect FillRed(TIECanvas* Canvas, int32_t X, int32_t Y, int32_t W, int32_t H, TIEShape Shape, bool UsePreferedAR = false,
              bool CalculateOnly = false) {
  return AdvancedDrawShape(Canvas, X, Y, W, H, Shape, 0, 0, clNone, 0, 1.0, kRed, kRed, gpgNone, 1.0, UsePreferedAR,
                           true, CalculateOnly);
}

// One point the shape covers and one of its box it leaves, in fractions of
// the box.
struct ShapeCase {
  TIEShape Shape;
  double InX, InY;
  double OutX, OutY;
};
const ShapeCase kShapes[] = {
    {iesEllipse, 0.5, 0.5, 0.03, 0.03},  {iesRectangle, 0.5, 0.5, -1, -1}, {iesTriangle, 0.5, 0.7, 0.05, 0.1},
    {iesStar5, 0.5, 0.55, 0.05, 0.05}, {iesHeart, 0.5, 0.6, 0.5, 0.03},
};

TEST(AdvancedDrawShape, FillsInsideAndLeavesTheRestAlone) {
  const TRect box{6, 4, 46, 36};
  for (const ShapeCase& c : kShapes) {
    Surface s(52, 40);
    const TRect r = FillRed(&s.Canvas, box.Left, box.Top, box.Width(), box.Height(), c.Shape);
    EXPECT_EQ(r, box) << c.Shape;
    const int inX = box.Left + int(c.InX * box.Width()), inY = box.Top + int(c.InY * box.Height());
    EXPECT_TRUE(s.Is(inX, inY, 255, 0, 0)) << c.Shape;
    if (c.OutX >= 0) {
      const int outX = box.Left + int(c.OutX * box.Width()), outY = box.Top + int(c.OutY * box.Height());
      EXPECT_TRUE(s.IsWhite(outX, outY)) << c.Shape;
    }
    EXPECT_EQ(s.ChangedOutside(box), 0) << c.Shape;
  }
}

TEST(AdvancedDrawShape, MeasuringDrawsNothingAndGivesTheDrawnRectangle) {
  for (const ShapeCase& c : kShapes)
    for (const bool fit : {false, true}) {
      Surface measured(40, 30), drawn(40, 30);
      const TRect a = FillRed(&measured.Canvas, 3, 2, 34, 20, c.Shape, fit, true);
      const TRect b = FillRed(&drawn.Canvas, 3, 2, 34, 20, c.Shape, fit, false);
      EXPECT_EQ(a, b) << c.Shape << " " << fit;
      EXPECT_EQ(measured.ChangedOutside(TRect{}), 0) << c.Shape;
      EXPECT_GT(drawn.ChangedOutside(TRect{}), 0) << c.Shape;
      // Without a canvas the routine measures too.
      EXPECT_EQ(FillRed(nullptr, 3, 2, 34, 20, c.Shape, fit, false), b) << c.Shape;
    }
}

// A box without area draws nothing and covers nothing.
TEST(AdvancedDrawShape, EmptyBoxesDrawNothing) {
  const struct {
    int32_t W, H;
  } sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {0, 0}};
  for (const auto& z : sizes)
    for (const bool fit : {false, true}) {
      Surface s(20, 20);
      const TRect r = FillRed(&s.Canvas, 4, 5, z.W, z.H, iesHeart, fit);
      EXPECT_TRUE(r.IsEmpty()) << z.W << "x" << z.H;
      EXPECT_EQ(s.ChangedOutside(TRect{}), 0) << z.W << "x" << z.H;
    }
}

TEST(AdvancedDrawShape, PreferredRatioShrinksTheBoxCentred) {
  const struct {
    TIEShape Shape;
    TRect Box, Fitted;
  } cases[] = {
      {iesHeart, TRect{0, 0, 40, 20}, TRect{10, 0, 30, 20}},     // 1:1
      {iesCandy, TRect{0, 0, 20, 20}, TRect{0, 5, 20, 15}},      // 2:1
      {iesEllipse, TRect{2, 3, 38, 17}, TRect{2, 3, 38, 17}},    // no ratio of its own
  };
  for (const auto& c : cases) {
    Surface s(40, 20);
    const TRect r = FillRed(&s.Canvas, c.Box.Left, c.Box.Top, c.Box.Width(), c.Box.Height(), c.Shape, true);
    EXPECT_EQ(r, c.Fitted) << c.Shape;
    EXPECT_EQ(s.ChangedOutside(c.Fitted), 0) << c.Shape;
    EXPECT_TRUE(s.Is((c.Fitted.Left + c.Fitted.Right) / 2, (c.Fitted.Top + c.Fitted.Bottom) * 3 / 5, 255, 0, 0))
        << c.Shape;
  }
}

TEST(AdvancedDrawShape, BorderHasItsWidthInsideTheBox) {
  for (const int32_t width : {1, 3}) {
    Surface s(30, 30);
    AdvancedDrawShape(&s.Canvas, 5, 5, 20, 20, iesRectangle, 0, 0, kBlack, width, 1.0, clNone, clNone, gpgNone, 1.0,
                      false, true, false);
    for (int32_t i = 0; i < width; ++i) {
      EXPECT_TRUE(s.Is(5 + i, 15, 0, 0, 0)) << width << " left " << i;
      EXPECT_TRUE(s.Is(24 - i, 15, 0, 0, 0)) << width << " right " << i;
      EXPECT_TRUE(s.Is(15, 5 + i, 0, 0, 0)) << width << " top " << i;
    }
    EXPECT_TRUE(s.IsWhite(5 + width, 15)) << width;
    EXPECT_TRUE(s.IsWhite(15, 15)) << width;  // no fill
    EXPECT_EQ(s.ChangedOutside(TRect{5, 5, 25, 25}), 0) << width;
  }
  // A filled shape keeps its fill inside the border.
  Surface s(30, 30);
  AdvancedDrawShape(&s.Canvas, 5, 5, 20, 20, iesEllipse, 0, 0, kBlack, 2, 1.0, kRed, kRed, gpgNone, 1.0, false, true,
                    false);
  EXPECT_TRUE(s.Is(5, 15, 0, 0, 0, 40));
  EXPECT_TRUE(s.Is(15, 15, 255, 0, 0));
  // No colour or no width: no border.
  for (const auto& [colour, width] : {std::pair<TColor, int32_t>{clNone, 3}, {kBlack, 0}, {kBlack, -2}}) {
    Surface n(30, 30);
    AdvancedDrawShape(&n.Canvas, 5, 5, 20, 20, iesRectangle, 0, 0, colour, width, 1.0, clNone, clNone, gpgNone, 1.0,
                      false, true, false);
    EXPECT_EQ(n.ChangedOutside(TRect{}), 0) << width;
  }
}

// Half opacity blends once over white: 255 and about 128.
TEST(AdvancedDrawShape, OpacityBlendsFillAndBorder) {
  Surface s(30, 30);
  AdvancedDrawShape(&s.Canvas, 0, 0, 30, 30, iesRectangle, 0, 0, kBlue, 4, 0.5, kRed, clNone, gpgNone, 0.5, false,
                    true, false);
  EXPECT_TRUE(s.Is(15, 15, 255, 128, 128, 1));  // fill
  EXPECT_TRUE(s.Is(0, 15, 128, 128, 255, 1));   // outer half of the border, over white
  // Out-of-range opacities are held to 0 .. 1.
  Surface t(10, 10);
  AdvancedDrawShape(&t.Canvas, 0, 0, 10, 10, iesRectangle, 0, 0, clNone, 0, 1.0, kRed, clNone, gpgNone, 7.0, false,
                    true, false);
  EXPECT_TRUE(t.Is(5, 5, 255, 0, 0));
  Surface u(10, 10);
  AdvancedDrawShape(&u.Canvas, 0, 0, 10, 10, iesRectangle, 0, 0, clNone, 0, 1.0, kRed, clNone, gpgNone, -1.0, false,
                    true, false);
  EXPECT_TRUE(u.IsWhite(5, 5));
}

TEST(AdvancedDrawShape, HorizontalGradientRunsFromTheFirstColourToTheSecond) {
  Surface s(40, 10);
  AdvancedDrawShape(&s.Canvas, 0, 0, 40, 10, iesRectangle, 0, 0, clNone, 0, 1.0, kRed, kBlue, gpgHorizontal, 1.0,
                    false, true, false);
  EXPECT_TRUE(s.Is(0, 5, 255, 0, 0, 8));
  EXPECT_TRUE(s.Is(39, 5, 0, 0, 255, 8));
  EXPECT_TRUE(s.Is(20, 5, 128, 0, 128, 10));
  // Without a second colour the gradient is a plain fill.
  Surface p(40, 10);
  AdvancedDrawShape(&p.Canvas, 0, 0, 40, 10, iesRectangle, 0, 0, clNone, 0, 1.0, kRed, clNone, gpgHorizontal, 1.0,
                    false, true, false);
  EXPECT_TRUE(p.Is(39, 5, 255, 0, 0));
}

TEST(AdvancedDrawShape, AntiAliasingSmoothsOnlyWhenAsked) {
  for (const bool smooth : {false, true}) {
    Surface s(40, 40);
    AdvancedDrawShape(&s.Canvas, 2, 2, 36, 36, iesEllipse, 0, 0, clNone, 0, 1.0, kRed, kRed, gpgNone, 1.0, false,
                      smooth, false);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (!s.IsWhite(x, y) && !s.Is(x, y, 255, 0, 0)) ++partial;
    EXPECT_EQ(partial > 0, smooth);
  }
}

// The canvas's world transform moves the drawing, as a canvas over a part
// of a larger image needs.
TEST(AdvancedDrawShape, FollowsTheCanvasTransform) {
  Surface s(20, 20);
  s.Canvas.TranslateTransform(-10, -10);
  const TRect r = FillRed(&s.Canvas, 10, 10, 10, 10, iesRectangle);
  EXPECT_EQ(r, (TRect{10, 10, 20, 20}));
  EXPECT_TRUE(s.Is(0, 0, 255, 0, 0));
  EXPECT_TRUE(s.Is(9, 9, 255, 0, 0));
  EXPECT_TRUE(s.IsWhite(10, 10));
}

TEST(AdvancedDrawShape, UnknownShapesRaiseBeforeDrawing) {
  for (const bool measure : {false, true}) {
    Surface s(10, 10);
    try {
      FillRed(&s.Canvas, 0, 0, 10, 10, TIEShape(124), false, measure);
      ADD_FAILURE() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Unexpected Shape:124");
    }
    EXPECT_EQ(s.ChangedOutside(TRect{}), 0);
  }
  Surface s(10, 10);
  try {
    AdvancedDrawShape(&s.Canvas, 0, 0, 10, 10, iesEllipseSegment, -400, 0, clNone, 0, 1.0, kRed, clNone, gpgNone, 1.0,
                      false, true, false);
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unexpected SweepAngle");
  }
  EXPECT_EQ(s.ChangedOutside(TRect{}), 0);
}

}  // namespace
