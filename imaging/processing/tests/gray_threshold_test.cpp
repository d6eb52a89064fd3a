// Grey levels of every pixel format, the grey histogram of a rectangle and
// the threshold to 1 bit: fixed, mean and maximum-entropy thresholds, and
// ImageMagick's -threshold as an outside check on grey images.
#include "imaging/processing/color/gray_threshold.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

int32_t GrayOf(int32_t r, int32_t g, int32_t b) { return (r * 21 + g * 71 + b * 8) / 100; }

std::unique_ptr<TIEBitmap> Make(int32_t w, int32_t h, TIEPixelFormat f) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(w, h, f, 0);
  return b;
}

int32_t OnlyLevel(const TIEGrayHistogram& h) {
  for (int i = 0; i < 256; ++i)
    if (h[size_t(i)]) return i;
  return -1;
}

TEST(GrayHistogram, GreyOfEveryPixelFormat) {
  struct Case {
    const char* Name;
    TIEPixelFormat Format;
    std::function<void(TIEBitmap&)> Set;
    int32_t Gray;
  } cases[] = {
      {"palette entry", ie8p,
       [](TIEBitmap& b) {
         b.SetPalette(7, TRGB{30, 60, 200});
         b.SetPixels_ie8(0, 0, 7);
       },
       GrayOf(200, 60, 30)},
      {"8-bit grey", ie8g, [](TIEBitmap& b) { b.SetPixels_ie8(0, 0, 77); }, 77},
      {"16-bit grey: the high byte", ie16g, [](TIEBitmap& b) { b.SetPixels_ie16g(0, 0, 0x9AFF); }, 0x9A},
      {"24 bit", ie24RGB, [](TIEBitmap& b) { b.SetPixels_ie24RGB(0, 0, TRGB{10, 20, 250}); }, GrayOf(250, 20, 10)},
      {"32 bit", ie32RGB, [](TIEBitmap& b) { b.SetPixels_ie32RGB(0, 0, TRGBA{10, 20, 250, 9}); }, GrayOf(250, 20, 10)},
      {"float", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(0, 0, 0.5f); }, 127},
      {"float above 1 is white", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(0, 0, 7.0f); }, 255},
      {"float below 0 is black", ie32f, [](TIEBitmap& b) { b.SetPixels_ie32f(0, 0, -2.0f); }, 0},
      {"48 bit: the high bytes", ie48RGB,
       [](TIEBitmap& b) { b.SetPixels_ie48RGB(0, 0, TRGB48{0x12FF, 0x34FF, 0x56FF}); }, GrayOf(0x12, 0x34, 0x56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto b = Make(1, 1, c.Format);
    c.Set(*b);
    TIEGrayHistogram h;
    IECalcGrayHistogram(b.get(), 0, 0, 0, 0, h);
    EXPECT_EQ(OnlyLevel(h), c.Gray);
    EXPECT_EQ(h[size_t(c.Gray)], 1);
  }
}

TEST(GrayHistogram, CountsTheRectangle) {
  auto b = Make(30, 4, ie24RGB);
  TIEGrayHistogram h;
  IECalcGrayHistogram(b.get(), 10, 0, 20, 0, h);
  EXPECT_EQ(h[0], 10 * 4) << "ten columns of every row";
  IECalcGrayHistogram(b.get(), 10, 1, 0, 3, h);
  EXPECT_EQ(h[0], 20 * 2) << "x2 0 is the width";
  IECalcGrayHistogram(b.get(), 5, 5, 40, 9, h);
  EXPECT_EQ(h[0], 0) << "a rectangle below the image counts nothing";
  // 1 bit: black in entry 0, white in entry 1, over a rectangle that starts
  // and ends inside a byte.
  auto bw = Make(30, 2, ie1g);
  for (int32_t x = 0; x < 30; x += 3) bw->SetPixels_ie1g(x, 1, true);
  IECalcGrayHistogram(bw.get(), 2, 0, 27, 2, h);
  EXPECT_EQ(h[1], 8);  // 3, 6, ... 24
  EXPECT_EQ(h[0], 25 * 2 - 8);
}

TIEBitmap* Ramp(TIEBitmap& b) {
  b.Allocate(256, 1, ie8g, 0);
  for (int32_t x = 0; x < 256; ++x) b.SetPixels_ie8(x, 0, uint8_t(x));
  return &b;
}

int32_t Threshold(TIEBitmap* src, TIEBitmap& dst, int32_t t) {
  dst.Allocate(src->Width(), src->Height(), ie1g, 0);
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  return IEThresholdTo1Bit(src, &dst, t, progress);
}

TEST(ThresholdTo1Bit, WhiteFromTheThresholdUp) {
  TIEBitmap ramp;
  Ramp(ramp);
  for (int32_t t : {0, 1, 100, 255, 256}) {
    TIEBitmap dst;
    EXPECT_EQ(Threshold(&ramp, dst, t), t);
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(dst.GetPixels_ie1g(x, 0), x >= t) << t << " at " << x;
  }
}

TEST(ThresholdTo1Bit, AutomaticThresholds) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Levels;  // each level once
    int32_t Threshold;
  };
  std::vector<uint8_t> groups;
  for (int v = 30; v <= 50; ++v) groups.push_back(uint8_t(v));
  for (int v = 190; v <= 210; ++v) groups.push_back(uint8_t(v));
  const Case cases[] = {
      {"two equal groups split after the dark one", groups, 51},
      {"a single grey level has no split", {90, 90, 90, 90}, -2},
      {"two levels keep apart", {0, 255, 0, 255, 255}, 1},
      {"two grey levels keep apart", {60, 60, 180}, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto src = Make(int32_t(c.Levels.size()), 1, ie24RGB);
    for (size_t i = 0; i < c.Levels.size(); ++i)
      src->SetPixels_ie24RGB(int32_t(i), 0, TRGB{c.Levels[i], c.Levels[i], c.Levels[i]});
    TIEBitmap dst;
    EXPECT_EQ(Threshold(src.get(), dst, -2), c.Threshold);
    for (size_t i = 0; i < c.Levels.size(); ++i)
      EXPECT_EQ(dst.GetPixels_ie1g(int32_t(i), 0), int32_t(c.Levels[i]) >= c.Threshold) << i;
  }
}

TEST(ThresholdTo1Bit, MeanColourThreshold) {
  // Means red 100, green 50, blue 0 (integer means of the channels).
  auto src = Make(2, 1, ie24RGB);
  src->SetPixels_ie24RGB(0, 0, TRGB{0, 0, 200});
  src->SetPixels_ie24RGB(1, 0, TRGB{0, 100, 0});
  TIEBitmap dst;
  EXPECT_EQ(Threshold(src.get(), dst, -1), GrayOf(100, 50, 0));
  EXPECT_FALSE(dst.GetPixels_ie1g(0, 0));  // grey 42
  EXPECT_TRUE(dst.GetPixels_ie1g(1, 0));   // grey 71
  // A black image stays black.
  auto black = Make(4, 4, ie24RGB);
  TIEBitmap out;
  EXPECT_EQ(Threshold(black.get(), out, -1), 1);
  EXPECT_FALSE(out.GetPixels_ie1g(2, 2));
}

TEST(ThresholdTo1Bit, OneBitSourcesAndWrongDestinations) {
  auto bw = Make(13, 3, ie1g);
  bw->SetPixels_ie1g(12, 2, true);
  bw->SetPixels_ie1g(0, 0, true);
  TIEBitmap dst;
  EXPECT_EQ(Threshold(bw.get(), dst, 100), -1);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(dst.GetPixels_ie1g(x, y), bw->GetPixels_ie1g(x, y));
  auto grey = Make(13, 3, ie8g);
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  EXPECT_EQ(IEThresholdTo1Bit(bw.get(), grey.get(), 100, progress), -1);
  auto small = Make(12, 3, ie1g);
  EXPECT_EQ(IEThresholdTo1Bit(grey.get(), small.get(), 100, progress), -1);
}

TEST(ThresholdTo1Bit, ReportsEveryRowWithoutStopping) {
  auto src = Make(5, 20, ie24RGB);
  TIEBitmap dst;
  dst.Allocate(5, 20, ie1g, 0);
  std::vector<int32_t> seen;
  bool abort = true;  // a set flag does not cut the image short
  TProgressRec progress = ProgressInit(nullptr, [&](TObject*, int32_t p) { seen.push_back(p); }, &abort);
  IEThresholdTo1Bit(src.get(), &dst, 0, progress);
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen.front(), int32_t(100.0 / 20.5));
  EXPECT_EQ(seen.back(), int32_t(100.0 / 20.5 * 20));
  EXPECT_TRUE(dst.GetPixels_ie1g(4, 19));
}

// ImageMagick makes a pixel white when its intensity exceeds the threshold;
// on grey pictures the intensity is the level itself, so a threshold of
// t - 0.5 levels matches ours of t exactly.
TEST(ThresholdTo1Bit, MatchesImageMagickOnGreyImages) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TIEBitmap src;
  src.Allocate(61, 37, ie24RGB, 0);
  std::mt19937 gen(11);
  for (int32_t y = 0; y < 37; ++y)
    for (int32_t x = 0; x < 61; ++x) {
      const uint8_t v = uint8_t(gen());
      src.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  for (int32_t t : {1, 77, 128, 200, 255}) {
    SCOPED_TRACE(t);
    TIEBitmap ours;
    ASSERT_EQ(Threshold(&src, ours, t), t);
    proc_test::TPnm theirs;
    const double percent = (t - 0.5) * 100.0 / 255.0;
    // Asked for PGM: a two-level result would otherwise come back as PBM.
    const auto run = outside_tools::RunInstalledTool(
        QStringLiteral("convert"),
        {QStringLiteral("pnm:-"), QStringLiteral("-threshold"), QStringLiteral("%1%").arg(percent, 0, 'f', 6),
         QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("pgm:-")},
        outside_tools::EncodePnm(proc_test::ToPnm(src)));
    ASSERT_TRUE(run.Ok());
    ASSERT_TRUE(outside_tools::ParsePnm(run.Out, theirs));
    ASSERT_EQ(theirs.Width, 61);
    for (int32_t y = 0; y < 37; ++y)
      for (int32_t x = 0; x < 61; ++x)
        ASSERT_EQ(theirs.Row(y)[size_t(x) * size_t(theirs.Channels)] == 255, ours.GetPixels_ie1g(x, y))
            << x << "," << y;
  }
}

}  // namespace
