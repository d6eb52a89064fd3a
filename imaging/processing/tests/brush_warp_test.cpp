// The brush warp: the lattice and its cone-shaped displacement, the offset
// field, the boundary near edges, the end point taken on the border, the two
// resamplers (nearest with alpha, bilinear), EndWarp, the 32-bit format, and
// the Warp command with its overloads, selection, undo and argument checks.
#include "imaging/processing/geometry/brush_warp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

bool SamePixels(TIEBitmap& a, TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  const size_t bytes = size_t(a.Width()) * size_t(a.BitCount() / 8);
  for (int32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), bytes) != 0) return false;
  return true;
}

TEST(BrushWarp, LatticeMovesAsACone) {
  TIEBitmap b(1000, 1000, ie24RGB, 0.0);
  TIEWarper w(&b);
  w.BeginWarp(TPoint(100, 100), TPoint(10, 10));
  TIEWarperCanvas* lattice = w.Lattice();
  ASSERT_NE(lattice, nullptr);
  EXPECT_EQ(*lattice->GetBoundary(), (TIERectangle{80, 80, 40, 40}));
  EXPECT_EQ(w.warpedImagePosition(), TPoint(80, 80));
  ASSERT_EQ(lattice->GridPoints().size(), 5u);
  ASSERT_EQ(lattice->GridPoints()[0].size(), 5u);
  w.UpdateWarp(TPoint(110, 100));
  const auto& g = lattice->GridPoints();
  struct Case {
    int i, j;
    TPoint at;
  };
  // Reach 20: the centre moves by the whole drag against it, distance 10 by
  // half, distance 20 (the edges) not at all.
  for (const Case c : {Case{2, 2, {90, 100}}, Case{1, 2, {85, 100}}, Case{3, 2, {105, 100}}, Case{2, 1, {95, 90}},
                       Case{4, 2, {120, 100}}, Case{0, 2, {80, 100}}, Case{2, 0, {100, 80}},
                       // distance sqrt(200): 1 - 14.14/20 = 0.29 of the drag, truncated
                       Case{1, 1, {88, 90}}})
    EXPECT_EQ(g[size_t(c.i)][size_t(c.j)], c.at) << c.i << "," << c.j;
  // Content follows the drag: the centre shows what lay 10 pixels behind it.
  const TPointFArray2D& o = lattice->GetOffsetPoints();
  EXPECT_EQ(o.At(20, 20).X, 90);
  EXPECT_EQ(o.At(20, 20).Y, 100);
  // Half way between two lattice points the offset is interpolated.
  EXPECT_NEAR(o.At(15, 20).X, 87.5, 1e-6);  // optimised builds interpolate with a rounding of their own
}

TEST(BrushWarp, BoundaryIsCutAtTheImageEdges) {
  struct Case {
    TPoint centre;
    int32_t brush, W, H;
    TIERectangle boundary;
  };
  for (const Case c : {Case{{5, 5}, 10, 1000, 1000, {0, 0, 40, 40}}, Case{{95, 50}, 10, 100, 100, {75, 30, 25, 40}},
                       Case{{0, 0}, 1, 3, 3, {0, 0, 3, 3}}, Case{{500, 500}, 0, 1000, 1000, {500, 500, 0, 0}},
                       // a centre past the edge gives an empty square, never a negative one
                       Case{{150, 10}, 10, 100, 100, {100, 0, 0, 40}}}) {
    TIEBitmap b(c.W, c.H, ie24RGB, 0.0);
    TIEWarper w(&b);
    w.BeginWarp(c.centre, TPoint(c.brush, c.brush));
    EXPECT_EQ(*w.Lattice()->GetBoundary(), c.boundary) << c.centre.X << "," << c.centre.Y;
    EXPECT_EQ(int64_t(w.warpedImage()->Width()) * w.warpedImage()->Height(),
              int64_t(c.boundary.width) * c.boundary.height);
    w.UpdateWarp(TPoint(c.centre.X + 3, c.centre.Y));
  }
  // Near the top-left corner the reach grows to 35: the point (10, 10),
  // 7.07 from the centre, moves by 1 - 7.07 / 35 of the drag (by 6 with a
  // reach of 20).
  TIEBitmap b(1000, 1000, ie24RGB, 0.0);
  TIEWarper w(&b);
  w.BeginWarp(TPoint(5, 5), TPoint(10, 10));
  w.UpdateWarp(TPoint(15, 5));
  EXPECT_EQ(w.Lattice()->GridPoints()[1][1], TPoint(3, 10));
}

TEST(BrushWarp, ResizeGridGrowsTowardsAPointWithinTheImage) {
  struct Case {
    TPoint end;
    bool inside;
    TIERectangle after;
  };
  for (const Case c : {// left, by steps of 10
                       Case{{60, 100}, true, {60, 80, 60, 40}},
                       // down, and to the corner
                       Case{{100, 135}, true, {80, 80, 40, 60}},
                       Case{{0, 0}, true, {0, 0, 120, 120}},
                       // already inside: nothing grows, the lattice stays
                       Case{{100, 100}, true, {80, 80, 40, 40}},
                       // beyond the image: the boundary stays as it was
                       Case{{1500, 100}, false, {80, 80, 40, 40}},
                       Case{{100, -5}, false, {80, 80, 40, 40}}}) {
    TIEWarperCanvas lattice(TIERectangle{80, 80, 40, 40}, 1000, 1000);
    EXPECT_EQ(lattice.ResizeGrid(c.end), c.inside) << c.end.X << "," << c.end.Y;
    EXPECT_EQ(*lattice.GetBoundary(), c.after) << c.end.X << "," << c.end.Y;
    EXPECT_EQ(lattice.GetOffsetPoints().Width, c.after.width);
    EXPECT_EQ(lattice.GridPoints().size(), size_t((c.after.width + 9) / 10 + 1));
  }
}

TEST(BrushWarp, UpdatesAreIndependentAndClampedToTheBorder) {
  TIEBitmap b;
  proc_test::FillPattern(b, 200, 200);
  TIEWarper w(&b);
  w.BeginWarp(TPoint(100, 100), TPoint(10, 10));
  // A drag of length 0: the square of the image as it is.
  w.UpdateWarp(TPoint(100, 100));
  TIEBitmap square(40, 40, ie24RGB, 0.0);
  b.CopyRectTo(&square, 80, 80, 0, 0, 40, 40);
  EXPECT_TRUE(SamePixels(*w.warpedImage(), square));
  // The same end point twice gives the same pixels, whatever came between.
  w.UpdateWarp(TPoint(112, 95));
  TIEBitmap first;
  first.Assign(w.warpedImage());
  w.UpdateWarp(TPoint(90, 90));
  w.UpdateWarp(TPoint(112, 95));
  EXPECT_TRUE(SamePixels(*w.warpedImage(), first));
  // Far to the right the end point is the border's, on the line from the centre.
  w.UpdateWarp(TPoint(5000, 100));
  TIEBitmap far;
  far.Assign(w.warpedImage());
  w.UpdateWarp(TPoint(120, 100));
  EXPECT_TRUE(SamePixels(*w.warpedImage(), far));
  EXPECT_FALSE(SamePixels(*w.warpedImage(), square));
  // The copy is never written by the updates.
  EXPECT_TRUE(SamePixels(*w.OriginalImage(), b));
  // Before BeginWarp nothing happens.
  TIEWarper idle(&b);
  idle.UpdateWarp(TPoint(3, 3));
  idle.EndWarp();
  EXPECT_EQ(idle.warpedImage()->Width(), 0);
}

TEST(BrushWarp, ResamplersNearestAndBilinear) {
  TIEBitmap src(8, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) src.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 20), uint8_t(y * 30), uint8_t(x + y)});
  src.AlphaChannel()->SetPixels_ie8(0, 2, 77);
  TPointFArray2D off;
  off.Width = 3;
  off.Height = 1;
  off.Points = {TDPoint{-3.7, 2.2}, TDPoint{4.5, 0}, TDPoint{99, -5}};
  TIEBitmap dst(3, 1, ie24RGB, 0.0);
  ASSERT_TRUE(TIEWarper::OffsetFilter(&src, off, &dst));
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), src.GetPixels_ie24RGB(0, 2));  // truncated, then clamped
  EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0), src.GetPixels_ie24RGB(4, 0));
  EXPECT_EQ(dst.GetPixels_ie24RGB(2, 0), src.GetPixels_ie24RGB(7, 0));
  ASSERT_TRUE(dst.HasAlphaChannel(false));
  EXPECT_EQ(dst.GetAlpha(0, 0), 77);
  EXPECT_EQ(dst.GetAlpha(1, 0), 255);

  TIEBitmap smooth(3, 1, ie24RGB, 0.0);
  ASSERT_TRUE(TIEWarper::FilterSmooth(&src, off, &smooth));
  // (4.5, 0): pixels (4, 0) and (5, 0) alike.
  EXPECT_EQ(smooth.GetPixels_ie24RGB(1, 0), (TRGB{90, 0, 4}));
  // (99, -5): the last column; above the first row the two rows count alike.
  EXPECT_EQ(smooth.GetPixels_ie24RGB(2, 0), (TRGB{140, 15, 7}));
  EXPECT_FALSE(smooth.HasAlphaChannel(false));

  // Formats they cannot write, or sizes that do not match, write nothing.
  TIEBitmap gray(3, 1, ie8g, 0.0);
  TIEBitmap gsrc(8, 4, ie8g, 0.0);
  EXPECT_FALSE(TIEWarper::OffsetFilter(&gsrc, off, &gray));
  TIEBitmap wrong(2, 1, ie24RGB, 0.0);
  EXPECT_FALSE(TIEWarper::FilterSmooth(&src, off, &wrong));
}

TEST(BrushWarp, EndWarpWritesTheSmoothResultIntoTheCopy) {
  TIEBitmap b;
  proc_test::FillPattern(b, 60, 60);
  TIEWarper w(&b);
  w.BeginWarp(TPoint(30, 30), TPoint(5, 5));
  w.UpdateWarp(TPoint(36, 33));
  w.EndWarp();
  TIEBitmap square(20, 20, ie24RGB, 0.0);
  w.OriginalImage()->CopyRectTo(&square, 20, 20, 0, 0, 20, 20);
  EXPECT_TRUE(SamePixels(square, *w.warpedImage()));
  EXPECT_FALSE(SamePixels(*w.OriginalImage(), b));
  // Outside the square the copy is as it was.
  EXPECT_EQ(w.OriginalImage()->GetPixels_ie24RGB(5, 5), b.GetPixels_ie24RGB(5, 5));
}

TEST(BrushWarp, WarpCommandOverloadsSelectionAndFormats) {
  TIEBitmap a;
  proc_test::FillPattern(a, 80, 60);
  TIEBitmap b;
  b.Assign(&a);
  auto pa = TVazuzAdProc::CreateFromBitmap(&a);
  auto pb = TVazuzAdProc::CreateFromBitmap(&b);
  pa->SetAutoUndo(true);
  pa->Warp(TPoint(40, 30), TPoint(60, 30), 8);
  pb->Warp(TPoint(40, 30), 20, 0, 8);
  EXPECT_TRUE(SamePixels(a, b));
  ASSERT_EQ(pa->UndoCount(), 1);
  TIEUndoSource source;
  int32_t op = 0, index = 0;
  String caption;
  pa->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 137);
  EXPECT_EQ(caption, QStringLiteral("Warp"));
  // The stroke is what the warper gives on the image.
  TIEBitmap c;
  proc_test::FillPattern(c, 80, 60);
  TIEWarper w(&c);
  w.BeginWarp(TPoint(40, 30), TPoint(8, 8));
  w.UpdateWarp(TPoint(60, 30));
  w.warpedImage()->CopyRectTo(&c, 0, 0, w.warpedImagePosition().X, w.warpedImagePosition().Y,
                              w.warpedImage()->Width(), w.warpedImage()->Height());
  EXPECT_TRUE(SamePixels(a, c));

  // ie32RGB: the same colours as the 24-bit stroke, four bytes a pixel.
  TIEBitmap d;
  proc_test::FillPattern(d, 80, 60);
  d.SetPixelFormat(ie32RGB);
  auto pd = TVazuzAdProc::CreateFromBitmap(&d);
  pd->Warp(TPoint(40, 30), TPoint(60, 30), 8);
  ASSERT_EQ(d.PixelFormat(), ie32RGB);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const TRGBA p = d.GetPixels_ie32RGB(x, y);
      ASSERT_EQ((TRGB{p.b, p.g, p.r}), a.GetPixels_ie24RGB(x, y)) << x << "," << y;
    }
}

TEST(BrushWarp, WarpInsideTheSelectionOnly) {
  TSelectedPart s(60, 50, 10, 10, 39, 34);
  // Origin in the selection's coordinates.
  s.proc.Warp(TPoint(15, 12), TPoint(25, 12), 6);
  WarpCore(&s.region, TPoint(15, 12), TPoint(25, 12), 6);
  ASSERT_TRUE(s.ViewMatches());
  EXPECT_TRUE(s.RegionChanged());
}

TEST(BrushWarp, BadArgumentsAreRefusedWithoutUndo) {
  struct Case {
    TPoint origin;
    int32_t brush;
    const char* message;
  };
  for (const Case c : {Case{{-1, 5}, 5, "Warp origin outside the image"}, Case{{20, 5}, 5, "Warp origin outside the image"},
                       Case{{5, 10}, 5, "Warp origin outside the image"},
                       Case{{5, 5}, 0, "Warp brush size must be at least 1"},
                       Case{{5, 5}, -3, "Warp brush size must be at least 1"}}) {
    TIEBitmap b;
    proc_test::FillPattern(b, 20, 10);
    TIEBitmap before;
    before.Assign(&b);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    try {
      p->Warp(c.origin, TPoint(0, 0), c.brush);
      ADD_FAILURE() << "no exception for " << c.origin.X << "," << c.origin.Y;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
    }
    EXPECT_EQ(p->UndoCount(), 0);
    EXPECT_TRUE(SamePixels(b, before));
  }
  // A huge brush and a far destination stay within the image.
  TIEBitmap b;
  proc_test::FillPattern(b, 20, 10);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->Warp(TPoint(10, 5), 2147483647, 2147483647, 2147483647);
  EXPECT_EQ(b.Width(), 20);
}

}  // namespace
