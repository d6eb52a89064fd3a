// Histogram matching: the reference's aspect trim and black-border removal,
// the equalise-then-map tables against a direct computation, 48-bit
// targets, and the cases that leave the target alone.
#include "imaging/processing/color/histogram_match.h"

#include "imaging/processing/geometry/geometry_routines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/processing/tests/processing_test_support.h"

namespace {

using namespace proc_test;

// Reference of W x H: a black frame of Border pixels around a ramp.
void FramedRamp(TIEBitmap& b, int32_t W, int32_t H, int32_t Border) {
  b.Allocate(W, H, ie24RGB, 0.0);
  for (int32_t y = Border; y < H - Border; ++y)
    for (int32_t x = Border; x < W - Border; ++x) {
      const uint8_t v = uint8_t(100 + (x * 7 + y * 3) % 120);
      b.SetPixels_ie24RGB(x, y, TRGB{v, uint8_t(255 - v), uint8_t(v / 2 + 60)});
    }
}

// The mapping written out directly: target level v goes to the reference
// level whose cumulative share is nearest to the target's equalised level.
std::vector<int32_t> ExpectedLut(const std::vector<int64_t>& target, const std::vector<int64_t>& ref) {
  int64_t tn = 0, rn = 0;
  for (auto v : target) tn += v;
  for (auto v : ref) rn += v;
  std::vector<double> cdf(256), rc(256);
  int64_t s = 0, r = 0;
  for (int i = 0; i < 256; ++i) {
    s += target[size_t(i)];
    r += ref[size_t(i)];
    cdf[size_t(i)] = 255.0 / double(tn) * double(s);
    rc[size_t(i)] = 255.0 / double(rn) * double(r);
  }
  std::vector<int32_t> lut(256);
  for (int v = 0; v < 256; ++v) {
    const int e = int(std::trunc(cdf[size_t(v)]));
    int best = 0;
    for (int i = 1; i < 256; ++i)
      if (std::abs(e - rc[size_t(i)]) < std::abs(e - rc[size_t(best)])) best = i;
    lut[size_t(v)] = best;
  }
  return lut;
}

std::vector<int64_t> Hist(TIEBitmap& b, int c) {
  std::vector<int64_t> h(256);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) ++h[static_cast<const uint8_t*>(b.GetScanline(y))[x * 3 + c]];
  return h;
}

TEST(HistogramMatch, TrimsTheReferenceAndMapsEveryChannel) {
  TIEBitmap target;
  FillPattern(target, 40, 30, 3);
  TIEBitmap original(&target);
  // 40 x 50 reference for a 4:3 target: excess 50 - 30 = 20, 10 rows off each end,
  // then the 2-pixel black frame of what is left goes.
  TIEBitmap ref;
  FramedRamp(ref, 40, 50, 2);
  for (int32_t x = 0; x < 40; ++x) {
    ref.SetPixels_ie24RGB(x, 5, TRGB{250, 250, 250});   // in the rows trimmed at the top
    ref.SetPixels_ie24RGB(x, 45, TRGB{250, 250, 250});  // and at the bottom
  }
  TIEBitmap expectedRef(&ref);
  expectedRef.Crop(2, 10, 37, 39, clNone);
  MatchHistogramsTo(&ref, &target);
  EXPECT_EQ(ref.Width(), 36);
  EXPECT_EQ(ref.Height(), 30);
  for (int c = 0; c < 3; ++c) {
    const std::vector<int32_t> lut = ExpectedLut(Hist(original, c), Hist(expectedRef, c));
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint8_t o = static_cast<const uint8_t*>(original.GetScanline(y))[x * 3 + c];
        const uint8_t n = static_cast<const uint8_t*>(target.GetScanline(y))[x * 3 + c];
        ASSERT_EQ(n, lut[o]) << c << " at " << x << "," << y;
      }
  }
}

TEST(HistogramMatch, OddExcessAndWideReference) {
  TIEBitmap target(20, 10, ie24RGB, 0.0);
  // 21 rows for an aspect height of 10: excess 11, 5 off each end, 11 stay.
  TIEBitmap ref;
  FramedRamp(ref, 20, 21, 0);
  MatchHistogramsTo(&ref, &target);
  EXPECT_EQ(ref.Height(), 11);
  // Wider than the target's ratio: never trimmed sideways.
  TIEBitmap wide;
  FramedRamp(wide, 60, 10, 0);
  TIEBitmap t2(20, 10, ie24RGB, 0.0);
  MatchHistogramsTo(&wide, &t2);
  EXPECT_EQ(wide.Width(), 60);
  EXPECT_EQ(wide.Height(), 10);
}

TEST(HistogramMatch, LeavesTheTargetAloneWhenNothingMatches) {
  TIEBitmap pattern;
  FillPattern(pattern, 16, 16, 5);
  struct {
    const char* Name;
    std::function<void(TIEBitmap&)> MakeRef;
  } cases[] = {
      {"all black", [](TIEBitmap& r) { r.Allocate(16, 16, ie24RGB, 0.0); }},
      {"one column of content",
       [](TIEBitmap& r) {
         r.Allocate(16, 16, ie24RGB, 0.0);
         for (int32_t y = 0; y < 16; ++y) r.SetPixels_ie24RGB(7, y, TRGB{200, 200, 200});
       }},
      {"one row of content",
       [](TIEBitmap& r) {
         r.Allocate(16, 16, ie24RGB, 0.0);
         for (int32_t x = 0; x < 16; ++x) r.SetPixels_ie24RGB(x, 3, TRGB{200, 200, 200});
       }},
      {"grey reference", [](TIEBitmap& r) { r.Allocate(16, 16, ie8g, 200.0); }},
      {"empty reference", [](TIEBitmap& r) { r.Allocate(0, 0, ie24RGB, 0.0); }},
  };
  for (const auto& c : cases) {
    TIEBitmap target(&pattern), ref;
    c.MakeRef(ref);
    MatchHistogramsTo(&ref, &target);
    for (int32_t y = 0; y < 16; ++y) ASSERT_EQ(0, memcmp(target.GetScanline(y), pattern.GetScanline(y), 48)) << c.Name;
  }
  // A target of another format stays as it is.
  TIEBitmap grey(8, 8, ie8g, 77.0), ref;
  FramedRamp(ref, 8, 8, 0);
  MatchHistogramsTo(&ref, &grey);
  EXPECT_EQ(grey.GetPixels_ie8(3, 3), 77);
}

TEST(HistogramMatch, WideTargetsKeepEightBitPrecision) {
  TIEBitmap t24;
  FillPattern(t24, 24, 18, 9);
  TIEBitmap t48(24, 18, ie48RGB, 0.0);
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const TRGB p = t24.GetPixels_ie24RGB(x, y);
      // Low bytes that the matching must ignore.
      t48.SetPixels_ie48RGB(x, y, TRGB48{uint16_t(p.r * 256 + 17), uint16_t(p.g * 256 + 200), uint16_t(p.b * 256)});
    }
  TIEBitmap r1, r2;
  FramedRamp(r1, 24, 18, 1);
  FramedRamp(r2, 24, 18, 1);
  MatchHistogramsTo(&r1, &t24);
  MatchHistogramsTo(&r2, &t48);
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const TRGB a = t24.GetPixels_ie24RGB(x, y);
      const TRGB48 w = t48.GetPixels_ie48RGB(x, y);
      ASSERT_EQ(w, (TRGB48{uint16_t(a.r * 257), uint16_t(a.g * 257), uint16_t(a.b * 257)})) << x << "," << y;
    }
}

TEST(HistogramMatch, ContentBoundsOfABlackBorder) {
  TIEBitmap b(10, 8, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(3, 2, TRGB{0, 0, 17});    // just beyond the tolerance
  b.SetPixels_ie24RGB(6, 5, TRGB{16, 16, 16});  // within it: background
  b.SetPixels_ie24RGB(7, 6, TRGB{0, 40, 0});
  int32_t l, t, r, bt;
  GetAutoCropBounds(&b, 16, TRGB{}, l, t, r, bt, 0.0);
  EXPECT_EQ((std::vector<int32_t>{l, t, r, bt}), (std::vector<int32_t>{3, 2, 7, 6}));
  TIEBitmap black(5, 4, ie24RGB, 0.0);
  GetAutoCropBounds(&black, 16, TRGB{}, l, t, r, bt, 0.0);
  EXPECT_EQ((std::vector<int32_t>{l, t, r, bt}), (std::vector<int32_t>{0, 0, 0, 3}));
}

}  // namespace
