#include "imaging/pixel/polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int32_t kMove = kPointSeparatorMoveTo;
constexpr int32_t kClosed = kPointSeparatorClosed;

// --- Separators --------------------------------------------------------------

TEST(PolygonSeparators, Points) {
  struct Case {
    TPoint p;
    bool separator;
  } const cases[] = {
      {{kMove, kMove}, true}, {{kClosed, kClosed}, true}, {{kMove, kClosed}, true}, {{kClosed, kMove}, true},
      {{kMove, 0}, false},    {{0, kMove}, false},        {{0, 0}, false},          {{0xFFFFE, 0xFFFFE}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
    EXPECT_EQ(IsPointSeparator(c.p), c.separator);
    EXPECT_EQ(IsDPointSeparator(TDPoint{double(c.p.X), double(c.p.Y)}), c.separator);
  }
  EXPECT_TRUE(IsSeparatorCoord(1048575));
  EXPECT_TRUE(IsSeparatorCoord(1048558));
  EXPECT_FALSE(IsSeparatorCoord(1048576));
  EXPECT_FALSE(IsDPointSeparator(TDPoint{1048575.5, 1048575}));
}

// --- Bounds ------------------------------------------------------------------

TEST(PolygonBounds, IntegerPoints) {
  int32_t minX = 9, minY = 9, maxX = 9, maxY = 9;
  GetPointsBounds({}, 0, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(0, 0, 0, 0));

  const std::vector<TPoint> pts{{1, 2}, {kMove, kMove}, {5, -3}};
  GetPointsBounds(pts, 3, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(1, -3, 5, 2));

  // Only the first Count points count; a Count past the list is held to it.
  GetPointsBounds(pts, 1, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(1, 2, 1, 2));
  GetPointsBounds(pts, 100, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(1, -3, 5, 2));

  // Each coordinate is judged on its own.
  const std::vector<TPoint> mixed{{kMove, 3}, {1, 1}};
  GetPointsBounds(mixed, 2, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(1, 1, 1, 3));

  // Markers alone: they lower the minimum, never raise the maximum.
  const std::vector<TPoint> markers{{kMove, kClosed}};
  GetPointsBounds(markers, 1, minX, minY, maxX, maxY);
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), TRect(kMove, kClosed, -2147483647, -2147483647));
}

TEST(PolygonBounds, DoublePointsJudgeThePointAsAWhole) {
  double minX = 9, minY = 9, maxX = 9, maxY = 9;
  GetDPointsBounds({}, 0, minX, minY, maxX, maxY);
  EXPECT_EQ((TDRect{minX, minY, maxX, maxY}), (TDRect{0, 0, 0, 0}));

  const std::vector<TDPoint> pts{{1, 2}, {double(kMove), double(kMove)}, {5, -3}};
  GetDPointsBounds(pts, 3, minX, minY, maxX, maxY);
  EXPECT_EQ((TDRect{minX, minY, maxX, maxY}), (TDRect{1, -3, 5, 2}));

  // One marker coordinate makes an ordinary point here.
  const std::vector<TDPoint> mixed{{double(kMove), 3}, {1, 1}};
  GetDPointsBounds(mixed, 2, minX, minY, maxX, maxY);
  EXPECT_EQ((TDRect{minX, minY, maxX, maxY}), (TDRect{1, 1, double(kMove), 3}));
}

// --- Scaling -----------------------------------------------------------------

TEST(PolygonScaling, IntegerPoints) {
  struct Case {
    const char* name;
    std::vector<TPoint> in;
    TRect target;
    bool keep;
    std::vector<TPoint> out;
  } const cases[] = {
      {"SinglePointMoves", {{5, 7}}, {10, 20, 110, 220}, false, {{10, 20}}},
      {"VerticalLineKeepsFactor1InX", {{3, 0}, {3, 10}}, {0, 0, 100, 100}, false, {{0, 0}, {0, 100}}},
      {"Stretch", {{0, 0}, {10, 5}}, {0, 0, 100, 100}, false, {{0, 0}, {100, 100}}},
      {"KeepCentresY", {{0, 0}, {10, 5}}, {0, 0, 100, 100}, true, {{0, 25}, {100, 75}}},
      {"KeepCentresX", {{0, 0}, {5, 10}}, {0, 0, 100, 100}, true, {{25, 0}, {75, 100}}},
      {"SeparatorsStay", {{0, 0}, {kMove, kMove}, {10, 10}}, {0, 0, 20, 20}, false,
       {{0, 0}, {kMove, kMove}, {20, 20}}},
      // Factor 0.5: Round(0.5) = 0 and Round(1.5) = 2, halves to even.
      {"RoundsHalfToEven", {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {0, 0, 2, 0}, false,
       {{0, 0}, {0, 0}, {2, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TPoint> pts = c.in;
    ScalePointsToRect(pts, int32_t(pts.size()), c.target.Left, c.target.Top, c.target.Right, c.target.Bottom,
                      c.keep);
    EXPECT_EQ(pts, c.out);
  }
  std::vector<TPoint> untouched{{1, 1}, {2, 2}};
  ScalePointsToRect(untouched, 0, 0, 0, 100, 100, false);
  EXPECT_EQ(untouched, (std::vector<TPoint>{{1, 1}, {2, 2}}));
}

TEST(PolygonScaling, IntegerPointsAcrossTheWholeRange) {
  std::vector<TPoint> pts{{-2147483647, -2147483647}, {2147483647, 2147483647}};
  ScalePointsToRect(pts, 2, 0, 0, 100, 100, true);
  EXPECT_EQ(pts, (std::vector<TPoint>{{0, 0}, {100, 100}}));
}

TEST(PolygonScaling, DoublePoints) {
  std::vector<TDPoint> pts{{0, 0}, {double(kClosed), double(kClosed)}, {10, 5}};
  ScaleDPointsToRect(pts, 3, 0, 0, 100, 100, true);
  EXPECT_DOUBLE_EQ(pts[0].X, 0);
  EXPECT_DOUBLE_EQ(pts[0].Y, 25);
  EXPECT_DOUBLE_EQ(pts[2].X, 100);
  EXPECT_DOUBLE_EQ(pts[2].Y, 75);
  EXPECT_EQ(pts[1], (TDPoint{double(kClosed), double(kClosed)}));

  // Already in place: left bit for bit as it was.
  std::vector<TDPoint> same{{0.1, 0.2}, {0.7, 0.9}};
  const auto before = same;
  ScaleDPointsToRect(same, 2, 0.1, 0.2, 0.7, 0.9, false);
  EXPECT_EQ(same, before);

  // A single point only moves.
  std::vector<TDPoint> one{{3.5, 4.5}};
  ScaleDPointsToRect(one, 1, 10, 20, 30, 40, false);
  EXPECT_EQ(one[0], (TDPoint{10, 20}));
}

// --- Polygons ----------------------------------------------------------------

TEST(PolygonShapes, Centroid) {
  const std::vector<TDPoint> cw{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const std::vector<TDPoint> ccw{{0, 2}, {2, 2}, {2, 0}, {0, 0}};
  EXPECT_EQ(PolygonCentroid(cw, 3), (TDPoint{1, 1}));
  EXPECT_EQ(PolygonCentroid(ccw, 3), (TDPoint{1, 1}));
  const std::vector<TDPoint> line{{0, 0}, {1, 1}, {2, 2}};
  EXPECT_EQ(PolygonCentroid(line, 2), (TDPoint{0, 0}));
  EXPECT_EQ(PolygonCentroid(line, -1), (TDPoint{0, 0}));
  const std::vector<TDPoint> tri{{0, 0}, {3, 0}, {0, 3}};
  const TDPoint c = PolygonCentroid(tri, 2);
  EXPECT_DOUBLE_EQ(c.X, 1);
  EXPECT_DOUBLE_EQ(c.Y, 1);
}

TEST(PolygonShapes, PointInPolygonEvenOdd) {
  const std::vector<TPoint> sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  std::vector<TDPoint> dsq;
  for (const TPoint& p : sq) dsq.push_back({double(p.X), double(p.Y)});
  struct Case {
    int32_t x, y;
    bool inside;
  } const cases[] = {
      {1, 1, true}, {3, 1, false}, {0, 1, true},   // left edge inside
      {2, 1, false},                               // right edge outside
      {1, 0, true},                                // top edge inside
      {1, 2, false},                               // bottom edge outside
      {-1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PointInPolygon(c.x, c.y, sq), c.inside);
    EXPECT_EQ(PointInDPolygon(c.x, c.y, dsq), c.inside);
  }
  EXPECT_TRUE(PointInDPolygon(0.5, 1.5, dsq));
  EXPECT_FALSE(PointInPolygon(0, 0, std::vector<TPoint>{}));
  EXPECT_FALSE(PointInDPolygon(0, 0, std::vector<TDPoint>{}));

  // Edges 4e9 wide: no 32-bit product may wrap.
  const std::vector<TPoint> huge{{-2000000000, -2000000000}, {2000000000, -2000000000},
                                 {2000000000, 2000000000}, {-2000000000, 2000000000}};
  EXPECT_TRUE(PointInPolygon(0, 0, huge));
  EXPECT_TRUE(PointInPolygon(1999999999, 1999999999, huge));
  EXPECT_FALSE(PointInPolygon(2100000000, 0, huge));

  // A concave outline: the notch is outside.
  const std::vector<TPoint> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  EXPECT_TRUE(PointInPolygon(0, 2, u));
  EXPECT_FALSE(PointInPolygon(1, 2, u));
  EXPECT_TRUE(PointInPolygon(2, 2, u));
}

// --- Curves ------------------------------------------------------------------

TEST(PolygonCurves, StraightLineWritesOnlyRadius) {
  double start = 123, sweep = 456, radius = 0;
  GetCurveArc(TDPoint{0, 0}, TDPoint{10, 0}, 0, start, sweep, radius);
  EXPECT_DOUBLE_EQ(radius, 5);
  EXPECT_EQ(start, 123);
  EXPECT_EQ(sweep, 456);

  GetCurveArc(TDPoint{3, 3}, TDPoint{3, 3}, 1, start, sweep, radius);
  EXPECT_DOUBLE_EQ(radius, 0);
  EXPECT_EQ(start, 123);
  EXPECT_EQ(sweep, 456);

  GetCurveArc(TDPoint{0, 0}, TDPoint{10, 0}, std::nan(""), start, sweep, radius);
  EXPECT_DOUBLE_EQ(radius, 5);
  EXPECT_EQ(start, 123);
}

// Start, sweep and radius, and the side the arc bulges to: the direction of
// the arc's middle seen from its centre (screen angles, 90 up, 270 down).
TEST(PolygonCurves, ArcsBetweenTwoPoints) {
  const double kOffChord = std::atan2(3.125, 5) * 180 / std::numbers::pi;  // chord to radius at P1
  struct Case {
    double curvature;
    double start, sweep, radius, middle;
  } const cases[] = {
      // Half circles: from P1 (180) counter-clockwise through the bottom,
      // to the right of travel, or clockwise through the top.
      {1, 180, 180, 5, 270},
      {-1, 180, -180, 5, 90},
      // Below 1: a fuller arc; the centre is 3.125 off the chord.
      {0.5, 180 - kOffChord, 180 + 2 * kOffChord, std::hypot(5, 3.125), 270},
      // Above 1: a flatter arc, the centre 5 off the chord on the other side.
      {2, 225, 90, std::sqrt(50.0), 270},
      {-2, 135, -90, std::sqrt(50.0), 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curvature);
    double start = 0, sweep = 0, radius = 0;
    GetCurveArc(TDPoint{0, 0}, TDPoint{10, 0}, c.curvature, start, sweep, radius);
    EXPECT_NEAR(start, c.start, 1e-9);
    EXPECT_NEAR(sweep, c.sweep, 1e-9);
    EXPECT_NEAR(radius, c.radius, 1e-9);
    double middle = start + sweep / 2;
    middle -= 360 * std::floor(middle / 360);
    EXPECT_NEAR(middle, c.middle, 1e-9);

    double istart = 0, isweep = 0, iradius = 0;
    GetCurveArcInt(TPoint(0, 0), TPoint(10, 0), c.curvature, istart, isweep, iradius);
    EXPECT_EQ(istart, start);
    EXPECT_EQ(isweep, sweep);
    EXPECT_EQ(iradius, radius);
  }
}

// --- Perspective aspect ratio --------------------------------------------------

TEST(PolygonPerspective, ParallelogramUsesTheSideRatio) {
  const double centres[][2] = {{0, 0}, {100, 50}, {37.3, 911.7}, {-1000, 12345.678}, {0.1, 0.7}};
  for (const auto& c : centres) {
    SCOPED_TRACE(testing::Message() << c[0] << "," << c[1]);
    EXPECT_NEAR(PerspectiveRectAspectRatio(0, 100, 200, 100, 200, 0, 0, 0, c[0], c[1]), 2, 1e-12);
  }
  // Nothing to measure.
  EXPECT_EQ(PerspectiveRectAspectRatio(5, 5, 5, 5, 5, 5, 5, 5, 0, 0), 0);
}

// A real rectangle of 2 x 1 in space photographed by a pinhole camera: the
// ratio must come back from the picture alone.
TEST(PolygonPerspective, RecoversTheRatioOfAPhotographedRectangle) {
  struct Pose {
    double yaw, pitch, distance, cx, cy;
  } const poses[] = {{30, 20, 6, 320, 240}, {-25, 35, 4, 500, 300}, {50, -15, 8, 0, 0}};
  for (const auto& pose : poses) {
    SCOPED_TRACE(pose.yaw);
    const double a = pose.yaw * std::numbers::pi / 180, b = pose.pitch * std::numbers::pi / 180;
    // Width and height directions of the rectangle: orthonormal.
    const double u[3] = {std::cos(a), 0, std::sin(a)};
    const double v[3] = {-std::sin(a) * std::sin(b), std::cos(b), std::cos(a) * std::sin(b)};
    const double o[3] = {-1, -0.5, pose.distance};
    const double f = 800;
    auto project = [&](double w, double h, double& x, double& y) {
      double p[3];
      for (int i = 0; i < 3; ++i) p[i] = o[i] + w * u[i] + h * v[i];
      x = f * p[0] / p[2] + pose.cx;
      y = f * p[1] / p[2] + pose.cy;
    };
    double x1, y1, x2, y2, x3, y3, x4, y4;
    project(0, 1, x1, y1);  // P1 = P4 + height
    project(2, 1, x2, y2);
    project(2, 0, x3, y3);  // P3 = P4 + width
    project(0, 0, x4, y4);
    EXPECT_NEAR(PerspectiveRectAspectRatio(x1, y1, x2, y2, x3, y3, x4, y4, pose.cx, pose.cy), 2, 1e-6);
  }
}

// --- Simplification ----------------------------------------------------------

TEST(PolygonSimplify, LineToSquaredDistance) {
  EXPECT_DOUBLE_EQ(LineToSquaredDistance({0, 5}, {0, 0}, {10, 0}), 25);
  EXPECT_DOUBLE_EQ(LineToSquaredDistance({20, 3}, {0, 0}, {10, 0}), 9);  // the infinite line
  EXPECT_DOUBLE_EQ(LineToSquaredDistance({3, 4}, {0, 0}, {0, 0}), 25);   // to the point
}

TEST(PolygonSimplify, DPolyline) {
  struct Case {
    const char* name;
    TIEDPointArray in;
    double tolerance;
    bool closed;
    TIEDPointArray out;
  } const cases[] = {
      {"OpenTwoPoints", {{0, 0}, {1, 1}}, 10, false, {{0, 0}, {1, 1}}},
      {"OpenOnePoint", {{0, 0}}, 10, false, {}},
      {"ClosedTwoPoints", {{0, 0}, {1, 1}}, 10, true, {}},
      {"ClosedTriangleWithinTolerance", {{0, 0}, {10, 0}, {5, 1}}, 20, true, {}},
      {"OpenCollinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.5, false, {{0, 0}, {3, 0}}},
      {"OpenKeepsCorner", {{0, 0}, {5, 0.1}, {10, 0}, {10, 10}}, 1, false, {{0, 0}, {10, 0}, {10, 10}}},
      {"OpenEndsFixed", {{0, 0}, {10, 0}, {10, 0.1}}, 1, false, {{0, 0}, {10, 0.1}}},
      {"ClosedSquareDropsMidpoint",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       0.5,
       true,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // The first point goes; the ring is read out from where the walk
      // ended, here the input's last point.
      {"ClosedStartMoves",
       {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       0.5,
       true,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SimplifyDPolyline(c.in, c.tolerance, c.closed), c.out);
  }
}

// The count simplifier as plainly stepped: every tolerance 0.1, 0.2, ...
// gets its pass. The production code skips passes that change nothing.
TIEArrayOfTPoint PlainCountSimplify(int32_t maxPoints, TIEArrayOfTPoint pts) {
  if (pts.size() <= 2) return pts;
  const size_t target = size_t(std::max(maxPoints, 2));
  auto sq = [](const TPoint& a, const TPoint& b) {
    const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y;
    return dx * dx + dy * dy;
  };
  double t = 0.1;
  do {
    const double t2 = t * t;
    TIEArrayOfTPoint q{pts[0]};
    bool lastKept = false;
    for (size_t k = 1; k < pts.size(); ++k) {
      lastKept = sq(pts[k], q.back()) >= t2;
      if (lastKept) q.push_back(pts[k]);
    }
    if (!lastKept) q.push_back(pts.back());
    std::vector<bool> mark(q.size(), false);
    mark.front() = mark.back() = true;
    std::function<void(size_t, size_t)> dp = [&](size_t a, size_t b) {
      if (a + 1 >= b) return;
      const double sx = double(q[b].X) - q[a].X, sy = double(q[b].Y) - q[a].Y, len = sx * sx + sy * sy;
      size_t best = a;
      double bestD = -1;
      for (size_t k = a + 1; k < b; ++k) {
        const double px = double(q[k].X) - q[a].X, py = double(q[k].Y) - q[a].Y, tt = px * sx + py * sy;
        double d;
        if (tt <= 0)
          d = px * px + py * py;
        else if (len <= tt)
          d = sq(q[k], q[b]);
        else
          d = (px - sx * (tt / len)) * (px - sx * (tt / len)) + (py - sy * (tt / len)) * (py - sy * (tt / len));
        if (d > bestD) bestD = d, best = k;
      }
      if (bestD > t2) {
        mark[best] = true;
        dp(a, best);
        dp(best, b);
      }
    };
    dp(0, q.size() - 1);
    TIEArrayOfTPoint r;
    for (size_t k = 0; k < q.size(); ++k)
      if (mark[k]) r.push_back(q[k]);
    pts = r;
    t += 0.1;
  } while (pts.size() > target);
  return pts;
}

TEST(PolygonSimplify, ToCountEdgeCases) {
  TIEArrayOfTPoint two{{1, 1}, {1, 1}};
  SimplifyPolylineToCount(1, two);
  EXPECT_EQ(two, (TIEArrayOfTPoint{{1, 1}, {1, 1}}));

  TIEArrayOfTPoint zigzag{{0, 0}, {5, 3}, {10, 0}, {15, 3}, {20, 0}};
  SimplifyPolylineToCount(1, zigzag);  // works toward 2
  EXPECT_EQ(zigzag, (TIEArrayOfTPoint{{0, 0}, {20, 0}}));

  // One pass always runs, even when the list is already short enough: it
  // drops the duplicate and the collinear points.
  TIEArrayOfTPoint line{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
  SimplifyPolylineToCount(10, line);
  EXPECT_EQ(line, (TIEArrayOfTPoint{{0, 0}, {3, 0}}));
}

TEST(PolygonSimplify, ToCountMatchesPlainStepping) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> coord(0, 60), len(3, 30);
  for (int trial = 0; trial < 60; ++trial) {
    TIEArrayOfTPoint pts(size_t(len(rng)));
    for (TPoint& p : pts) p = TPoint(coord(rng), coord(rng));
    for (int32_t maxPoints : {2, 3, 5, 8}) {
      TIEArrayOfTPoint ours = pts;
      SimplifyPolylineToCount(maxPoints, ours);
      const TIEArrayOfTPoint plain = PlainCountSimplify(maxPoints, pts);
      ASSERT_EQ(ours, plain) << "trial " << trial << " max " << maxPoints;
      EXPECT_LE(ours.size(), size_t(maxPoints));
      EXPECT_EQ(ours.front(), pts.front());
      EXPECT_EQ(ours.back(), pts.back());
    }
  }
}

TEST(PolygonSimplify, ToCountFinishesOnPointsSpreadOverTheWholeRange) {
  TIEArrayOfTPoint pts{{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000},
                       {2000000000, -2000000000}, {0, 0}};
  SimplifyPolylineToCount(2, pts);
  EXPECT_EQ(pts, (TIEArrayOfTPoint{{-2000000000, -2000000000}, {0, 0}}));
}

}  // namespace
