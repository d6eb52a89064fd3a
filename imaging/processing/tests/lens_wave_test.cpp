// Lens and wave: the refraction of single points, the lens's rectangle and
// ellipse (cut at the image's edges), the direction a negative index moves
// points, the wave's displacement, interpolation and edge columns, alpha
// channels, and the commands' undo entries and refusals.
#include "imaging/processing/geometry/lens_wave.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;

// Red is the column, green the row: a pixel tells where it came from.
void Coordinates(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, TRGB{0, uint8_t(y), uint8_t(x)});
}

TProgressRec NoProgress() { return ProgressInit(nullptr, TIEProgressEvent(), nullptr); }

TEST(Lens, RefractionOfSinglePoints) {
  // Worked by hand for the first row: on the axis at half the radius the
  // surface normal is 30 degrees off the ray, bent to asin(0.25) by index 2.
  struct {
    double n, a, b, x, y, x2, y2;
  } cases[] = {
      {2, 10, 10, 5, 0, 2.594638151136, 0},
      {-2, 10, 10, 5, 0, 7.405361848864, 0},
      {1.5, 10, 10, 3, 4, 2.012948364061, 2.696695000796},
      {3, 20, 10, -6, 2, -2.162643201789, 0.673375938114},
      {1, 10, 10, 3, 4, 3, 4},   // index 1 bends nothing
      {-1, 10, 10, 3, 4, 3, 4},  // nor does -1
      {2, 10, 10, 0, 0, 0, 0},   // the centre stays
  };
  for (const auto& c : cases) {
    double x2 = 99, y2 = 99;
    IELensRefract(c.n, c.a, c.b, c.x, c.y, x2, y2);
    EXPECT_NEAR(x2, c.x2, 1e-9) << c.n << " " << c.x << " " << c.y;
    EXPECT_NEAR(y2, c.y2, 1e-9) << c.n << " " << c.x << " " << c.y;
  }
}

TEST(Lens, CasesThatChangeNothing) {
  struct {
    const char* Name;
    TIEPixelFormat Format;
    int32_t cx, cy, w, h;
    double n;
  } cases[] = {
      {"index 0.5", ie24RGB, 15, 15, 20, 20, 0.5},
      {"index -0.5", ie24RGB, 15, 15, 20, 20, -0.5},
      {"index NaN", ie24RGB, 15, 15, 20, 20, std::nan("")},
      {"index 1", ie24RGB, 15, 15, 20, 20, 1},
      {"index -1", ie24RGB, 15, 15, 20, 20, -1},
      {"1 x 1 lens", ie24RGB, 15, 15, 1, 1, 2},
      {"zero size", ie24RGB, 15, 15, 0, 0, 2},
      {"flat lens", ie24RGB, 15, 15, 20, 1, 2},
      {"beyond the image", ie24RGB, 200, 200, 20, 20, 2},
      {"grey image", ie8g, 15, 15, 20, 20, 2},
      {"int limits", ie24RGB, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 2},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    FillPattern(b, 30, 30, 4);
    if (c.Format != ie24RGB) b.SetPixelFormat(c.Format);
    const std::vector<uint8_t> before = AllBytes(b);
    TProgressRec progress = NoProgress();
    IELensBitmap(&b, c.cx, c.cy, c.w, c.h, c.n, progress);
    EXPECT_EQ(AllBytes(b), before) << c.Name;
  }
}

TEST(Lens, MagnifiesInsideTheEllipseOnly) {
  struct {
    double n;
    int Sign;  // where the pixel right of the centre reads from
  } cases[] = {{2, -1}, {-2, +1}};
  for (const auto& c : cases) {
    TIEBitmap b;
    Coordinates(b, 41, 41);
    TProgressRec progress = NoProgress();
    IELensBitmap(&b, 20, 20, 30, 30, c.n, progress);
    // The rectangle is 5..35; its corners lie outside the ellipse.
    for (auto [x, y] : {std::pair{5, 5}, {34, 5}, {5, 34}, {34, 34}, {0, 20}, {40, 20}, {20, 40}}) {
      const TRGB p = b.GetPixels_ie24RGB(x, y);
      EXPECT_EQ(p.r, x) << c.n << " at " << x << "," << y;
      EXPECT_EQ(p.g, y) << c.n << " at " << x << "," << y;
    }
    // Halfway out along the row through the centre: the positive index
    // reads nearer the centre (magnifies), the negative farther away.
    const TRGB right = b.GetPixels_ie24RGB(27, 20);
    EXPECT_EQ(c.Sign < 0, right.r < 27) << c.n << " read column " << int(right.r);
    EXPECT_EQ(c.Sign > 0, right.r > 27) << c.n << " read column " << int(right.r);
    const TRGB below = b.GetPixels_ie24RGB(20, 27);
    EXPECT_EQ(c.Sign < 0, below.g < 27) << c.n << " read row " << int(below.g);
  }
}

TEST(Lens, RectangleCutAtTheImageEdge) {
  // Centred on the corner: the rectangle becomes 0..10, and the ellipse is
  // that of the cut rectangle, about (5, 5).
  TIEBitmap b;
  Coordinates(b, 30, 30);
  TProgressRec progress = NoProgress();
  IELensBitmap(&b, 0, 0, 20, 20, 3, progress);
  int changed = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const TRGB p = b.GetPixels_ie24RGB(x, y);
      const bool moved = p.r != x || p.g != y;
      if (x >= 10 || y >= 10) {
        EXPECT_FALSE(moved) << x << "," << y;
      }
      changed += moved;
    }
  EXPECT_GT(changed, 0);
  // The pixel at 3 right of the cut ellipse's centre reads nearer to it.
  EXPECT_LT(b.GetPixels_ie24RGB(8, 5).r, 8);
}

TEST(Lens, AlphaMovesWithThePixels) {
  TIEBitmap b;
  Coordinates(b, 41, 41);
  TIEBitmap* alpha = b.AlphaChannel();
  for (int32_t y = 0; y < 41; ++y)
    for (int32_t x = 0; x < 41; ++x) static_cast<uint8_t*>(alpha->Scanline(y))[x] = uint8_t(x * 6);
  TProgressRec progress = NoProgress();
  IELensBitmap(&b, 20, 20, 30, 30, 2, progress);
  for (int32_t x = 6; x < 35; ++x) {
    const TRGB p = b.GetPixels_ie24RGB(x, 20);
    EXPECT_EQ(static_cast<uint8_t*>(b.AlphaChannel()->Scanline(20))[x], uint8_t(p.r * 6)) << x;
  }
  EXPECT_FALSE(b.AlphaChannel()->Full());
}

TEST(Lens, CommandWorksOnTheSelectionWithUndo) {
  TFakeView view;
  Coordinates(view.Image, 60, 40);
  view.Select(20, 0, 59, 39);  // the right part, 40 x 40
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  std::vector<int32_t> seen;
  proc.OnProgress = [&](TObject*, int32_t v) { seen.push_back(v); };
  // The centre is in the selection's coordinates: (20, 20) is image column 40.
  proc.Lens(20, 20, 30, 30, 2);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Lens"));
  int32_t source;
  int32_t op;
  TIEUndoSource src;
  String caption;
  proc.GetUndoInfo(0, src, op, caption, source);
  EXPECT_EQ(op, 58);
  EXPECT_LT(view.Image.GetPixels_ie24RGB(47, 20).r, 47);
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, 20).r, x);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  proc.Undo();
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(47, 20).r, 47);
}

// ---- Wave ----

void Grey(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie8g, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) static_cast<uint8_t*>(b.Scanline(y))[x] = uint8_t(10 * x + 50 * y + 1);
}

uint8_t At(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<uint8_t*>(b.Scanline(y))[x]; }

TEST(Wave, AmplitudeOrWaveLengthZeroChangesNothing) {
  for (auto [a, l] : {std::pair{0, 10}, {5, 0}, {0, 0}}) {
    TIEBitmap b;
    FillPattern(b, 17, 9, 2);
    const std::vector<uint8_t> before = AllBytes(b);
    TProgressRec progress = NoProgress();
    IEWaveBitmap(&b, a, l, 90, false, progress);
    EXPECT_EQ(AllBytes(b), before) << a << " " << l;
  }
}

TEST(Wave, CentrePixelFollowsThePhase) {
  // 5 x 5 grey, centre (2, 2): its distance is 0, so the displacement is
  // Amplitude x sin(Phase), added to both offsets.
  struct {
    int32_t Amplitude, Phase;
    bool Reflective;
    uint8_t Centre;
  } cases[] = {
      {1, 0, false, 121},      // no displacement: itself
      {1, 90, false, 181},     // (3, 3)
      {1, 270, false, 61},     // (1, 1)
      {2, 90, false, 181},     // (4, 4): the index stops at 3 and fx is 0, so (3, 3)
      {1, 30, false, 151},     // (2.5, 2.5): the mean of (2,2) (3,2) (2,3) (3,3)
      {5, 90, true, 121},      // reflective: the centre stays the centre
      {5, 33, true, 121},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Grey(b, 5, 5);
    TProgressRec progress = NoProgress();
    IEWaveBitmap(&b, c.Amplitude, 7, c.Phase, c.Reflective, progress);
    EXPECT_NEAR(At(b, 2, 2), c.Centre, c.Phase == 30 ? 1 : 0) << c.Amplitude << " " << c.Phase;
  }
}

TEST(Wave, OnePixelWideImageReadsZeroOnTheLeft) {
  // Width 1: the column index is -1, so only column 0 (the right
  // neighbour) contributes, weighted by fx. kx is 5 on a 1 x 5 image;
  // with phase 90 the middle row reads (0.2, 3): 0.2 x the value of row 3.
  TIEBitmap b(1, 5, ie8g, 0.0);
  for (int32_t y = 0; y < 5; ++y) static_cast<uint8_t*>(b.Scanline(y))[0] = 100;
  TProgressRec progress = NoProgress();
  IEWaveBitmap(&b, 1, 7, 90, false, progress);
  EXPECT_EQ(At(b, 0, 2), 20);
  // With phase 0 the middle row reads (0, 2): only the zero on the left.
  TIEBitmap c(1, 5, ie8g, 0.0);
  for (int32_t y = 0; y < 5; ++y) static_cast<uint8_t*>(c.Scanline(y))[0] = 100;
  IEWaveBitmap(&c, 1, 7, 0, false, progress);
  EXPECT_EQ(At(c, 0, 2), 0);
}

TEST(Wave, EveryByteAndTheAlphaChannelRipple) {
  // A 24-bit image and an alpha channel holding the same grey pattern in
  // every byte must ripple identically.
  TIEBitmap g;
  Grey(g, 9, 7);
  TIEBitmap b(9, 7, ie24RGB, 0.0);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const uint8_t v = At(g, x, y);
      b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
      static_cast<uint8_t*>(b.AlphaChannel()->Scanline(y))[x] = v;
    }
  std::vector<int32_t> seen;
  TProgressRec progress = ProgressInit(nullptr, [&](TObject*, int32_t v) { seen.push_back(v); }, nullptr);
  IEWaveBitmap(&g, 2, 3, 40, false, progress);
  seen.clear();
  IEWaveBitmap(&b, 2, 3, 40, false, progress);
  int changed = 0;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const TRGB p = b.GetPixels_ie24RGB(x, y);
      EXPECT_EQ(p.r, At(g, x, y));
      EXPECT_EQ(p.b, At(g, x, y));
      EXPECT_EQ(static_cast<uint8_t*>(b.AlphaChannel()->Scanline(y))[x], At(g, x, y));
      changed += At(g, x, y) != uint8_t(10 * x + 50 * y + 1);
    }
  EXPECT_GT(changed, 0);
  // The alpha channel first, then the image: once per row each.
  EXPECT_EQ(seen.size(), 14u);
}

TEST(Wave, CommandUndoAndFormats) {
  TIEBitmap b;
  Grey(b, 5, 5);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->Wave(1, 7, 90, false);
  EXPECT_EQ(p->UndoCaptions(0), QStringLiteral("Wave"));
  EXPECT_EQ(b.PixelFormat(), ie8g);
  EXPECT_EQ(At(b, 2, 2), 181);
  p->Undo();
  EXPECT_EQ(At(b, 2, 2), 121);
  // A format the command does not take and may not convert: refused.
  TIEBitmap wide(4, 4, ie48RGB, 0.0);
  auto q = TVazuzAdProc::CreateFromBitmap(&wide);
  q->SetAutoUndo(true);
  q->SetAutoConvertFormat(false);
  q->Wave(1, 7, 90, false);
  EXPECT_EQ(q->UndoCount(), 0);
}

}  // namespace
