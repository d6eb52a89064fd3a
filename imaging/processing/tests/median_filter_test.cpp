// The median window filter: a hand-made window, speck removal, the three
// modes against a plain per-pixel reading of the formulas (sorting each
// window instead of sliding a histogram), margins, windows too small to
// filter, and the command's undo.
#include "imaging/processing/filter/median_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }
TRGB Grey(uint8_t v) { return TRGB{v, v, v}; }
uint8_t TruncByte(double v) { return ClampByte(int32_t(std::trunc(std::clamp(v, -1.0, 256.0)))); }

// The filter read literally, one window at a time.
TRGB Reference(TIEBitmap& s, int32_t x, int32_t y, int32_t WX, int32_t WY, int32_t Brightness, int32_t Contrast,
               int32_t Multiplier, int32_t Threshold, TIEMedFilType Op) {
  const int32_t hx = WX / 2, hy = WY / 2, w = s.Width(), h = s.Height();
  const int64_t m = int64_t(WX) * WY;
  if (y < hy || y >= h - hy || x < hx || x >= w - hx) return Op == mfEdgeExtract ? Grey(255) : Px(s, x, y);
  std::vector<int32_t> lumas;
  std::vector<TRGB> window;  // row by row, without the centre
  double sum[3] = {0, 0, 0};
  for (int32_t j = -hy; j < -hy + WY; ++j)
    for (int32_t i = -hx; i < -hx + WX; ++i) {
      const TRGB p = Px(s, x + i, y + j);
      lumas.push_back((54 * p.r + 182 * p.g + 20 * p.b) >> 8);
      if (i == 0 && j == 0) continue;
      window.push_back(p);
      sum[0] += p.r;
      sum[1] += p.g;
      sum[2] += p.b;
    }
  std::sort(lumas.begin(), lumas.end());
  auto level = [&](int64_t t) { return t <= 0 ? 0 : (t > m ? 255 : lumas[size_t(t - 1)]); };
  const int64_t q = m / 4;
  int64_t t1 = q, t3 = 3 * q;
  if (Op == mfMedianFilter) {
    t1 = q - int64_t(std::trunc((Threshold - 50) * 0.02 * double(q)));
    t3 = int64_t(std::trunc((Threshold - 50) * 0.02 * double(t1))) + 3 * q;
  }
  const int32_t L1 = level(t1), Lm = level(m / 2), L3 = level(t3);
  auto nearest = [&] {
    const int32_t mr = TruncByte(sum[0] / double(m - 1)), mg = TruncByte(sum[1] / double(m - 1)),
                  mb = TruncByte(sum[2] / double(m - 1));
    TRGB best = window[0];
    int32_t bd = 1 << 30;
    for (const TRGB& p : window) {
      const int32_t d = std::abs(p.r - mr) + std::abs(p.g - mg) + std::abs(p.b - mb);
      if (d < bd) {
        bd = d;
        best = p;
      }
    }
    return best;
  };
  const TRGB c = Px(s, x, y);
  const double offset = (Brightness - 50) * 5.1;
  switch (Op) {
    case mfMedianFilter: {
      const int32_t thr = int32_t(std::trunc(Threshold * 2.56));
      if (thr != 0 && std::abs(c.g - Lm) < L3 - L1 && std::abs(c.r - Lm) < L3 - L1 && std::abs(c.b - Lm) < L3 - L1)
        return c;
      return nearest();
    }
    case mfSharpen: {
      const double a = (6.36 - (Multiplier * 0.04 + 1)) * double(m - 1) + 1, k = 1 / (a - double(m));
      const TRGB n = nearest();
      return TRGB{TruncByte((a * c.b - n.b * double(m)) * k + offset),
                  TruncByte((a * c.g - n.g * double(m)) * k + offset),
                  TruncByte((a * c.r - n.r * double(m)) * k + offset)};
    }
    case mfEdgeExtract: {
      const double k = Contrast * 0.5 / double(m - 1);
      const int32_t v = TruncByte((double(m) * c.g - double(Lm) * double(m)) * k + offset);
      return Grey(255 - v < int32_t(std::trunc(Threshold * 2.56)) ? 0 : 255);
    }
  }
  return c;
}

TEST(MedianFilter, HandMadeWindow) {
  // 3 x 3: the centre 255 among seven 100s and one 10. The mean of the
  // neighbours is 88, the first 100 is nearest to it.
  TIEBitmap b(3, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetPixels_ie24RGB(x, y, Grey(100));
  b.SetPixels_ie24RGB(2, 2, Grey(10));
  b.SetPixels_ie24RGB(1, 1, Grey(255));
  MedianFilterBitmap(&b, 3, 3, 50, 50, 50, 0, mfMedianFilter, {}, nullptr);
  EXPECT_EQ(Px(b, 1, 1), Grey(100));
  EXPECT_EQ(Px(b, 2, 2), Grey(10));  // margin
}

TEST(MedianFilter, RemovesSpecksAndKeepsFlatImages) {
  for (int32_t threshold : {0, 50, 90}) {
    TIEBitmap b(12, 10, ie24RGB, double(TColor(0x646464)));
    MedianFilterBitmap(&b, 3, 3, 50, 50, 50, threshold, mfMedianFilter, {}, nullptr);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(Px(b, x, y), Grey(100)) << threshold;
    b.SetPixels_ie24RGB(5, 4, Grey(255));
    b.SetPixels_ie24RGB(8, 7, TRGB{0, 0, 200});
    MedianFilterBitmap(&b, 3, 3, 50, 50, 50, threshold, mfMedianFilter, {}, nullptr);
    EXPECT_EQ(Px(b, 5, 4), Grey(100)) << threshold;
    EXPECT_EQ(Px(b, 8, 7), Grey(100)) << threshold;
  }
  // The sharpening of a flat image at brightness 50 is the identity.
  TIEBitmap f(7, 7, ie24RGB, double(TColor(0x2040C0)));
  MedianFilterBitmap(&f, 3, 3, 50, 50, 20, 0, mfSharpen, {}, nullptr);
  EXPECT_EQ(Px(f, 3, 3), (TRGB{0x20, 0x40, 0xC0}));
}

TEST(MedianFilter, ModesFollowTheFormulasAcrossTheSlidingWindow) {
  struct {
    int32_t WX, WY, Brightness, Contrast, Multiplier, Threshold;
    TIEMedFilType Op;
  } cases[] = {
      {3, 3, 50, 50, 50, 50, mfMedianFilter}, {5, 3, 50, 50, 50, 20, mfMedianFilter},
      {4, 6, 50, 50, 50, 75, mfMedianFilter}, {7, 7, 50, 50, 50, 0, mfMedianFilter},
      {3, 3, 50, 50, 50, 0, mfSharpen},       {5, 5, 70, 50, 10, 0, mfSharpen},
      {3, 5, 50, 40, 50, 30, mfEdgeExtract},  {5, 5, 20, 100, 50, 60, mfEdgeExtract},
      {2, 1, 50, 50, 50, 50, mfMedianFilter},
  };
  TIEBitmap src;
  FillPattern(src, 31, 23, 7);
  for (const auto& c : cases) {
    TIEBitmap b(&src);
    int32_t last = -1, calls = 0;
    MedianFilterBitmap(
        &b, c.WX, c.WY, c.Brightness, c.Contrast, c.Multiplier, c.Threshold, c.Op,
        [&](TObject*, int32_t per) {
          EXPECT_GT(per, last);
          last = per;
          ++calls;
        },
        nullptr);
    EXPECT_GT(calls, 0);
    EXPECT_LE(last, 100);
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 31; ++x)
        ASSERT_EQ(Px(b, x, y),
                  Reference(src, x, y, c.WX, c.WY, c.Brightness, c.Contrast, c.Multiplier, c.Threshold, c.Op))
            << c.WX << "x" << c.WY << " op " << int(c.Op) << " thr " << c.Threshold << " at " << x << "," << y;
  }
}

TEST(MedianFilter, WindowsWithoutNeighboursAndUndefinedGainChangeNothing) {
  TIEBitmap src;
  FillPattern(src, 9, 9);
  struct {
    int32_t WX, WY, Multiplier;
    TIEMedFilType Op;
  } cases[] = {{1, 1, 50, mfMedianFilter}, {0, 5, 50, mfSharpen}, {5, -3, 50, mfEdgeExtract}, {3, 3, 109, mfSharpen}};
  for (const auto& c : cases) {
    TIEBitmap b(&src);
    MedianFilterBitmap(&b, c.WX, c.WY, 50, 50, c.Multiplier, 50, c.Op, {}, nullptr);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(Px(b, x, y), Px(src, x, y)) << c.WX << "x" << c.WY;
  }
  // A window larger than the image leaves only margins: white for edges.
  TIEBitmap e(&src);
  MedianFilterBitmap(&e, 11, 3, 50, 50, 50, 50, mfEdgeExtract, {}, nullptr);
  EXPECT_EQ(Px(e, 4, 4), Grey(255));
}

TEST(MedianFilter, CommandUndoAndRefusal) {
  TFakeView view;
  view.Image.Allocate(8, 8, ie24RGB, double(TColor(0x646464)));
  view.Image.SetPixels_ie24RGB(2, 2, Grey(255));
  view.Image.SetPixels_ie24RGB(5, 5, Grey(255));
  view.Select(0, 0, 3, 3);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.MedianFilter(3, 3, 50, 50, 50, 50, mfMedianFilter);
  EXPECT_EQ(Px(view.Image, 2, 2), Grey(100));
  EXPECT_EQ(Px(view.Image, 5, 5), Grey(255));  // outside the selection
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Median Filter"));
  TIEUndoSource src;
  int32_t op = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, op, caption, index);
  EXPECT_EQ(op, 63);
  // A plain rectangle selection without a mask changes only the rectangle.
  TIEBitmap b(8, 8, ie24RGB, double(TColor(0x646464)));
  b.SetPixels_ie24RGB(2, 2, Grey(255));
  b.SetPixels_ie24RGB(5, 5, Grey(255));
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(4, 4, 8, 8));
  p->MedianFilter(3, 3, 50, 50, 50, 50, mfMedianFilter);
  EXPECT_EQ(Px(b, 2, 2), Grey(255));
  EXPECT_EQ(Px(b, 5, 5), Grey(100));

  TFakeView grey;
  grey.Image.Allocate(5, 5, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  pg.MedianFilter(3, 3, 50, 50, 50, 50, mfMedianFilter);
  EXPECT_EQ(pg.UndoCount(), 0);
}

}  // namespace
