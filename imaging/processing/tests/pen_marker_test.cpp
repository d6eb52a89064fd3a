// The marker pen: the dab's shape, the background test, the image border,
// alpha, very wide dabs and the repaint of an attached view.
#include "imaging/processing/drawing/pen_marker.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace proc_test;

constexpr double kPi = 3.14159265358979323846;
const TRGB kPaper{240, 250, 255};
const TRGB kInk{0, 0, 200};

bool Painted(TIEBitmap& b, int32_t x, int32_t y) {
  const TRGB p = b.GetPixels_ie24RGB(x, y);
  return p.r == kInk.r && p.g == kInk.g && p.b == kInk.b;
}

// The dab as its rings of points, point by point, every ring drawn.
void ReferenceDab(TIEBitmap& b, int32_t x, int32_t y, int32_t R, int32_t Tolerance) {
  auto paint = [&](int32_t px, int32_t py) {
    const TRGB p = b.GetPixels_ie24RGB(px, py);
    if (std::max({std::abs(p.r - kPaper.r), std::abs(p.g - kPaper.g), std::abs(p.b - kPaper.b)}) <= Tolerance)
      b.SetPixels_ie24RGB(px, py, kInk);
  };
  paint(x, y);
  for (int32_t r = 1; r <= R; ++r) {
    const int32_t n = 2 * int32_t(std::nearbyint(2 * kPi * r));
    for (int32_t k = 0; k < n; ++k) {
      const double a = 2 * kPi / n * k;
      paint(std::clamp(int32_t(std::nearbyint(x + std::cos(a) * r)), 0, b.Width() - 1),
            std::clamp(int32_t(std::nearbyint(y + std::sin(a) * r)), 0, b.Height() - 1));
    }
  }
}

TEST(PenMarker, DiscOfHalfTheWidth) {
  const struct {
    int32_t Width;
    double Reach;  // painted pixels lie within this distance
    int32_t Count;  // -1: not checked
  } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 5}, {9, 4.75, -1}, {-6, 0, 1}};
  for (const auto& c : cases) {
    TIEBitmap b(21, 21, ie24RGB, 0.0);
    b.Fill(double(TColor((kPaper.b << 16) | (kPaper.g << 8) | kPaper.r)));
    ASSERT_TRUE(IEPaintPenMarker(&b, 10, 10, c.Width, kInk, kPaper, 0));
    int32_t count = 0;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 21; ++x)
        if (Painted(b, x, y)) {
          ++count;
          EXPECT_LE(std::hypot(x - 10, y - 10), c.Reach + 1e-9) << c.Width << ": " << x << "," << y;
        }
    if (c.Count >= 0) {
      EXPECT_EQ(count, c.Count) << c.Width;
    }
    // The disc is whole: every pixel within R - 0.5 is painted.
    const int32_t R = c.Width / 2;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 21; ++x)
        if (std::hypot(x - 10, y - 10) <= R - 0.5) {
          EXPECT_TRUE(Painted(b, x, y)) << c.Width << ": " << x << "," << y;
        }
  }
}

TEST(PenMarker, OnlyPixelsCloseToTheBackgroundChange) {
  TIEBitmap b(15, 15, ie24RGB, 0.0);
  b.Fill(TColor(0xFFFFFF));
  b.SetPixels_ie24RGB(7, 7, TRGB{10, 10, 10});     // dark ink under the centre
  b.SetPixels_ie24RGB(8, 7, TRGB{255, 240, 250});  // 15 off white
  b.SetPixels_ie24RGB(6, 7, TRGB{255, 239, 250});  // 16 off white
  const TRGB white{255, 255, 255};
  ASSERT_TRUE(IEPaintPenMarker(&b, 7, 7, 4, kInk, white, 15));
  const TRGB centre = b.GetPixels_ie24RGB(7, 7);
  EXPECT_EQ(centre.r, 10);
  EXPECT_TRUE(Painted(b, 8, 7));
  EXPECT_FALSE(Painted(b, 6, 7));
  EXPECT_TRUE(Painted(b, 7, 9));
  // Tolerance 255: everything qualifies, a plain disc.
  TIEBitmap c(15, 15, ie24RGB, 0.0);
  c.SetPixels_ie24RGB(7, 7, TRGB{10, 10, 10});
  ASSERT_TRUE(IEPaintPenMarker(&c, 7, 7, 4, kInk, white, 255));
  EXPECT_TRUE(Painted(c, 7, 7));
  EXPECT_TRUE(Painted(c, 6, 7));
}

TEST(PenMarker, TheCornerClampsPointsToTheBorder) {
  const double paper = double(TColor((kPaper.b << 16) | (kPaper.g << 8) | kPaper.r));
  TIEBitmap ours(20, 20, ie24RGB, paper), want(20, 20, ie24RGB, paper);
  IEPaintPenMarker(&ours, 0, 0, 10, kInk, kPaper, 0);
  ReferenceDab(want, 0, 0, 5, 0);
  EXPECT_EQ(AllBytes(ours), AllBytes(want));
  for (int32_t i = 0; i <= 5; ++i) {
    EXPECT_TRUE(Painted(ours, i, 0)) << i;
    EXPECT_TRUE(Painted(ours, 0, i)) << i;
  }
  EXPECT_FALSE(Painted(ours, 6, 0));
  EXPECT_FALSE(Painted(ours, 5, 5));
}

TEST(PenMarker, VeryWideDabsPaintWhatEveryRingWould) {
  // Checkered paper: which pixels qualify matters, and the border gets
  // points from every ring beyond the image.
  const struct {
    int32_t W, H, X, Y;
  } cases[] = {{7, 5, 1, 3}, {9, 9, 4, 4}, {3, 12, 2, 0}, {1, 1, 0, 0}};
  for (const auto& c : cases) {
    TIEBitmap ours(c.W, c.H, ie24RGB, 0.0), want(c.W, c.H, ie24RGB, 0.0);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        const TRGB v = (x * 3 + y) % 4 == 0 ? TRGB{90, 90, 90} : kPaper;
        ours.SetPixels_ie24RGB(x, y, v);
        want.SetPixels_ie24RGB(x, y, v);
      }
    const int32_t diagonal = int32_t(std::ceil(std::hypot(c.W, c.H)));
    ReferenceDab(want, c.X, c.Y, 3 * diagonal + 20, 30);
    ASSERT_TRUE(IEPaintPenMarker(&ours, c.X, c.Y, std::numeric_limits<int32_t>::max(), kInk, kPaper, 30));
    EXPECT_EQ(AllBytes(ours), AllBytes(want)) << c.W << "x" << c.H;
  }
}

TEST(PenMarker, AlphaFormatsAndOutsideCentres) {
  TIEBitmap b(9, 9, ie24RGB, 0.0);
  b.AlphaChannel()->Fill(0.0);
  ASSERT_TRUE(IEPaintPenMarker(&b, 4, 4, 4, kInk, TRGB{0, 0, 0}, 0));
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(b.GetAlpha(x, y), Painted(b, x, y) ? 255 : 0) << x << "," << y;
  const std::vector<uint8_t> before = AllBytes(b);
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{9, 0}, std::pair{0, 9}})
    EXPECT_FALSE(IEPaintPenMarker(&b, x, y, 4, TRGB{1, 2, 3}, TRGB{0, 0, 0}, 255));
  EXPECT_EQ(AllBytes(b), before);
  TIEBitmap grey(5, 5, ie8g, 0.0);
  EXPECT_FALSE(IEPaintPenMarker(&grey, 2, 2, 4, kInk, TRGB{0, 0, 0}, 255));
}

// A view in a window: zoom 200 %, the bitmap drawn from (10, 20).
class TPlacedView : public TFakeView {
 public:
  std::vector<TRect> Repaints;
  bool PlacedInWindow() const override { return true; }
  double ViewZoom() const override { return 200; }
  TPoint BitmapToScreen(int32_t X, int32_t Y) const override { return TPoint{10 + 2 * X, 20 + 2 * Y}; }
  void RepaintScreenRect(const TRect& Rect) override { Repaints.push_back(Rect); }
};

TEST(PenMarkerCommand, NoUndoAndOnlyTheDabIsRepainted) {
  TPlacedView view;
  view.Image.Allocate(30, 20, ie24RGB, 0.0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetAutoUndo(true);
  proc.PaintPenMarker(5, 6, 7, TColor(0x0000FF), TColor(0), 0);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Updates, 0);
  EXPECT_TRUE(view.Changes.empty());
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(5, 6).r, 255);
  // R = 3, b = round(4 * 200 / 100) = 8 about the screen point (20, 32).
  ASSERT_EQ(view.Repaints.size(), 1u);
  EXPECT_EQ(view.Repaints[0], TRect(12, 24, 29, 41));
  // Outside the image: nothing painted, nothing repainted.
  proc.PaintPenMarker(30, 0, 7, TColor(0x0000FF), TColor(0), 0);
  EXPECT_EQ(view.Repaints.size(), 1u);
  // A view that is not in a window is not asked to repaint.
  TFakeView plain;
  plain.Image.Allocate(10, 10, ie24RGB, 0.0);
  TVazuzAdProc other;
  other.SetAttachedVazuzAd(&plain);
  other.PaintPenMarker(2, 2, 3, TColor(0x00FF00), TColor(0), 0);
  EXPECT_EQ(plain.Image.GetPixels_ie24RGB(2, 2).g, 255);
  EXPECT_EQ(plain.Updates, 0);
}

}  // namespace
