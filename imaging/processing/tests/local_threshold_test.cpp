// Local-threshold black and white against a direct evaluation of the
// window rule on small grey tables, and histogram comparison on small
// images whose histograms are known.
#include "imaging/processing/color/local_threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/processing/analysis/histogram_compare.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

// The rule written out plainly: window rows and columns v - half + 1 ..
// v + half inside the image.
bool ExpectedWhite(const std::vector<int>& g, int w, int h, int x, int y, int win, TIEThreshMode mode, int offset) {
  const int half = std::max(1, win / 2);
  std::vector<int> v;
  for (int yy = y - half + 1; yy <= y + half; ++yy)
    for (int xx = x - half + 1; xx <= x + half; ++xx)
      if (xx >= 0 && yy >= 0 && xx < w && yy < h) v.push_back(g[size_t(yy * w + xx)]);
  int t;
  if (mode == ietMean) {
    int s = 0;
    for (int a : v) s += a;
    t = s / int(v.size()) - offset;
  } else if (mode == ietMedian) {
    std::sort(v.begin(), v.end());
    t = v[v.size() / 2] - offset;
  } else {
    t = (*std::max_element(v.begin(), v.end()) + *std::min_element(v.begin(), v.end())) / 2 - offset;
  }
  return !(g[size_t(y * w + x)] < t);
}

TEST(LocalThreshold, FollowsTheWindowRule) {
  const int w = 13, h = 9;
  TIEBitmap src(w, h, ie8g, 0.0);
  std::vector<int> g(size_t(w * h));
  uint32_t r = 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      r = r * 1664525u + 1013904223u;
      g[size_t(y * w + x)] = int((r >> 24) % 200) + (x > 6 ? 40 : 0);
      src.SetPixels_ie8(x, y, uint8_t(g[size_t(y * w + x)]));
    }
  for (TIEThreshMode mode : {ietMean, ietMedian, ietMeanMinMax})
    for (int win : {1, 2, 3, 4, 7, 30})
      for (int offset : {-5, 0, 4}) {
        TIEBitmap dst;
        LocalThresholdBWBitmap(&src, &dst, win, mode, offset, {}, nullptr);
        ASSERT_EQ(dst.PixelFormat(), ie1g);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(dst.GetPixels_ie1g(x, y), ExpectedWhite(g, w, h, x, y, win, mode, offset))
                << mode << " win " << win << " off " << offset << " at " << x << "," << y;
      }
}

TEST(LocalThreshold, UniformImagesOffsetsAndTheCommand) {
  struct {
    int Offset;
    bool White;
  } cases[] = {{0, true}, {-1, false}, {5, true}};
  for (const auto& c : cases)
    for (TIEThreshMode mode : {ietMean, ietMedian, ietMeanMinMax}) {
      TIEBitmap b(9, 4, ie24RGB, double(TColor(0x505050)));
      auto proc = TVazuzAdProc::CreateFromBitmap(&b);
      proc->SetAutoUndo(true);
      proc->ConvertToBWLocalThreshold(1, mode, c.Offset);  // WinSize 1: a 2 x 2 window
      ASSERT_EQ(b.PixelFormat(), ie1g);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(b.GetPixels_ie1g(x, y), c.White) << c.Offset << " " << mode;
      EXPECT_EQ(proc->UndoCount(), 1);
      EXPECT_EQ(proc->UndoCaptions(0), QStringLiteral("Monochrome"));
      // Undo brings back the colour image.
      proc->Undo();
      EXPECT_EQ(b.PixelFormat(), ie24RGB);
    }
  // An extreme offset gives all black or all white, never a wrapped value.
  for (auto [offset, white] : {std::pair{INT32_MIN, false}, std::pair{INT32_MAX, true}}) {
    TIEBitmap b(3, 3, ie8g, 100.0);
    LocalThresholdBWBitmap(&b, &b, 4, ietMedian, offset, {}, nullptr);
    EXPECT_EQ(b.GetPixels_ie1g(1, 1), white);
  }
  // A format that is not converted is refused before any snapshot.
  TIEBitmap g(3, 3, ie8g, 0.0);
  auto pg = TVazuzAdProc::CreateFromBitmap(&g);
  pg->SetAutoUndo(true);
  pg->SetAutoConvertFormat(false);
  pg->ConvertToBWLocalThreshold(4, ietMean, 4);
  EXPECT_EQ(g.PixelFormat(), ie8g);
  EXPECT_EQ(pg->UndoCount(), 0);
  TVazuzAdProc empty(false);
  // An empty image of its own: nothing to do, no snapshot.
  empty.SetAutoUndo(true);
  empty.ConvertToBWLocalThreshold(4, ietMean, 4);
  EXPECT_EQ(empty.UndoCount(), 0);
}

TEST(LocalThreshold, StripsAndProgress) {
  TIEBitmap b;
  FillPattern(b, 400, 300, 4);  // several strips
  TIEBitmap ref;
  ref.Assign(&b);
  std::vector<int32_t> seen;
  TObject* sender = nullptr;
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  proc->OnProgress = [&](TObject* s, int32_t p) {
    sender = s;
    seen.push_back(p);
  };
  proc->ConvertToBWLocalThreshold(6, ietMedian, 2);
  EXPECT_EQ(sender, proc.get());
  ASSERT_GE(seen.size(), 2u);
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 100);  // the end of work
  // Strips give what the rule gives at every point.
  TIEBitmap grey(400, 300, ie8g, 0.0);
  grey.CopyAndConvertFormat(&ref);
  std::vector<int> g(400 * 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) g[size_t(y * 400 + x)] = grey.GetPixels_ie8(x, y);
  for (int y = 0; y < 300; y += 29)
    for (int x = 0; x < 400; x += 13)
      ASSERT_EQ(b.GetPixels_ie1g(x, y), ExpectedWhite(g, 400, 300, x, y, 6, ietMedian, 2)) << x << "," << y;
}

// Two-level grey images: Count pixels of level A, the rest of level B.
void TwoLevels(TIEBitmap& b, int w, int h, int count, uint8_t a, uint8_t bb) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int i = 0; i < w * h; ++i) {
    const uint8_t v = i < count ? a : bb;
    b.SetPixels_ie24RGB(i % w, i / w, TRGB{v, v, v});
  }
}

TEST(HistogramCompare, MeasuresOnKnownHistograms) {
  TIEBitmap a, b;
  FillPattern(a, 40, 30, 2);
  b.Assign(&a);
  auto proc = TVazuzAdProc::CreateFromBitmap(&a);
  for (bool grey : {false, true}) {
    EXPECT_DOUBLE_EQ(proc->CompareHistogramWith(&b, iecmpRMSE, grey), 1);
    EXPECT_DOUBLE_EQ(proc->CompareHistogramWith(&b, iecmpHamming, grey), 1);
  }
  // Every level differs: 256 levels with counts 1 against one level of 256.
  TIEBitmap ramp(256, 1, ie24RGB, 0.0), flat(256, 1, ie24RGB, 0.0);
  for (int x = 0; x < 256; ++x) ramp.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
  for (int x = 0; x < 256; ++x) flat.SetPixels_ie24RGB(x, 0, TRGB{7, 7, 7});
  auto pr = TVazuzAdProc::CreateFromBitmap(&ramp);
  // Every level differs (level 7 too: 1 against 256): Hamming gives 0.
  EXPECT_NEAR(pr->CompareHistogramWith(&flat, iecmpHamming, true), 0, 1e-12);
  // RMSE by hand: differences 1 at 255 levels, 255 at level 7; range 0..256.
  const double s = 255.0 + 255.0 * 255.0;
  EXPECT_NEAR(pr->CompareHistogramWith(&flat, iecmpRMSE, true), 1 - std::sqrt(s / 256) / 256, 1e-12);
  // Covariance of counts: h1 all 1 (mean 1), so every term is 0.
  EXPECT_NEAR(pr->CompareHistogramWith(&flat, iecmpCovariance, true), 1, 1e-12);
  // Two-level images of one size: covariance by hand.
  TIEBitmap p, q;
  TwoLevels(p, 10, 10, 30, 10, 200);
  TwoLevels(q, 10, 10, 80, 10, 200);
  auto pp = TVazuzAdProc::CreateFromBitmap(&p);
  const double m = 100.0 / 256;
  double cov = 0;
  for (int i = 0; i < 256; ++i) {
    const double h1 = i == 10 ? 30 : (i == 200 ? 70 : 0), h2 = i == 10 ? 80 : (i == 200 ? 20 : 0);
    cov += (h1 - m) * (h2 - m);
  }
  EXPECT_NEAR(pp->CompareHistogramWith(&q, iecmpCovariance, false), 1 - cov / 256, 1e-9);
  EXPECT_NEAR(pp->CompareHistogramWith(&q, iecmpHamming, false), 1 - 2.0 / 256, 1e-12);
}

TEST(HistogramCompare, EdgeCases) {
  // Every count of both histograms equal (one pixel of each level): the
  // RMSE measure is 0, not 0 / 0.
  TIEBitmap ramp(256, 1, ie24RGB, 0.0);
  for (int x = 0; x < 256; ++x) ramp.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(x), uint8_t(x)});
  TIEBitmap copy;
  copy.Assign(&ramp);
  auto proc = TVazuzAdProc::CreateFromBitmap(&ramp);
  const double r = proc->CompareHistogramWith(&copy, iecmpRMSE, false);
  EXPECT_FALSE(std::isnan(r));
  EXPECT_DOUBLE_EQ(r, 1);
  // No second image, no image, an unknown mode.
  EXPECT_EQ(proc->CompareHistogramWith(nullptr, iecmpRMSE, false), 0);
  EXPECT_DOUBLE_EQ(proc->CompareHistogramWith(&copy, TIECmpMode(9), false), 1);
  TIEBitmap g(3, 3, ie8g, 0.0);
  auto pg = TVazuzAdProc::CreateFromBitmap(&g);
  pg->SetAutoConvertFormat(false);
  EXPECT_EQ(pg->CompareHistogramWith(&copy, iecmpRMSE, false), 0);
  // Covariance of large images is far below 0.
  TIEBitmap big(200, 200, ie24RGB, 0.0), big2(200, 200, ie24RGB, 0.0);
  auto pb = TVazuzAdProc::CreateFromBitmap(&big);
  EXPECT_LT(pb->CompareHistogramWith(&big2, iecmpCovariance, true), -1000);
  EXPECT_EQ(pb->UndoCount(), 0);
}

}  // namespace
