#include "imaging/pixel/size_and_units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

struct FitCase {
  int32_t srcW, srcH, reqW, reqH;
  bool keepAspect;
  int32_t w, h;
};

const FitCase kFitCases[] = {
    // No request keeps the source size.
    {100, 50, 0, 0, false, 100, 50},
    {100, 50, -1, -1, true, 100, 50},
    // Both sides asked: that size, or fitted inside it keeping proportions.
    {100, 50, 200, 200, false, 200, 200},
    {100, 50, 200, 200, true, 200, 100},
    {100, 50, 50, 200, true, 50, 25},
    {50, 100, 200, 200, true, 100, 200},
    {100, 100, 30, 30, true, 30, 30},
    // A side never falls below 1.
    {1000, 1, 10, 10, true, 10, 1},
    // One side asked: the other follows the source's proportions.
    {100, 50, -1, 25, false, 50, 25},
    {100, 50, 40, -1, false, 40, 20},
    {100, 30, -1, 10, true, 33, 10},
    // A side of 0 with the other asked is treated like -1.
    {100, 50, 0, 25, false, 50, 25},
    {100, 50, 40, 0, false, 40, 20},
    // An empty source cannot give proportions: that side is 0, no division by 0.
    {0, 50, -1, 25, false, 0, 25},
    {100, 0, 40, -1, false, 40, 0},
    {0, 0, 40, 40, true, 40, 40},
    // Large values neither overflow nor leave the 32-bit range.
    {100000, 100000, INT_MAX, -1, false, INT_MAX, INT_MAX},
    {1, 100000, -1, INT_MAX, false, 21474, INT_MAX},
};

class FitSizeToBoxTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitSizeToBoxTest, Fits) {
  const FitCase& c = GetParam();
  int32_t w = -99, h = -99;
  FitSizeToBox(c.srcW, c.srcH, c.reqW, c.reqH, c.keepAspect, w, h);
  EXPECT_EQ(w, c.w);
  EXPECT_EQ(h, c.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitSizeToBoxTest, ::testing::ValuesIn(kFitCases));

TEST(PixelsToPoints, RoundsHalfToEven) {
  const struct {
    double pixels;
    int32_t points;
  } cases[] = {
      {96, 72}, {16, 12}, {0, 0},
      {2, 2},    // 1.5
      {6, 4},    // 4.5
      {10, 8},   // 7.5
      {-2, -2},  // -1.5
      {13.3, 10},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, INT_MAX},
      {-1e300, INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelsToPoints(c.pixels), c.points) << c.pixels;
}

TEST(PointDistance, EuclideanWithoutIntegerOverflow) {
  EXPECT_DOUBLE_EQ(PointDistance(TPoint(0, 0), TPoint(3, 4)), 5.0);
  EXPECT_DOUBLE_EQ(PointDistance(TPoint(3, 4), TPoint(0, 0)), 5.0);
  EXPECT_DOUBLE_EQ(PointDistance(TPoint(7, 7), TPoint(7, 7)), 0.0);
  // The coordinate differences alone exceed the 32-bit range here.
  EXPECT_DOUBLE_EQ(PointDistance(TPoint(INT_MIN, INT_MIN), TPoint(INT_MAX, INT_MAX)),
                   std::sqrt(2.0) * 4294967295.0);
}

}  // namespace
