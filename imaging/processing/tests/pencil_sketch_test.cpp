// Pencil sketch: the two line rasterisers and their wrap along the texture's
// rows, stroke directions, the pencil colours of white and black
// combinations, the lowering of the level count, the edge measure on a
// worked fixture, blank textures giving white paper, edge darkening, grey
// output and the parameters that are refused.
#include "imaging/processing/filter/pencil_sketch.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;

int32_t Marked(const TIEStrokeTexture& t) {
  return int32_t(std::count_if(t.begin(), t.end(), [](uint8_t v) { return v != 255; }));
}

TEST(StrokeLine, MarksEveryPixelFromEndToEndOnce) {
  struct {
    int32_t x0, y0, x1, y1;
  } cases[] = {{3, 3, 3, 3}, {1, 2, 12, 2}, {12, 2, 1, 2}, {4, 1, 4, 10}, {2, 2, 9, 9}, {11, 1, 2, 7}, {3, 10, 8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2 - %3,%4").arg(c.x0).arg(c.y0).arg(c.x1).arg(c.y1).toStdString());
    TIEStrokeTexture t(16 * 12, 255);
    DrawStrokeLine(t, 16, 12, c.x0, c.y0, c.x1, c.y1, 0.1);
    EXPECT_EQ(Marked(t), std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)) + 1);
    EXPECT_EQ(t[size_t(c.y0 * 16 + c.x0)], 229);  // trunc(0.9 x 255), once
    EXPECT_EQ(t[size_t(c.y1 * 16 + c.x1)], 229);
  }
}

TEST(StrokeLine, OverlappingStrokesMultiplyAndLeavingOnTheRightGoesOnAtTheLeft) {
  TIEStrokeTexture t(10 * 4, 255);
  int32_t want = 255;
  for (int i = 0; i < 10; ++i) {
    DrawStrokeLine(t, 10, 4, 5, 1, 5, 1, 0.1);
    want = int32_t(std::trunc(0.9 * want));
  }
  EXPECT_EQ(t[15], want);
  EXPECT_NEAR(want, 255 / 3.0, 5);

  TIEStrokeTexture w(10 * 4, 255);
  DrawStrokeLine(w, 10, 4, 7, 1, 12, 1, 0.5);  // x 10 and 11 are x 0 and 1 of row 2
  for (int32_t x : {7, 8, 9}) EXPECT_EQ(w[size_t(10 + x)], 127) << x;
  EXPECT_EQ(w[20], 127);
  EXPECT_EQ(w[21], 127);
  EXPECT_EQ(w[22], 127);  // x 12
  EXPECT_EQ(Marked(w), 6);
  // Points outside the texture by their index are skipped.
  TIEStrokeTexture o(10 * 4, 255);
  DrawStrokeLine(o, 10, 4, -3, 0, 2, 0, 1.0);
  EXPECT_EQ(Marked(o), 3);
  DrawStrokeLine(o, 10, 4, 5, 3, 15, 3, 1.0);
  EXPECT_EQ(Marked(o), 3 + 5);
}

TEST(ThickStrokeLine, GrowsToOneSideByHalfItsWidth) {
  // The width goes to the side the line steps toward (here up, since the
  // end row is not below the start): (w + 1) / 2 - 1 rows beside it, at
  // full cover.
  struct {
    double Width;
    int32_t Extra;
  } cases[] = {{1, 0}, {3, 1}, {5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TIEStrokeTexture t(30 * 20, 255);
    DrawThickStrokeLine(t, 30, 20, 5, 10, 24, 10, c.Width, 1.0);
    for (int32_t y = 0; y < 20; ++y) {
      const bool inside = y <= 10 && y >= 10 - c.Extra;
      EXPECT_EQ(t[size_t(y * 30 + 15)], inside ? 0 : 255) << "row " << y;
    }
    EXPECT_EQ(t[size_t(10 * 30 + 4)], 255);
    EXPECT_EQ(t[size_t(10 * 30 + 25)], 255);
  }
  // A diagonal is anti-aliased: some pixels are only partly covered.
  TIEStrokeTexture d(30 * 30, 255);
  DrawThickStrokeLine(d, 30, 30, 3, 5, 25, 20, 2.0, 1.0);
  EXPECT_GT(std::count_if(d.begin(), d.end(), [](uint8_t v) { return v > 0 && v < 255; }), 5);
  EXPECT_EQ(d[size_t(5 * 30 + 3)], 0);
  // End points that coincide mark that pixel.
  TIEStrokeTexture p(8 * 8, 255);
  DrawThickStrokeLine(p, 8, 8, 4, 4, 4, 4, 1.0, 0.5);
  EXPECT_EQ(p[4 * 8 + 4], 127);
}

TEST(StrokeTexture, StrokesFollowTheirDirectionAndDensity) {
  EXPECT_EQ(Marked(GenerateStrokeTexture(40, 30, 0.3, 1.0, 1.0, 10, 0.0, 0.1, false)), 0);
  // No spread at angle 0: every stroke lies along a row, 11 pixels long.
  const TIEStrokeTexture h = GenerateStrokeTexture(60, 40, 0, 0, 1.0, 10, 0.2, 0.1, false);
  ASSERT_GT(Marked(h), 0);
  for (int32_t y = 1; y < 39; ++y)
    for (int32_t x = 0; x < 60;) {
      if (h[size_t(y * 60 + x)] == 255) {
        ++x;
        continue;
      }
      int32_t run = 0;
      const int32_t start = x;
      while (x < 60 && h[size_t(y * 60 + x)] != 255) ++x, ++run;
      if (start > 0 && x < 60) {
        EXPECT_GE(run, 11) << "row " << y << " from " << start;
      }
    }
  // Denser strokes darken more.
  const TIEStrokeTexture light = GenerateStrokeTexture(60, 40, 1, 1, 1.0, 10, 0.2, 0.1, false);
  const TIEStrokeTexture dark = GenerateStrokeTexture(60, 40, 1, 1, 1.0, 10, 1.0, 0.1, false);
  double sl = 0, sd = 0;
  for (size_t i = 0; i < light.size(); ++i) {
    sl += light[i];
    sd += dark[i];
  }
  EXPECT_LT(sd, sl);
}

TEST(PencilSketch, CombinationsTheirColoursAndTheLevelCount) {
  TIEBitmap b;
  FillPattern(b, 24, 16);
  TIEPencilSketchParams p;
  p.LevelSteps = 4;
  {
    TIEPencilSketch s(&b, p, nullptr, nullptr);
    s.ComputeRequiredColors();
    EXPECT_EQ(s.LevelSteps(), 4);
    ASSERT_FALSE(s.RequiredColors().empty());
    for (const TRGB& c : s.RequiredColors()) {
      ASSERT_LE(c.r, 5);
      ASSERT_LE(c.g, 5);
      ASSERT_LE(c.b, 5);
    }
  }
  p.MaxTextures = 1;
  TIEPencilSketch s(&b, p, nullptr, nullptr);
  s.ComputeRequiredColors();
  EXPECT_EQ(s.LevelSteps(), 2);
  std::vector<int32_t> progress;
  TIEPencilSketch w(&b, p, [&](TObject*, int32_t per) { progress.push_back(per); }, nullptr);
  w.ComputeRequiredColors();
  w.BuildStrokeTextures();
  ASSERT_EQ(progress.size(), w.RequiredColors().size());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_LT(progress.back(), 100);
  // L = 2: index 2 is level 1 (255), index 1 level 0, index 0 and 3 clamp.
  for (const int32_t white : {2, 3}) {
    EXPECT_EQ(w.TextureColor(white, white, white), (TRGB{230, 230, 230}));  // round(255 x 0.9)
    EXPECT_EQ(Marked(w.Texture(white, white, white)), 0);
  }
  EXPECT_EQ(w.TextureColor(1, 1, 1), (TRGB{0, 0, 0}));
  double ink = 0;
  for (uint8_t v : w.Texture(1, 1, 1)) ink += v;
  EXPECT_LT(ink / (24 * 16), 200);
  EXPECT_EQ(w.LineLength(), 0.2 * std::sqrt(24.0 * 16.0));
}

TEST(PencilSketch, EdgeMeasureOfAWorkedFixture) {
  // One red pixel of 100 at (2, 2) on black; window k = 2 covers the row
  // and column after round(pos - 1) up to round(pos + 1).
  TIEBitmap b(5, 5, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(2, 2, TRGB{0, 0, 100});
  TIEPencilSketchParams p;
  p.EdgeBlurAmount = 2;
  TIEPencilSketch s(&b, p, nullptr, nullptr);
  s.ComputeRequiredColors();
  const std::vector<float> e = s.ComputeEdgeMap();
  const double inWindow = std::sqrt(2500.0 - 625.0);  // four pixels: mean 25, mean square 2500
  struct {
    int32_t x, y;
    double v;
  } cases[] = {{2, 2, inWindow}, {1, 1, inWindow}, {1, 2, inWindow}, {3, 3, 0}, {0, 0, 0}, {4, 4, 0}, {2, 0, 0}};
  for (const auto& c : cases) EXPECT_NEAR(e[size_t(c.y * 5 + c.x)], c.v, 1e-3) << c.x << "," << c.y;

  // Windows with no rows or columns (sizes below 2, or negative) measure 0.
  for (const int32_t k : {0, 1, -7}) {
    p.EdgeBlurAmount = k;
    TIEPencilSketch t(&b, p, nullptr, nullptr);
    t.ComputeRequiredColors();
    const std::vector<float> z = t.ComputeEdgeMap();
    for (const float v : z) EXPECT_GE(v, 0) << k;
    if (k <= 0) {
      for (const float v : z) EXPECT_EQ(v, 0) << k;
    }
  }
}

TEST(PencilSketch, BlankTexturesGiveWhitePaperAndEdgesDarkenByAtMostAHalf) {
  TIEBitmap b;
  FillPattern(b, 20, 14);
  TIEPencilSketchParams p;
  p.LineDensity = 0;  // no strokes at all
  p.EdgeAmount = 0;
  PencilSketchBitmap(&b, p, nullptr, nullptr);
  for (uint8_t v : AllBytes(b)) ASSERT_EQ(v, 255);

  // One dark square on white: pixels with local variance are halved.
  TIEBitmap sq(20, 20, ie24RGB, 0.0);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      sq.SetPixels_ie24RGB(x, y, (x >= 8 && x < 12 && y >= 8 && y < 12) ? TRGB{0, 0, 0} : TRGB{255, 255, 255});
  p.EdgeAmount = 1e6;
  PencilSketchBitmap(&sq, p, nullptr, nullptr);
  EXPECT_EQ(sq.GetPixels_ie24RGB(10, 10), (TRGB{128, 128, 128}));  // round(127.5), ties to even
  EXPECT_EQ(sq.GetPixels_ie24RGB(2, 2), (TRGB{255, 255, 255}));
}

TEST(PencilSketch, GreyOutputAndTinyBitmaps) {
  TIEBitmap b;
  FillPattern(b, 30, 20);
  TIEPencilSketchParams p;
  p.GrayScale = true;
  PencilSketchBitmap(&b, p, nullptr, nullptr);
  bool inked = false;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const TRGB c = b.GetPixels_ie24RGB(x, y);
      ASSERT_EQ(c.r, c.g);
      ASSERT_EQ(c.b, c.g);
      inked |= c.g < 200;
    }
  EXPECT_TRUE(inked);
  for (const auto& [w, h] : {std::pair{1, 10}, std::pair{10, 1}}) {
    TIEBitmap t;
    FillPattern(t, w, h);
    const std::vector<uint8_t> before = AllBytes(t);
    PencilSketchBitmap(&t, TIEPencilSketchParams{}, nullptr, nullptr);
    EXPECT_EQ(AllBytes(t), before);
  }
}

TEST(PencilSketch, RefusedParametersTakeNoUndoEntryAndChangeNothing) {
  struct {
    const char* Message;
    std::function<void(TIEPencilSketchParams&)> Set;
  } cases[] = {
      {"Invalid steps value", [](TIEPencilSketchParams& p) { p.LevelSteps = 1; }},
      {"Invalid steps value", [](TIEPencilSketchParams& p) { p.LevelSteps = -5; }},
      {"Invalid steps value", [](TIEPencilSketchParams& p) { p.LevelSteps = 1 << 20; }},
      {"Invalid line thickness", [](TIEPencilSketchParams& p) { p.LineThickness = 0; }},
      {"Invalid line thickness", [](TIEPencilSketchParams& p) { p.LineThickness = 1e9; }},
      {"Invalid line alpha", [](TIEPencilSketchParams& p) { p.LineAlpha = 0; }},
      {"Invalid line alpha", [](TIEPencilSketchParams& p) { p.LineAlpha = 1.5; }},
      {"Invalid line density", [](TIEPencilSketchParams& p) { p.LineDensity = -1; }},
      {"Invalid line density", [](TIEPencilSketchParams& p) { p.LineDensity = 1e9; }},
      {"Invalid line density", [](TIEPencilSketchParams& p) { p.LineDensity = std::nan(""); }},
      {"Invalid darkening factor", [](TIEPencilSketchParams& p) { p.DarkeningFactor = 1.5; }},
      {"Invalid lightness value", [](TIEPencilSketchParams& p) { p.Lightness = 0.5; }},
      {"Invalid edge amount", [](TIEPencilSketchParams& p) { p.EdgeAmount = INFINITY; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TIEPencilSketchParams p;
    c.Set(p);
    TFakeView view;
    FillPattern(view.Image, 16, 12);
    const std::vector<uint8_t> before = AllBytes(view.Image);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    proc.SetUndoLocation(ieMemory);
    try {
      proc.PencilSketch(p.GrayScale, p.LevelSteps, p.MaxTextures, p.EdgeBlurAmount, p.EdgeAmount, p.LineThickness,
                        p.DarkeningFactor, p.LineAlpha, p.LineDensity, p.Lightness, p.AntialiasedLines);
      FAIL() << "no exception";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(AllBytes(view.Image), before);
  }
}

TEST(PencilSketch, TheProcessingObjectSketchesTheSelection) {
  TFakeView view;
  FillPattern(view.Image, 40, 30);
  const std::vector<uint8_t> row0 = proc_test::RowBytes(view.Image, 0);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLocation(ieMemory);
  view.Select(10, 10, 29, 24);
  proc.PencilSketch(false, 2, INT32_MAX, 4, 0.5, 1.0, 0.1, 0.1, 0.5, 4.0, true);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), QStringLiteral("Pencil Sketch"));
  EXPECT_EQ(proc_test::RowBytes(view.Image, 0), row0);
}

}  // namespace
