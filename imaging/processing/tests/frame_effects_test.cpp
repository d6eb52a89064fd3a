// Deinterlace, Sobel edges, reflection alpha, alpha bounds and the transparent-border crop.
#include "imaging/processing/filter/frame_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

// Rows of one grey each, given top to bottom.
void Rows(TIEBitmap& b, const std::vector<int>& greys, int32_t w = 3) {
  b.Allocate(w, int32_t(greys.size()), ie24RGB, 0.0);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = uint8_t(greys[size_t(y)]);
      b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
}

std::vector<int> RowGreys(TIEBitmap& b) {
  std::vector<int> out;
  for (int32_t y = 0; y < b.Height(); ++y) out.push_back(b.GetPixels_ie24RGB(1, y).g);
  return out;
}

TEST(Deinterlace, DiscardAndIntelliMerge) {
  struct {
    std::vector<int> In, Want;
  } cases[] = {
      {{0, 10, 20, 30, 40, 50}, {0, 10, 30, 30, 50, 50}},
      {{0, 10, 20, 30, 40, 50, 60}, {0, 20, 20, 40, 40, 60, 60}},
      {{0, 10}, {0, 10}},
      {{0}, {0}},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Rows(b, c.In);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    p->Deinterlace(iedDiscard);
    EXPECT_EQ(RowGreys(b), c.Want) << c.In.size();
    // Images of one row keep no snapshot.
    EXPECT_EQ(p->UndoCount(), c.In.size() > 1 ? 1 : 0);
  }
  // Alternating black and white is discarded; a gradient is left, with
  // no undo entry.
  TIEBitmap comb;
  Rows(comb, {0, 255, 0, 255, 0, 255});
  auto p = TVazuzAdProc::CreateFromBitmap(&comb);
  p->SetAutoUndo(true);
  p->Deinterlace(iedIntelliMerge);
  // Row 1 is never replaced.
  EXPECT_EQ(RowGreys(comb), (std::vector<int>{0, 255, 255, 255, 255, 255}));
  EXPECT_EQ(p->UndoCount(), 1);
  TIEBitmap smooth;
  Rows(smooth, {0, 2, 4, 6, 8, 10});
  auto q = TVazuzAdProc::CreateFromBitmap(&smooth);
  q->SetAutoUndo(true);
  q->Deinterlace(iedIntelliMerge);
  q->Deinterlace(TIEDeinterlaceMode(7));
  EXPECT_EQ(RowGreys(smooth), (std::vector<int>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(q->UndoCount(), 0);
  EXPECT_NEAR(IEInterlaceScore(&smooth), 2.0 * 3 * 2 / 18, 1e-9);
}

TEST(SobelEdges, MagnitudeBordersAndLimit) {
  // Uniform: all black, ie8g.
  TIEBitmap u(5, 4, ie24RGB, double(TColor(0x808080)));
  IESobelEdges(&u, nullptr, nullptr);
  ASSERT_EQ(u.PixelFormat(), ie8g);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(u.GetPixels_ie8(x, y), 0);
  // Two pixels in either direction: no interior, all black.
  for (auto [w, h] : {std::pair{2, 5}, std::pair{5, 2}}) {
    TIEBitmap t(w, h, ie24RGB, 0.0);
    t.SetPixels_ie24RGB(0, 0, TRGB{255, 255, 255});
    IESobelEdges(&t, nullptr, nullptr);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(t.GetPixels_ie8(x, y), 0);
  }
  // A vertical step 0 | 100: gx = 400 next to it, value 100; a diagonal
  // white corner has magnitude above 1020 and gives 255.
  TIEBitmap s(4, 3, ie8g, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 2; x < 4; ++x) s.SetPixels_ie8(x, y, 100);
  IESobelEdges(&s, nullptr, nullptr);
  EXPECT_EQ(s.GetPixels_ie8(1, 1), 100);
  EXPECT_EQ(s.GetPixels_ie8(2, 1), 100);
  EXPECT_EQ(s.GetPixels_ie8(0, 1), 0);
  TIEBitmap d(3, 3, ie8g, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x)
      if (x + y >= 2) d.SetPixels_ie8(x, y, 255);
  d.SetPixels_ie8(1, 1, 255);
  IESobelEdges(&d, nullptr, nullptr);
  // gx = gy = 3 * 255: magnitude 1081.9 / 4 = 270 -> 255.
  EXPECT_EQ(d.GetPixels_ie8(1, 1), 255);
  // Command: undo and progress.
  TIEBitmap c(4, 4, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&c);
  p->SetAutoUndo(true);
  std::vector<int32_t> seen;
  p->OnProgress = [&](TObject*, int32_t v) { seen.push_back(v); };
  p->EdgeDetect_Sobel();
  EXPECT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(c.PixelFormat(), ie8g);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], 25);
  EXPECT_EQ(seen[1], 50);
}

TEST(Reflection, AlphaFadesAndTopKept) {
  TIEBitmap b(2, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; ++y) b.SetPixels_ie24RGB(0, y, TRGB{uint8_t(y), 0, 0});
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->Reflection(0, 255, 100);
  EXPECT_EQ(p->UndoCount(), 1);
  ASSERT_EQ(b.Height(), 8);
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 7 - r).b, r);
    EXPECT_EQ(b.GetAlpha(0, r), 255);
    EXPECT_EQ(b.GetAlpha(1, 7 - r), 255 * r / 4) << r;
  }
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
  // Limits and percentages: a floor, a ceiling, a percentage far out.
  struct {
    int32_t Min, Max, Pct;
    std::vector<int> Want;  // alpha of rows 7, 6, 5, 4 (mirrors of 0..3)
  } cases[] = {
      {40, 255, 100, {40, 63, 127, 191}},     {0, 100, 100, {0, 63, 100, 100}}, {0, 255, 50, {0, 0, 0, 63}},
      {0, 255, 100000, {255, 255, 255, 255}}, {0, 255, -100000, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TIEBitmap t(1, 4, ie24RGB, 0.0);
    IEReflection(&t, c.Min, c.Max, c.Pct, nullptr, nullptr);
    std::vector<int> got;
    for (int32_t r = 0; r < 4; ++r) got.push_back(t.GetAlpha(0, 7 - r));
    EXPECT_EQ(got, c.Want) << c.Min << " " << c.Max << " " << c.Pct;
  }
}

TEST(AlphaBounds, BoundsAndTransparentCrop) {
  TIEBitmap b(10, 12, ie24RGB, 0.0);
  EXPECT_EQ(GetAlphaBounds(&b, 0), TRect(0, 0, 9, 11));
  b.EnsureAlphaChannel();
  b.AlphaChannelOpt()->Fill(0.0);
  EXPECT_EQ(GetAlphaBounds(&b, 0), TRect(10, 12, -1, -1));
  b.SetAlpha(5, 7, 1);
  EXPECT_EQ(GetAlphaBounds(&b, 0), TRect(5, 7, 5, 7));
  EXPECT_EQ(GetAlphaBounds(&b, 1), TRect(10, 12, -1, -1));
  b.SetAlpha(2, 9, 200);
  EXPECT_EQ(GetAlphaBounds(&b, 0), TRect(2, 7, 5, 9));

  // All transparent: nothing cut, the whole size answered.
  TIEBitmap t(6, 4, ie24RGB, 0.0);
  t.EnsureAlphaChannel();
  t.AlphaChannelOpt()->Fill(0.0);
  auto pt = TVazuzAdProc::CreateFromBitmap(&t);
  pt->SetAutoUndo(true);
  EXPECT_EQ(pt->CropTransparentBorder(), TRect(0, 0, 6, 4));
  EXPECT_EQ(t.Width(), 6);
  // No alpha: the whole image, unchanged.
  TIEBitmap n(6, 4, ie24RGB, 0.0);
  auto pn = TVazuzAdProc::CreateFromBitmap(&n);
  EXPECT_EQ(pn->CropTransparentBorder(), TRect(0, 0, 5, 3));
  EXPECT_EQ(n.Width(), 6);
  // A visible block is kept, with no undo entry.
  t.SetAlpha(2, 1, 255);
  t.SetAlpha(3, 2, 9);
  t.SetPixels_ie24RGB(3, 2, TRGB{1, 2, 3});
  EXPECT_EQ(pt->CropTransparentBorder(), TRect(2, 1, 3, 2));
  EXPECT_EQ(t.Width(), 2);
  EXPECT_EQ(t.Height(), 2);
  EXPECT_EQ(t.GetPixels_ie24RGB(1, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(t.GetAlpha(1, 1), 9);
  EXPECT_EQ(pt->UndoCount(), 0);
}

}  // namespace
