// Symmetric nearest neighbour smoothing: the colour distance, a hand-made
// window, flat images and edges, the black outside the image, the strips
// and their independence of the thread count, and the command.
#include "imaging/processing/filter/symmetric_nearest_neighbour.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

using namespace proc_test;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }
TRGB Grey(uint8_t v) { return TRGB{v, v, v}; }

std::vector<uint8_t> Bytes(TIEBitmap& b) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto* r = static_cast<const uint8_t*>(b.GetScanline(y));
    v.insert(v.end(), r, r + size_t(b.Width()) * 3);
  }
  return v;
}

TEST(SymmetricNearestNeighbour, ColourDistance) {
  struct {
    TRGB C, K;
    int32_t D;
  } cases[] = {
      {Grey(100), Grey(100), 0},
      // m 95: 607 * 100 / 256 + 4 * 100 + 672 * 100 / 256
      {Grey(100), Grey(90), 237 + 400 + 262},
      // Pure red against black: m 127, only the red term.
      {TRGB{0, 0, 255}, Grey(0), 639 * 65025 / 256},
      // Pure blue against black: m 0, only the blue term.
      {TRGB{255, 0, 0}, Grey(0), 767 * 65025 / 256},
      {TRGB{0, 255, 0}, Grey(0), 4 * 65025},
  };
  for (const auto& c : cases) EXPECT_EQ(IESNNColorDistance(c.C, c.K), c.D);
}

TEST(SymmetricNearestNeighbour, HandMadeWindow) {
  // Centre 100; pairs: up-left 90 / down-right 150, up 200 / down 105,
  // left 0 / right 100, and the centre with itself. Kept: 90, 105, 100,
  // 100, whose mean 98.75 is cut to 98.
  TIEBitmap b(3, 3, ie24RGB, 0.0);
  const uint8_t v[3][3] = {{90, 200, 0}, {0, 100, 100}, {0, 105, 150}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) b.SetPixels_ie24RGB(x, y, Grey(v[y][x]));
  SymmetricNearestNeighbourBitmap(&b, 1, {}, nullptr);
  EXPECT_EQ(Px(b, 1, 1), Grey(98));
}

TEST(SymmetricNearestNeighbour, FlatAreasEdgesAndTheBlackOutside) {
  // Radius 0 and a flat image change nothing.
  TIEBitmap p;
  FillPattern(p, 10, 8);
  TIEBitmap p0(&p);
  SymmetricNearestNeighbourBitmap(&p, 0, {}, nullptr);
  EXPECT_EQ(Bytes(p), Bytes(p0));
  for (int32_t r : {1, 2, 5}) {
    TIEBitmap flat(10, 10, ie24RGB, double(TColor(0x30A0E0)));
    SymmetricNearestNeighbourBitmap(&flat, r, {}, nullptr);
    // Pixels whose every pair has a member inside the image.
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x)
        if ((x >= r && y >= r) || (x <= 9 - r && y <= 9 - r)) {
          ASSERT_EQ(Px(flat, x, y), (TRGB{0x30, 0xA0, 0xE0})) << r << " at " << x << "," << y;
        }
    // At the lower-left corner the diagonal pair lies wholly outside.
    if (r == 1) {
      EXPECT_EQ(Px(flat, 0, 9), (TRGB{0x30 * 3 / 4, 0xA0 * 3 / 4, 0xE0 * 3 / 4}));
    }
  }
  // A vertical black / white edge stays where it is away from the border.
  TIEBitmap e(12, 12, ie24RGB, 0.0);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 6; x < 12; ++x) e.SetPixels_ie24RGB(x, y, Grey(255));
  SymmetricNearestNeighbourBitmap(&e, 2, {}, nullptr);
  for (int32_t y = 2; y < 10; ++y)
    for (int32_t x = 2; x < 10; ++x) ASSERT_EQ(Px(e, x, y), Grey(x < 6 ? 0 : 255)) << x << "," << y;
  // An image smaller than the window: at (0, 0) of a 2 x 2 image with
  // radius 3 only 4 of the 16 pairs have a member inside.
  TIEBitmap s(2, 2, ie24RGB, double(TColor(0xC8C8C8)));
  SymmetricNearestNeighbourBitmap(&s, 3, {}, nullptr);
  EXPECT_EQ(Px(s, 0, 0), Grey(50));
}

TEST(SymmetricNearestNeighbour, StripsCoverEveryRowOnce) {
  const int32_t want[4][2] = {{0, 249}, {250, 499}, {500, 749}, {750, 1001}};
  for (int32_t k = 0; k < 4; ++k) {
    int32_t y1 = 0, y2 = 0;
    IESNNStripRows(1002, 4, k, y1, y2);
    EXPECT_EQ(y1, want[k][0]);
    EXPECT_EQ(y2, want[k][1]);
  }
}

TEST(SymmetricNearestNeighbour, ThreadsGiveTheSameImageAndProgressStaysOnTheCaller) {
  TIEGlobalSettings* s = IEGetGlobalSettings();
  const int64_t oldMin = s->ImageProcThreadsMinSize();
  const int32_t oldMax = s->ImageProcMaxThreads();
  TIEBitmap src;
  FillPattern(src, 97, 83);
  std::vector<uint8_t> first;
  const std::thread::id caller = std::this_thread::get_id();
  for (int32_t threads : {1, 3, 4}) {
    s->SetImageProcThreadsMinSize(threads == 1 ? INT64_MAX : 1);
    s->SetImageProcMaxThreads(threads);
    TIEBitmap work(&src);
    int offThread = 0, calls = 0;
    SymmetricNearestNeighbourBitmap(
        &work, 2,
        [&](TObject*, int32_t) {
          if (std::this_thread::get_id() != caller) ++offThread;
          ++calls;
        },
        nullptr);
    EXPECT_EQ(offThread, 0);
    EXPECT_GT(calls, 0);
    if (first.empty()) {
      first = Bytes(work);
      EXPECT_NE(first, Bytes(src));
    } else {
      EXPECT_EQ(Bytes(work), first) << threads;
    }
  }
  s->SetImageProcThreadsMinSize(oldMin);
  s->SetImageProcMaxThreads(oldMax);
}

TEST(SymmetricNearestNeighbour, CommandUndoSelectionAndRefusal) {
  TSelectedPart t(20, 20, 5, 5, 12, 12);
  TVazuzAdProc& proc = t.proc;
  TFakeView& view = t.view;
  TIEBitmap& before = t.before;
  proc.SymmetricNearestNeighbour(-1);
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.SymmetricNearestNeighbour(2);
  ASSERT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Smoothing"));
  TIEUndoSource src;
  int32_t op = 0, index = 0;
  String caption;
  proc.GetUndoInfo(0, src, op, caption, index);
  EXPECT_EQ(op, 108);
  bool changed = false;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = t.Inside(x, y);
      if (!inside) {
        ASSERT_EQ(Px(view.Image, x, y), Px(before, x, y)) << x << "," << y;
      }
      if (inside && !(Px(view.Image, x, y) == Px(before, x, y))) changed = true;
    }
  EXPECT_TRUE(changed);
  TFakeView grey;
  grey.Image.Allocate(5, 5, ie8g, 0.0);
  TVazuzAdProc pg;
  pg.SetAttachedVazuzAd(&grey);
  pg.SetAutoConvertFormat(false);
  pg.SymmetricNearestNeighbour(2);
  EXPECT_EQ(pg.UndoCount(), 0);
}

}  // namespace
