// Flood fill: the area found (tolerance, connectivity, the grown rim, the
// sampled seed colour), what the painting writes (colour, alpha, the 32-bit
// word), progress, selections, undo, and a fill far too big for recursion.
#include "imaging/processing/drawing/flood_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/pixel/color_packing.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"

namespace {

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

// A picture from rows of text: '.' white, '#' black, 'g' grey 250,
// 'r' red; every other letter a dark grey 10.
void FromText(TIEBitmap& b, const std::vector<std::string>& rows, TIEPixelFormat pf = ie24RGB) {
  b.Allocate(int32_t(rows[0].size()), int32_t(rows.size()), pf, 0.0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      TRGB c{10, 10, 10};
      switch (rows[y][x]) {
        case '.':
          c = kWhite;
          break;
        case '#':
          c = kBlack;
          break;
        case 'g':
          c = TRGB{250, 250, 250};
          break;
        case 'r':
          c = TRGB{0, 0, 255};
          break;
      }
      if (pf == ie24RGB)
        b.SetPixels_ie24RGB(int32_t(x), int32_t(y), c);
      else
        b.SetPixels_ie32RGB(int32_t(x), int32_t(y), TRGBA{c.b, c.g, c.r, 7});
    }
}

std::vector<std::string> MaskText(const TIEFillMask& m) {
  std::vector<std::string> out;
  for (int32_t y = 0; y < m.Height; ++y) {
    std::string row;
    for (int32_t x = 0; x < m.Width; ++x) row += m.At(x, y) ? 'x' : '-';
    out.push_back(row);
  }
  return out;
}

TEST(FloodFill, MaskFollowsToleranceConnectivityAndRim) {
  const std::vector<std::string> pic = {
      "..#..",
      "..#g.",
      "###..",
      "...#.",
  };
  struct {
    int32_t x, y, Tol, Sample;
    bool Max;
    std::vector<std::string> Want;
  } cases[] = {
      // Exactly the connected white pixels; the white beyond the wall and
      // the near-white g stay out.
      {0, 0, 0, 0, false, {"xx---", "xx---", "-----", "-----"}},
      // Diagonal neighbours do not connect: (3,0) reaches down the right.
      {3, 0, 0, 0, false, {"---xx", "----x", "---xx", "----x"}},
      // Tolerance 5 takes g in.
      {3, 0, 5, 0, false, {"---xx", "---xx", "---xx", "----x"}},
      // The grown rim covers the 3 x 3 around each reached pixel.
      {0, 0, 0, 0, true, {"xxx--", "xxx--", "xxx--", "-----"}},
      // Black, 4-connected: the wall and its foot.
      {2, 0, 0, 0, false, {"--x--", "--x--", "xxx--", "-----"}},
      // Seed outside: nothing.
      {5, 0, 255, 0, false, {"-----", "-----", "-----", "-----"}},
      {-1, 2, 255, 0, false, {"-----", "-----", "-----", "-----"}},
  };
  TIEBitmap b;
  FromText(b, pic);
  for (const auto& c : cases) {
    TIEFillMask m;
    IEFloodFillMask(&b, c.x, c.y, c.Max, c.Tol, m, 255, c.Sample);
    EXPECT_EQ(MaskText(m), c.Want) << c.x << "," << c.y << " tol " << c.Tol;
  }
  TIEFillMask m;
  IEFloodFillMask(&b, 0, 0, false, 0, m, 255, 0);
  EXPECT_EQ(m.X1, 0);
  EXPECT_EQ(m.X2, 1);
  EXPECT_EQ(m.Y2, 1);
  IEFloodFillMask(&b, 9, 9, false, 0, m, 255, 0);
  EXPECT_TRUE(m.Empty());
}

TEST(FloodFill, SampledSeedColourIsTheSquaresAverage) {
  // Grey 100 on the left half, 140 on the right. From (2, 1) the seed
  // pixel alone (100) is 40 away from the right half; the 4 x 4 square
  // around it (clipped: columns 0..3, rows 0..2) averages
  // (9 * 100 + 3 * 140) / 12 = 110, within 30 of both halves.
  TIEBitmap b(6, 3, ie24RGB, 0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const uint8_t v = x < 3 ? 100 : 140;
      b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  TIEFillMask alone, sampled;
  IEFloodFillMask(&b, 2, 1, false, 30, alone, 255, 0);
  EXPECT_EQ(MaskText(alone), (std::vector<std::string>{"xxx---", "xxx---", "xxx---"}));
  IEFloodFillMask(&b, 2, 1, false, 30, sampled, 255, 4);
  EXPECT_EQ(MaskText(sampled), (std::vector<std::string>{"xxxxxx", "xxxxxx", "xxxxxx"}));
  // A size of 1 is the seed pixel itself.
  IEFloodFillMask(&b, 2, 1, false, 30, sampled, 255, 1);
  EXPECT_EQ(MaskText(sampled), MaskText(alone));
}

TEST(FloodFill, WorkerWritesColourAlphaAndWord) {
  TIEBitmap b;
  FromText(b, {"..#", "..#"});
  // Colour only: the alpha channel stays as it was.
  b.EnsureAlphaChannel();
  CastColorBitmap(&b, 0, 0, MakeTColor(1, 2, 3), 0, nullptr, nullptr, 0, false, -1);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{3, 2, 1}));
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 1), kBlack);
  EXPECT_EQ(b.GetAlpha(0, 0), 255);
  EXPECT_TRUE(b.AlphaChannelOpt()->Full());
  // Alpha only: colours stay, the channel is no longer fully opaque.
  CastColorBitmap(&b, 2, 0, clNone, 0, nullptr, nullptr, 0, false, 0);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), kBlack);
  EXPECT_EQ(b.GetAlpha(2, 0), 0);
  EXPECT_EQ(b.GetAlpha(0, 0), 255);
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
  // Alpha back to 255 everywhere: the flag comes back.
  CastColorBitmap(&b, 2, 0, clNone, 0, nullptr, nullptr, 0, false, 255);
  EXPECT_TRUE(b.AlphaChannelOpt()->Full());
  // A colour on another format is refused with its message.
  TIEBitmap w;
  FromText(w, {".."}, ie32RGB);
  try {
    CastColorBitmap(&w, 0, 0, clRed, 0, nullptr, nullptr, 0, false, -1);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Pixel format must be 24bit"));
  }
  CastColorBitmap32(&w, 1, 0, 0x11223344u, 0, nullptr, nullptr, 0, false);
  EXPECT_EQ(w.GetPixels_ie32RGB(0, 0), (TRGBA{0x44, 0x33, 0x22, 0x11}));
}

TEST(FloodFill, ProgressStartsAtZeroForALowerArea) {
  TIEBitmap b;
  FromText(b, {"####", "####", "....", "....", "....", "...."});
  std::vector<int32_t> seen;
  CastColorBitmap(
      &b, 0, 5, clRed, 0, [&](TObject*, int32_t p) { seen.push_back(p); }, nullptr, 0, false, -1);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75}));
}

TEST(FloodFill, CommandsOnFormatsSelectionAndUndo) {
  // ie24RGB with no alpha asked: alpha untouched; undo taken.
  {
    TIEBitmap b;
    FromText(b, {"..#", "..#"});
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    p->SetUndoLimit(10);
    p->CastColor(0, 0, TRGB{9, 8, 7}, 0);
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{9, 8, 7}));
    EXPECT_EQ(p->UndoCount(), 1);
    EXPECT_FALSE(b.HasAlphaChannel(false));
    // A seed outside marks nothing, yet the entry is taken.
    p->CastColor(10, 10, clRed, 255);
    EXPECT_EQ(p->UndoCount(), 2);
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 0), kBlack);
  }
  // ie32RGB: the fourth byte becomes 255 without an alpha, or the alpha.
  {
    TIEBitmap b;
    FromText(b, {"..#"}, ie32RGB);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->CastColor(0, 0, MakeTColor(1, 2, 3), 0);
    EXPECT_EQ(b.GetPixels_ie32RGB(0, 0), (TRGBA{3, 2, 1, 255}));
    EXPECT_EQ(b.GetPixels_ie32RGB(2, 0), (TRGBA{0, 0, 0, 7}));
    p->CastColor(2, 0, MakeTColor(1, 2, 3), 0, 0, false, 40);
    EXPECT_EQ(b.GetPixels_ie32RGB(2, 0), (TRGBA{3, 2, 1, 40}));
  }
  // Alpha fill: transparent area, colours kept.
  {
    TIEBitmap b;
    FromText(b, {"..#", "..#"});
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->CastAlpha(0, 0, 0, 0);
    ASSERT_TRUE(b.HasAlphaChannel(false));
    EXPECT_EQ(b.GetAlpha(0, 1), 0);
    EXPECT_EQ(b.GetAlpha(2, 1), 255);
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 1), kWhite);
  }
  // With a selection the seed is in the selection's coordinates and only
  // the selected pixels change.
  {
    TFakeView view;
    FromText(view.Image, {".....", ".....", "....."});
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    view.Select(1, 1, 3, 1);
    proc.CastColor(0, 0, clRed, 0);
    EXPECT_EQ(proc.UndoCount(), 1);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, y), ((y == 1 && x >= 1 && x <= 3) ? TRGB{0, 0, 255} : kWhite))
            << x << "," << y;
  }
  // A format the command cannot take (or convert to) is refused and
  // leaves the undo store as it was.
  {
    TIEBitmap b(4, 4, ie1g, 0.0);
    auto p = TVazuzAdProc::CreateFromBitmap(&b);
    p->SetAutoUndo(true);
    p->SetAutoConvertFormat(false);
    p->CastAlpha(0, 0, 0, 0);
    EXPECT_EQ(p->UndoCount(), 0);
    EXPECT_FALSE(b.HasAlphaChannel(false));
  }
}

TEST(FloodFill, HugeAreasNeedNoRecursion) {
  // A winding path: walls in every odd column with a gap at alternate
  // ends, so the area is one path of about two million pixels. A fill
  // that recursed per pixel would be that deep.
  const int32_t n = 2000;
  TIEBitmap b(n, n, ie24RGB, double(TColor(0xFFFFFF)));
  for (int32_t x = 1; x < n; x += 2) {
    const int32_t gap = (x / 2) % 2 == 0 ? n - 1 : 0;
    for (int32_t y = 0; y < n; ++y)
      if (y != gap) b.SetPixels_ie24RGB(x, y, kBlack);
  }
  CastColorBitmap(&b, 0, 0, clRed, 0, nullptr, nullptr, 0, false, -1);
  EXPECT_EQ(b.GetPixels_ie24RGB(n - 2, n / 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 5), kBlack);
  EXPECT_EQ(b.GetPixels_ie24RGB(1, n - 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(b.GetPixels_ie24RGB(3, 0), (TRGB{0, 0, 255}));
  // 10000 x 10000 of one colour, painted whole.
  TIEBitmap big(10000, 10000, ie24RGB, 0.0);
  CastColorBitmap(&big, 5000, 5000, clRed, 0, nullptr, nullptr, 0, false, -1);
  EXPECT_EQ(big.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(big.GetPixels_ie24RGB(9999, 9999), (TRGB{0, 0, 255}));
}

}  // namespace
