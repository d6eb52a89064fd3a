// Work bitmaps, regions, clip-and-copy and the nearest-pixel stretch, with
// the canvas operations that overlays and transitions rely on.
#include "platform/widgets/canvas/region.h"
#include "platform/widgets/canvas/stretch.h"
#include "platform/widgets/canvas/work_bitmap.h"

#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// 0x00BBGGRR of a work bitmap pixel.
TColor At(TWorkBitmap& b, int x, int y) {
  const uint32_t p = b.Row(y)[x];
  return TColor(((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16));
}

TEST(WorkBitmap, IsThirtyTwoBitWithRowsAndFill) {
  TWorkBitmap b(5, 3);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  b.Fill(clRed);
  EXPECT_EQ(At(b, 4, 2), clRed);
  EXPECT_EQ(b.Row(1)[0] & 0xFFFFFFu, 0xFF0000u);  // b, g, r, x in memory
  TBitmap small(2, 2);
  small.SetPixelFormat(pf24bit);
  small.Canvas()->Brush()->Color = clBlue;
  small.Canvas()->FillRect(TRect(0, 0, 2, 2));
  b.AssignBitmap(small);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(At(b, 1, 1), clBlue);
}

TEST(WorkBitmap, LockKeepsTwoThreadsApart) {
  TWorkBitmap b(64, 64);
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  auto work = [&](TColor c) {
    for (int i = 0; i < 50; ++i) {
      TWorkBitmapLock lock(b);
      if (++inside > 1) overlap = true;
      b.Fill(c);
      --inside;
    }
  };
  std::thread t1(work, clRed), t2(work, clBlue);
  t1.join();
  t2.join();
  EXPECT_FALSE(overlap);
  {
    TWorkBitmapLock outer(b);
    TWorkBitmapLock inner(b);  // recursive on one thread
  }
  EXPECT_TRUE(b.TryLock());
  b.Unlock();
}

TEST(Canvas, NotXorTwiceRestoresAndTextOutDraws) {
  TWorkBitmap b(40, 20);
  b.Fill(clWhite);
  TCanvas* c = b.Canvas();
  c->Pen()->Mode = pmNotXor;
  c->Pen()->Color = clBlack;
  c->Brush()->Style = bsClear;
  c->Rectangle(2, 2, 30, 15);
  EXPECT_NE(At(b, 2, 2), clWhite);  // the rubber band shows
  c->Rectangle(2, 2, 30, 15);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(At(b, x, y), clWhite) << x << "," << y;
  c->Pen()->Mode = pmCopy;
  c->Font()->Color = clBlack;
  c->TextOut(1, 1, QStringLiteral("W"));
  bool dark = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) dark = dark || (At(b, x, y) & 0xFF) < 128;
  EXPECT_TRUE(dark);
}

TEST(Region, ShapesCombinationsAndBounds) {
  const TRegion rect = TRegion::Rect(0, 0, 10, 10);
  EXPECT_TRUE(rect.Contains(9, 9));
  EXPECT_FALSE(rect.Contains(10, 5));  // right edge outside
  EXPECT_EQ(rect.Bounds(), TRect(0, 0, 10, 10));
  EXPECT_TRUE(TRegion::Rect(5, 5, 5, 9).IsEmpty());

  const TRegion ellipse = TRegion::Ellipse(0, 0, 20, 10);
  EXPECT_TRUE(ellipse.Contains(10, 5));
  EXPECT_FALSE(ellipse.Contains(0, 0));
  EXPECT_FALSE(ellipse.Contains(19, 9));
  EXPECT_EQ(ellipse.Bounds(), TRect(0, 0, 20, 10));

  const TRegion round = TRegion::RoundRect(0, 0, 20, 20, 8, 8);
  EXPECT_FALSE(round.Contains(0, 0));
  EXPECT_TRUE(round.Contains(10, 0));
  EXPECT_TRUE(round.Contains(0, 10));
  EXPECT_TRUE(TRegion::RoundRect(0, 0, 10, 10, 0, 0).Contains(0, 0));

  const TRegion tri = TRegion::Polygon({{0, 0}, {20, 0}, {0, 20}});
  EXPECT_TRUE(tri.Contains(2, 2));
  EXPECT_FALSE(tri.Contains(18, 18));
  EXPECT_TRUE(TRegion::Polygon({{0, 0}, {5, 5}}).IsEmpty());

  // A cut-out: the whole picture exclusive-or a centre square.
  TRegion frame = TRegion::Rect(0, 0, 30, 30);
  frame.Combine(TRegion::Rect(10, 10, 20, 20), rgnXor);
  EXPECT_TRUE(frame.Contains(5, 5));
  EXPECT_FALSE(frame.Contains(15, 15));
  EXPECT_TRUE(TRegion::Combined(rect, TRegion::Rect(5, 5, 15, 15), rgnAnd).Contains(7, 7));
  EXPECT_FALSE(TRegion::Combined(rect, TRegion::Rect(5, 5, 15, 15), rgnAnd).Contains(2, 2));
  EXPECT_FALSE(TRegion::Combined(rect, TRegion::Rect(5, 5, 15, 15), rgnDiff).Contains(7, 7));
  EXPECT_TRUE(TRegion::Combined(rect, TRegion::Rect(5, 5, 15, 15), rgnOr).Contains(14, 14));
}

TEST(RegionBuilder, NothingAddedGivesNoRegionEmptyRectsAnEmptyOne) {
  TRegionBuilder builder;
  EXPECT_FALSE(builder.Build().has_value());
  builder.AddRect(3, 3, 3, 8);
  ASSERT_TRUE(builder.Build().has_value());
  EXPECT_TRUE(builder.Build()->IsEmpty());
  builder.AddRect(0, 0, 4, 4);
  builder.AddRect(2, 2, 6, 6);  // overlapping rectangles are fine
  const TRegion r = *builder.Build();
  EXPECT_TRUE(r.Contains(5, 5));
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_FALSE(r.Contains(0, 5));
  EXPECT_EQ(builder.Count(), 3);
  EXPECT_EQ(builder.Bounds(), TRect(0, 0, 6, 8));
  builder.Clear();
  EXPECT_FALSE(builder.Build().has_value());
}

TEST(CopyThroughRegion, ChangesOnlyThePixelsOfTheRegion) {
  for (TPixelFormat format : {pf32bit, pf24bit, pf16bit}) {
    TBitmap display(10, 10), picture(10, 10);
    display.SetPixelFormat(format);
    picture.SetPixelFormat(pf32bit);
    display.Canvas()->Brush()->Color = clWhite;
    display.Canvas()->FillRect(TRect(0, 0, 10, 10));
    picture.Canvas()->Brush()->Color = clBlack;
    picture.Canvas()->FillRect(TRect(0, 0, 10, 10));
    const TColor white = display.Canvas()->Pixels(5, 5);  // white as the format holds it
    CopyThroughRegion(display, picture, TRegion::Rect(2, 2, 5, 5));
    EXPECT_EQ(display.PixelFormat(), format);
    EXPECT_EQ(display.Canvas()->Pixels(3, 3), clBlack) << format;
    EXPECT_EQ(display.Canvas()->Pixels(5, 5), white) << format;
    EXPECT_EQ(display.Canvas()->Pixels(1, 1), white) << format;
  }
}

TEST(StretchNearest, GrowsPixelsIntoBlocksAndMirrors) {
  TWorkBitmap src(2, 2), dst(4, 4);
  src.Row(0)[0] = 0x000001;
  src.Row(0)[1] = 0x000002;
  src.Row(1)[0] = 0x000003;
  src.Row(1)[1] = 0x000004;
  StretchNearest(dst, 0, 0, 4, 4, src, 0, 0, 2, 2);
  const uint32_t grown[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Row(y)[x], grown[y][x]) << x << "," << y;

  dst.Fill(clBlack);
  StretchNearest(dst, 3, 0, -4, 2, src, 0, 0, 2, 2);  // runs leftward from column 3
  EXPECT_EQ(dst.Row(0)[3], 1u);
  EXPECT_EQ(dst.Row(0)[0], 2u);
  EXPECT_EQ(dst.Row(1)[2], 3u);

  // Shrinking takes every other pixel; off-bitmap parts are skipped.
  TWorkBitmap big(4, 1), one(2, 1);
  for (uint32_t i = 0; i < 4; ++i) big.Row(0)[i] = i + 10;
  StretchNearest(one, 0, 0, 2, 1, big, 0, 0, 4, 1);
  EXPECT_EQ(one.Row(0)[0], 11u);
  EXPECT_EQ(one.Row(0)[1], 13u);
  StretchNearest(one, -5, -5, 100, 100, big, 0, 0, 4, 1);
  StretchNearest(one, 0, 0, 2, 1, big, -3, 0, 10, 1);

  // Another format is converted; a bitmap stretched onto itself reads its old pixels.
  TBitmap rgb(2, 1);
  rgb.SetPixelFormat(pf24bit);
  rgb.Canvas()->SetPixels(0, 0, clRed);
  rgb.Canvas()->SetPixels(1, 0, clLime);
  TWorkBitmap wide(4, 1);
  StretchNearest(wide, TRect(0, 0, 4, 1), rgb, TRect(0, 0, 2, 1));
  EXPECT_EQ(At(wide, 1, 0), clRed);
  EXPECT_EQ(At(wide, 2, 0), clLime);
  StretchNearest(wide, 0, 0, 4, 1, wide, 2, 0, 2, 1);
  EXPECT_EQ(At(wide, 0, 0), clLime);
}

}  // namespace

#include "platform/graphics/graphic.h"

namespace {

TEST(Picture, ChangesOfItsGraphicAreChangesOfThePicture) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &picture);
    ++changes;
  };
  TBitmap* bitmap = picture.Bitmap();
  EXPECT_EQ(changes, 1);
  bitmap->SetSize(4, 4);
  EXPECT_EQ(changes, 2);
  bitmap->Canvas()->FillRect(TRect(0, 0, 2, 2));
  EXPECT_EQ(changes, 3);
  // While the owner's handler is detached nothing is reported.
  TNotifyEvent saved = picture.OnChange;
  picture.OnChange = nullptr;
  bitmap->SetSize(8, 8);
  picture.OnChange = saved;
  EXPECT_EQ(changes, 3);
}

}  // namespace

#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/image_list.h"

namespace {

TEST(Overlay, ImageListMarksBlendOverThePicture) {
  TCustomImageList marks(16, 16);
  FillImageList(marks, {"1", "2", "3", "4", "5", "Tag_Grey", "Tag_Blue", "Tag_Pink", "Tag_Orange", "Tag_Red"});
  TWorkBitmap back(40, 16);
  back.Fill(clWhite);
  marks.Draw(back.Canvas(), 16, 0, 9);  // the red tag right of the rating mark
  // The tag's body is red; its transparent corner leaves the picture white.
  const TColor body = At(back, 16 + 5, 8);
  EXPECT_GT(body & 0xFF, 0xC0);
  EXPECT_LT((body >> 8) & 0xFF, 0x80);
  EXPECT_EQ(At(back, 16, 0), clWhite);
  EXPECT_EQ(At(back, 5, 8), clWhite) << "nothing drawn left of the mark";
  marks.Draw(back.Canvas(), 0, 0, 99);
  marks.Draw(nullptr, 0, 0, 0);
  EXPECT_EQ(At(back, 5, 8), clWhite);
}

}  // namespace
