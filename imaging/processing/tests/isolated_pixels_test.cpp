// Isolated-group removal: 1-bit groups with and without diagonals, groups
// beyond the rectangle, large groups, 24-bit colour replacement, the
// command's undo and progress.
#include "imaging/processing/morphology/isolated_pixels.h"

#include "imaging/processing/tests/bilevel_text.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

namespace {

using namespace bilevel_text;

TEST(IsolatedPixels, OneBitGroups) {
  struct {
    bool Diagonals;
    int32_t Count;
    char Centre;
  } cases[] = {{false, 1, '.'}, {true, 1, '#'}, {true, 2, '.'}};
  for (const auto& c : cases) {
    TIEBitmap b;
    auto img = Filled(5, 5, '.');
    img[2][2] = img[1][1] = '#';  // a diagonal pair
    FromText(b, img);
    IERemoveIsolatedPixels(&b, 0, 0, 5, 5, 0, c.Count, c.Diagonals, {}, nullptr);
    EXPECT_EQ(ToText(b)[2][2], c.Centre) << c.Diagonals << " " << c.Count;
  }
  // White noise value; a group reaching beyond the rectangle is measured as
  // a whole, and only pixels inside the rectangle ever change.
  TIEBitmap w;
  auto img = Filled(8, 3, '#');
  img[1][1] = '.';
  img[1][4] = img[1][5] = '.';
  FromText(w, img);
  IERemoveIsolatedPixels(&w, 0, 0, 5, 3, 1, 1, false, {}, nullptr);
  auto want = img;
  want[1][1] = '#';  // the pair at 4, 5 is two pixels: stays
  EXPECT_EQ(ToText(w), want);
  IERemoveIsolatedPixels(&w, 0, 0, 5, 3, 1, 2, false, {}, nullptr);
  want[1][4] = '#';  // removed, but column 5 lies outside the rectangle
  EXPECT_EQ(ToText(w), want);
  // Zero or negative counts change nothing.
  TIEBitmap z;
  FromText(z, {"...", ".#.", "..."});
  IERemoveIsolatedPixels(&z, 0, 0, 3, 3, 0, 0, false, {}, nullptr);
  IERemoveIsolatedPixels(&z, 0, 0, 3, 3, 0, -4, false, {}, nullptr);
  EXPECT_EQ(ToText(z)[1][1], '#');
}

TEST(IsolatedPixels, LargeGroupsNeedNoDeepStack) {
  // One black region of a million pixels with one white hole: the walk
  // must not recurse per pixel.
  TIEBitmap b(1000, 1000, ie1g, 0.0);
  b.SetPixels_ie1g(500, 500, true);
  IERemoveIsolatedPixels(&b, 0, 0, 1000, 1000, 1, 1, false, {}, nullptr);
  EXPECT_FALSE(b.GetPixels_ie1g(500, 500));
  TIEBitmap all(300, 300, ie1g, 0.0);
  IERemoveIsolatedPixels(&all, 0, 0, 300, 300, 0, 90000, true, {}, nullptr);
  for (int32_t y = 0; y < 300; y += 50) EXPECT_TRUE(all.GetPixels_ie1g(7, y));  // whole image is one group
}

TEST(IsolatedPixels, ColourGroups) {
  const TRGB blue{255, 0, 0}, red{0, 0, 255}, navy{128, 0, 0};
  struct {
    int32_t Reds, Count;
    bool Cleared;
  } cases[] = {{1, 1, true}, {2, 2, true}, {2, 1, false}};
  for (const auto& c : cases) {
    TIEBitmap b(6, 5, ie24RGB, 0.0);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) b.SetPixels_ie24RGB(x, y, blue);
    for (int32_t i = 0; i < c.Reds; ++i) b.SetPixels_ie24RGB(2 + i, 2, red);
    IERemoveIsolatedColorRegions(&b, 0, 0, 6, 5, c.Count, false, {}, nullptr);
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), c.Cleared ? blue : red) << c.Reds << " " << c.Count;
  }
  // Among the other colours of the first ring, the one nearest to the
  // pixel's own colour wins.
  TIEBitmap n(5, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) n.SetPixels_ie24RGB(x, y, x < 2 ? blue : navy);
  n.SetPixels_ie24RGB(2, 1, TRGB{140, 0, 0});  // close to navy
  EXPECT_EQ(IENearestOtherColor(&n, 2, 1), navy);
  // A single-colour image keeps its colour; two columns are left alone.
  TIEBitmap one(3, 3, ie24RGB, double(TColor(0x123456)));
  const TRGB before = one.GetPixels_ie24RGB(1, 1);
  IERemoveIsolatedColorRegions(&one, 0, 0, 3, 3, 9, true, {}, nullptr);
  EXPECT_EQ(one.GetPixels_ie24RGB(1, 1), before);
  EXPECT_EQ(IENearestOtherColor(&one, 1, 1), before);
  TIEBitmap two(6, 3, ie24RGB, 0.0);
  two.SetPixels_ie24RGB(1, 1, red);
  IERemoveIsolatedColorRegions(&two, 0, 0, 2, 3, 1, false, {}, nullptr);
  EXPECT_EQ(two.GetPixels_ie24RGB(1, 1), red);
}

TEST(IsolatedPixels, CommandAndUndo) {
  TFakeView view;
  FromText(view.Image, {".....", ".#...", ".....", "...#.", "....."});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  std::vector<int32_t> progress;
  proc.OnProgress = [&](TObject*, int32_t p) { progress.push_back(p); };
  proc.RemoveIsolatedPixels(0, 0, false);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_TRUE(progress.empty());
  view.Select(0, 0, 2, 2);
  proc.RemoveIsolatedPixels(0, 1, false);
  EXPECT_EQ(ToText(view.Image), (std::vector<std::string>{".....", ".....", ".....", "...#.", "....."}));
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Remove Isolated Pixels"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  // A colour request on a 1-bit image without conversion is refused.
  proc.SetAutoConvertFormat(false);
  proc.RemoveIsolatedPixels(5, 1, false);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.PixelFormat(), ie1g);
}

}  // namespace
