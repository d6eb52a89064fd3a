#include "imaging/pixel/geometry.h"
#include "imaging/pixel/rect_helpers.h"
#include "imaging/pixel/tick_count.h"
#include "imaging/pixel/value_helpers.h"

#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ClampIntCase {
  int32_t v, lo, hi, expected;
};

TEST(ValueHelpers, ClampIntLowWinsOverHigh) {
  constexpr ClampIntCase cases[] = {
      {5, 10, 0, 10}, {5, 0, 10, 5}, {-5, 0, 10, 0}, {15, 0, 10, 10}, {0, 0, 0, 0}, {INT32_MIN, -1, 1, -1},
  };
  for (auto c : cases) EXPECT_EQ(ClampInt(c.v, c.lo, c.hi), c.expected) << c.v << " " << c.lo << " " << c.hi;
  EXPECT_EQ(ClampFloat(5, 10, 0), 10);
  EXPECT_EQ(ClampFloat(0.5, 0, 1), 0.5);
  EXPECT_EQ(ClampFloat(-0.5, 0, 1), 0);
}

TEST(ValueHelpers, ByteAndWordClamps) {
  struct { int32_t v; uint8_t b; uint16_t w; } cases[] = {
      {-1, 0, 0}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {256, 255, 256},
      {65535, 255, 65535}, {70000, 255, 65535}, {INT32_MIN, 0, 0}, {INT32_MAX, 255, 65535},
  };
  for (auto c : cases) {
    EXPECT_EQ(ClampByte(c.v), c.b) << c.v;
    EXPECT_EQ(ClampWord(c.v), c.w) << c.v;
  }
}

TEST(ValueHelpers, MinimaAndMaxima) {
  EXPECT_EQ(IntMin(-3, 2), -3);
  EXPECT_EQ(IntMax(-3, 2), 2);
  // Unsigned: a signed comparison would take 0xFFFFFFFF for -1.
  EXPECT_EQ(DWordMax(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
  EXPECT_EQ(Int64Min(INT64_MIN, 0), INT64_MIN);
  EXPECT_EQ(Int64Max(int64_t(1) << 40, 5), int64_t(1) << 40);
  EXPECT_EQ(IntMin3(4, -7, 3), -7);
  EXPECT_EQ(IntMax3(4, -7, 9), 9);
  EXPECT_EQ(IntMin4(4, 8, 3, 5), 3);
  int a[2];
  EXPECT_EQ(PointerMin(&a[1], &a[0]), &a[0]);
  // For equal values the second operand comes back: visible on signed zeros.
  EXPECT_TRUE(std::signbit(FloatMin(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(FloatMax(-0.0, 0.0)));
  EXPECT_EQ(FloatMin(1.5, 2.5), 1.5);
  EXPECT_EQ(FloatMax(1.5, 2.5), 2.5);
}

TEST(ValueHelpers, SwapValuesExchangesContents) {
  int32_t i = 1, j = 2;
  SwapValues(i, j);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 1);
  String s = QStringLiteral("left"), t = QStringLiteral("right");
  SwapValues(s, t);
  EXPECT_EQ(s, QStringLiteral("right"));
  EXPECT_EQ(t, QStringLiteral("left"));
  TIEArrayOfTRGB p{{1, 2, 3}}, q{{4, 5, 6}, {7, 8, 9}};
  SwapValues(p, q);
  EXPECT_EQ(p.size(), 2u);
  EXPECT_EQ(q[0], (TRGB{1, 2, 3}));
  TDRect r1{1, 2, 3, 4}, r2{5, 6, 7, 8};
  SwapValues(r1, r2);
  EXPECT_EQ(r1, (TDRect{5, 6, 7, 8}));
}

TEST(ValueHelpers, EqualityOfPointsAndRectangles) {
  EXPECT_TRUE(SamePoint({1, 2}, {1, 2}));
  EXPECT_FALSE(SamePoint({1, 2}, {2, 1}));
  EXPECT_TRUE(SameDPoint({0.5, 1}, {0.5, 1}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(SameDPoint({nan, 0}, {nan, 0}));
  EXPECT_TRUE(SameRect({1, 2, 3, 4}, {1, 2, 3, 4}));
  EXPECT_FALSE(SameRect({1, 2, 3, 4}, {1, 2, 3, 5}));
  EXPECT_FALSE(SameDRect({0, 0, nan, 0}, {0, 0, nan, 0}));
  EXPECT_TRUE(RectIsZero({0, 0, 0, 0}));
  EXPECT_FALSE(RectIsZero({0, 0, 0, 1}));
  EXPECT_EQ(MakeRect(1, 2, 3, 4), TRect(1, 2, 3, 4));
}

TEST(ValueHelpers, RectangleConversions) {
  EXPECT_EQ(RectToIERectangle({10, 20, 110, 70}), (TIERectangle{10, 20, 100, 50}));
  const TIERectangle r{10, 20, 100, 50};
  EXPECT_EQ(RectRecordRight(r), 110);
  EXPECT_EQ(RectRecordBottom(r), 70);
  EXPECT_EQ(IERectangleToRect(r), TRect(10, 20, 110, 70));
  EXPECT_EQ(RectToIERectangle(IERectangleToRect(r)), r);
}

TEST(ValueHelpers, DRectToIERectangleTruncatesPositionAndRoundsSizeToEven) {
  struct { TDRect in; TIERectangle out; } cases[] = {
      {{0.5, 0, 3.0, 0}, {0, 0, 2, 0}},        // 2.5 rounds to even
      {{1.5, 0, 5.0, 0}, {1, 0, 4, 0}},        // 3.5 rounds to even
      {{-0.7, -1.9, 1.3, 2.1}, {0, -1, 2, 4}}, // truncation toward zero
      {{0, 0, 10.4, 10.6}, {0, 0, 10, 11}},
  };
  for (const auto& c : cases) EXPECT_EQ(DRectToIERectangle(c.in), c.out) << c.in.Left << " " << c.in.Right;
  // Values beyond the integer range stay defined.
  const TIERectangle huge = DRectToIERectangle({-1e300, std::nan(""), 1e300, 0});
  EXPECT_EQ(huge.x, INT32_MIN);
  EXPECT_EQ(huge.y, 0);
  EXPECT_EQ(huge.width, INT32_MAX);
}

TEST(ValueHelpers, RectContainsPointExcludesRightAndBottomEdges) {
  const TIERectangle r{0, 0, 10, 10};
  struct { TPoint p; bool inside; } cases[] = {
      {{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 5}, false}, {{5, -1}, false},
  };
  for (auto c : cases) EXPECT_EQ(RectContainsPoint(r, c.p), c.inside) << c.p.X << "," << c.p.Y;
  // Near the end of the integer range the right edge must not wrap.
  EXPECT_TRUE(RectContainsPoint({INT32_MAX - 5, 0, 10, 1}, {INT32_MAX, 0}));
}

TEST(ValueHelpers, CornerSorting) {
  int32_t x1 = 10, y1 = 2, x2 = 3, y2 = 8;
  SortRectCorners(x1, y1, x2, y2);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), TRect(3, 2, 10, 8));
  x1 = 1, y1 = 9, x2 = 5, y2 = 4;
  SortRectCorners(x1, y1, x2, y2);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), TRect(1, 4, 5, 9));
  double a = 2.5, b = 1, c = -1, d = 0;
  SortDRectCorners(a, b, c, d);
  EXPECT_EQ((TDRect{a, b, c, d}), (TDRect{-1, 0, 2.5, 1}));
  TRect r(5, 6, 1, 2);
  NormalizeRect(r);
  EXPECT_EQ(r, TRect(1, 2, 5, 6));
  TDRect dr{5, 1, 1, 6};
  NormalizeDRect(dr);
  EXPECT_EQ(dr, (TDRect{1, 1, 5, 6}));
}

TEST(ValueHelpers, TickElapsedCountsAcrossTheWrap) {
  struct { uint32_t start, now, limit; bool elapsed; } cases[] = {
      {1000, 1500, 500, true},
      {1000, 1499, 500, false},
      // 16 ticks up to the wrap and 16 after it: 32 in all.
      {0xFFFFFFF0u, 0x10, 32, true},
      {0xFFFFFFF0u, 0x10, 33, false},
      {0xFFFFFFFFu, 0, 1, true},
      {5, 5, 0, true},
  };
  for (auto c : cases) EXPECT_EQ(TickTimeElapsedAt(c.start, c.limit, c.now), c.elapsed) << c.start << " " << c.now;
  EXPECT_TRUE(TickTimeElapsed(GetTickCountMs(), 0));
}

TEST(ValueHelpers, RectBorderPointToward) {
  const TIERectangle r{0, 0, 100, 50};
  struct { TPoint toward, expected; } cases[] = {
      {{200, 25}, {100, 25}}, {{50, 200}, {50, 50}}, {{50, 25}, {50, 25}}, {{50, -100}, {50, 0}},
      {{-300, 25}, {0, 25}},  {{100, 50}, {100, 50}}, {{150, 125}, {75, 50}},
  };
  for (auto c : cases) {
    const TPoint p = RectBorderPointToward(r, c.toward);
    EXPECT_EQ(p, c.expected) << c.toward.X << "," << c.toward.Y << " -> " << p.X << "," << p.Y;
  }
  // A rectangle 1 wide has no half width: the centre, no division by zero.
  EXPECT_EQ(RectBorderPointToward({10, 0, 1, 20}, {50, 5}), TPoint(10, 10));
}

TEST(ValueHelpers, PerpendicularOffsetPointsFromTheLineToThePoint) {
  struct { TDPoint a, b, p; double dx, dy; } cases[] = {
      {{0, 0}, {10, 0}, {5, 5}, 0, 5},
      {{0, 0}, {10, 0}, {5, -5}, 0, -5},
      {{0, 0}, {10, 10}, {0, 10}, -5, 5},
      {{0, 0}, {0, 10}, {3, 7}, 3, 0},
      // On the line itself, also beyond its end points: no offset, not NaN.
      {{0, 0}, {10, 0}, {20, 0}, 0, 0},
      {{0.1, 0.2}, {0.7, 1.4}, {1.3, 2.6}, 0, 0},
      // A and B the same: no line.
      {{3, 3}, {3, 3}, {5, 5}, 0, 0},
  };
  for (const auto& c : cases) {
    double dx = -99, dy = -99;
    PerpendicularOffsetToPoint(c.a, c.b, c.p, dx, dy);
    EXPECT_NEAR(dx, c.dx, 1e-6) << c.p.X << "," << c.p.Y;
    EXPECT_NEAR(dy, c.dy, 1e-6) << c.p.X << "," << c.p.Y;
  }
}

TEST(ValueHelpers, BezierPointsSampleFromTheFirstStepToTheEnd) {
  TIEArrayOfTPoint pts;
  BezierPoints({0, 0}, {10, 0}, {20, 0}, {30, 0}, pts, 4);
  ASSERT_EQ(pts.size(), 4u);
  // 7.5 and 22.5 round to even.
  EXPECT_EQ(pts[0], TPoint(8, 0));
  EXPECT_EQ(pts[1], TPoint(15, 0));
  EXPECT_EQ(pts[2], TPoint(22, 0));
  EXPECT_EQ(pts[3], TPoint(30, 0));

  TIEArrayOfTPoint one;
  BezierPoints({1, 2}, {50, 60}, {-7, 9}, {11, 12}, one, 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], TPoint(11, 12));

  TIEArrayOfTPoint many;
  BezierPoints({0, 0}, {0, 100}, {100, 100}, {100, 0}, many, 100);
  ASSERT_EQ(many.size(), 100u);
  EXPECT_EQ(many[49], TPoint(50, 75));
  EXPECT_EQ(many.back(), TPoint(100, 0));
}

TEST(ValueHelpers, BezierPointsStepLimits) {
  TIEArrayOfTPoint pts{{7, 7}};
  try {
    BezierPoints({0, 0}, {1, 1}, {2, 2}, {3, 3}, pts, 0);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid steps range"));
  }
  BezierPoints({0, 0}, {1, 1}, {2, 2}, {3, 3}, pts, -3);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0], TPoint(7, 7));
}


TEST(ValueHelpers, SwapFontAttributesExchangesAttributesNotObjects) {
  TFont a, b;
  a.Name = QStringLiteral("Alpha");
  a.Color = clRed;
  a.SetHeight(-20);
  a.Charset = ANSI_CHARSET;
  a.Style = TFontStyles{};
  b.Name = QStringLiteral("Beta");
  b.Color = clBlue;
  b.SetHeight(12);
  b.Charset = DEFAULT_CHARSET;
  b.Style = TFontStyles::FromBits(1);
  b.Orientation = 900;
  SwapFontAttributes(a, b);
  EXPECT_EQ(a.Name, QStringLiteral("Beta"));
  EXPECT_EQ(a.Color, clBlue);
  EXPECT_EQ(a.Height(), 12);
  EXPECT_EQ(a.Charset, DEFAULT_CHARSET);
  EXPECT_EQ(a.Style, TFontStyles::FromBits(1));
  EXPECT_EQ(b.Name, QStringLiteral("Alpha"));
  EXPECT_EQ(b.Color, clRed);
  EXPECT_EQ(b.Height(), -20);
  EXPECT_EQ(b.Style, TFontStyles{});
  // Only the five attributes move.
  EXPECT_EQ(a.Orientation, 0);
  EXPECT_EQ(b.Orientation, 900);
}

TEST(ChooseValues, TwoWayChoice) {
  EXPECT_EQ(IEChooseInt(true, 1, 2), 1);
  EXPECT_EQ(IEChooseInt(false, 1, 2), 2);
  EXPECT_EQ(IEChooseFloat(false, 1.5, 2.5), 2.5);
}

}  // namespace
