// Automatic enhancement by local luminance adaptation: the recursive
// Gaussian against the true Gaussian and against flat lines, the gamma
// tables, what happens to dark and light areas, grey at saturation 0, the
// alpha channel and size that stay, the progress it reports and the refused
// gammas.
#include "imaging/processing/filter/luminance_adaptation.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace luminance_adaptation;
using proc_test::FillPattern;

TEST(RecursiveGauss, CoefficientsOfBothRadii) {
  struct {
    double Sigma, B;
  } cases[] = {{3, 0.10291}, {1.5, 0.36496}};
  for (const auto& c : cases) {
    const TRecursiveGauss g = RecursiveGaussCoefficients(c.Sigma);
    EXPECT_NEAR(g.B, c.B, 5e-5) << c.Sigma;
    // A flat signal keeps its level: the gain is one.
    EXPECT_NEAR(g.B, 1 - g.a1 - g.a2 - g.a3, 1e-4) << c.Sigma;
  }
}

TEST(RecursiveGauss, AnImpulseSpreadsLikeTheTrueGaussian) {
  for (const double sigma : {1.5, 3.0, 5.0}) {
    SCOPED_TRACE(sigma);
    const TRecursiveGauss g = RecursiveGaussCoefficients(sigma);
    std::vector<double> x(201, 0.0);
    x[100] = 1;
    const std::vector<double> z = FilterLine(g, x);
    double sum = 0, peak = 0;
    for (double v : z) {
      sum += v;
      peak = std::max(peak, v);
    }
    EXPECT_NEAR(sum, 1, 1e-3);
    const double truePeak = 1 / (sigma * std::sqrt(2 * std::numbers::pi));
    for (int d = 0; d <= int(3 * sigma); ++d) {
      const double want = truePeak * std::exp(-d * d / (2 * sigma * sigma));
      // The published fit is within a few percent of the peak.
      EXPECT_NEAR(z[size_t(100 + d)], want, 0.07 * truePeak) << d;
      EXPECT_NEAR(z[size_t(100 - d)], z[size_t(100 + d)], 1e-6) << d;
    }
  }
}

TEST(RecursiveGauss, FlatLinesAndRampsAreKeptUpToTheirEnds) {
  const TRecursiveGauss g = RecursiveGaussCoefficients(3);
  const std::vector<double> flat = FilterLine(g, std::vector<double>(12, 0.7));
  for (double v : flat) EXPECT_NEAR(v, 0.7, 1e-6);
  // A step's boundary starts hold both levels at the ends.
  std::vector<double> step(60, 0.0);
  for (size_t i = 30; i < 60; ++i) step[i] = 1;
  const std::vector<double> z = FilterLine(g, step);
  EXPECT_NEAR(z.front(), 0, 1e-4);
  EXPECT_NEAR(z.back(), 1, 1e-4);
  EXPECT_NEAR(z[29] + z[30], 1, 0.02);
}

TEST(LuminanceAdaptation, GammaTables) {
  const std::vector<uint8_t> U = GammaTable(0.35), E = GammaTable(2.2);
  EXPECT_EQ(U[128], 36);
  EXPECT_EQ(U[200], 127);
  EXPECT_EQ(U[0], 0);
  EXPECT_EQ(U[255], 255);
  EXPECT_EQ(E[1], 21);
  EXPECT_EQ(E[128], 186);
  EXPECT_EQ(E[0], 0);
}

void Plain(TIEBitmap& b, int32_t w, int32_t h, TRGB c) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, c);
}

TEST(LuminanceAdaptation, ShadowsBrightenAndHighlightsAreHeldBack) {
  TIEBitmap b(80, 40, ie24RGB, 0.0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 80; ++x) b.SetPixels_ie24RGB(x, y, x < 40 ? TRGB{40, 40, 40} : TRGB{250, 250, 250});
  AutoVazuzAdhance3Bitmap(&b, 0.35, 100, nullptr, nullptr);
  const TRGB dark = b.GetPixels_ie24RGB(15, 20), light = b.GetPixels_ie24RGB(65, 20);
  EXPECT_GT(dark.g, 55);
  EXPECT_LE(light.g, 250);
  EXPECT_GT(light.g, 200);
  EXPECT_EQ(dark.r, dark.g);
  EXPECT_EQ(dark.b, dark.g);
}

TEST(LuminanceAdaptation, BlackStaysBlackAndSaturationZeroGivesGrey) {
  TIEBitmap black;
  Plain(black, 20, 15, TRGB{0, 0, 0});
  AutoVazuzAdhance3Bitmap(&black, 0.35, 80, nullptr, nullptr);
  for (uint8_t v : proc_test::AllBytes(black)) ASSERT_EQ(v, 0);

  TIEBitmap photo;
  FillPattern(photo, 30, 20);
  AutoVazuzAdhance3Bitmap(&photo, 0.35, 0, nullptr, nullptr);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const TRGB p = photo.GetPixels_ie24RGB(x, y);
      ASSERT_EQ(p.r, p.g) << x << "," << y;
      ASSERT_EQ(p.b, p.g) << x << "," << y;
    }
}

TEST(LuminanceAdaptation, SizeFormatAndAlphaStay) {
  TIEBitmap b;
  FillPattern(b, 9, 1);  // a line shorter than the padding
  TIEBitmap* a = b.AlphaChannel();
  for (int32_t x = 0; x < 9; ++x) a->SetPixels_ie8(x, 0, uint8_t(x * 30));
  AutoVazuzAdhance3Bitmap(&b, 1.2, 120, nullptr, nullptr);
  EXPECT_EQ(b.Width(), 9);
  EXPECT_EQ(b.Height(), 1);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  ASSERT_TRUE(b.HasAlphaChannel(false));
  for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(x, 0), x * 30);
}

TEST(LuminanceAdaptation, ProgressClimbsToAtMost98BeforeTheFinal100) {
  TFakeView view;
  FillPattern(view.Image, 24, 18);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  std::vector<int32_t> seen;
  proc.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &proc);
    seen.push_back(per);
  };
  proc.AutoVazuzAdhance3(0.35, 80);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  const int32_t before = seen[seen.size() - 2];
  EXPECT_GE(before, 90);
  EXPECT_LE(before, 98);
  for (size_t i = 0; i + 1 < seen.size(); ++i) ASSERT_LE(seen[i], 98) << i;
  // Each stage adds 9: ten stages and then the saturation pass.
  EXPECT_NE(std::find(seen.begin(), seen.end(), 81), seen.end());
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Auto-Enhance"));
}

TEST(LuminanceAdaptation, GammasNotAboveZeroAreRefusedBeforeAnyChange) {
  for (const double gamma : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(gamma);
    TIEBitmap b;
    FillPattern(b, 12, 10);
    const std::vector<uint8_t> before = proc_test::AllBytes(b);
    try {
      AutoVazuzAdhance3Bitmap(&b, gamma, 80, nullptr, nullptr);
      FAIL() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid Gamma value");
    }
    EXPECT_EQ(proc_test::AllBytes(b), before);

    TFakeView view;
    FillPattern(view.Image, 12, 10);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    proc.SetUndoLocation(ieMemory);
    EXPECT_THROW(proc.AutoVazuzAdhance3(gamma, 80), EIEException);
    EXPECT_EQ(proc.UndoCount(), 0);
  }
}

TEST(LuminanceAdaptation, OnlyTheSelectionChanges) {
  TFakeView view;
  Plain(view.Image, 30, 30, TRGB{30, 30, 30});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  view.Select(5, 5, 19, 19);
  proc.AutoVazuzAdhance3(0.35, 80);
  EXPECT_GT(view.Image.GetPixels_ie24RGB(12, 12).g, 30);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(25, 25), (TRGB{30, 30, 30}));
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(4, 12), (TRGB{30, 30, 30}));
}

}  // namespace
