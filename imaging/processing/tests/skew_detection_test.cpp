// Skew detection: angles of pages turned by ImageMagick, the argument
// limits, the selection and the reduced working width.
#include "imaging/processing/analysis/skew_detection.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace proc_test;

// A page of text-like lines: rows of black word blocks on white.
TPnm TextPage(int32_t w, int32_t h, uint32_t seed = 7, int32_t LineHeight = 8) {
  TPnm p;
  p.Width = w;
  p.Height = h;
  p.Channels = 3;
  p.Data.assign(size_t(w) * size_t(h) * 3, 255);
  for (int32_t top = 30; top + 8 < h - 30; top += 22) {
    int32_t x = 30;
    while (true) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t word = 12 + int32_t((seed >> 24) % 30);
      if (x + word > w - 30) break;
      for (int32_t y = top; y < top + LineHeight; ++y)
        for (int32_t i = x; i < x + word; ++i)
          for (int c = 0; c < 3; ++c) p.Row(y)[i * 3 + c] = 0;
      x += word + 7;
    }
  }
  return p;
}

// The page turned by Angle degrees clockwise (ImageMagick's sense) on white.
bool Turned(const TPnm& Page, double Angle, TIEBitmap& Out) {
  TPnm turned;
  if (!Magick(Page, {"-background", "white", "-rotate", QString::number(Angle)}, turned)) return false;
  FromPnm(turned, Out);
  Out.SetPixelFormat(ie24RGB);
  return true;
}

// Word blocks of 8 rows make flat peaks (any angle within atan(8 / line
// length) crosses a line's whole length), and ties go to the first, smaller
// angle: 1-bit pages voted without edge detection get thin strokes.

// Black below 128, white otherwise.
void ToOneBit(TIEBitmap& b) {
  TIEBitmap bw(b.Width(), b.Height(), ie1g, 1.0);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) bw.SetPixels_ie1g(x, y, b.GetPixels_ie24RGB(x, y).g >= 128);
  b.Assign(&bw);
}

TEST(SkewDetection, FindsTheAngleOfAPageTurnedByImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const TPnm page = TextPage(420, 320), strokes = TextPage(420, 320, 7, 2);
  const struct {
    double Angle;
    bool OneBit, EdgeDetect;
    int32_t ResampleWidth;
    double Tolerance;
  } cases[] = {
      {3.5, false, false, 0, 0.2},  {-3.5, false, true, 0, 0.2},  {3.5, true, false, 0, 0.2},
      {-2.0, true, true, 0, 0.2},   {3.5, false, false, 300, 0.3}, {3.5, true, false, 300, 0.3},
      {-3.5, true, true, 300, 0.3}, {7.2, true, false, 0, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Angle << (c.OneBit ? " 1-bit" : " 24-bit") << " edges " << c.EdgeDetect
                                    << " width " << c.ResampleWidth);
    TIEBitmap b;
    ASSERT_TRUE(Turned(c.OneBit && !c.EdgeDetect ? strokes : page, c.Angle, b));
    if (c.OneBit) ToOneBit(b);
    const double got = IESkewDetection(&b, c.ResampleWidth, 20, 0.1, c.EdgeDetect, TIEProgressEvent(), nullptr);
    EXPECT_NEAR(got, c.Angle, c.Tolerance) << got;
    // An analysis: the page is left as it was.
    EXPECT_EQ(b.PixelFormat(), c.OneBit ? ie1g : ie24RGB);
  }
}

// Tenths of a degree on a page wide enough for them: an edge line of L
// pixels tells angles apart only from about 57 / L degrees, so the lines
// here run over 1100 pixels. Solid 1-bit lines voted without edge
// detection are left out: their flat peaks give the smallest tied angle.
TEST(SkewDetection, FindsTenthsOfADegreeOnAWidePage) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  const TPnm page = TextPage(1200, 900), strokes = TextPage(1200, 900, 7, 2);
  const struct {
    double Angle;
    bool OneBit, EdgeDetect;
  } cases[] = {
      {0.7, false, true}, {1.5, false, true},  {3.5, false, true}, {-2.25, false, true}, {6, false, true},
      {0.7, true, false}, {1.5, true, false},  {3.5, true, false}, {-2.25, true, false}, {6, true, false},
      {1.5, true, true},  {-2.25, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Angle << (c.OneBit ? " 1-bit" : " 24-bit") << " edges " << c.EdgeDetect);
    TIEBitmap b;
    ASSERT_TRUE(Turned(c.OneBit && !c.EdgeDetect ? strokes : page, c.Angle, b));
    if (c.OneBit) ToOneBit(b);
    // The answer comes in tenths: -2.25 is found as -2.2 or -2.3.
    EXPECT_NEAR(IESkewDetection(&b, 0, 20, 0.1, c.EdgeDetect, TIEProgressEvent(), nullptr), c.Angle, 0.1 + 1e-9);
  }
}

TEST(SkewDetection, PrecisionAndRangeLimits) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TIEBitmap b;
  ASSERT_TRUE(Turned(TextPage(300, 240, 7, 2), 3.5, b));
  ToOneBit(b);
  const struct {
    int32_t Range;
    double Precision;
    double Want;  // NAN: not 0, checked below
  } cases[] = {
      {20, 0.05, 0}, {20, 1.5, 0}, {20, std::nan(""), 0}, {20, -1, 0}, {-1, 0.5, 0}, {181, 0.5, 0}, {0, 0.5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IESkewDetection(&b, 0, c.Range, c.Precision, false, TIEProgressEvent(), nullptr), c.Want)
        << c.Range << " " << c.Precision;
  // 0.15 is cut to 0.1: tenths of a degree.
  const double tenths = IESkewDetection(&b, 0, 20, 0.1, false, TIEProgressEvent(), nullptr);
  EXPECT_EQ(IESkewDetection(&b, 0, 20, 0.15, false, TIEProgressEvent(), nullptr), tenths);
  EXPECT_NEAR(tenths, 3.5, 0.2);
  // Whole degrees over 80 .. 99: a whole number from -10 to 9.
  const double whole = IESkewDetection(&b, 0, 20, 1, false, TIEProgressEvent(), nullptr);
  EXPECT_EQ(whole, std::trunc(whole));
  EXPECT_GE(whole, 3);
  EXPECT_LE(whole, 4);
  // A band too narrow for the tilt finds its nearest edge at most.
  const double narrow = IESkewDetection(&b, 0, 4, 0.5, false, TIEProgressEvent(), nullptr);
  EXPECT_GE(narrow, -2);
  EXPECT_LE(narrow, 1.5);
  // The page's own width is no reduction.
  EXPECT_EQ(IESkewDetection(&b, b.Width(), 20, 0.1, false, TIEProgressEvent(), nullptr), tenths);
}

TEST(SkewDetection, HorizontalRulesAndBlankPages) {
  // Wide enough that a tenth of a degree moves the rules' ends by a pixel.
  TIEBitmap rules(1400, 120, ie1g, 1.0);
  for (int32_t y : {20, 50, 51, 90})
    for (int32_t x = 10; x < 1390; ++x) rules.SetPixels_ie1g(x, y, false);
  EXPECT_EQ(IESkewDetection(&rules, 0, 30, 0.1, false, TIEProgressEvent(), nullptr), 0);
  EXPECT_EQ(IEHoughSkewAngle(&rules, ProgressInit(nullptr, TIEProgressEvent(), nullptr), 30, 0.1), 0);
  // A vertical rule is outside a band of 30 degrees about the horizontal.
  TIEBitmap blank(64, 40, ie1g, 1.0);
  EXPECT_EQ(IESkewDetection(&blank, 0, 20, 0.1, false, TIEProgressEvent(), nullptr), 0);
  TIEBitmap grey(64, 40, ie24RGB, double(TColor(0x808080)));
  EXPECT_EQ(IESkewDetection(&grey, 0, 20, 0.1, true, TIEProgressEvent(), nullptr), 0);
  // The vote itself reads 1-bit pages only.
  EXPECT_EQ(IEHoughSkewAngle(&grey, ProgressInit(nullptr, TIEProgressEvent(), nullptr), 20, 0.1), 0);
  // A page so wide that the working copy keeps no row.
  TIEBitmap strip(400, 2, ie1g, 1.0);
  EXPECT_EQ(IESkewDetection(&strip, 100, 20, 0.1, false, TIEProgressEvent(), nullptr), 0);
}

TEST(SkewDetection, ReportsTheRowsOfTheVote) {
  TIEBitmap rules(40, 50, ie1g, 1.0);
  for (int32_t x = 0; x < 40; ++x) rules.SetPixels_ie1g(x, 25, false);
  std::vector<int32_t> seen;
  const TProgressRec p = ProgressInit(nullptr, [&](TObject*, int32_t per) { seen.push_back(per); }, nullptr);
  IEHoughSkewAngle(&rules, p, 10, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 98);  // Trunc(100 / 50 * 49)
}

TEST(SkewDetectionCommand, TheSelectionLimitsTheAnalysis) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // Two pages one above the other, tilted apart.
  TIEBitmap up, down;
  ASSERT_TRUE(Turned(TextPage(300, 200, 3, 2), 4, up));
  ASSERT_TRUE(Turned(TextPage(300, 200, 9, 2), -2.5, down));
  const int32_t w = std::max(up.Width(), down.Width());
  TIEBitmap both(w, up.Height() + down.Height(), ie24RGB, double(TColor(0xFFFFFF)));
  up.CopyRectTo(&both, 0, 0, 0, 0, up.Width(), up.Height(), false);
  down.CopyRectTo(&both, 0, 0, 0, up.Height(), down.Width(), down.Height(), false);
  auto p = TVazuzAdProc::CreateFromBitmap(&both);
  p->SetAutoUndo(true);
  p->SetSelected(true);
  p->SetSelectedRect(TRect(0, 0, w, up.Height()));
  int32_t finished = 0;
  p->OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_NEAR(p->SkewDetection(0, 20, 0.1, false), 4, 0.2);
  p->SetSelectedRect(TRect(0, up.Height(), w, both.Height()));
  EXPECT_NEAR(p->SkewDetection(0, 20, 0.1, false), -2.5, 0.2);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(p->UndoCount(), 0);
  EXPECT_EQ(both.PixelFormat(), ie24RGB);
  // A view's selection mask: its bounding box, copied out.
  TFakeView view;
  view.Image.Assign(&both);
  view.Select(0, up.Height(), w - 1, both.Height() - 1);
  TVazuzAdProc viewed;
  viewed.SetAttachedVazuzAd(&view);
  EXPECT_NEAR(viewed.SkewDetection(0, 20, 0.1, false), -2.5, 0.2);
  EXPECT_EQ(viewed.UndoCount(), 0);
  // Without an image there is nothing to analyse.
  TIEBitmap empty;
  auto q = TVazuzAdProc::CreateFromBitmap(&empty);
  EXPECT_EQ(q->SkewDetection(0, 20, 0.1, false), 0);
}

}  // namespace
