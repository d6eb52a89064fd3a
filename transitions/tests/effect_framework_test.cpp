// The frame renderer, the regions, the block transfers and the pixel
// routines, checked against plain per-pixel reckonings of the same rules.
#include "transitions/effect_framework.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// A W x H 32-bit bitmap whose every pixel tells where it came from: the
// picture's tag in the top byte, then x and y.
std::unique_ptr<TBitmap> Tagged(int32_t W, int32_t H, uint8_t Tag) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint32_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) row[x] = (uint32_t(Tag) << 24) | (uint32_t(x & 0xFFF) << 12) | uint32_t(y & 0xFFF);
  }
  return b;
}

uint32_t PixelAt(const TBitmap& B, int32_t X, int32_t Y) { return static_cast<const uint32_t*>(B.ScanLine(Y))[X]; }

// Whether two regions hold the same pixels (however each is cut into bands).
bool SameRegion(const QRegion& A, const QRegion& B) { return A.xored(B).isEmpty(); }

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.ScanLine(y), B.ScanLine(y), size_t(A.Width()) * 4) != 0) return false;
  return true;
}

TEST(ProgressInPixels, TheLongerSideCarriesThePercentage) {
  struct Case {
    int32_t W, H, Progress, X, Y;
  } cases[] = {{300, 200, 50, 150, 100}, {200, 300, 50, 100, 150}, {256, 256, 33, 84, 84},
               {400, 300, 99, 396, 297}, {1, 1, 50, 1, 1},         {0, 0, 50, 0, 0}};
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    ProgressInPixels(c.W, c.H, c.Progress, x, y);
    EXPECT_EQ(x, c.X) << c.W << "x" << c.H << " at " << c.Progress;
    EXPECT_EQ(y, c.Y) << c.W << "x" << c.H << " at " << c.Progress;
  }
}

// Every style the table holds: 0 shows exactly the old picture, 100 exactly
// the new one, and no progress in between reads or writes outside the
// bitmaps, down to a single pixel and a single row or column.
TEST(RenderFrame, EveryStyleStartsOldEndsNewAndStaysInside) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {33, 17}, {64, 48}};
  for (auto [w, h] : sizes) {
    auto old = Tagged(w, h, 1), pic = Tagged(w, h, 2);
    for (TShowStyle style = 0; style <= kTransitionStyleCount; ++style) {
      if (style > 0 && TVEffects()[size_t(style - 1)].Proc == nullptr) continue;
      TEffectContext context;
      TBitmap display;
      display.SetPixelFormat(pf32bit);
      display.SetSize(w, h);
      RenderTransitionFrame(context, &display, pic.get(), old.get(), style, 0, {});
      EXPECT_TRUE(SamePixels(display, *old)) << "style " << style << " at 0, " << w << "x" << h;
      RenderTransitionFrame(context, &display, pic.get(), old.get(), style, 100, {});
      EXPECT_TRUE(SamePixels(display, *pic)) << "style " << style << " at 100, " << w << "x" << h;
      for (TPercent p : {1, 13, 50, 87, 99}) RenderTransitionFrame(context, &display, pic.get(), old.get(), style, p, {});
    }
  }
}

TEST(RenderFrame, HooksRunInOrderAndStyleZeroWithoutDrawingKeepsTheOldPicture) {
  auto old = Tagged(8, 8, 1), pic = Tagged(8, 8, 2);
  TBitmap display;
  display.SetPixelFormat(pf32bit);
  display.SetSize(8, 8);
  TEffectContext context;
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 60, {});
  EXPECT_TRUE(SamePixels(display, *old));

  std::string order;
  TFrameHooks hooks;
  hooks.BeforeNewFrame = [&](TBitmap*, TBitmap* Screen) {
    order += "B";
    EXPECT_TRUE(SamePixels(*Screen, *old)) << "a frame starts from the old picture";
  };
  hooks.CustomDraw = [&](TBitmap* Picture, TBitmap* Screen) {
    order += "C";
    CopyBlock(Screen, 0, 0, 4, 8, Picture, 0, 0);
  };
  hooks.AfterNewFrame = [&](TBitmap*, TBitmap*) { order += "A"; };
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 60, hooks);
  EXPECT_EQ(order, "BCA");
  EXPECT_EQ(PixelAt(display, 3, 5), PixelAt(*pic, 3, 5));
  EXPECT_EQ(PixelAt(display, 4, 5), PixelAt(*old, 4, 5));
  order.clear();
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 0, 100, hooks);
  EXPECT_EQ(order, "BA") << "at 100 the picture is copied, not drawn by the application";
}

// The block styles' cases with a known answer.
TEST(BlockStyles, KnownFrames) {
  auto old = Tagged(400, 300, 1), pic = Tagged(400, 300, 2);
  TBitmap display;
  display.SetPixelFormat(pf32bit);
  display.SetSize(400, 300);
  TEffectContext context;
  // 3 at 50: the left half of the new picture fills the right half.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 3, 50, {});
  EXPECT_EQ(PixelAt(display, 199, 10), PixelAt(*old, 199, 10));
  EXPECT_EQ(PixelAt(display, 200, 10), PixelAt(*pic, 0, 10));
  EXPECT_EQ(PixelAt(display, 399, 299), PixelAt(*pic, 199, 299));
  // 12 at 99 (X = 396): the sides show the new picture, four middle columns the old.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 12, 99, {});
  for (int32_t x : {0, 197, 202, 399}) EXPECT_EQ(PixelAt(display, x, 7), PixelAt(*pic, x, 7)) << x;
  for (int32_t x : {198, 199, 200, 201}) EXPECT_EQ(PixelAt(display, x, 7), PixelAt(*old, x, 7)) << x;
  // 54 near the end: only the small middle rectangle keeps the old picture.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 54, 99, {});
  EXPECT_EQ(PixelAt(display, 0, 0), PixelAt(*pic, 0, 0));
  EXPECT_EQ(PixelAt(display, 199, 149), PixelAt(*old, 199, 149));
  // 14 (unroll from the left) at 50: the uncovered part is exact and the
  // roll beyond it shows the mirrored strip after it, shaded.
  RenderTransitionFrame(context, &display, pic.get(), old.get(), 14, 50, {});
  EXPECT_EQ(PixelAt(display, 199, 20), PixelAt(*pic, 199, 20));
  EXPECT_EQ(PixelAt(display, 240, 20), PixelAt(*old, 240, 20)) << "the roll is a tenth of the width";
  EXPECT_NE(PixelAt(display, 220, 20), PixelAt(*old, 220, 20));
}

TEST(StretchBlock, MirroredExtentsCoverTheSamePixels) {
  auto src = Tagged(10, 1, 2);
  TBitmap dst;
  dst.SetPixelFormat(pf32bit);
  dst.SetSize(10, 1);
  std::memset(dst.Bits(), 0, 40);
  // Runs leftward from x = 5: pixels 5, 4, 3 take source 0, 1, 2.
  StretchBlock(&dst, 5, 0, -3, 1, src.get(), 0, 0, 3, 1);
  EXPECT_EQ(PixelAt(dst, 5, 0), PixelAt(*src, 0, 0));
  EXPECT_EQ(PixelAt(dst, 3, 0), PixelAt(*src, 2, 0));
  EXPECT_EQ(PixelAt(dst, 2, 0), 0u);
  EXPECT_EQ(PixelAt(dst, 6, 0), 0u);
  // A doubling stretch takes each source pixel twice; a source partly
  // outside the bitmap leaves those destination pixels alone.
  std::memset(dst.Bits(), 0, 40);
  StretchBlock(&dst, 0, 0, 6, 1, src.get(), 8, 0, 3, 1);
  EXPECT_EQ(PixelAt(dst, 0, 0), PixelAt(*src, 8, 0));
  EXPECT_EQ(PixelAt(dst, 1, 0), PixelAt(*src, 8, 0));
  EXPECT_EQ(PixelAt(dst, 3, 0), PixelAt(*src, 9, 0));
  EXPECT_EQ(PixelAt(dst, 4, 0), 0u);
  // A block moved onto itself reads the block as it was.
  CopyBlock(src.get(), 1, 0, 9, 1, src.get(), 0, 0);
  EXPECT_EQ(PixelAt(*src, 9, 0), (2u << 24) | (8u << 12));
}

// The banded union against a pixel-by-pixel one, over random sets of
// overlapping, touching and empty rectangles.
TEST(RegionOfRects, EqualsThePixelUnion) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> at(-5, 40), size(0, 15);
    std::vector<TRect> rects;
    const int count = int(seed % 13) + 1;
    for (int i = 0; i < count; ++i) {
      const int32_t l = at(random), t = at(random);
      rects.emplace_back(l, t, l + size(random), t + size(random));
    }
    const QRegion region = RegionOfRects(rects);
    for (int32_t y = -6; y < 58; ++y)
      for (int32_t x = -6; x < 58; ++x) {
        bool inside = false;
        for (const TRect& r : rects) inside |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        ASSERT_EQ(region.contains(QPoint(x, y)), inside) << "seed " << seed << " at " << x << "," << y;
      }
  }
}

TEST(ComplexRegion, NothingAddedIsNoRegionAndEmptyRectanglesAnEmptyOne) {
  TComplexRegion region;
  EXPECT_EQ(region.CreateRegion(), nullptr);
  EXPECT_EQ(region.Bounds(), TRect(INT_MAX, INT_MAX, -INT_MAX, -INT_MAX));
  region.AddRect(5, 5, 5, 9);
  region.AddRect(1, 2, 0, 2);
  const TEffectRegion made = region.CreateRegion();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isEmpty());
  EXPECT_EQ(region.Bounds(), TRect(1, 2, 5, 9));
  EXPECT_EQ(region.Capacity(), 500);
  for (int i = 0; i < 499; ++i) region.AddRect(0, 0, 1, 1);
  EXPECT_EQ(region.Capacity(), 1000) << "grown by 500 rectangles at a time";
  region.Clear();
  EXPECT_EQ(region.Count(), 0);
  EXPECT_EQ(region.CreateRegion(), nullptr);
}

TEST(BarRegion, PhasesFillEvenThenOddBars) {
  const int32_t w = 200, h = 100, s = 100 / 50 + 1;  // bars 3 rows thick
  const TEffectRegion first = BarRegion(w, 0, w, h, 4, 0);
  ASSERT_NE(first, nullptr);
  for (int32_t y = 0; y < h; ++y) {
    const bool even = (y / s) % 2 == 0;
    EXPECT_EQ(first->contains(QPoint(0, y)), even) << y;
    EXPECT_EQ(first->contains(QPoint(w - 1, y)), even) << y;
  }
  const TEffectRegion both = BarRegion(2 * w, 0, w, h, 4, 0);
  EXPECT_TRUE(SameRegion(*both & QRegion(0, 0, w, h), QRegion(0, 0, w, h))) << "at twice the width every bar is full";
  EXPECT_EQ(BarRegion(2 * w, 0, w, h, 0, 0), nullptr) << "no direction, no rectangles";
}

TEST(ShredAndSpeckleRegions, NoJitterOnceTheEdgeIsReached) {
  TEffectContext context;
  context.Random.Seed = 12345;
  const QRegion whole(0, 0, 120, 80);
  for (int32_t kind : {1, 2}) {
    TEffectRegion shred = UnevenShredRegion(context, 120, 0, 120, 80, kind, 0);
    ASSERT_NE(shred, nullptr);
    EXPECT_TRUE(SameRegion(*shred & whole, whole)) << "shred kind " << kind;
    EXPECT_EQ(shred->boundingRect().right(), 119) << "shred kind " << kind;
    TEffectRegion speckle = SpeckleRegion(context, 120, 0, 120, 80, kind, 0);
    ASSERT_NE(speckle, nullptr);
    EXPECT_TRUE(SameRegion(*speckle & whole, whole)) << "speckle kind " << kind;
    EXPECT_EQ(speckle->boundingRect().left(), 0) << "no loose cells beyond the edges, kind " << kind;
  }
  // Before the edge the shreds jitter: two frames at one progress differ.
  const TEffectRegion a = UnevenShredRegion(context, 60, 0, 120, 80, 2, 0);
  const TEffectRegion b = UnevenShredRegion(context, 60, 0, 120, 80, 2, 0);
  EXPECT_FALSE(SameRegion(*a, *b));
}

TEST(SectorRegion, FanFromTheCentre) {
  // Steps 4 from 0 to pi: the centre and the points at 0, pi/4, pi/2 and
  // 3 pi/4 (the last one a step short of pi), so the lower half-disc up to
  // the 3 pi/4 ray.
  const TEffectRegion sector = SectorRegion(50, 50, 40, 0.0, M_PI, 4);
  ASSERT_NE(sector, nullptr);
  EXPECT_TRUE(sector->contains(QPoint(70, 55)));
  EXPECT_TRUE(sector->contains(QPoint(50, 80)));
  EXPECT_FALSE(sector->contains(QPoint(50, 30))) << "nothing above the centre";
  EXPECT_FALSE(sector->contains(QPoint(25, 55))) << "nothing past the last ray";
}

TEST(PixelRoutines, ShadeBlendAndRotate) {
  auto flat = [](int32_t W, int32_t H, uint32_t Value) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(W, H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) static_cast<uint32_t*>(b->ScanLine(y))[x] = Value;
    return b;
  };
  // A band of one row has no ramp; a longer one darkens its first row by the
  // whole depth (its bottom row, walked first) and leaves the fourth byte.
  auto grey = flat(4, 10, 0x7F808080u);
  ShadeRows(grey.get(), 64, 2, 1);
  EXPECT_EQ(PixelAt(*grey, 0, 2), 0x7F808080u);
  ShadeRows(grey.get(), 64, 2, 6);
  EXPECT_EQ(PixelAt(*grey, 0, 7), 0x7F404040u);
  EXPECT_EQ(PixelAt(*grey, 0, 1), 0x7F808080u) << "rows outside the band stay";
  auto columns = flat(10, 2, 0x00101010u);
  ShadeColumns(columns.get(), 64, 0, 10);
  EXPECT_EQ(PixelAt(*columns, 0, 0), 0x00000000u) << "clamped at 0";

  auto dark = flat(3, 3, 0x11000000u), light = flat(3, 3, 0x22C8C8C8u);
  BlendRect(dark.get(), light.get(), 50, 0, 0, 2, 3);
  EXPECT_EQ(PixelAt(*dark, 1, 2), 0x11646464u) << "half way, fourth byte kept";
  EXPECT_EQ(PixelAt(*dark, 2, 2), 0x11000000u);

  // A half turn about (4, 4), rows counted from the bottom and pixels
  // measured from their far corner (the +1 of the rule): the destination's
  // (4, 4) takes the source's (3, 5), its (1, 1) the source's (6, 8); a
  // destination whose source lies outside keeps its pixel.
  auto src = Tagged(9, 9, 3), dst = flat(9, 9, 0x55);
  RotateBitmap(dst.get(), src.get(), 4, 4, M_PI);
  EXPECT_EQ(PixelAt(*dst, 4, 4), PixelAt(*src, 3, 5));
  EXPECT_EQ(PixelAt(*dst, 1, 1), PixelAt(*src, 6, 8));
  EXPECT_EQ(PixelAt(*dst, 8, 3), 0x55u);

  std::vector<TPoint> points = {{10, 0}, {0, 0}};
  RotatePoints(points, 0, 0, 0, M_PI / 2);
  EXPECT_EQ(points[0], TPoint(0, 10));
  EXPECT_EQ(points[1], TPoint(0, 0)) << "only points up to High turn";
}

TEST(EffectRandom, SeededDrawingPutsTheRunningSequenceBack) {
  TEffectContext context;
  context.Random.Seed = 0;
  EXPECT_EQ(context.Random.Next(100), 0u);  // seed 1
  EXPECT_EQ(context.Random.Seed, 1u);
  EXPECT_EQ(context.Random.Next(0), 0u);
  EXPECT_EQ(context.Random.Seed, 134775814u);
  context.PictureSeed = 77;
  uint32_t first = 0, again = 0;
  {
    TSeededDrawing seeded(context);
    first = context.Random.Next(1000);
  }
  EXPECT_EQ(context.Random.Seed, 134775814u);
  {
    TSeededDrawing seeded(context);
    again = context.Random.Next(1000);
  }
  EXPECT_EQ(first, again) << "the same numbers in every frame";
}

}  // namespace
