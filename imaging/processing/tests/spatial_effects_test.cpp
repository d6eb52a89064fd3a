// Motion blur, pixelize and swirl: the tap weights, the direction of the
// smear, the block grid and its border blocks, the swirl's turn at chosen
// distances, selections, undo entries and refused calls.
#include "imaging/processing/filter/spatial_effects.h"

#include "imaging/container/ie_mask.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Every pixel a colour of its own: red x, green y, blue x * 7 + y.
void Coordinates(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 7 + y), uint8_t(y), uint8_t(x)});
}

bool SameRGB(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(MotionBlur, WeightsSumToOneAndFallOff) {
  struct {
    int32_t Radius, Sigma;
    size_t Taps;
  } cases[] = {{0, 1, 3}, {1, 1, 3}, {-4, 2, 3}, {2, 1, 5}, {5, 3, 11}};
  for (const auto& c : cases) {
    const std::vector<double> w = IEMotionBlurWeights(c.Radius, c.Sigma);
    ASSERT_EQ(w.size(), c.Taps) << c.Radius;
    double sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      sum += w[i];
      if (i > 0) {
        EXPECT_LT(w[i], w[i - 1]) << c.Radius << " tap " << i;
      }
    }
    EXPECT_NEAR(sum, 1, 1e-12);
  }
  // Three samples per tap at thirds of a pixel: exp(-m^2 / 18) for sigma 1.
  const std::vector<double> w = IEMotionBlurWeights(0, 1);
  auto g = [](int m) { return std::exp(-m * m / 18.0); };
  const double t[3] = {g(0) + g(1) + g(2), g(3) + g(4) + g(5), g(6) + g(7) + g(8)};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[size_t(i)], t[i] / (t[0] + t[1] + t[2]), 1e-12);
  EXPECT_TRUE(IEMotionBlurWeights(3, 0).empty());
}

TEST(MotionBlur, SmearTrailsAgainstTheDirection) {
  const std::vector<double> w = IEMotionBlurWeights(1, 1);
  struct {
    double Angle;
    int dx, dy;  // where the trail grows from the white pixel
  } cases[] = {{0, -1, 0}, {90, 0, -1}, {180, 1, 0}, {270, 0, 1}, {45, -1, -1}};
  for (const auto& c : cases) {
    TIEBitmap b(9, 9, ie24RGB, 0.0);
    b.SetPixels_ie24RGB(4, 4, TRGB{255, 255, 255});
    MotionBlurBitmap(&b, c.Angle, 1, 1, nullptr, nullptr);
    // On the diagonal the unit step rounds to one pixel for taps 1 and 2
    // alike, so the trail is two pixels long.
    const int taps = c.dx == 0 || c.dy == 0 ? 3 : 2;
    for (int i = 0; i < taps; ++i) {
      const TRGB p = b.GetPixels_ie24RGB(4 + i * c.dx, 4 + i * c.dy);
      if (taps == 3) {
        // The weights sum to one up to rounding, which may move the cut by one.
        EXPECT_NEAR(p.r, std::trunc(w[size_t(i)] * 255), 1) << c.Angle << " tap " << i;
      } else {
        EXPECT_GT(p.r, 0) << c.Angle << " tap " << i;
      }
      EXPECT_EQ(p.r, p.b);
    }
    // Nothing ahead of the pixel.
    EXPECT_EQ(b.GetPixels_ie24RGB(4 - c.dx, 4 - c.dy).r, 0) << c.Angle;
  }
}

TEST(MotionBlur, RefusalsAndGrey) {
  TIEBitmap b;
  Coordinates(b, 6, 4);
  TIEBitmap before(&b);
  MotionBlurBitmap(&b, 30, 2, 0, nullptr, nullptr);
  MotionBlurBitmap(&b, std::numeric_limits<double>::quiet_NaN(), 2, 1, nullptr, nullptr);
  MotionBlurBitmap(&b, 0, std::numeric_limits<int32_t>::max(), 1, nullptr, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_TRUE(SameRGB(b.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y)));
  // Grey images blur their one channel; a constant row stays constant.
  TIEBitmap g(5, 1, ie8g, 0.0);
  g.SetPixels_ie8(2, 0, 200);
  int32_t lastReport = -2;
  MotionBlurBitmap(&g, 0, 0, 1, [&](TObject*, int32_t p) { lastReport = p; }, nullptr);
  EXPECT_EQ(g.GetPixels_ie8(3, 0), 0);
  EXPECT_GT(g.GetPixels_ie8(2, 0), 100);
  EXPECT_GT(g.GetPixels_ie8(0, 0), 0);
  EXPECT_EQ(lastReport, 100);
}

TEST(MotionBlur, AlphaChannelAndSelection) {
  TIEBitmap b(7, 3, ie24RGB, 0.0);
  b.EnsureAlphaChannel();
  b.AlphaChannelOpt()->Fill(0.0);
  b.AlphaChannelOpt()->SetPixels_ie8(3, 1, 255);
  b.AlphaChannelOpt()->SetFull(false);
  MotionBlurBitmap(&b, 0, 1, 1, nullptr, nullptr);
  EXPECT_GT(b.AlphaChannelOpt()->GetPixels_ie8(2, 1), 0);
  EXPECT_GT(b.AlphaChannelOpt()->GetPixels_ie8(1, 1), 0);
  EXPECT_EQ(b.AlphaChannelOpt()->GetPixels_ie8(4, 1), 0);

  TFakeView view;
  view.Image.Allocate(8, 2, ie24RGB, 0.0);
  for (int32_t y = 0; y < 2; ++y) view.Image.SetPixels_ie24RGB(7, y, TRGB{255, 255, 255});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  view.Select(0, 0, 5, 1);
  proc.MotionBlur(0, 3, 1);
  EXPECT_EQ(proc.UndoCount(), 1);
  // The selection is blurred on its own: the white column beyond it does
  // not reach in, and stays as it was.
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(5, 0).r, 0);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(7, 1).r, 255);
  // A refused format leaves the undo store alone.
  TFakeView v2;
  v2.Image.Allocate(4, 4, ie48RGB, 0.0);
  TVazuzAdProc p2;
  p2.SetAttachedVazuzAd(&v2);
  p2.SetAutoConvertFormat(false);
  p2.MotionBlur(0, 1, 1);
  EXPECT_EQ(p2.UndoCount(), 0);
}

TEST(Pixelize, BlockSizesAndUndo) {
  struct {
    double Amount;
    bool Percentage;
    int Undo;
    bool Changes;
  } cases[] = {{0, false, 0, false},  {-3, false, 0, false}, {std::numeric_limits<double>::quiet_NaN(), false, 0, false},
               {1, false, 1, false},  {1.2, false, 1, true}, {0.25, true, 1, true},
               {0.01, true, 1, false}};
  for (const auto& c : cases) {
    TFakeView view;
    Coordinates(view.Image, 8, 8);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    proc.Pixelize(c.Amount, c.Percentage);
    EXPECT_EQ(proc.UndoCount(), c.Undo) << c.Amount;
    const TRGB p = view.Image.GetPixels_ie24RGB(1, 1);
    EXPECT_EQ(!SameRGB(p, TRGB{8, 1, 1}), c.Changes) << c.Amount;
    if (c.Changes) {
      // Block 2 over (0..1, 0..1): red (0 + 1 + 0 + 1) / 4, green likewise,
      // blue (0 + 1 + 7 + 8) / 4.
      EXPECT_TRUE(SameRGB(p, TRGB{4, 0, 0})) << int(p.b) << " " << int(p.g) << " " << int(p.r);
    }
  }
}

TEST(Pixelize, BorderBlocksReachPastTheRectangle) {
  TIEBitmap b;
  Coordinates(b, 6, 2);
  TIEBitmap before(&b);
  // Rectangle columns 0..2, block 2: the second block averages columns 2
  // and 3, yet only column 2 changes.
  PixelizeBitmap(&b, nullptr, 2, 0, 0, 3, 2, nullptr, nullptr);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0).r, (2 + 3 + 2 + 3) / 4);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 1).b, (14 + 21 + 15 + 22) / 4);
  EXPECT_TRUE(SameRGB(b.GetPixels_ie24RGB(3, 0), before.GetPixels_ie24RGB(3, 0)));
  EXPECT_EQ(b.GetPixels_ie24RGB(0, 0).r, 0);  // (0 + 1 + 0 + 1) / 4
  // The last block ends at the image's edge.
  TIEBitmap e;
  Coordinates(e, 5, 1);
  PixelizeBitmap(&e, nullptr, 4, 0, 0, 5, 1, nullptr, nullptr);
  EXPECT_EQ(e.GetPixels_ie24RGB(4, 0).r, 4);
  EXPECT_EQ(e.GetPixels_ie24RGB(3, 0).r, (0 + 1 + 2 + 3) / 4);
}

TEST(Pixelize, OnlyTheMaskChanges) {
  TFakeView view;
  Coordinates(view.Image, 8, 4);
  TIEBitmap before(&view.Image);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  view.Select(1, 1, 2, 2);
  proc.Pixelize(2, false);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(SameRGB(view.Image.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y)), !inside) << x << "," << y;
    }
  // The grid starts at the selection's corner: (1..2, 1..2) is one block.
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 1).r, (1 + 2 + 1 + 2) / 4);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(2, 2).g, (1 + 1 + 2 + 2) / 4);
}

TEST(Swirl, TurnsByTheDistanceFromTheCentre) {
  // 20 x 20 with the defaults: centre (10, 10), radius 10. At distance 5
  // f is one half: one twist turns by half a circle, half a twist by a
  // quarter (angles grow clockwise on screen).
  struct {
    double Twists;
    int x, y, fromX, fromY;
  } cases[] = {{1, 10, 15, 10, 5}, {0.5, 10, 15, 5, 10}, {1, 15, 10, 5, 10}, {0, 13, 14, 13, 14}, {2, 10, 10, 10, 10}};
  for (const auto& c : cases) {
    TIEBitmap b;
    Coordinates(b, 20, 20);
    TIEBitmap before(&b);
    SwirlBitmap(&b, -1, -1, -1, float(c.Twists), nullptr, nullptr);
    EXPECT_TRUE(SameRGB(b.GetPixels_ie24RGB(c.x, c.y), before.GetPixels_ie24RGB(c.fromX, c.fromY)))
        << c.Twists << " at " << c.x << "," << c.y;
    // Outside the disc nothing moves.
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        if (std::hypot(x - 10, y - 10) >= 10) {
          ASSERT_TRUE(SameRGB(b.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y))) << x << "," << y;
        }
  }
}

TEST(Swirl, RadiusShrinksToTheEdgeAndRefusals) {
  TIEBitmap b;
  Coordinates(b, 20, 20);
  TIEBitmap before(&b);
  SwirlBitmap(&b, 2, 10, 8, 0.5f, nullptr, nullptr);
  int changed = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool same = SameRGB(b.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y));
      if (std::hypot(x - 2, y - 10) >= 2) {
        ASSERT_TRUE(same) << x << "," << y;
      }
      changed += same ? 0 : 1;
    }
  EXPECT_GT(changed, 0);
  // Centres outside the image and radii that are not numbers change nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (auto v : {std::array<float, 3>{-5, 10, 4}, std::array<float, 3>{10, 25, 4}, std::array<float, 3>{10, 10, nan},
                 std::array<float, 3>{nan, 10, 4}, std::array<float, 3>{10, 10, 0.5f}}) {
    TIEBitmap c;
    Coordinates(c, 20, 20);
    SwirlBitmap(&c, v[0], v[1], v[2], 1, nullptr, nullptr);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_TRUE(SameRGB(c.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y))) << v[0] << " " << v[1];
  }
}

TEST(Swirl, CommandsPlaceTheCircleAndKeepUndoHonest) {
  TFakeView view;
  Coordinates(view.Image, 30, 20);
  TIEBitmap before(&view.Image);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  // Rectangle (0..19, 0..19): centre (10, 10), radius 10, in image coordinates.
  view.Select(0, 0, 19, 19);
  int32_t last = -1;
  proc.OnProgress = [&](TObject*, int32_t p) { last = p; };
  proc.Swirl(1.0);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(last, 100);
  EXPECT_TRUE(SameRGB(view.Image.GetPixels_ie24RGB(10, 15), before.GetPixels_ie24RGB(10, 5)));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 20; x < 30; ++x) ASSERT_TRUE(SameRGB(view.Image.GetPixels_ie24RGB(x, y), before.GetPixels_ie24RGB(x, y)));
  proc.Undo();
  EXPECT_TRUE(SameRGB(view.Image.GetPixels_ie24RGB(10, 15), before.GetPixels_ie24RGB(10, 15)));
  // The explicit overload: centre (20, 10), radius 5, one twist.
  TIEBitmap img;
  Coordinates(img, 30, 20);
  auto p = TVazuzAdProc::CreateFromBitmap(&img);
  p->Swirl(20, 10, 5, 0.5);
  // The centre stays put, and so does everything beyond the radius.
  EXPECT_TRUE(SameRGB(img.GetPixels_ie24RGB(20, 10), before.GetPixels_ie24RGB(20, 10)));
  EXPECT_TRUE(SameRGB(img.GetPixels_ie24RGB(26, 10), before.GetPixels_ie24RGB(26, 10)));
  // An ie8g image is refused without a snapshot.
  TFakeView grey;
  grey.Image.Allocate(8, 8, ie8g, 0.0);
  TVazuzAdProc gp;
  gp.SetAttachedVazuzAd(&grey);
  gp.SetAutoConvertFormat(false);
  gp.Swirl(1.0);
  EXPECT_EQ(gp.UndoCount(), 0);
  EXPECT_EQ(grey.Image.PixelFormat(), ie8g);
}

}  // namespace
