// Edge detection by the exponential filter: the edge map's geometry, the
// hysteresis walk (against a recursive walk), argument failures and the
// processing object's command.
#include "imaging/processing/filter/shen_castan.h"

#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace proc_test;

constexpr int32_t kInner = 25;

TProgressRec Silent() { return ProgressInit(nullptr, TIEProgressEvent(), nullptr); }

// A dark image with a bright square of side s at (x0, y0).
void Square(TIEBitmap& b, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t s) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool in = x >= x0 && x < x0 + s && y >= y0 && y < y0 + s;
      const uint8_t v = in ? 220 : 30;
      b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
}

TEST(ShenCastan, EdgesLieOnTheSquareAndTheBordersStayWhite) {
  TIEBitmap b;
  Square(b, 60, 50, 20, 15, 20);
  TIEBitmap edges;
  // A small ratio: only the strongest gradients start chains.
  IEEdgeDetectShenCastan(&b, &edges, 0.02, 0.9, 7, 0, true, Silent());
  ASSERT_EQ(edges.PixelFormat(), ie1g);
  ASSERT_EQ(edges.Width(), 60);
  ASSERT_EQ(edges.Height(), 50);
  int32_t black = 0;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      if (edges.GetPixels_ie1g(x, y)) continue;
      ++black;
      // Chebyshev distance to the square's outline (20..39 x 15..34).
      int32_t d = 1000;
      for (int32_t i = 0; i < 20; ++i)
        for (auto [ox, oy] : {std::pair{20 + i, 15}, std::pair{20 + i, 34}, std::pair{20, 15 + i}, std::pair{39, 15 + i}})
          d = std::min(d, std::max(std::abs(x - ox), std::abs(y - oy)));
      EXPECT_LE(d, 2) << x << "," << y;
    }
  // The outline is 76 pixels long: most of it is found.
  EXPECT_GT(black, 50);
  for (int32_t y = 0; y < 50; ++y) EXPECT_TRUE(edges.GetPixels_ie1g(0, y)) << y;
  for (int32_t x = 0; x < 60; ++x) EXPECT_TRUE(edges.GetPixels_ie1g(x, 49)) << x;
}

TEST(ShenCastan, SizesSmallerThanThePaddingWrapAndKeepTheSize) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {5, 3}, {2, 30}, {40, 1}, {26, 27}};
  for (auto [w, h] : sizes) {
    TIEBitmap b;
    FillPattern(b, w, h, uint32_t(w * 100 + h));
    // Source and destination are the same bitmap.
    IEEdgeDetectShenCastan(&b, &b, 0.95, 0.8, 7, 0, true, Silent());
    EXPECT_EQ(b.PixelFormat(), ie1g) << w << "x" << h;
    EXPECT_EQ(b.Width(), w);
    EXPECT_EQ(b.Height(), h);
    for (int32_t y = 0; y < h; ++y) EXPECT_TRUE(b.GetPixels_ie1g(0, y));
    for (int32_t x = 0; x < w; ++x) EXPECT_TRUE(b.GetPixels_ie1g(x, h - 1));
  }
  TIEBitmap empty(0, 0, ie24RGB), out;
  IEEdgeDetectShenCastan(&empty, &out, 0.9, 0.9, 7, 0, true, Silent());
  EXPECT_EQ(out.Width(), 0);
}

TEST(ShenCastan, WindowsAboveFiftyCountAsFifty) {
  TIEBitmap b;
  FillPattern(b, 70, 60, 3);
  TIEBitmap e50, e80;
  IEEdgeDetectShenCastan(&b, &e50, 0.9, 0.9, 50, 0, true, Silent());
  IEEdgeDetectShenCastan(&b, &e80, 0.9, 0.9, 80, 0, true, Silent());
  EXPECT_EQ(AllBytes(e50), AllBytes(e80));
  TIEBitmap e7;
  IEEdgeDetectShenCastan(&b, &e7, 0.9, 0.9, 7, 0, true, Silent());
  EXPECT_NE(AllBytes(e7), AllBytes(e50));
}

TEST(ShenCastan, RefusesWhatItCannotFilter) {
  TIEBitmap grey(10, 10, ie8g, 0.0), rgb(10, 10, ie24RGB, 0.0), out;
  const double nan = std::nan("");
  const struct {
    TIEBitmap* Source;
    double Ratio, Smooth;
    const char* Message;
  } cases[] = {
      {&grey, 0.9, 0.9, "Pixel format must be 24bit"},
      {&rgb, nan, 0.9, "The edge ratio must be a number"},
      {&rgb, INFINITY, 0.9, "The edge ratio must be a number"},
      {&rgb, 0.9, 1.0, "The smoothing factor must be at least 0 and below 1"},
      {&rgb, 0.9, -0.5, "The smoothing factor must be at least 0 and below 1"},
      {&rgb, 0.9, nan, "The smoothing factor must be at least 0 and below 1"},
  };
  for (const auto& c : cases) {
    try {
      IEEdgeDetectShenCastan(c.Source, &out, c.Ratio, c.Smooth, 7, 0, true, Silent());
      ADD_FAILURE() << c.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(ShenCastan, ReportsSixStepsOfProgress) {
  TIEBitmap b;
  FillPattern(b, 20, 20);
  std::vector<int32_t> seen;
  TObject sender;
  TObject* got = nullptr;
  const TProgressRec p = ProgressInit(&sender, [&](TObject* s, int32_t per) {
    got = s;
    seen.push_back(per);
  }, nullptr);
  IEEdgeDetectShenCastan(&b, &b, 0.9, 0.9, 7, 0, true, p);
  EXPECT_EQ(seen, (std::vector<int32_t>{16, 33, 50, 66, 83, 100}));
  EXPECT_EQ(got, &sender);
}

// ---- The hysteresis stage -------------------------------------------------------

struct TGrid {
  int32_t Rows, Columns;
  std::vector<float> G;
  TGrid(int32_t r, int32_t c) : Rows(r), Columns(c), G(size_t(r) * size_t(c), 0.0f) {}
  float& At(int32_t r, int32_t c) { return G[size_t(r) * size_t(Columns) + size_t(c)]; }
};

std::vector<uint8_t> Walk(const TGrid& g, double Ratio, int32_t Thin, bool Hyst, double* low = nullptr,
                          double* high = nullptr) {
  return IEShenThresholdEdges(g.G, g.Rows, g.Columns, Ratio, Thin, Hyst, low, high);
}

// The walk as a recursion, written from its definition.
std::vector<uint8_t> RecursiveWalk(const TGrid& g, double low, double high, int32_t thin) {
  std::vector<uint8_t> m(g.G.size(), 0);
  const int32_t dr[8] = {0, 0, 1, 1, 1, -1, -1, -1}, dc[8] = {1, -1, 1, 0, -1, -1, 0, 1};
  std::function<bool(int32_t, int32_t, int32_t)> mark = [&](int32_t r, int32_t c, int32_t level) {
    if (r < 0 || c < 0 || r >= g.Rows || c >= g.Columns) return false;
    const size_t at = size_t(r) * size_t(g.Columns) + size_t(c);
    if (m[at] != 0 || g.G[at] == 0) return false;
    m[at] = g.G[at] > low ? 1 : 255;
    bool found = false;
    for (int i = 0; i < 8 && !found; ++i) found = mark(r + dr[i], c + dc[i], level + 1);
    if (found && level > 0 && thin > 0 && level % thin != 0) m[at] = 255;
    return true;
  };
  for (int32_t r = kInner; r < g.Rows - kInner; ++r)
    for (int32_t c = kInner; c < g.Columns - kInner; ++c)
      if (g.G[size_t(r) * size_t(g.Columns) + size_t(c)] > high) mark(r, c, 0);
  for (uint8_t& v : m)
    if (v == 255) v = 0;
  return m;
}

std::string RowText(const std::vector<uint8_t>& m, const TGrid& g, int32_t r, int32_t c0, int32_t n) {
  std::string s;
  for (int32_t c = c0; c < c0 + n; ++c) s += m[size_t(r) * size_t(g.Columns) + size_t(c)] ? '#' : '.';
  return s;
}

TEST(ShenHysteresis, WithoutHysteresisOnlyStrongPixelsStay) {
  TGrid g(60, 60);
  // A chain: one strong pixel, then pixels of 60 % of it, then 30 %.
  const float chain[] = {100, 60, 60, 60, 30, 30};
  for (int32_t i = 0; i < 6; ++i) g.At(30, 30 + i) = chain[i];
  // The thresholds come from the histogram, counted from the top until
  // Ratio of the whole image: one pixel of 3600 puts the high threshold
  // just under the strongest.
  double low = 0, high = 0;
  const std::vector<uint8_t> hyst = Walk(g, 1.5 / 3600, 0, true, &low, &high);
  ASSERT_GT(high, 60);
  ASSERT_LT(high, 100);
  EXPECT_DOUBLE_EQ(low, high / 2);
  EXPECT_EQ(RowText(hyst, g, 30, 29, 8), ".####...");
  const std::vector<uint8_t> strict = Walk(g, 1.5 / 3600, 0, false, &low, &high);
  EXPECT_DOUBLE_EQ(low, high);
  EXPECT_EQ(RowText(strict, g, 30, 29, 8), ".#......");
}

TEST(ShenHysteresis, ThinningKeepsEveryNthPixelThatLedOn) {
  const struct {
    int32_t Length, Thin;
    const char* Want;
  } cases[] = {
      {7, 0, "#######"}, {7, 2, "#.#.#.#"}, {6, 2, "#.#.##"}, {7, 3, "#..#..#"}, {1, 2, "#"},
  };
  for (const auto& c : cases) {
    TGrid g(60, 60);
    for (int32_t i = 0; i < c.Length; ++i) g.At(30, 28 + i) = 100;
    // Ratio 1 reaches no target: every non-zero pixel starts a walk, the
    // first of the chain at its left end.
    const std::vector<uint8_t> m = Walk(g, 1, c.Thin, true);
    EXPECT_EQ(RowText(m, g, 30, 28, c.Length), c.Want) << c.Length << " thin " << c.Thin;
  }
}

TEST(ShenHysteresis, ARatioOfOneKeepsEveryNonZeroPixel) {
  TGrid g(60, 60);
  g.At(26, 26) = 0.5f;  // isolated and weak
  g.At(30, 30) = 3;
  g.At(33, 28) = 1;
  double low = 0, high = 0;
  const std::vector<uint8_t> m = Walk(g, 1.5, 0, true, &low, &high);
  EXPECT_LT(high, 0);
  EXPECT_EQ(m[26 * 60 + 26], 1);
  EXPECT_EQ(m[30 * 60 + 30], 1);
  EXPECT_EQ(m[33 * 60 + 28], 1);
  // The excluded border never starts a walk.
  TGrid b(60, 60);
  b.At(10, 10) = 50;
  const std::vector<uint8_t> none = Walk(b, 1, 0, true);
  EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0);
}

TEST(ShenHysteresis, TheWalkMatchesTheRecursiveWalk) {
  uint32_t seed = 5;
  for (int32_t round = 0; round < 24; ++round) {
    TGrid g(80, 90);
    for (int32_t r = kInner; r < g.Rows - kInner; ++r)
      for (int32_t c = kInner; c < g.Columns - kInner; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // Dense enough for long, branching chains.
        if ((seed >> 24) % 10 < 6) g.At(r, c) = float((seed >> 8) % 1000) / 10;
      }
    const int32_t thin = round % 4;
    const bool hyst = round % 3 != 0;
    const double ratio = 0.85 + 0.01 * (round % 12);
    double low = 0, high = 0;
    const std::vector<uint8_t> ours = Walk(g, ratio, thin, hyst, &low, &high);
    EXPECT_EQ(ours, RecursiveWalk(g, low, high, thin)) << "round " << round;
  }
}

TEST(ShenHysteresis, AChainAsLongAsTheImageNeedsNoCallStack) {
  // A million connected pixels, all above a threshold that the ratio runs
  // below the smallest: the first walk snakes through the whole inner area.
  TGrid g(1050, 1050);
  for (int32_t r = kInner; r < g.Rows - kInner; ++r)
    for (int32_t c = kInner; c < g.Columns - kInner; ++c) g.At(r, c) = 10;
  g.At(kInner, kInner) = 100;
  const std::vector<uint8_t> m = Walk(g, 0.999999, 0, true);
  EXPECT_EQ(std::count(m.begin(), m.end(), 1), 1000 * 1000);
  EXPECT_THROW(IEShenThresholdEdges(std::vector<float>(5), 2, 2, 0.9, 0, true), EIEException);
}

// ---- The processing object's command ------------------------------------------------

TEST(ShenCastanCommand, ReplacesTheWholeImageWithItsUndoEntry) {
  TIEBitmap b;
  Square(b, 50, 40, 15, 10, 18);
  TIEBitmap reference;
  IEEdgeDetectShenCastan(&b, &reference, 0.9, 0.9, 7, 2, true, Silent());
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(0, 0, 10, 10));  // the selection plays no part
  std::vector<int32_t> reports;
  p->OnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
  p->EdgeDetect_ShenCastan(0.9, 0.9, 7, 2, true);
  EXPECT_EQ(b.PixelFormat(), ie1g);
  EXPECT_EQ(AllBytes(b), AllBytes(reference));
  ASSERT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(p->UndoCaptions(0), IEGetGlobalSettings()->GetLanguageWord(IEMsg_EdgeDetect));
  TIEUndoSource source;
  int32_t op = 0, index = 0;
  String caption;
  p->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 43);
  EXPECT_EQ(reports, (std::vector<int32_t>{16, 33, 50, 66, 83, 100, 100}));
  p->Undo();
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
}

TEST(ShenCastanCommand, RefusalsTakeNoUndoEntry) {
  TIEBitmap b;
  FillPattern(b, 20, 20);
  const std::vector<uint8_t> before = AllBytes(b);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  try {
    p->EdgeDetect_ShenCastan(0.9, 2, 7, 0, true);
    ADD_FAILURE();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "The smoothing factor must be at least 0 and below 1");
  }
  EXPECT_EQ(p->UndoCount(), 0);
  EXPECT_EQ(AllBytes(b), before);
  // A grey image without automatic conversion is left alone.
  TIEBitmap grey(20, 20, ie8g, 90.0);
  auto q = TVazuzAdProc::CreateFromBitmap(&grey);
  q->SetAutoUndo(true);
  q->SetAutoConvertFormat(false);
  q->EdgeDetect_ShenCastan(0.9, 0.9, 7, 0, true);
  EXPECT_EQ(grey.PixelFormat(), ie8g);
  EXPECT_EQ(q->UndoCount(), 0);
  // With conversion it is detected from its 24-bit form.
  q->SetAutoConvertFormat(true);
  q->EdgeDetect_ShenCastan(0.9, 0.9, 7, 0, true);
  EXPECT_EQ(grey.PixelFormat(), ie1g);
}

}  // namespace
