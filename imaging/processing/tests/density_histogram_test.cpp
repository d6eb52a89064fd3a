// Density histograms (row and column brightness sums) and the dot grid.
#include "imaging/processing/analysis/density_histogram.h"

#include "imaging/processing/tests/bilevel_text.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace proc_test;

using Hist = std::vector<int32_t>;

TEST(DensityHistogram, OneBitSumsAndScaling) {
  const struct {
    std::vector<std::string> Rows;
    int32_t VertMax, HorzMax;
    Hist Vert, Horz;
  } cases[] = {
      {bilevel_text::Filled(10, 4, '.'), 1000, 500, Hist(4, 1000), Hist(10, 500)},
      {bilevel_text::Filled(6, 3, '#'), 1000, 1000, Hist(3, 0), Hist(6, 0)},
      // Column 1 holds half of column 0's white: Trunc(0.5 * 999).
      {{"..#", ".##", "###", "###"}, 999, 999, {999, 499, 0, 0}, {999, 499, 0}},
      {{"#.", "..", "#."}, 10, 7, {5, 10, 5}, {2, 7}},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    bilevel_text::FromText(b, c.Rows);
    Hist vert{77}, horz;  // the vectors are sized to the image
    IECalcDensityHistogram(&b, 0, 0, b.Width(), b.Height(), TIEProgressEvent(), nullptr, vert, horz, c.VertMax,
                           c.HorzMax);
    EXPECT_EQ(vert, c.Vert) << c.Rows[0];
    EXPECT_EQ(horz, c.Horz) << c.Rows[0];
  }
}

TEST(DensityHistogram, GreyLevelsOfAColourImageInARectangle) {
  // The grey level of each pixel by the global weights, truncated.
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  TIEBitmap b(5, 4, ie24RGB, 0.0);
  const TRGB colours[] = {{10, 200, 30}, {255, 0, 0}, {0, 0, 255}, {90, 90, 90}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) b.SetPixels_ie24RGB(x, y, colours[(x + y) % 4]);
  auto grey = [&](const TRGB& c) { return (cr * c.r + cg * c.g + cb * c.b) / 100; };
  // Rectangle 1..3 x 1..2 (right and bottom exclusive 4, 3); the right edge
  // beyond the image is limited to it.
  Hist vert, horz;
  IECalcDensityHistogram(&b, 1, 1, 9, 3, TIEProgressEvent(), nullptr, vert, horz, 0, 0);
  ASSERT_EQ(vert.size(), 2u);
  ASSERT_EQ(horz.size(), 4u);
  // Maxima of 0 scale every entry to 0; with the largest entry as maximum
  // nothing changes.
  EXPECT_EQ(vert, Hist(2, 0));
  Hist rawV(2, 0), rawH(4, 0);
  for (int32_t y = 1; y < 3; ++y)
    for (int32_t x = 1; x < 5; ++x) {
      rawV[size_t(y - 1)] += grey(colours[(x + y) % 4]);
      rawH[size_t(x - 1)] += grey(colours[(x + y) % 4]);
    }
  IECalcDensityHistogram(&b, 1, 1, 9, 3, TIEProgressEvent(), nullptr, vert, horz,
                         *std::max_element(rawV.begin(), rawV.end()), *std::max_element(rawH.begin(), rawH.end()));
  EXPECT_EQ(vert, rawV);
  EXPECT_EQ(horz, rawH);
  // Other formats sum nothing; what the arrays hold is only scaled.
  TIEBitmap g16(3, 2, ie16g, 0.0);
  Hist v{4, 2}, h{1, 3, 6};
  IECalcDensityHistogram(&g16, 0, 0, 3, 2, TIEProgressEvent(), nullptr, v, h, 100, 60);
  EXPECT_EQ(v, (Hist{100, 50}));
  EXPECT_EQ(h, (Hist{10, 30, 60}));
}

TEST(DensityHistogramCommand, AFreehandSelectionCountsItsWholeBoundingBox) {
  TFakeView view;
  bilevel_text::FromText(view.Image, bilevel_text::Filled(8, 6, '.'));
  view.Select(2, 1, 5, 3);
  // Cut the mask to a diagonal: the shape plays no part.
  for (int32_t y = 1; y <= 3; ++y)
    for (int32_t x = 2; x <= 5; ++x)
      if (x - 2 != y - 1) view.Mask.SetPixel(x, y, 0);
  view.Mask.SetPixel(5, 3, 255);
  view.Mask.SyncRect();
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  Hist vert, horz;
  proc.CalcDensityHistogram(vert, horz, 40, 30);
  EXPECT_EQ(vert, Hist(3, 40));
  EXPECT_EQ(horz, Hist(4, 30));
  EXPECT_EQ(proc.UndoCount(), 0);
  // Without a view the selected rectangle counts; without one the image.
  TIEBitmap b;
  bilevel_text::FromText(b, {"....", "##..", "...."});
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->CalcDensityHistogram(vert, horz, 4, 3);
  EXPECT_EQ(vert, (Hist{4, 2, 4}));
  EXPECT_EQ(horz, (Hist{2, 2, 3, 3}));
  p->SetSelected(true);
  p->SetSelectedRect(TRect(1, 1, 3, 3));
  p->CalcDensityHistogram(vert, horz, 4, 3);
  EXPECT_EQ(vert, (Hist{2, 4}));
  EXPECT_EQ(horz, (Hist{1, 3}));
}

std::vector<std::string> Dots(TIEBitmap& b, const TRGB& c) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.Height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB p = b.GetPixels_ie24RGB(x, y);
      r += p.r == c.r && p.g == c.g && p.b == c.b ? '*' : '.';
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(PaintMark, DotsAtEveryFrequencyPlusOnePixels) {
  const TRGB red{0, 0, 255};
  const struct {
    int32_t W, H, Frequency;
    std::vector<std::string> Want;
  } cases[] = {
      {9, 9, 2,
       {"*..*..*..", ".........", ".........", "*..*..*..", ".........", ".........", "*..*..*..", ".........",
        "........."}},
      {4, 2, 0, {"****", "****"}},
      {4, 2, -5, {"****", "****"}},
      {5, 3, 1, {"*.*.*", ".....", "*.*.*"}},
      {3, 2, 100, {"*..", "..."}},
  };
  for (const auto& c : cases) {
    TIEBitmap b(c.W, c.H, ie24RGB, double(TColor(0xFFFFFF)));
    IEPaintMark(&b, 0, 0, c.W, c.H, c.Frequency, red, TIEProgressEvent(), nullptr);
    EXPECT_EQ(Dots(b, red), c.Want) << c.Frequency;
  }
  // Other formats are left alone.
  TIEBitmap grey(4, 4, ie8g, 7.0);
  IEPaintMark(&grey, 0, 0, 4, 4, 0, red, TIEProgressEvent(), nullptr);
  EXPECT_EQ(grey.GetPixels_ie8(0, 0), 7);
}

TEST(PaintMarkCommand, StartsAtTheSelectionWithItsUndoEntry) {
  const TRGB blue{255, 0, 0};
  TIEBitmap b(7, 5, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&b);
  p->SetAutoUndo(true);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(1, 1, 6, 4));
  p->PaintMark(1, blue);
  EXPECT_EQ(Dots(b, blue), (std::vector<std::string>{".......", ".*.*.*.", ".......", ".*.*.*.", "......."}));
  ASSERT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(p->UndoCaptions(0), QStringLiteral("Paint Mark"));
  TIEUndoSource source;
  int32_t op = 0, index = 0;
  String caption;
  p->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 70);
  // A grey image without automatic conversion is refused: no entry.
  TIEBitmap grey(4, 4, ie8g, 7.0);
  auto q = TVazuzAdProc::CreateFromBitmap(&grey);
  q->SetAutoUndo(true);
  q->SetAutoConvertFormat(false);
  q->PaintMark(0, blue);
  EXPECT_EQ(q->UndoCount(), 0);
  EXPECT_EQ(grey.GetPixels_ie8(1, 1), 7);
}

}  // namespace
