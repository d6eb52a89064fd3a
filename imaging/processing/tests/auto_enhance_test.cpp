// The two automatic enhancements: the local-contrast responses against a
// direct computation with distances taken afresh, the transfer to full
// size, the recursive Gaussian against a sampled Gaussian, the scale
// tables, the stretch band, luminance mode, refusals and the commands.
#include "imaging/processing/color/auto_enhance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

using namespace proc_test;

// The stretched local-contrast responses of a small image, every distance
// computed directly (the pixel's own distance counted as 1000000).
std::vector<uint8_t> ResponsesByHand(TIEBitmap& b, int32_t Slope, int32_t Cut) {
  const int32_t w = b.Width(), h = b.Height();
  const double s = std::tan(Slope * std::numbers::pi / 180), L = Cut / 100.0 * s * 255;
  std::vector<double> r(size_t(w) * h * 3);
  double mx[3] = {-1e9, -1e9, -1e9}, mn[3] = {1e9, 1e9, 1e9};
  auto val = [&](int32_t x, int32_t y, int k) { return static_cast<uint8_t*>(b.GetScanline(y))[x * 3 + k]; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        double sum = 0, amax = 0, norm = 0;
        for (int32_t i = 0; i < h; ++i)
          for (int32_t j = 0; j < w; ++j) {
            const double d = (i == y && j == x) ? 1000000 : std::hypot(double(x - j), double(y - i));
            const double e = std::clamp(s * (val(x, y, k) - val(j, i, k)), -L, L);
            amax = std::max(amax, std::fabs(e));
            sum += e / d;
          }
        for (int32_t i = 0; i < h; ++i)
          for (int32_t j = 0; j < w; ++j) norm += 1 / ((i == y && j == x) ? 1000000 : std::hypot(double(x - j), double(y - i)));
        norm *= amax;
        const double v = sum / (norm == 0 ? 1 : norm);
        r[(size_t(y) * w + x) * 3 + k] = v;
        mx[k] = std::max(mx[k], v);
        mn[k] = std::min(mn[k], v);
      }
  std::vector<uint8_t> out(r.size());
  for (size_t i = 0; i < r.size(); ++i) {
    const int k = int(i % 3);
    const double scale = mx[k] != mn[k] ? 255 / (mx[k] - mn[k]) : 255;
    out[i] = uint8_t(std::clamp(std::nearbyint(scale * (r[i] - mn[k])), 0.0, 255.0));
  }
  return out;
}

int32_t WorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int32_t(a[i]) - b[i]));
  return worst;
}

// Every channel value different from every other in the image, so that the
// transfer without reduction finds each value only at its own pixel.
void DistinctPattern(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  const int32_t n = w * h;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t i = y * w + x;
      auto* p = static_cast<uint8_t*>(b.GetScanline(y)) + x * 3;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(((i * 37 + k * 11) % n) * 255 / (n - 1));
    }
}

TEST(AutoEnhance1, WithoutReductionTheResultIsTheStretchedResponse) {
  // A reduction factor of 1: every full-size value finds itself in the
  // reduced copy and takes its enhanced value exactly.
  const struct {
    int32_t W, H, Slope, Cut;
  } cases[] = {{12, 9, 20, 25}, {7, 11, 45, 10}, {10, 10, 60, 100}};
  for (const auto& c : cases) {
    TIEBitmap b;
    DistinctPattern(b, c.W, c.H);
    const std::vector<uint8_t> want = ResponsesByHand(b, c.Slope, c.Cut);
    AutoVazuzAdhance1Bitmap(&b, 1000, c.Slope, c.Cut, 2, {}, nullptr);
    EXPECT_LE(WorstDifference(AllBytes(b), want), 1) << c.W << "x" << c.H << " slope " << c.Slope;
  }
}

TEST(AutoEnhance1, FlatImagesZeroSlopeAndTheTransfer) {
  // A uniform image gives black; so does slope 0 without reduction (with
  // one, a full-size value above every reduced value of its window is
  // bracketed by 255 and stays above black).
  TIEBitmap flat(50, 40, ie24RGB, double(TColor(0x336699)));
  AutoVazuzAdhance1Bitmap(&flat, 10, 20, 25, 2, {}, nullptr);
  EXPECT_EQ(AllBytes(flat), std::vector<uint8_t>(50 * 40 * 3, 0));
  TIEBitmap noSlope;
  FillPattern(noSlope, 30, 20);
  AutoVazuzAdhance1Bitmap(&noSlope, 30, 0, 25, 0, {}, nullptr);
  EXPECT_EQ(AllBytes(noSlope), std::vector<uint8_t>(30 * 20 * 3, 0));
  // The transfer: values between two reduced values take the share between
  // their enhanced values; values beyond every one are bracketed by 0 / 255.
  TIEBitmap reduced(2, 1, ie24RGB, 0.0), enhanced(2, 1, ie24RGB, 0.0), full(4, 1, ie24RGB, 0.0);
  reduced.SetPixels_ie24RGB(0, 0, TRGB{100, 100, 100});
  reduced.SetPixels_ie24RGB(1, 0, TRGB{200, 200, 200});
  enhanced.SetPixels_ie24RGB(0, 0, TRGB{10, 10, 10});
  enhanced.SetPixels_ie24RGB(1, 0, TRGB{250, 250, 250});
  const uint8_t in[4] = {150, 100, 50, 220};
  for (int32_t x = 0; x < 4; ++x) full.SetPixels_ie24RGB(x, 0, TRGB{in[x], in[x], in[x]});
  UpsampleEnhancementBitmap(&reduced, &enhanced, &full, 1, {}, nullptr, 50, 50.0);
  // 150: (150 - 100) * 240 / 100 + 10 = 130; 100: its own value 10;
  // 50: between 0 (0) and 100 (10): 5; 220: between 200 (250) and 255 (255):
  // 20 * 5 / 55 + 250, 252.
  const uint8_t want[4] = {130, 10, 5, 252};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(full.GetPixels_ie24RGB(x, 0).g, want[x]) << x;
  // With Neighbour 0 the first pixel sees only the first column: 150 lies
  // above 100 and below nothing, so it lands between 10 and 255.
  full.SetPixels_ie24RGB(0, 0, TRGB{150, 150, 150});
  UpsampleEnhancementBitmap(&reduced, &enhanced, &full, 0, {}, nullptr, 50, 50.0);
  EXPECT_EQ(full.GetPixels_ie24RGB(0, 0).g, uint8_t(std::nearbyint(50.0 * 245 / 155 + 10)));
}

TEST(AutoEnhance1, RefusalsComeBeforeTheUndoEntry) {
  const struct {
    int32_t W, H, Size, Neighbour;
    const char* Message;
  } cases[] = {{50, 50, 0, 2, "Invalid subsampled size"},
               {50, 50, -4, 2, "Invalid subsampled size"},
               {50, 50, 60, -1, "Invalid neighbour"},
               {400, 300, 1000, 2, "Subsampled size too large for the image"}};
  for (const auto& c : cases) {
    TFakeView view;
    view.Image.Allocate(c.W, c.H, ie24RGB, 0.0);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    try {
      proc.AutoVazuzAdhance1(c.Size, 20, 25, c.Neighbour);
      ADD_FAILURE() << c.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(proc.UndoCount(), 0) << c.Message;
  }
  // A reduction factor above the height keeps one row of the reduced copy.
  EXPECT_EQ(IEEnhanceReductionFactor(1000, 5, 60), 5);
  TIEBitmap strip;
  FillPattern(strip, 600, 4);
  AutoVazuzAdhance1Bitmap(&strip, 60, 20, 25, 2, {}, nullptr);
  // A selection is the size that counts: a small one passes.
  TFakeView view;
  FillPattern(view.Image, 400, 300, 3);
  view.Select(10, 10, 40, 30);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.AutoVazuzAdhance1(1000, 20, 25, 2);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Auto-Enhance"));
}

TEST(RetinexBlocks, ScaleTablesAndCoefficients) {
  const struct {
    int32_t Count, Curve, High;
    std::vector<double> Want;
  } cases[] = {
      {1, 2, 200, {100, 200}},
      {2, 0, 201, {100.5, 201, 0}},
      {3, 2, 200, {2, 68.6667, 135.3333, 0}},
      {3, 0, 200, {3, 2 + std::cbrt(198.0), 2 + std::pow(198.0, 2.0 / 3), 0}},
      {3, 1, 200, {199, 200 - std::cbrt(198.0), 200 - std::pow(198.0, 2.0 / 3), 0}},
      {4, 7, 200, {100, 200, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<float> got = RetinexScales(c.Count, c.Curve, c.High);
    ASSERT_EQ(got.size(), c.Want.size()) << c.Count << "/" << c.Curve;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.Want[i], 1e-3) << c.Count << "/" << c.Curve << " " << i;
  }
  // The recursive filter keeps a constant line, and its impulse response
  // is close to the sampled Gaussian of the same sigma.
  // (Below a sigma of 2.5 the recursion is a coarser fit.)
  for (float sigma : {3.0f, 8.0f, 20.0f}) {
    const TIERecursiveGaussian K = RecursiveGaussianCoefficients(sigma);
    const int32_t n = 301;
    std::vector<float> line(n, 7.0f), out(n), buf(3 * n);
    RecursiveGaussianLineStrided(line.data(), 1, out.data(), 1, buf.data(), n, K);
    for (float v : out) ASSERT_NEAR(v, 7.0f, 1e-3) << sigma;
    std::fill(line.begin(), line.end(), 0.0f);
    line[150] = 1000;
    RecursiveGaussianLineStrided(line.data(), 1, out.data(), 1, buf.data(), n, K);
    double worst = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double g = 1000 / (std::sqrt(2 * std::numbers::pi) * sigma) * std::exp(-(i - 150.0) * (i - 150.0) / (2 * sigma * sigma));
      worst = std::max(worst, std::fabs(out[i] - g));
    }
    EXPECT_LT(worst, 0.06 * 1000 / (std::sqrt(2 * std::numbers::pi) * sigma)) << sigma;
    // One and two samples run through the same recursion (its start-up
    // shows there): finite values within the input's range.
    for (int32_t m : {1, 2}) {
      std::vector<float> s(static_cast<size_t>(m), 5.0f), o(static_cast<size_t>(m));
      RecursiveGaussianLineStrided(s.data(), 1, o.data(), 1, buf.data(), m, K);
      for (float v : o) EXPECT_TRUE(v >= 0 && v <= 5.0f) << sigma << " n " << m << " " << v;
    }
  }
}

TEST(AutoEnhance2, BandStretchLuminanceAndRefusals) {
  // Variance 0: at or below the mean 0, 255 from one unit of the result
  // above it. A very wide band puts everything near its middle.
  TIEBitmap b;
  FillPattern(b, 40, 30, 8);
  TIEBitmap wide(&b);
  AutoVazuzAdhance2Bitmap(&b, 3, 2, 0.0f, 50, false, {}, nullptr);
  size_t dark = 0, bright = 0;
  for (uint8_t v : AllBytes(b)) {
    if (v == 0) ++dark;
    if (v == 255) ++bright;
  }
  EXPECT_GT(dark, 1000u);
  EXPECT_GT(bright, 500u);
  AutoVazuzAdhance2Bitmap(&wide, 3, 2, 10000.0f, 50, false, {}, nullptr);
  for (uint8_t v : AllBytes(wide)) ASSERT_TRUE(v == 127 || v == 128) << int(v);
  // Luminance mode keeps Cb and Cr (up to the truncations), stretches Y.
  TIEBitmap src;
  FillPattern(src, 48, 36, 12);
  TIEBitmap lum(&src);
  std::vector<int32_t> progress;
  AutoVazuzAdhance2Bitmap(&lum, 3, 2, 1.8f, 200, true, [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
  int32_t yLow = 255, yHigh = 0;
  for (int32_t y = 0; y < 36; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      int32_t Y0, Cb0, Cr0, Y1, Cb1, Cr1;
      RGBToYCbCr(src.GetPixels_ie24RGB(x, y), Y0, Cb0, Cr0);
      const TRGB out = lum.GetPixels_ie24RGB(x, y);
      RGBToYCbCr(out, Y1, Cb1, Cr1);
      yLow = std::min(yLow, Y1);
      yHigh = std::max(yHigh, Y1);
      // The pixel is some luminance with the source's own Cb and Cr.
      bool found = false;
      for (int32_t v = 0; v < 256 && !found; ++v) found = YCbCrToRGB(v, Cb0, Cr0) == out;
      ASSERT_TRUE(found) << x << "," << y;
    }
  EXPECT_LT(yLow, 30);
  EXPECT_GT(yHigh, 225);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 10, 20, 36, 53, 80, 90, 100}));
  // A scale count the table cannot hold is refused before the undo entry.
  for (int32_t count : {0, -2, 257}) {
    TFakeView view;
    view.Image.Allocate(10, 10, ie24RGB, 0.0);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    try {
      proc.AutoVazuzAdhance2(count, 2, 1.8, 200, true);
      ADD_FAILURE() << count;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid scale count");
    }
    EXPECT_EQ(proc.UndoCount(), 0);
  }
  // Tiny images and nonsense scales run to an image, not to a fault.
  for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 3}}) {
    TIEBitmap t(w, h, ie24RGB, double(TColor(0x204060)));
    AutoVazuzAdhance2Bitmap(&t, 3, 0, 1.8f, 2, false, {}, nullptr);
    AutoVazuzAdhance2Bitmap(&t, 3, 1, 1.8f, -5, true, {}, nullptr);
  }
  TFakeView view;
  FillPattern(view.Image, 20, 20, 2);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.AutoVazuzAdhance2(3, 2, 1.8, 200, true);
  ASSERT_EQ(proc.UndoCount(), 1);
  TIEUndoSource s;
  int32_t id = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, s, id, caption, index);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(caption, QStringLiteral("Auto-Enhance"));
}

}  // namespace
