#include "imaging/pixel/geometry.h"

#include "imaging/pixel/polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kSep = kPointSeparatorMoveTo;

// --- Rectangle and point tests -----------------------------------------------

struct OverlapCase {
  int32_t a[4], b[4];
  bool overlap;
  int32_t kind;  // ClassifyRectangleOverlap, both ordered
};

TEST(GeometryRects, OverlapAndClassification) {
  const OverlapCase cases[] = {
      {{0, 0, 10, 10}, {2, 2, 5, 5}, true, 2},        // B inside A
      {{0, 0, 10, 10}, {5, 5, 15, 15}, true, 1},      // corner of B in A
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true, 1},    // touching corners overlap
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false, 0},    // apart
      {{0, 0, 10, 10}, {-5, -5, 15, 15}, true, 0},    // A inside B
      {{0, 0, 10, 10}, {-5, 2, 15, 5}, true, 0},      // B crosses from side to side
      {{0, 0, 10, 10}, {-5, 2, 5, 5}, true, 1},       // B pokes in from the left
      {{0, 0, 10, 10}, {0, 0, 10, 10}, true, 2},      // equal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b[0] << "," << c.b[1] << "," << c.b[2] << "," << c.b[3]);
    EXPECT_EQ(RectanglesOverlap(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.overlap);
    // A's corners may come in any order.
    EXPECT_EQ(RectanglesOverlap(c.a[2], c.a[3], c.a[0], c.a[1], c.b[0], c.b[1], c.b[2], c.b[3]), c.overlap);
    EXPECT_EQ(ClassifyRectangleOverlap(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.kind);
  }
}

TEST(GeometryRects, PointInRectCountsBordersAndHonoursOrder) {
  EXPECT_TRUE(PointInRect(0, 0, 0, 0, 10, 10, false));
  EXPECT_TRUE(PointInRect(10, 10, 0, 0, 10, 10, false));
  EXPECT_FALSE(PointInRect(11, 5, 0, 0, 10, 10, false));
  // A reversed rectangle contains nothing unless the corners are sorted.
  EXPECT_FALSE(PointInRect(5, 5, 10, 10, 0, 0, false));
  EXPECT_TRUE(PointInRect(5, 5, 10, 10, 0, 0, true));
  EXPECT_TRUE(PointInRect(10, 0, 10, 10, 0, 0, true));
}

TEST(GeometryRects, PointInEllipse) {
  struct Case {
    int32_t x, y;
    TRect r;
    bool inside;
  } const cases[] = {
      {5, 5, {0, 0, 10, 10}, true},
      {0, 5, {0, 0, 10, 10}, true},   // on the ellipse
      {0, 0, {0, 0, 10, 10}, false},  // corner of the box
      {5, 5, {5, 0, 5, 10}, false},   // no width
      {5, 5, {0, 5, 10, 5}, false},   // no height
      {0, 5, {0, 0, 1, 10}, true},    // radius 0.5 still tests normally
      {1, 5, {0, 0, 1, 10}, true},
      {2, 5, {0, 0, 1, 10}, false},
      {5, 5, {10, 10, 0, 0}, true},   // reversed: radii negative, squares the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PointInEllipse(c.x, c.y, c.r), c.inside);
  }
}

TEST(GeometryRects, CenterRectInRectKeepsSize) {
  struct Case {
    int32_t outer[4], inner[4], expected[4];
  } const cases[] = {
      {{0, 0, 100, 50}, {0, 0, 20, 10}, {40, 20, 60, 30}},
      {{0, 0, 11, 11}, {0, 0, 2, 2}, {4, 4, 6, 6}},            // odd room: div truncates
      {{-10, -10, 0, 0}, {5, 5, 8, 8}, {-7, -7, -4, -4}},      // (10 - 3) div 2 = 3
      {{0, 0, 10, 10}, {0, 0, 13, 13}, {-1, -1, 12, 12}},      // larger inner: -3 div 2 = -1
  };
  for (const auto& c : cases) {
    int32_t x1 = c.inner[0], y1 = c.inner[1], x2 = c.inner[2], y2 = c.inner[3];
    CenterRectInRect(c.outer[0], c.outer[1], c.outer[2], c.outer[3], x1, y1, x2, y2);
    EXPECT_EQ(TRect(x1, y1, x2, y2), TRect(c.expected[0], c.expected[1], c.expected[2], c.expected[3]));
  }
}

// --- Fitting ---------------------------------------------------------------

struct FitCase {
  const char* name;
  int32_t srcW, srcH, boxW, boxH, boxX, boxY;
  bool enlarge, reduce, centerH, centerV;
  int32_t crop;
  bool fill;
  TRect expected;
};

class GeometryFitRectKeepAspect : public testing::TestWithParam<FitCase> {};

TEST_P(GeometryFitRectKeepAspect, Fits) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitRectKeepAspect(c.srcW, c.srcH, c.boxW, c.boxH, c.boxX, c.boxY, c.enlarge, c.reduce, c.centerH,
                              c.centerV, c.crop, c.fill),
            c.expected);
  // The options form fits alike, field for field.
  EXPECT_EQ(FitRectKeepAspect(c.srcW, c.srcH, c.boxW, c.boxH, c.boxX, c.boxY,
                              TFitOptions{c.enlarge, c.reduce, c.centerH, c.centerV, c.crop, c.fill}),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryFitRectKeepAspect,
    testing::Values(
        FitCase{"ReduceCentred", 400, 200, 100, 100, 0, 0, false, true, true, true, 0, false, {0, 25, 100, 75}},
        FitCase{"FillCentred", 400, 200, 100, 100, 0, 0, false, true, true, true, 0, true, {-50, 0, 150, 100}},
        FitCase{"NoReduceCentred", 400, 200, 100, 100, 0, 0, false, false, true, true, 0, false,
                {-150, -50, 250, 150}},
        // Centring truncates toward zero: Trunc(50 - 200.5) = -150.
        FitCase{"NoReduceOddTruncates", 401, 200, 100, 100, 0, 0, false, false, true, true, 0, false,
                {-150, -50, 251, 150}},
        FitCase{"NoEnlargeKeepsSize", 50, 50, 100, 100, 0, 0, false, true, false, false, 0, false, {0, 0, 50, 50}},
        FitCase{"Enlarge", 50, 50, 100, 100, 0, 0, true, true, false, false, 0, false, {0, 0, 100, 100}},
        FitCase{"BoxPosition", 400, 200, 100, 100, 10, 20, false, true, true, true, 0, false, {10, 45, 110, 95}},
        // Half to even: 4 x 1 at factor 0.5 gives a height of Round(0.5) = 0.
        FitCase{"RoundHalfToEven", 4, 1, 2, 2, 0, 0, false, true, false, false, 0, false, {0, 0, 2, 0}},
        // Factor 1.25: height Round(2.5) = 2, top Trunc(2.5 - 1) = 1.
        FitCase{"RoundHalfToEvenCentred", 4, 2, 5, 5, 0, 0, true, true, true, true, 0, false, {0, 1, 5, 3}},
        // Crop 20: factor 100 / 320, so 125 x Round(62.5) = 62.
        FitCase{"Crop20", 400, 200, 100, 100, 0, 0, false, true, false, false, 20, false, {0, 0, 125, 62}},
        // Crop 100: factor 1000 overflows the other side and falls back to it.
        FitCase{"Crop100", 400, 200, 100, 100, 0, 0, false, true, false, false, 100, false, {0, 0, 200, 100}},
        FitCase{"CropAbove100HeldAt100", 400, 200, 100, 100, 0, 0, false, true, false, false, 250, false,
                {0, 0, 200, 100}},
        FitCase{"ZeroSource", 0, 100, 100, 100, 7, 9, true, true, true, true, 0, false, {7, 9, 0, 0}},
        FitCase{"ZeroBox", 100, 100, 100, 0, 7, 9, true, true, true, true, 0, false, {7, 9, 0, 0}},
        // The overflowing side of a cover fit is held at the 32-bit end.
        FitCase{"HugeOverflowHeld", 1, 1000000, 1000000, 1, 0, 0, true, true, false, false, 0, true,
                {0, 0, 1000000, std::numeric_limits<int32_t>::max()}}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(GeometryFit, RectXYWHAndSize) {
  EXPECT_EQ(FitRectInRect(400, 200, TRect(10, 20, 110, 120), false, true, true, true, 0, false),
            TRect(10, 45, 110, 95));

  int32_t x = 10, y = 20, w = 100, h = 100;
  FitRectInRectXYWH(400, 200, x, y, w, h, false, true, true, true, 0, false);
  EXPECT_EQ(TRect(x, y, w, h), TRect(10, 45, 100, 50));

  // Nothing to fit: the box position stays with an empty size, not a size
  // of minus the position.
  x = 10, y = 20, w = 100, h = 100;
  FitRectInRectXYWH(0, 200, x, y, w, h, true, true, true, true, 0, false);
  EXPECT_EQ(TRect(x, y, w, h), TRect(10, 20, 0, 0));

  // The default options fit inside, centred on both axes, enlarging too.
  x = 10, y = 20, w = 100, h = 100;
  FitRectInRectXYWH(50, 25, x, y, w, h);
  EXPECT_EQ(TRect(x, y, w, h), TRect(10, 45, 100, 50));

  EXPECT_EQ(FitSizeKeepAspect(400, 200, 100, 100, false, false), TPoint(100, 50));
  EXPECT_EQ(FitSizeKeepAspect(400, 200, 100, 100, false, true), TPoint(200, 100));
  EXPECT_EQ(FitSizeKeepAspect(0, 200, 100, 100, true, false), TPoint(0, 0));
  EXPECT_EQ(FitSizeKeepAspect(50, 50, 100, 100, false, false), TPoint(50, 50));
  EXPECT_EQ(FitSizeKeepAspect(50, 50, 100, 100, true, false), TPoint(100, 100));
}

TEST(GeometryFit, AspectRectInArea) {
  struct Case {
    const char* name;
    TRect r;
    int32_t areaW, areaH, aspW, aspH;
    bool inside;
    TRect expected;
  } const cases[] = {
      {"CoverWidens", {0, 0, 100, 100}, 200, 200, 2, 1, false, {-50, 0, 150, 100}},
      {"InsideNarrows", {0, 0, 100, 100}, 200, 200, 2, 1, true, {0, 25, 100, 75}},
      // Height decides, then the result is pushed back into the area.
      {"InsidePushedBack", {150, 150, 250, 200}, 200, 200, 1, 1, true, {150, 150, 200, 200}},
      {"InsideLimitedToArea", {0, 0, 100, 100}, 100, 5, 10, 1, true, {25, 0, 75, 5}},
      // (100 - 103) div 2 truncates to -1, so y = 1.
      {"DivTruncatesTowardZero", {0, 0, 100, 103}, 200, 200, 1, 1, true, {0, 1, 100, 101}},
      {"NegativeStartClipped", {-10, -10, 50, 50}, 40, 40, 1, 1, true, {0, 0, 40, 40}},
      // No proportions: the rectangle as limited to the area.
      {"ZeroAspect", {-10, -10, 50, 50}, 40, 40, 0, 1, false, {0, 0, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitAspectRectInArea(c.r, c.areaW, c.areaH, c.aspW, c.aspH, c.inside), c.expected);
  }
}

// --- Angles --------------------------------------------------------------------

TEST(GeometryAngles, Normalize) {
  struct Case {
    double in, to360, to180;
  } const cases[] = {
      {-90, 270, -90}, {720, 0, 0},     {360, 0, 0},     {270, 270, -90},  {180, 180, 180},
      {-180, 180, -180}, {540, 180, 180}, {-540, 180, -180}, {190, 190, -170}, {359.5, 359.5, -0.5},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    double a = c.in;
    NormalizeAngle(a);
    EXPECT_DOUBLE_EQ(a, c.to360);
    double b = c.in;
    NormalizeAngle180(b);
    EXPECT_DOUBLE_EQ(b, c.to180);
  }
}

TEST(GeometryAngles, NormalizeNeverLeavesItsRangeNorHangs) {
  const double inputs[] = {-1e-20, 1e300, -1e300, 3.6e12 + 45, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")};
  for (double in : inputs) {
    SCOPED_TRACE(in);
    double a = in;
    NormalizeAngle(a);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
    double b = in;
    NormalizeAngle180(b);
    EXPECT_GE(b, -180);
    EXPECT_LE(b, 180);
  }
  double big = 3.6e12 + 45;
  NormalizeAngle(big);
  EXPECT_DOUBLE_EQ(big, 45);
}

TEST(GeometryAngles, NegateAndHue) {
  EXPECT_DOUBLE_EQ(NegateAngle180(90), -90);
  EXPECT_DOUBLE_EQ(NegateAngle180(270), 90);
  EXPECT_DOUBLE_EQ(NegateAngle180(-180), 180);

  struct Case {
    int32_t in, out;
  } const hues[] = {{-1, 359}, {360, 0}, {725, 5}, {359, 359}, {-360, 0},
                    {std::numeric_limits<int32_t>::min(), 232}, {std::numeric_limits<int32_t>::max(), 127}};
  for (const auto& c : hues) {
    int32_t a = c.in;
    WrapHue360(a);
    EXPECT_EQ(a, c.out) << c.in;
  }
}

// --- Rotation and transforms ---------------------------------------------------

TEST(GeometryRotation, RotatePointsTurnsCounterClockwiseOnScreen) {
  struct Case {
    TPoint p;
    double angle;
    TPoint centre, expected;
  } const cases[] = {
      {{10, 0}, 90, {0, 0}, {0, -10}},
      {{20, 10}, 90, {10, 10}, {10, 0}},
      {{20, 10}, -90, {10, 10}, {10, 20}},
      {{20, 10}, 180, {10, 10}, {0, 10}},
      {{10, 0}, 45, {0, 0}, {7, -7}},
  };
  for (const auto& c : cases) {
    std::vector<TPoint> pts{c.p};
    RotatePoints(pts, 1, c.angle, c.centre.X, c.centre.Y);
    EXPECT_EQ(pts[0], c.expected) << c.angle;
  }
}

TEST(GeometryRotation, RotatePointsSkipsSeparatorsAndHoldsCount) {
  std::vector<TPoint> pts{{10, 0}, {kSep, kSep}, {0, 10}, {5, 5}};
  RotatePoints(pts, 3, 90, 0, 0);
  EXPECT_EQ(pts[0], TPoint(0, -10));
  EXPECT_EQ(pts[1], TPoint(kSep, kSep));
  EXPECT_EQ(pts[2], TPoint(10, 0));
  EXPECT_EQ(pts[3], TPoint(5, 5));  // beyond Count

  std::vector<TPoint> one{{10, 0}};
  RotatePoints(one, 1000, 90, 0, 0);  // a count past the list is held to it
  EXPECT_EQ(one[0], TPoint(0, -10));
}

TEST(GeometryRotation, RotateDPoints) {
  std::vector<TDPoint> pts{{1, 0}, {double(kSep), double(kSep)}, {0, 1}};
  RotateDPoints(pts, -1, 90, 0, 0);
  EXPECT_EQ(pts[0], (TDPoint{1, 0}));

  RotateDPoints(pts, 2, 90, 0, 0);
  EXPECT_NEAR(pts[0].X, 0, 1e-12);
  EXPECT_NEAR(pts[0].Y, -1, 1e-12);
  EXPECT_EQ(pts[1], (TDPoint{double(kSep), double(kSep)}));
  EXPECT_NEAR(pts[2].X, 1, 1e-12);
  EXPECT_NEAR(pts[2].Y, 0, 1e-12);

  double x = 3, y = 1;
  RotateDPoint(x, y, 90, 1, 1);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, -1, 1e-12);
}

TEST(GeometryRotation, AboutCentroidTurnsTheSquareOntoItself) {
  std::vector<TDPoint> sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  RotateDPointsAboutCentroid(sq, 3, 90);
  const TDPoint expected[] = {{0, 2}, {0, 0}, {2, 0}, {2, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(sq[i].X, expected[i].X, 1e-12) << i;
    EXPECT_NEAR(sq[i].Y, expected[i].Y, 1e-12) << i;
  }
}

TEST(GeometryRotation, RotatedBoundsAndSizes) {
  TDRect b;
  GetRotatedRectBounds(TDRect{0, 0, 10, 20}, 90, TDPoint{0, 0}, b);
  EXPECT_NEAR(b.Left, 0, 1e-12);
  EXPECT_NEAR(b.Top, -10, 1e-12);
  EXPECT_NEAR(b.Right, 20, 1e-12);
  EXPECT_NEAR(b.Bottom, 0, 1e-12);

  struct Case {
    int32_t w, h;
    double angle;
    TPoint centreSize, intSize, extent;
  } const cases[] = {
      {100, 50, 90, {50, 100}, {50, 100}, {50, 100}},
      {100, 50, 0, {100, 50}, {100, 50}, {100, 50}},
      // Pixel corners (99, 49): 148 x 0.7071 + 1 = 105.65; the box itself
      // 150 x 0.7071 = 106.07.
      {100, 50, 45, {106, 106}, {106, 106}, {106, 106}},
      {100, 50, -90, {50, 100}, {50, 100}, {50, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    int32_t nw, nh;
    RotatedSizeCentre(c.w, c.h, TDPoint{0, 0}, c.angle, nw, nh);
    EXPECT_EQ(TPoint(nw, nh), c.centreSize);
    EXPECT_EQ(RotatedSizeInt(c.w, c.h, c.angle), c.intSize);
    EXPECT_EQ(RotatedExtent(c.w, c.h, c.angle), c.extent);
    const TDPoint s = RotatedSize(c.w, c.h, c.angle);
    EXPECT_NEAR(s.X, c.centreSize.X, 0.5);
    EXPECT_NEAR(s.Y, c.centreSize.Y, 0.5);
  }
  // The extent is taken from the offset to the centre.
  EXPECT_EQ(RotatedExtent(110, 60, 0, 10, 10), TPoint(100, 50));
  // Not rounded: 99 x 0.7071 + 49 x 0.7071 + 1.
  EXPECT_NEAR(RotatedSize(100, 50, 45).X, 148 * std::sqrt(0.5) + 1, 1e-9);
}

TEST(GeometryRotation, RotatedAspectRatio) {
  struct Case {
    double ratio, angle, expected;
  } const cases[] = {
      {2, 90, 0.5}, {2, 180, 2}, {2, 0, 2}, {2, 270, 0.5}, {2, 360, 2}, {0, 45, 0},
      {2, 179.6, 2},  // Round(179.6) = 180
      // Box 2000 x 1000 at 30: (1999 cos 30 + 999 sin 30 + 1) x (1999 sin 30 + 999 cos 30 + 1).
      {2, 30, 2232.0 / 1866.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RotatedAspectRatio(c.ratio, c.angle), c.expected) << c.angle;
}

TEST(GeometryTransforms, TransformAndDecompose) {
  double x = 1, y = 2;
  TransformDPoint(x, y, 2, 0, 0, 3, 10, 20);
  EXPECT_DOUBLE_EQ(x, 12);
  EXPECT_DOUBLE_EQ(y, 26);
  // Y' must use the X before the change.
  x = 1, y = 2;
  TransformDPoint(x, y, 0, 1, -1, 0, 0, 0);
  EXPECT_DOUBLE_EQ(x, -2);
  EXPECT_DOUBLE_EQ(y, 1);

  struct Case {
    double m[6];
    double tx, ty, sx, sy, angle;
  } const cases[] = {
      {{1, 0, 0, 1, 5, 7}, 5, 7, 1, 1, 0},
      {{0, 1, -1, 0, 0, 0}, 0, 0, 0, 0, 90},
      {{-1, 0, 0, 1, 0, 0}, 0, 0, -1, 1, 0},  // 180 + 180 for the mixed signs
      {{1, 0, 0, -1, 0, 0}, 0, 0, 1, -1, 0},  // -180 from atan2(-0, -1), plus 180
      {{-1, 0, 0, -1, 0, 0}, 0, 0, -1, -1, 180},
  };
  for (const auto& c : cases) {
    double tx, ty, sx, sy, angle;
    DecomposeMatrix(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], tx, ty, sx, sy, angle);
    EXPECT_DOUBLE_EQ(tx, c.tx);
    EXPECT_DOUBLE_EQ(ty, c.ty);
    EXPECT_DOUBLE_EQ(sx, c.sx);
    EXPECT_DOUBLE_EQ(sy, c.sy);
    EXPECT_NEAR(angle, c.angle, 1e-9);
    EXPECT_FALSE(std::signbit(angle));
  }
}

// --- Points along an angle -----------------------------------------------------

TEST(GeometryPointsAlongAngle, OffsetsTruncate) {
  struct Case {
    TPoint p;
    double rx, ry, angle;
    TPoint expected;
  } const cases[] = {
      {{10, 10}, 5, 5, 90, {10, 5}},
      {{10, 10}, 5, 5, 0, {15, 10}},
      {{10, 10}, 2.9, 2.9, 0, {12, 10}},
      {{10, 10}, 2.9, 2.9, 180, {8, 10}},  // toward zero, not down to 7
      {{0, 0}, 10, 5, 90, {0, -5}},
      {{0, 0}, 10, 5, 180, {-10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(OffsetPointByAngleXY(c.p, c.rx, c.ry, c.angle), c.expected);
    if (c.rx == c.ry) {
      EXPECT_EQ(OffsetPointByAngle(c.p, c.rx, c.angle), c.expected);
    }
  }
  const TDPoint e = DPointOnEllipse(TDPoint{1, 1}, 2, 3, 90);
  EXPECT_NEAR(e.X, 1, 1e-12);
  EXPECT_NEAR(e.Y, -2, 1e-12);
}

TEST(GeometryPointsAlongAngle, RectAngleLine) {
  struct Case {
    TRect r;
    int32_t angle;
    TPoint p1, p2;
  } const cases[] = {
      {{0, 0, 100, 100}, 0, {0, 50}, {100, 50}},
      {{0, 0, 100, 100}, 90, {50, 100}, {50, 0}},
      {{0, 0, 100, 100}, 180, {100, 50}, {0, 50}},
      {{0, 0, 100, 100}, 270, {50, 0}, {50, 100}},
      {{0, 0, 100, 100}, -90, {50, 0}, {50, 100}},
      {{0, 0, 100, 100}, 45, {0, 100}, {100, 0}},
      {{0, 0, 100, 100}, -45, {0, 0}, {100, 100}},
      // Wide box: the flat form leaves the box and falls back to the steep
      // one, keeping its direction.
      {{0, 0, 200, 100}, 30, {13, 100}, {187, 0}},
      // Tall box: the steep form falls back to the flat one.
      {{0, 0, 100, 200}, 60, {0, 187}, {100, 13}},
      {{10, 10, 10, 10}, 30, {10, 10}, {10, 10}},
      // Whole turns do not change the direction.
      {{0, 0, 100, 100}, 450, {50, 100}, {50, 0}},
      {{0, 0, 100, 100}, 540, {100, 50}, {0, 50}},
      {{0, 0, 100, 100}, -270, {50, 100}, {50, 0}},
      {{10, 0, 0, 10}, 0, {-1, -1}, {-1, -1}},
      {{0, 10, 10, 0}, 0, {-1, -1}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " in " << c.r.Right << "x" << c.r.Bottom);
    TPoint p1, p2;
    GetRectAngleLine(c.r, c.angle, p1, p2);
    EXPECT_EQ(p1, c.p1);
    EXPECT_EQ(p2, c.p2);
  }
}

// --- Interpolation -------------------------------------------------------------

TEST(GeometryInterpolation, Bilinear) {
  struct Case {
    double x, y;
    int32_t v00, v10, v01, v11, expected;
  } const cases[] = {
      {2.5, 0, 0, 100, 0, 100, 50},
      {-0.25, 0, 0, 100, 0, 100, 75},  // fraction 0.75
      {0, 0.5, 0, 0, 100, 100, 50},
      {0, -0.25, 0, 0, 100, 100, 75},
      {0.5, 0.5, 0, 100, 100, 200, 100},
      {1.0 / 3, 0, 0, 10, 0, 10, 3},
      {0.5, 0, 0, -5, 0, -5, -2},  // -2.5 truncates toward zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(BilinearInterpolate(c.x, c.y, c.v00, c.v10, c.v01, c.v11), c.expected) << c.x << "," << c.y;
}

}  // namespace
