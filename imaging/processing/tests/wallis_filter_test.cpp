// The Wallis filter against a direct computation of every window (no
// running sums), its margins, thresholding, window limits and the command.
#include "imaging/processing/filter/wallis_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

struct TWallisArgs {
  int32_t WinWidth, WinHeight, Mean, StDev, InGain, Edge, Limit;
  bool Thresholding;
};

// The filter as the method reads, summing each window afresh over the
// image padded by 15 pixels (edge pixels repeated).
std::vector<TRGB> WallisByHand(TIEBitmap& b, const TWallisArgs& a) {
  const int32_t W = b.Width(), H = b.Height(), maxX = W + 29, maxY = H + 29;
  auto at = [&](int32_t px, int32_t py) {
    return size_t(std::clamp(py - 15, 0, H - 1)) * size_t(W) + size_t(std::clamp(px - 15, 0, W - 1));
  };
  std::vector<TRGB> src(size_t(W) * H), out(size_t(W) * H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) src[size_t(y) * W + x] = b.GetPixels_ie24RGB(x, y);
  auto light = [&](int32_t px, int32_t py) {
    double h, s, l;
    RGBToHSL(src[at(px, py)], h, s, l);
    return l;
  };
  const int32_t base = std::min(maxX, maxY);
  const int32_t winW = std::min(std::max(int32_t(a.WinWidth / 100.0 * base), 21), base);
  const int32_t winH = std::min(std::max(int32_t(a.WinHeight / 100.0 * base), 21), base);
  const int32_t halfW = (winW + 1) / 2, halfH = (winH + 1) / 2;
  const TRGB white{255, 255, 255};
  for (int32_t y = 0; y <= maxY; ++y)
    for (int32_t x = 0; x <= maxX; ++x) {
      const bool margin = y < halfH || y > maxY - halfH || x < halfW || x > maxX - halfW;
      if (margin) {
        out[at(x, y)] = a.Thresholding ? white : src[at(x, y)];
        continue;
      }
      double s1 = 0, s2 = 0;
      for (int32_t j = y - halfH; j < y - halfH + winH; ++j)
        for (int32_t i = x - halfW; i < x - halfW + winW; ++i) {
          const double l = light(i, j);
          s1 += l;
          s2 += l * l;
        }
      const double n = double(winW) * winH, mean = s1 / n;
      const double sd = std::min(std::sqrt(s2 / n - mean * mean + 1), a.Limit * 6 / 100.0);
      const double S = a.StDev * 3 / 100.0, G = a.InGain, E = a.Edge / 100.0;
      const double gain = G * S / (G * sd + S + 0.00001);
      double h, s, l;
      RGBToHSL(src[at(x, y)], h, s, l);
      const double nl = std::clamp((l - mean) * gain + E * a.Mean / 100.0 + (1 - E) * mean, 0.0, 1.0);
      out[at(x, y)] = a.Thresholding ? (nl > 0.5 ? white : TRGB{0, 0, 0}) : HSLToRGB(h, s, nl);
    }
  return out;
}

void Wallis(TIEBitmap& b, const TWallisArgs& a) {
  WallisFilterBitmap(&b, a.WinWidth, a.WinHeight, a.Mean, a.StDev, a.InGain, a.Edge, a.Limit, a.Thresholding, {},
                     nullptr);
}

TEST(WallisFilter, MatchesTheWindowsSummedDirectly) {
  const struct {
    int32_t W, H;
    TWallisArgs A;
  } cases[] = {
      {20, 14, {5, 5, 50, 30, 4, 20, 100, false}},      // both windows at the 21-pixel minimum
      {40, 30, {60, 80, 60, 40, 2, 50, 40, false}},     // larger, unequal windows
      {33, 25, {300, 250, 45, 30, 3, 0, 100, false}},   // above 100 %: the smaller padded side
      {26, 18, {10, 30, 50, 50, 8, 100, 10, false}},    // spread capped by Limit, target fixed
      {30, 22, {40, 40, 50, 40, 4, 30, 100, true}},     // thresholding
      {1, 1, {50, 50, 50, 40, 4, 30, 100, false}},      // a single pixel
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    FillPattern(b, c.W, c.H, 7);
    const std::vector<TRGB> want = WallisByHand(b, c.A);
    Wallis(b, c.A);
    int32_t worst = 0;
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        const TRGB g = b.GetPixels_ie24RGB(x, y), w = want[size_t(y) * c.W + x];
        worst = std::max({worst, std::abs(g.r - w.r), std::abs(g.g - w.g), std::abs(g.b - w.b)});
      }
    // Running sums and direct sums differ only in the last bits.
    EXPECT_LE(worst, 1) << c.W << "x" << c.H << " win " << c.A.WinWidth << "," << c.A.WinHeight;
  }
}

TEST(WallisFilter, MarginsThresholdAndTargets) {
  // Without thresholding the last column is written by the right margin
  // (the source's own), the first column is filtered.
  TIEBitmap src;
  FillPattern(src, 100, 100, 3);
  TIEBitmap b(&src);
  Wallis(b, {5, 5, 50, 60, 8, 20, 100, false});
  bool firstChanged = false;
  for (int32_t y = 0; y < 100; ++y) {
    ASSERT_EQ(b.GetPixels_ie24RGB(99, y), src.GetPixels_ie24RGB(99, y)) << y;
    if (!(b.GetPixels_ie24RGB(0, y) == src.GetPixels_ie24RGB(0, y))) firstChanged = true;
  }
  EXPECT_TRUE(firstChanged);
  // Thresholding: black and white only, the last column white.
  TIEBitmap t(&src);
  Wallis(t, {5, 5, 50, 60, 8, 20, 100, true});
  bool sawBlack = false;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const TRGB p = t.GetPixels_ie24RGB(x, y);
      ASSERT_TRUE(p == (TRGB{0, 0, 0}) || p == (TRGB{255, 255, 255})) << x << "," << y;
      if (p.r == 0) sawBlack = true;
      if (x == 99) {
        ASSERT_EQ(p, (TRGB{255, 255, 255})) << y;
      }
    }
  EXPECT_TRUE(sawBlack);
  // A flat image: Edge 100 moves every filtered lightness to Mean / 100,
  // Edge 0 keeps the local mean (the image stays as it was).
  for (int32_t edge : {100, 0}) {
    TIEBitmap g(40, 40, ie24RGB, double(TColor(0x406080)));
    double h0, s0, l0;
    RGBToHSL(g.GetPixels_ie24RGB(0, 0), h0, s0, l0);
    Wallis(g, {10, 10, 70, 40, 4, edge, 100, false});
    double h, s, l;
    RGBToHSL(g.GetPixels_ie24RGB(20, 20), h, s, l);
    EXPECT_NEAR(l, edge == 0 ? l0 : 0.7, 0.01) << edge;
    EXPECT_NEAR(h, h0, 0.02) << edge;
  }
}

TEST(WallisFilter, CommandTakesTheSelectionAndOneUndoEntry) {
  TFakeView view;
  FillPattern(view.Image, 30, 30, 5);
  TIEBitmap before(&view.Image);
  view.Select(5, 5, 20, 20);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.WallisFilter(5, 5, 50, 60, 8, 20, 100, true);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Wallis Filter"));
  TIEUndoSource src;
  int32_t id = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, id, caption, index);
  EXPECT_EQ(id, 101);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const TRGB p = view.Image.GetPixels_ie24RGB(x, y);
      if (x < 5 || x > 20 || y < 5 || y > 20)
        ASSERT_EQ(p, before.GetPixels_ie24RGB(x, y)) << x << "," << y;
      else
        ASSERT_TRUE(p == (TRGB{0, 0, 0}) || p == (TRGB{255, 255, 255})) << x << "," << y;
    }
  // A format it does not take, without conversion: nothing, no undo entry.
  TFakeView grey;
  grey.Image.Allocate(8, 8, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  pg.WallisFilter(5, 5, 50, 60, 8, 20, 100, false);
  EXPECT_EQ(pg.UndoCount(), 0);
}

}  // namespace
