// Joining two images: placement and centring on the background, the search
// for the strip both images share, alpha over the background, other pixel
// formats, and a destination that is one of the inputs.
#include "imaging/processing/geometry/join_two_bitmaps.h"

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Place(TIEBitmap& b, int32_t w, int32_t h, TIEPixelFormat f, double fill = 0.0) {
  ASSERT_TRUE(b.Allocate(w, h, f, fill));
}

// A fixed pseudo-random byte sequence.
struct Bytes {
  uint32_t State;
  uint8_t Next() {
    State = State * 1664525u + 1013904223u;
    return uint8_t(State >> 24);
  }
};

void PaintNoise(TIEBitmap& b, uint32_t seed) {
  Bytes bytes{seed};
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixels(x, y, TRGB{bytes.Next(), bytes.Next(), bytes.Next()});
}

// Rows (or columns) From .. From + Count - 1 of Source copied over the same
// number starting at To of Dest.
void CopyRows(TIEBitmap& Source, int32_t From, TIEBitmap& Dest, int32_t To, int32_t Count) {
  Source.CopyRectTo(&Dest, 0, From, 0, To, Source.Width(), Count);
}

::testing::AssertionResult SameArea(TIEBitmap& A, int32_t ax, int32_t ay, TIEBitmap& B, int32_t bx, int32_t by,
                                    int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (!(A.GetPixels(ax + x, ay + y) == B.GetPixels(bx + x, by + y)))
        return ::testing::AssertionFailure() << "differs at " << x << ", " << y;
  return ::testing::AssertionSuccess();
}

class JoinTwoBitmapsTest : public ContainerSettingsTest {};

TEST_F(JoinTwoBitmapsTest, VerticalJoinPutsTheFirstOnTop) {
  TIEBitmap a, b, dest;
  Place(a, 100, 50, ie24RGB, double(clRed));
  Place(b, 100, 50, ie24RGB, double(clBlue));
  EXPECT_EQ(JoinTwoBitmaps(&dest, &a, &b, true, clWhite, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr), 0);
  ASSERT_EQ(dest.Width(), 100);
  ASSERT_EQ(dest.Height(), 100);
  EXPECT_EQ(dest.PixelFormat(), ie24RGB);
  EXPECT_EQ(dest.GetPixels(99, 49), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.GetPixels(0, 50), (TRGB{255, 0, 0}));
}

TEST_F(JoinTwoBitmapsTest, TheNarrowerImageIsCentredOnTheBackground) {
  TIEBitmap a, b, dest;
  Place(a, 100, 50, ie24RGB, double(clRed));
  Place(b, 80, 50, ie24RGB, double(clBlue));
  JoinTwoBitmaps(&dest, &a, &b, true, clLime, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr);
  ASSERT_EQ(dest.Width(), 100);
  EXPECT_EQ(dest.GetPixels(9, 60), (TRGB{0, 255, 0}));
  EXPECT_EQ(dest.GetPixels(10, 60), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.GetPixels(89, 99), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.GetPixels(90, 99), (TRGB{0, 255, 0}));
}

TEST_F(JoinTwoBitmapsTest, HorizontalJoinCentresAcrossTheHeight) {
  TIEBitmap a, b, dest;
  Place(a, 30, 20, ie24RGB, double(clRed));
  Place(b, 40, 10, ie24RGB, double(clBlue));
  JoinTwoBitmaps(&dest, &a, &b, false, clLime, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr);
  ASSERT_EQ(dest.Width(), 70);
  ASSERT_EQ(dest.Height(), 20);
  EXPECT_EQ(dest.GetPixels(29, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.GetPixels(30, 4), (TRGB{0, 255, 0}));
  EXPECT_EQ(dest.GetPixels(30, 5), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.GetPixels(69, 14), (TRGB{255, 0, 0}));
  EXPECT_EQ(dest.GetPixels(69, 15), (TRGB{0, 255, 0}));
}

// ---- The shared strip ----------------------------------------------------------------

struct StripCase {
  const char* Name;
  bool Vertical, Exhaustive;
  int32_t Shared;  // rows (columns) the end of the first repeats at the start of the second
  int32_t Expected;
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.Name; }

class JoinStripTest : public JoinTwoBitmapsTest, public ::testing::WithParamInterface<StripCase> {};

// Two noise images of 40 x 60 (vertical) whose strip is shown only once.
TEST_P(JoinStripTest, FindsTheSharedStripAndShowsItOnce) {
  const StripCase& c = GetParam();
  TIEBitmap a, b;
  const int32_t along = 60, across = 40;
  Place(a, c.Vertical ? across : along, c.Vertical ? along : across, ie24RGB);
  Place(b, a.Width(), a.Height(), ie24RGB);
  PaintNoise(a, 1);
  PaintNoise(b, 2);
  if (c.Shared > 0) {
    if (c.Vertical)
      CopyRows(a, along - c.Shared, b, 0, c.Shared);
    else
      a.CopyRectTo(&b, along - c.Shared, 0, 0, 0, c.Shared, across);
  }
  std::vector<int32_t> progress;
  const TIEProgressEvent onProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  TIEBitmap dest;
  const int32_t stripped =
      JoinTwoBitmaps(&dest, &a, &b, c.Vertical, clBlack, true, 0.99, c.Exhaustive, 0, 0.5, 1.0, onProgress, &dest);
  EXPECT_EQ(stripped, c.Expected);
  const int32_t kept = along - c.Expected;
  if (c.Vertical) {
    ASSERT_EQ(dest.Height(), kept + along);
    EXPECT_TRUE(SameArea(dest, 0, 0, a, 0, 0, across, kept));
    EXPECT_TRUE(SameArea(dest, 0, kept, b, 0, 0, across, along));
  } else {
    ASSERT_EQ(dest.Width(), kept + along);
    EXPECT_TRUE(SameArea(dest, 0, 0, a, 0, 0, kept, across));
    EXPECT_TRUE(SameArea(dest, kept, 0, b, 0, 0, along, across));
  }
  // The inputs are only read.
  EXPECT_EQ(a.Width(), c.Vertical ? across : along);
  // Progress climbs by strip height, up to 100 when the search runs to the end.
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  if (c.Exhaustive || c.Expected == 0) {
    EXPECT_EQ(progress.back(), 100);
  }
}

const StripCase kStripCases[] = {
    {"VerticalFirstMatch", true, false, 12, 12},
    {"VerticalMostSimilar", true, true, 12, 12},
    {"VerticalNothingShared", true, false, 0, 0},
    {"HorizontalFirstMatch", false, false, 7, 7},
    {"HorizontalMostSimilar", false, true, 7, 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, JoinStripTest, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(JoinTwoBitmapsTest, StripSearchWidensTheNarrowerImageFirst) {
  TIEBitmap a, b, dest;
  Place(a, 20, 30, ie24RGB);
  PaintNoise(a, 3);
  // b: the last 5 rows of a's middle 16 columns, then noise, 16 wide.
  Place(b, 16, 30, ie24RGB);
  PaintNoise(b, 4);
  a.CopyRectTo(&b, 2, 25, 0, 0, 16, 5);
  // Widened onto the background, b's strip only matches a's middle: the
  // two columns of a on either side keep it from reaching 0.99.
  EXPECT_EQ(JoinTwoBitmaps(&dest, &a, &b, true, clBlack, true, 0.99, false, 0, 0.5, 1.0, {}, nullptr), 0);
  EXPECT_EQ(dest.Height(), 60);
  EXPECT_EQ(JoinTwoBitmaps(&dest, &a, &b, true, clBlack, true, 0.85, false, 0, 0.5, 1.0, {}, nullptr), 5);
  EXPECT_EQ(dest.Height(), 55);
  EXPECT_EQ(dest.GetPixels(1, 40), (TRGB{}));  // the background beside b
}

// ---- Alpha, other formats and aliasing -----------------------------------------------------

TEST_F(JoinTwoBitmapsTest, AnImageWithAlphaBlendsOverTheBackground) {
  TIEBitmap a, b, dest;
  Place(a, 4, 2, ie24RGB, double(clRed));
  a.AlphaChannel()->Fill(0.0);
  a.SetAlpha(1, 0, 255);
  a.SetAlpha(2, 0, 128);
  Place(b, 4, 2, ie24RGB, double(clBlue));
  JoinTwoBitmaps(&dest, &a, &b, true, clWhite, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr);
  EXPECT_EQ(dest.GetPixels(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest.GetPixels(1, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.GetPixels(2, 0), (TRGB{127, 127, 255}));
  EXPECT_EQ(dest.GetPixels(0, 3), (TRGB{255, 0, 0}));
}

TEST_F(JoinTwoBitmapsTest, OtherFormatsAreDrawnInColour) {
  TIEBitmap grey, bits, dest;
  Place(grey, 3, 2, ie8g, 90);
  Place(bits, 3, 1, ie1g);
  bits.SetPixels_ie1g(2, 0, true);
  JoinTwoBitmaps(&dest, &grey, &bits, false, clRed, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr);
  ASSERT_EQ(dest.Width(), 6);
  ASSERT_EQ(dest.Height(), 2);
  EXPECT_EQ(dest.GetPixels(1, 1), (TRGB{90, 90, 90}));
  // The 1-row image sits in row 0 (offset (2 - 1) div 2 = 0), red below it.
  EXPECT_EQ(dest.GetPixels(5, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest.GetPixels(4, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(dest.GetPixels(4, 1), (TRGB{0, 0, 255}));
}

TEST_F(JoinTwoBitmapsTest, TheDestinationMayBeAnInput) {
  TIEBitmap a;
  Place(a, 5, 3, ie24RGB);
  PaintNoise(a, 9);
  TIEBitmap original;
  Place(original, 5, 3, ie24RGB);
  a.CopyRectTo(&original, 0, 0, 0, 0, 5, 3);
  JoinTwoBitmaps(&a, &a, &a, true, clBlack, false, 0.99, false, 0, 0.5, 1.0, {}, nullptr);
  ASSERT_EQ(a.Height(), 6);
  EXPECT_TRUE(SameArea(a, 0, 0, original, 0, 0, 5, 3));
  EXPECT_TRUE(SameArea(a, 0, 3, original, 0, 0, 5, 3));
}

}  // namespace
