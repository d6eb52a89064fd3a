// Image comparison: the error statistics against ImageMagick's compare,
// the similarity of whole images and rectangles, sampling, the difference
// map and the alpha rules.
#include "imaging/processing/analysis/image_compare.h"

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace proc_test;

struct TStats {
  double v[10];
  bool Equal = false;
};

TStats Stats(TIEBitmap& a, TIEBitmap& b, bool* Result = nullptr) {
  TStats s;
  for (double& d : s.v) d = -7;
  auto proc = TVazuzAdProc::CreateFromBitmap(&a);
  s.Equal = proc->ComputeImageEquality(&b, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7], s.v[8],
                                       s.v[9]);
  if (Result) *Result = s.Equal;
  return s;
}

// One channel (2 red, 1 green, 0 blue) of an ie24RGB image as a PGM.
TPnm Channel(TIEBitmap& b, int c) {
  return ChannelPnm(b, [c](const TRGB& px, int32_t, int32_t) { return c == 2 ? px.r : c == 1 ? px.g : px.b; });
}

// ImageMagick's compare -metric Metric on two grey images: the first
// number it prints and, when it prints one, the normalised one in brackets.
bool MagickMetric(const TPnm& a, const TPnm& b, const QString& Metric, double& Value, double& Normalised) {
  QTemporaryDir dir;
  const QString pa = dir.filePath(QStringLiteral("a.pgm")), pb = dir.filePath(QStringLiteral("b.pgm"));
  if (!outside_tools::WriteFileBytes(pa, outside_tools::EncodePnm(a)) ||
      !outside_tools::WriteFileBytes(pb, outside_tools::EncodePnm(b)))
    return false;
  // compare exits with 1 when the images differ: only a finished run counts.
  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("compare"), {QStringLiteral("-metric"), Metric, pa, pb, QStringLiteral("null:")});
  if (!r.Finished || r.ExitCode > 1) return false;
  const QString text = QString::fromLatin1(r.Err).trimmed();
  bool ok = false;
  Value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
  Normalised = text.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toDouble();
  return ok;
}

TEST(ImageCompare, StatisticsMatchImageMagick) {
  if (!outside_tools::ToolAvailable(QStringLiteral("compare"))) GTEST_SKIP() << "ImageMagick compare missing";
  TIEBitmap a, b;
  FillPattern(a, 61, 47, 3);
  FillPattern(b, 61, 47, 3);
  // A second photo: the first one with noise of its own and a lighter block.
  uint32_t r = 99;
  for (int32_t y = 0; y < 47; ++y)
    for (int32_t x = 0; x < 61; ++x) {
      TRGB p = b.GetPixels_ie24RGB(x, y);
      r = r * 1664525u + 1013904223u;
      const int d = int((r >> 24) % 21) - 10 + (x > 40 && y > 30 ? 25 : 0);
      p.r = uint8_t(std::clamp(p.r + d, 0, 255));
      p.g = uint8_t(std::clamp(p.g - d / 2, 0, 255));
      p.b = uint8_t(std::clamp(p.b + d / 3, 0, 255));
      b.SetPixels_ie24RGB(x, y, p);
    }
  const TStats s = Stats(a, b);
  EXPECT_FALSE(s.Equal);
  double psnr[3], rmse[3], mae[3];
  for (int c = 0; c < 3; ++c) {
    const TPnm ca = Channel(a, c), cb = Channel(b, c);
    double v, n;
    ASSERT_TRUE(MagickMetric(ca, cb, QStringLiteral("PSNR"), v, n));
    psnr[c] = v;
    ASSERT_TRUE(MagickMetric(ca, cb, QStringLiteral("RMSE"), v, n));
    rmse[c] = n * 255;  // normalised to 0..1 by ImageMagick
    ASSERT_TRUE(MagickMetric(ca, cb, QStringLiteral("MAE"), v, n));
    mae[c] = n * 255;
  }
  // ImageMagick works in 16-bit quanta and prints about six significant
  // digits; 1e-3 of a grey level (and of a dB) is well above that noise and
  // far below any real fault (a wrong divisor or channel moves whole units).
  const double tol = 1e-3;
  EXPECT_NEAR(s.v[0], *std::min_element(psnr, psnr + 3), tol);
  EXPECT_NEAR(s.v[1], *std::max_element(psnr, psnr + 3), tol);
  EXPECT_NEAR(s.v[4], *std::min_element(rmse, rmse + 3), tol);
  EXPECT_NEAR(s.v[5], *std::max_element(rmse, rmse + 3), tol);
  EXPECT_NEAR(s.v[2], s.v[4] * s.v[4], 1e-9);
  EXPECT_NEAR(s.v[3], s.v[5] * s.v[5], 1e-9);
  EXPECT_NEAR(s.v[8], *std::min_element(mae, mae + 3), tol);
  EXPECT_NEAR(s.v[9], *std::max_element(mae, mae + 3), tol);
}

TEST(ImageCompare, EqualityEdgeCases) {
  TIEBitmap a, b;
  FillPattern(a, 20, 10, 5);
  FillPattern(b, 20, 10, 5);
  TStats same = Stats(a, b);
  EXPECT_TRUE(same.Equal);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(same.v[i], 0) << i;  // PSNR 0, not infinity

  // Darker by one in one channel of one pixel.
  TRGB p = b.GetPixels_ie24RGB(3, 4);
  p.g = uint8_t(p.g ? p.g - 1 : 1);
  b.SetPixels_ie24RGB(3, 4, p);
  TStats one = Stats(a, b);
  EXPECT_FALSE(one.Equal);
  EXPECT_EQ(one.v[7], 1);  // PAE max
  EXPECT_EQ(one.v[6], 0);  // PAE min
  EXPECT_NEAR(one.v[3], 1.0 / 200, 1e-12);
  EXPECT_NEAR(one.v[1], 20 * std::log10(255 / std::sqrt(1.0 / 200)), 1e-9);

  // Refused pairs leave the out values alone.
  TIEBitmap smaller, grey;
  FillPattern(smaller, 19, 10, 5);
  grey.Allocate(20, 10, ie8g, 0.0);
  for (TIEBitmap* other : {&smaller, &grey}) {
    bool result = true;
    const TStats s = Stats(a, *other, &result);
    EXPECT_FALSE(result);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.v[i], -7);
  }

  // Two empty ie24RGB images: identical, no division by zero.
  TIEBitmap e1, e2;
  e1.Allocate(0, 0, ie24RGB, 0.0);
  e2.Allocate(0, 0, ie24RGB, 0.0);
  e1.SetPixelFormat(ie24RGB);
  e2.SetPixelFormat(ie24RGB);
  if (e1.PixelFormat() == ie24RGB && e2.PixelFormat() == ie24RGB) {
    double v[10];
    bool eq = false;
    IEImageEqualityStats(&e1, &e2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], eq);
    EXPECT_TRUE(eq);
    for (double d : v) EXPECT_EQ(d, 0);
  }
}

TEST(ImageCompare, PixelDifferences) {
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  EXPECT_DOUBLE_EQ(IEGrayDifference(black, 255, white, 255, 21, 71, 8, false), 1.0);
  EXPECT_NEAR(IEColorDistance(black, 255, white, 255, false), 764.83397 / 764.834, 1e-7);
  EXPECT_LT(IEColorDistance(black, 255, white, 255, false), 1.0);
  // Both fully transparent: identical pixels are equal with either method;
  // by grey levels any two colours are (both read as white).
  const TRGB red{0, 0, 255}, blue{255, 0, 0};
  EXPECT_EQ(IEGrayDifference(red, 0, blue, 0, 21, 71, 8, true), 0);
  EXPECT_EQ(IEColorDistance(red, 0, red, 0, true), 0);
  EXPECT_GT(IEColorDistance(red, 0, blue, 0, true), 0);
  // Half transparent grey lightens towards white.
  EXPECT_NEAR(IEGrayDifference(TRGB{100, 100, 100}, 128, TRGB{100, 100, 100}, 255, 21, 71, 8, true),
              std::nearbyint(155 * 127 / 255.0) / 255.0, 1e-12);
}

TEST(ImageCompare, SimilaritySizesAndMethods) {
  TIEBitmap a, b;
  FillPattern(a, 30, 20, 1);
  FillPattern(b, 30, 20, 1);
  auto proc = TVazuzAdProc::CreateFromBitmap(&a);
  EXPECT_EQ(proc->CompareWith(&b, nullptr, false, 1, iecwGrayScale), 1.0);
  EXPECT_EQ(proc->CompareWith(&b, nullptr, false, 1, iecwColorMetric), 1.0);

  // A larger second image: only the top-left common area counts.
  TIEBitmap big;
  FillPattern(big, 40, 25, 9);
  a.CopyRectTo(&big, 0, 0, 0, 0, 30, 20, false);
  EXPECT_EQ(proc->CompareWith(&big, nullptr, false, 1, iecwGrayScale), 1.0);

  // Black against white: similarity 0 by grey levels.
  TIEBitmap k(4, 4, ie24RGB, 0.0), w(4, 4, ie24RGB, double(TColor(0xFFFFFF)));
  auto pk = TVazuzAdProc::CreateFromBitmap(&k);
  EXPECT_NEAR(pk->CompareWith(&w, nullptr, false, 1, iecwGrayScale), 0.0, 1e-12);

  // The same through the generic accessors (ie8g against ie24RGB).
  TIEBitmap g(4, 4, ie8g, 255.0);
  EXPECT_NEAR(pk->CompareWith(&g, nullptr, false, 1, iecwGrayScale), 0.0, 1e-12);

  // Empty areas: 1 for equal sizes, 0 otherwise; a zero-width strip too.
  TIEBitmap e0, e1;
  e0.Allocate(0, 0, ie24RGB, 0.0);
  e1.Allocate(0, 0, ie24RGB, 0.0);
  TIEBitmap five(5, 5, ie24RGB, 0.0);
  auto pe = TVazuzAdProc::CreateFromBitmap(&five);
  EXPECT_EQ(pe->CompareWith(TRect(0, 0, 0, 0), &e1, TRect(0, 0, 0, 0), nullptr, 1, iecwGrayScale), 1.0);
  EXPECT_EQ(pe->CompareWith(TRect(0, 0, 5, 5), &five, TRect(0, 0, 0, 0), nullptr, 1, iecwGrayScale), 0.0);
  const double strip = pe->CompareWith(TRect(0, 0, 0, 5), &five, TRect(0, 0, 5, 5), nullptr, 1, iecwGrayScale);
  EXPECT_FALSE(std::isnan(strip));
  EXPECT_EQ(strip, 0.0);

  // Nothing to compare with: -1.
  EXPECT_EQ(proc->CompareWith(nullptr), -1.0);
}

TEST(ImageCompare, SamplingAndDifferenceMap) {
  struct {
    int32_t W, H;
    double Coverage;
    int32_t Xs, Ys;
  } cases[] = {{100, 50, 0.5, 2, 1}, {50, 100, 0.5, 1, 2}, {100, 40, 0.3, 4, 1}, {10, 10, 1.0, 1, 1},
               {10, 10, 0.0, 1, 1}, {10, 10, -3, 1, 1},   {10, 10, 7.0, 1, 1}};
  for (const auto& c : cases) {
    TIEBitmap a(c.W, c.H, ie24RGB, 0.0), b(c.W, c.H, ie24RGB, double(TColor(0xFFFFFF)));
    TIEBitmap diff(1, 1, ie24RGB, 0.0);  // converted to ie8g
    const double s = IECompareBitmapRects(&a, 0, 0, c.W, c.H, &b, 0, 0, c.W, c.H, &diff, false, c.Coverage,
                                          iecwGrayScale);
    ASSERT_EQ(diff.PixelFormat(), ie8g);
    ASSERT_EQ(diff.Width(), c.W);
    ASSERT_EQ(diff.Height(), c.H);
    int64_t sampled = 0;
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        const bool on = x % c.Xs == 0 && y % c.Ys == 0;
        // Every difference is 1 here, so sampled and unsampled both read
        // 255: the samples show in the sum instead.
        EXPECT_EQ(diff.GetPixels_ie8(x, y), 255);
        sampled += on;
      }
    const double cov = c.Coverage > 0 && c.Coverage <= 1 ? c.Coverage : 1;
    EXPECT_NEAR(s, 1 - double(sampled) / (double(c.W) * c.H * cov), 1e-12) << c.W << "x" << c.H << " " << c.Coverage;
  }
  // Equal pixels are 0 where sampled, 255 where not; an ie8p map stays ie8p.
  TIEBitmap a(8, 2, ie24RGB, 0.0), b(8, 2, ie24RGB, 0.0);
  TIEBitmap pal(1, 1, ie8p, 0.0);
  pal.SetPalette(3, TRGB{1, 2, 3});
  const double s = IECompareBitmapRects(&a, 0, 0, 8, 2, &b, 0, 0, 8, 2, &pal, false, 0.5, iecwGrayScale);
  EXPECT_EQ(s, 1.0);
  EXPECT_EQ(pal.PixelFormat(), ie8p);
  EXPECT_EQ(pal.GetPalette(3), (TRGB{1, 2, 3}));
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(pal.GetPixels_ie8(x, 1), x % 2 ? 255 : 0) << x;
}

TEST(ImageCompare, AlphaIsTakenOnlyWhenAsked) {
  TIEBitmap a(3, 3, ie24RGB, 0.0), b(3, 3, ie24RGB, double(TColor(0xFFFFFF)));
  a.Allocate(3, 3, ie24RGB, 0.0, 0);  // fully transparent black
  b.Allocate(3, 3, ie24RGB, double(TColor(0xFFFFFF)), 255);
  auto proc = TVazuzAdProc::CreateFromBitmap(&a);
  // Transparent black reads as white against opaque white.
  EXPECT_EQ(proc->CompareWith(&b, nullptr, true, 1, iecwGrayScale), 1.0);
  EXPECT_NEAR(proc->CompareWith(&b, nullptr, false, 1, iecwGrayScale), 0.0, 1e-12);
  // The rectangle form never looks at alpha.
  EXPECT_NEAR(proc->CompareWith(TRect(0, 0, 3, 3), &b, TRect(0, 0, 3, 3), nullptr, 1, iecwGrayScale), 0.0, 1e-12);
  EXPECT_FALSE(b.HasAlphaChannel(false) && !a.HasAlphaChannel(false));
}

TEST(ImageCompare, ThreadedWalkMatchesTheAccessors) {
  // Large enough for several strips; the accessor path is forced by a
  // format other than ie24RGB on one side with the same colours.
  TIEBitmap a, b;
  FillPattern(a, 400, 300, 11);
  FillPattern(b, 400, 300, 12);
  TIEBitmap b32;
  b32.Assign(&b);
  b32.SetPixelFormat(ie32RGB);
  ASSERT_EQ(b32.PixelFormat(), ie32RGB);
  for (TIECompareMethod m : {iecwGrayScale, iecwColorMetric}) {
    const double direct = IECompareBitmapRects(&a, 0, 0, 400, 300, &b, 0, 0, 400, 300, nullptr, false, 1, m);
    const double generic = IECompareBitmapRects(&a, 0, 0, 400, 300, &b32, 0, 0, 400, 300, nullptr, false, 1, m);
    EXPECT_NEAR(direct, generic, 1e-12);
    EXPECT_LT(direct, 1.0);
  }
}

}  // namespace
