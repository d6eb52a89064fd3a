// Sharpening against a brute-force neighbourhood mean, unsharp masking and
// its threshold, the red-eye table, rectangles, formats, the fourth byte,
// progress and the commands' undo and selection handling.
#include "imaging/processing/filter/sharpen_redeye.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "imaging/pixel/value_helpers.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

using namespace proc_test;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }

std::vector<uint8_t> Bytes(TIEBitmap& b) {
  std::vector<uint8_t> v;
  const size_t n = size_t(b.Width()) * size_t(b.BitCount() / 8);
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto* r = static_cast<const uint8_t*>(b.GetScanline(y));
    v.insert(v.end(), r, r + n);
  }
  return v;
}

// The sharpened value of channel c at (x, y), summing the window pixel by
// pixel as the formula reads.
uint8_t SharpenedByHand(TIEBitmap& b, int32_t x, int32_t y, int c, int32_t Intensity, int32_t Neighbourhood) {
  const int32_t r = Neighbourhood / 2, w = b.Width(), h = b.Height();
  const int32_t ya = std::max(0, y - r), yb = std::min(h - 1, y + r);
  const int32_t xa = std::max(0, x - r), xb = std::min(w - 1, x + r);
  const size_t px = size_t(b.BitCount() / 8);
  auto at = [&](int32_t X, int32_t Y) {
    return static_cast<const uint8_t*>(b.GetScanline(Y))[size_t(X) * px + size_t(c)];
  };
  int64_t sum = 0;
  for (int32_t j = ya; j <= yb; ++j)
    for (int32_t i = xa; i <= xb; ++i)
      if (j != y && i != x) sum += at(i, j);
  const int64_t n = int64_t(yb - ya) * (xb - xa);
  const int64_t m = n > 0 ? sum / n : 0;
  const double v = at(x, y);
  return ClampByte(int32_t(std::trunc(v + Intensity / 10.0 * (v - double(m)))));
}

TEST(Sharpen, FollowsTheNeighbourhoodMeanWithoutTheOwnRowAndColumn) {
  struct {
    int32_t W, H, Intensity, Neighbourhood;
  } cases[] = {{17, 11, 10, 3}, {17, 11, 25, 4}, {9, 13, 7, 7}, {5, 5, 40, 30}, {1, 6, 10, 3}, {6, 1, 10, 3}};
  for (const auto& c : cases) {
    TIEBitmap src;
    FillPattern(src, c.W, c.H, 3);
    TIEBitmap b(&src);
    SharpenBitmap(&b, 0, 0, 2147483647, 2147483647, c.Intensity, c.Neighbourhood, {}, nullptr);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(reinterpret_cast<uint8_t*>(b.GetScanline(y))[x * 3 + ch],
                    SharpenedByHand(src, x, y, ch, c.Intensity, c.Neighbourhood))
              << c.W << "x" << c.H << " n" << c.Neighbourhood << " at " << x << "," << y << " ch " << ch;
  }
}

TEST(Sharpen, EdgeCases) {
  // A flat image and intensity 0 change nothing.
  TIEBitmap flat(8, 8, ie24RGB, double(TColor(0x405060)));
  SharpenBitmap(&flat, 0, 0, 8, 8, 50, 5, {}, nullptr);
  EXPECT_EQ(Px(flat, 4, 4), (TRGB{0x40, 0x50, 0x60}));
  TIEBitmap pattern, copy;
  FillPattern(pattern, 12, 9);
  copy.Assign(&pattern);
  SharpenBitmap(&pattern, 0, 0, 12, 9, 0, 5, {}, nullptr);
  EXPECT_EQ(Bytes(pattern), Bytes(copy));
  // Neighbourhood 0 or 1: the means are 0, every channel is scaled.
  for (int32_t n : {0, 1}) {
    TIEBitmap b(3, 2, ie24RGB, double(TColor(0x1478C8)));  // r 200, g 120, b 20
    SharpenBitmap(&b, 0, 0, 3, 2, 5, n, {}, nullptr);
    EXPECT_EQ(Px(b, 1, 1), (TRGB{30, 180, 255})) << n;
  }
  // Only the rectangle changes; the fourth byte of ie32RGB stays.
  TIEBitmap q(6, 6, ie32RGB, 0.0);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      auto* p = static_cast<uint8_t*>(q.GetScanline(y)) + x * 4;
      p[0] = p[1] = p[2] = uint8_t((x * 37 + y * 91) % 251);
      p[3] = uint8_t(7 + x);
    }
  TIEBitmap q0(&q);
  SharpenBitmap(&q, 2, 1, 4, 3, 20, 3, {}, nullptr);
  bool changed = false;
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const auto* p = static_cast<const uint8_t*>(q.GetScanline(y)) + x * 4;
      const auto* o = static_cast<const uint8_t*>(q0.GetScanline(y)) + x * 4;
      ASSERT_EQ(p[3], o[3]);
      const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
      if (!inside) {
        ASSERT_EQ(p[0], o[0]) << x << "," << y;
      } else {
        ASSERT_EQ(p[0], SharpenedByHand(q0, x, y, 0, 20, 3)) << x << "," << y;
        changed = changed || p[0] != o[0];
      }
    }
  EXPECT_TRUE(changed);
  // An 8-bit grey bitmap is left alone by the worker.
  TIEBitmap g(4, 4, ie8g, 0.0);
  static_cast<uint8_t*>(g.GetScanline(1))[1] = 100;
  SharpenBitmap(&g, 0, 0, 4, 4, 50, 3, {}, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(g.GetScanline(1))[1], 100);
}

TEST(Sharpen, ThreadsGiveTheSameImageAndProgressStaysOnTheCaller) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  TIEBitmap src;
  FillPattern(src, 120, 90);
  std::vector<uint8_t> first;
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t threads : {1, 4}) {
    s->SetImageProcThreadsMinSize(threads == 1 ? INT64_MAX : 1);
    s->SetImageProcMaxThreads(threads);
    for (int op = 0; op < 3; ++op) {
      TIEBitmap work(&src);
      int offThread = 0, last = -1;
      auto progress = [&](TObject*, int32_t per) {
        if (std::this_thread::get_id() != caller) ++offThread;
        last = per;
      };
      if (op == 0) SharpenBitmap(&work, 3, 2, 110, 85, 15, 5, progress, nullptr);
      if (op == 1) UnsharpMaskBitmap(&work, 3, 2, 110, 85, 2, 1.5, 0.02, progress, nullptr);
      if (op == 2) RemoveRedEyesBitmap(&work, 3, 2, 110, 85, progress, nullptr);
      EXPECT_EQ(offThread, 0);
      // 100 / (last row - first row + 0.5) * rows reaches 100 at the end;
      // unsharp masking reports only its blur.
      if (op == 1) {
        EXPECT_GT(last, 0);
      } else {
        EXPECT_EQ(last, 100) << op;
      }
      const std::vector<uint8_t> got = Bytes(work);
      if (threads == 1)
        first.insert(first.end(), got.begin(), got.end());
      else
        EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin() + ptrdiff_t(op) * 120 * 90 * 3)) << op;
    }
  }
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

TEST(UnsharpMask, SharpensAgainstTheBlurredCopyAboveTheThreshold) {
  // A hard vertical edge 40 | 240: next to it the blurred copy differs by
  // about half the step, far from it by nothing.
  auto edge = [](TIEBitmap& b) {
    b.Allocate(16, 4, ie24RGB, 0.0);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const uint8_t v = x < 8 ? 40 : 240;
        b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
      }
  };
  TIEBitmap b, blurred;
  edge(b);
  blurred.Assign(&b);
  IEGaussianBlur(&blurred, 1.5, {}, nullptr);
  struct {
    double Threshold;
    bool EdgeChanges;
  } cases[] = {{0, true}, {0.5, true}, {1, false}};
  for (const auto& c : cases) {
    TIEBitmap u;
    edge(u);
    UnsharpMaskBitmap(&u, 0, 0, 2147483647, 2147483647, 1.5, 1, c.Threshold, {}, nullptr);
    for (int32_t x = 0; x < 16; ++x) {
      const double d = double(Px(b, x, 2).g) - Px(blurred, x, 2).g;
      const uint8_t want =
          std::fabs(2 * d) >= c.Threshold * 255 ? ClampByte(int32_t(std::nearbyint(Px(b, x, 2).g + d))) : Px(b, x, 2).g;
      ASSERT_EQ(Px(u, x, 2).g, want) << c.Threshold << " at " << x;
    }
    // Beside the edge the dark side goes darker, the light side lighter.
    EXPECT_EQ(Px(u, 7, 2).g < 40, c.EdgeChanges) << c.Threshold;
    EXPECT_EQ(Px(u, 8, 2).g > 240, c.EdgeChanges) << c.Threshold;
    EXPECT_EQ(Px(u, 0, 2).g, 40);
  }
  // Values that are not numbers leave the image as it was.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    TIEBitmap u;
    edge(u);
    UnsharpMaskBitmap(&u, 0, 0, 16, 4, 1.5, bad, 0, {}, nullptr);
    UnsharpMaskBitmap(&u, 0, 0, 16, 4, bad, 1, 0, {}, nullptr);
    EXPECT_EQ(Bytes(u), Bytes(b));
  }
}

TEST(RemoveRedEyes, DarkensDominantRed) {
  struct {
    TRGB In, Out;  // blue, green, red
  } cases[] = {
      {{0, 0, 255}, {0, 0, 0}},           {{100, 100, 100}, {100, 100, 100}},
      {{50, 50, 200}, {25, 38, 0}},       {{40, 60, 180}, {24, 48, 32}},
      {{60, 80, 120}, {58, 79, 113}},     {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {255, 255, 255}}, {{0, 1, 1}, {0, 1, 1}},
  };
  TIEBitmap b(int32_t(std::size(cases)), 1, ie24RGB, 0.0);
  for (size_t i = 0; i < std::size(cases); ++i) b.SetPixels_ie24RGB(int32_t(i), 0, cases[i].In);
  RemoveRedEyesBitmap(&b, 0, 0, 2147483647, 2147483647, {}, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TRGB p = Px(b, int32_t(i), 0);
    EXPECT_EQ(p, cases[i].Out) << i << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
  }
}

TEST(RetouchCommands, UndoSelectionAndRefusal) {
  // Without a selection the whole image is processed.
  TFakeView view;
  view.Image.Allocate(6, 4, ie24RGB, double(TColor(0x0000FF)));  // pure red
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.RemoveRedEyes();
  EXPECT_EQ(Px(view.Image, 0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(Px(view.Image, 5, 3), (TRGB{0, 0, 0}));
  struct {
    std::function<void(TVazuzAdProc&)> Run;
    const char* Caption;
    int32_t Op;
  } ops[] = {{[](TVazuzAdProc& p) { p.RemoveRedEyes(); }, "Remove Red-Eyes", 81},
             {[](TVazuzAdProc& p) { p.Sharpen(20, 3); }, "Sharpen", 91},
             {[](TVazuzAdProc& p) { p.UnsharpMask(1, 1, 0); }, "Unsharpen", 100}};
  for (const auto& op : ops) {
    TFakeView v;
    v.Image.Allocate(9, 9, ie24RGB, double(TColor(0x202080)));
    for (int32_t i = 0; i < 9; ++i) v.Image.SetPixels_ie24RGB(i, i, TRGB{10, 10, 250});
    TIEBitmap before(&v.Image);
    v.Select(2, 2, 5, 5);
    TVazuzAdProc p;
    p.SetAttachedVazuzAd(&v);
    op.Run(p);
    ASSERT_EQ(p.UndoCount(), 1) << op.Caption;
    EXPECT_EQ(p.UndoCaptions(0), QString::fromLatin1(op.Caption));
    TIEUndoSource src;
    int32_t id = 0, index = 0;
    String caption;
    p.GetUndoInfo(0, src, id, caption, index);
    EXPECT_EQ(id, op.Op);
    bool changedInside = false;
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
        if (!inside) {
          ASSERT_EQ(Px(v.Image, x, y), Px(before, x, y)) << op.Caption << " " << x << "," << y;
        }
        if (inside && !(Px(v.Image, x, y) == Px(before, x, y))) changedInside = true;
      }
    EXPECT_TRUE(changedInside) << op.Caption;
  }
  // Formats they do not take, without conversion, leave the undo store as
  // it was; so do unsharp values that are not numbers.
  TFakeView grey;
  grey.Image.Allocate(5, 5, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  for (const auto& op : ops) op.Run(pg);
  pg.UnsharpMask(std::numeric_limits<double>::quiet_NaN(), 1, 0);
  EXPECT_EQ(pg.UndoCount(), 0);
  TFakeView colour;
  colour.Image.Allocate(5, 5, ie24RGB, 0.0);
  TVazuzAdProc pc;
  pc.SetAttachedVazuzAd(&colour);
  pc.UnsharpMask(1, std::numeric_limits<double>::infinity(), 0);
  EXPECT_EQ(pc.UndoCount(), 0);
  // ie32RGB is sharpened but not unsharp-masked.
  TFakeView four;
  four.Image.Allocate(5, 5, ie32RGB, 0.0);
  TVazuzAdProc p4;
  p4.SetAttachedVazuzAd(&four);
  p4.SetAutoConvertFormat(false);
  p4.Sharpen(10, 3);
  EXPECT_EQ(p4.UndoCount(), 1);
  p4.UnsharpMask(1, 1, 0);
  p4.RemoveRedEyes();
  EXPECT_EQ(p4.UndoCount(), 1);
}

}  // namespace
