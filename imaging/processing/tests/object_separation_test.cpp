// Object separation: the boxes of objects on a white bed at several
// tracing magnifications, the size filter, merging of overlapping boxes,
// the background range, the chain code shrink and the contour list of the
// tracer, and refused magnifications.
#include "imaging/processing/analysis/object_separation.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <sstream>

namespace {

void White(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixels_ie24RGB(x, y, TRGB{255, 255, 255});
}

void Block(TIEBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRGB c = TRGB{0, 0, 0}) {
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) b.SetPixels_ie24RGB(x, y, c);
}

std::string Text(const std::vector<TRect>& r) {
  std::ostringstream s;
  for (const TRect& x : r) s << "(" << x.Left << "," << x.Top << ")-(" << x.Right << "," << x.Bottom << ") ";
  return s.str();
}

struct TScene {
  const char* Name;
  std::vector<TRect> Blocks;
  int32_t Quality;
  bool Merge;
  int32_t MinSize;
  std::vector<TRect> Want;
};

TEST(SeparateObjects, BoxesOfTheObjectsOnAWhiteBed) {
  const std::vector<TRect> two{TRect(10, 10, 49, 29), TRect(70, 40, 99, 79)};
  const std::vector<TRect> ell{TRect(10, 10, 50, 12), TRect(10, 10, 12, 50), TRect(40, 40, 70, 70)};
  const TScene scenes[] = {
      {"two, quality 1", two, 1, false, 5, two},
      {"two, quality 3", two, 3, false, 5, two},
      {"two, quality 4", two, 4, false, 5, two},
      {"two, MinSize 35 keeps both", two, 1, false, 35, two},
      {"two, MinSize 50 drops both", two, 1, false, 50, {}},
      {"5 x 3 block, MinSize 5", {TRect(20, 20, 24, 22)}, 1, false, 5, {TRect(20, 20, 24, 22)}},
      {"5 x 3 block, MinSize 6", {TRect(20, 20, 24, 22)}, 1, false, 6, {TRect(20, 20, 24, 22)}},
      {"5 x 3 block, MinSize 7", {TRect(20, 20, 24, 22)}, 1, false, 7, {}},
      {"L and square merged", ell, 1, true, 5, {TRect(10, 10, 70, 70)}},
      {"L and square apart", ell, 1, false, 5, {TRect(10, 10, 50, 50), TRect(40, 40, 70, 70)}},
      {"a frame with a hole is one object", {TRect(20, 20, 60, 22), TRect(20, 20, 22, 60), TRect(58, 20, 60, 60),
                                             TRect(20, 58, 60, 60)},
       1, false, 5, {TRect(20, 20, 60, 60)}},
  };
  for (const TScene& s : scenes) {
    SCOPED_TRACE(s.Name);
    TIEBitmap b;
    White(b, 120, 100);
    for (const TRect& r : s.Blocks) Block(b, r.Left, r.Top, r.Right, r.Bottom);
    const std::vector<TRect> got = SeparateObjectsCore(&b, s.Merge, s.Quality, false, TRGB{}, TRGB{}, s.MinSize);
    EXPECT_EQ(Text(got), Text(s.Want));
  }
}

// ImageMagick's connected components (8-connected) give the bounding
// boxes of blobs of any shape: each black blob must be one of our boxes.
TEST(SeparateObjects, BlobsMatchImageMagicksConnectedComponents) {
  if (!proc_test::HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TIEBitmap b;
  White(b, 160, 110);
  struct {
    double cx, cy, rx, ry;
  } ellipses[] = {{30, 25, 18, 11}, {100, 30, 9, 20}, {45, 80, 25, 14}, {130, 85, 14, 14}};
  for (const auto& e : ellipses)
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0; x < 160; ++x) {
        const double dx = (x - e.cx) / e.rx, dy = (y - e.cy) / e.ry;
        if (dx * dx + dy * dy <= 1) b.SetPixels_ie24RGB(x, y, TRGB{20, 30, 40});
      }
  // A triangle as well.
  for (int32_t y = 60; y < 100; ++y)
    for (int32_t x = 85; x <= 85 + (y - 60) / 2; ++x) b.SetPixels_ie24RGB(x, y, TRGB{0, 0, 0});

  const auto r = outside_tools::RunInstalledTool(
      QStringLiteral("convert"),
      {"pnm:-", "-colorspace", "gray", "-threshold", "50%", "-define", "connected-components:verbose=true",
       "-connected-components", "8", "null:"},
      outside_tools::EncodePnm(proc_test::ToPnm(b)));
  ASSERT_TRUE(r.Ok()) << r.Err.toStdString();
  std::vector<TRect> want;
  const QRegularExpression line(QStringLiteral(R"((\d+)x(\d+)\+(\d+)\+(\d+)\s.*\s(gray\(0\)|srgb\(0,0,0\)|black))"));
  for (const QString& l : QString::fromUtf8(r.Out).split('\n')) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    const int32_t w = m.captured(1).toInt(), h = m.captured(2).toInt();
    const int32_t x = m.captured(3).toInt(), y = m.captured(4).toInt();
    want.push_back(TRect(x, y, x + w - 1, y + h - 1));
  }
  ASSERT_EQ(want.size(), 5u) << QString::fromUtf8(r.Out).toStdString();
  for (const int32_t q : {1, 3}) {
    std::vector<TRect> got = SeparateObjectsCore(&b, false, q, false, TRGB{}, TRGB{}, 3);
    const auto order = [](const TRect& a, const TRect& c) {
      return std::tie(a.Top, a.Left, a.Right, a.Bottom) < std::tie(c.Top, c.Left, c.Right, c.Bottom);
    };
    std::sort(got.begin(), got.end(), order);
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(Text(got), Text(want)) << "quality " << q;
  }
}

TEST(SeparateObjects, NoiseGivesBoxesInsideTheImageOnly) {
  // Many small contours side by side, touching the border too.
  TIEBitmap b(150, 120, ie24RGB, 0.0);
  uint32_t r = 12345;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 150; ++x) {
      r = r * 1664525u + 1013904223u;
      const uint8_t v = (r >> 28) < 7 ? 0 : 255;
      b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  for (const int32_t q : {1, 3}) {
    for (const bool merge : {false, true}) {
      const std::vector<TRect> got = SeparateObjectsCore(&b, merge, q, false, TRGB{}, TRGB{}, 1);
      for (const TRect& x : got) {
        EXPECT_GE(x.Left, 0);
        EXPECT_GE(x.Top, 0);
        EXPECT_LE(x.Right, 149);
        EXPECT_LE(x.Bottom, 119);
        EXPECT_LE(x.Left, x.Right);
        EXPECT_LE(x.Top, x.Bottom);
      }
    }
  }
}

TEST(SeparateObjects, AnAllBlackImageHasNoObjects) {
  TIEBitmap b(40, 30, ie24RGB, 0.0);
  EXPECT_TRUE(SeparateObjectsCore(&b, false, 1, false, TRGB{}, TRGB{}, 1).empty());
}

TEST(SeparateObjects, TheBackgroundRangeDecidesWhatIsBed) {
  TIEBitmap b;
  White(b, 60, 40);
  Block(b, 5, 5, 19, 19, TRGB{250, 250, 250});  // near white
  Block(b, 30, 10, 49, 29, TRGB{0, 0, 200});
  // white .. white: the near-white block is an object too
  EXPECT_EQ(Text(SeparateObjectsCore(&b, false, 1, true, TRGB{255, 255, 255}, TRGB{255, 255, 255}, 3)),
            Text({TRect(5, 5, 19, 19), TRect(30, 10, 49, 29)}));
  // a range that takes in the near white, given either way round
  for (const auto& [from, to] : {std::pair{TRGB{240, 240, 240}, TRGB{255, 255, 255}},
                                 std::pair{TRGB{255, 255, 255}, TRGB{240, 240, 240}}})
    EXPECT_EQ(Text(SeparateObjectsCore(&b, false, 1, true, from, to, 3)), Text({TRect(30, 10, 49, 29)}));
}

TEST(SeparateObjects, OtherFormatsUseTheirGreyLevel) {
  // 1-bit: a set bit is background.
  TIEBitmap bw(50, 40, ie1g, 0.0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 50; ++x) bw.SetPixels_ie1g(x, y, !(y >= 10 && y <= 19 && x >= 20 && x <= 34));
  EXPECT_EQ(Text(SeparateObjectsCore(&bw, false, 3, false, TRGB{}, TRGB{}, 3)), Text({TRect(20, 10, 34, 19)}));
  // 8-bit grey: 200 and above is background.
  TIEBitmap g(50, 40, ie8g, 230.0);
  for (int32_t y = 5; y <= 25; ++y)
    for (int32_t x = 5; x <= 15; ++x) g.SetPixels_ie8(x, y, 199);
  EXPECT_EQ(Text(SeparateObjectsCore(&g, false, 1, false, TRGB{}, TRGB{}, 3)), Text({TRect(5, 5, 15, 25)}));
}

TEST(SeparateObjects, TheProcessingObjectAnswersInSelectionCoordinates) {
  TFakeView view;
  White(view.Image, 120, 100);
  Block(view.Image, 10, 10, 49, 29);
  Block(view.Image, 70, 40, 99, 79);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  int32_t finished = 0;
  proc.OnFinishWork = [&](TObject*) { ++finished; };
  std::optional<std::vector<TRect>> all = proc.SeparateObjects(1, false, 5);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(Text(*all), Text({TRect(10, 10, 49, 29), TRect(70, 40, 99, 79)}));
  std::optional<std::vector<TRect>> white =
      proc.SeparateObjects(1, false, TRGB{255, 255, 255}, TRGB{255, 255, 255}, 5);
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(white->size(), 2u);
  view.Select(60, 30, 110, 90);
  all = proc.SeparateObjects(1, false, 5);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(Text(*all), Text({TRect(10, 10, 39, 49)}));
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(proc.UndoCount(), 0);

  // An empty image has no objects: an empty list, not none.
  TVazuzAdProc empty;
  TIEBitmap none;
  empty.SetAttachedIEBitmap(&none);
  const std::optional<std::vector<TRect>> nothing = empty.SeparateObjects(1, false, 5);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(nothing->empty());
}

TEST(SeparateObjects, QualityBelowOneIsRefused) {
  TFakeView view;
  White(view.Image, 20, 20);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  for (const int32_t q : {0, -3}) {
    try {
      proc.SeparateObjects(q, false, 5);
      FAIL() << "no exception for " << q;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid quality value");
    }
  }
  TIEMask m;
  m.AllocateBits(10, 10, 8, 0, true);
  EXPECT_THROW(TraceMaskContours(&m, 0, 0, 9, 9, 0), EIEException);
  try {
    TraceMaskContours(&m, 0, 0, 10, 9, 1);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid rectangle");
  }
  try {
    TraceMaskContours(&m, 0, 0, 9, 9, 1 << 20);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Quality too high for this image");
  }
}

TEST(ChainCode, ShrinkingKeepsFullRunsAndDropsShortOnes) {
  struct {
    int32_t Scale;
    const char* In;
    const char* Out;
  } cases[] = {{3, "00011122" "3", "013"},
               {1, "0123", "0123"},
               {2, "0011223", "012"},
               {2, "01", ""},
               {3, "", ""},
               {3, "000000", "00"}};
  for (const auto& c : cases) {
    TIEChainCode chain(c.Scale);
    for (const char* p = c.In; *p; ++p) chain.add(*p);
    EXPECT_EQ(chain.postProcess().Codes(), c.Out) << c.Scale << " " << c.In;
    EXPECT_EQ(chain.postProcess().SCALE(), c.Scale);
  }
  EXPECT_THROW(TIEChainCode(0), EIEException);
}

TEST(TraceMaskContours, ListsEachContourAfterASeparator) {
  const TPoint sep = kIEContourSeparator;
  TIEMask m;
  m.AllocateBits(8, 8, 8, 0, true);
  std::vector<TPoint> got = TraceMaskContours(&m, 0, 0, 7, 7, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].X, sep.X);

  // A 3 x 3 square at (2, 2): its ring of boundary pixels, corners only.
  for (const int32_t bits : {1, 8}) {
    for (const int32_t q : {1, 2, 4}) {
      SCOPED_TRACE(QStringLiteral("bits %1 quality %2").arg(bits).arg(q).toStdString());
      m.AllocateBits(8, 8, bits, 0, true);
      for (int32_t y = 2; y <= 4; ++y)
        for (int32_t x = 2; x <= 4; ++x) m.SetPixel(x, y, 255);
      got = TraceMaskContours(&m, 0, 0, 7, 7, q);
      ASSERT_GE(got.size(), 3u);
      EXPECT_EQ(got.front().X, sep.X);
      EXPECT_EQ(got.back().X, sep.X);
      int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN, separators = 0;
      for (const TPoint& p : got) {
        if (p.X == sep.X && p.Y == sep.Y) {
          ++separators;
          continue;
        }
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
      }
      EXPECT_EQ(separators, 2);
      EXPECT_EQ(minX, 2);
      EXPECT_EQ(minY, 2);
      EXPECT_EQ(maxX, 4);
      EXPECT_EQ(maxY, 4);
      EXPECT_EQ(got[1].X, 2);  // the start: the top-left boundary pixel
      EXPECT_EQ(got[1].Y, 2);
    }
  }
  // Offsets of the traced rectangle carry into the points.
  m.AllocateBits(8, 8, 8, 0, true);
  for (int32_t y = 5; y <= 6; ++y)
    for (int32_t x = 5; x <= 6; ++x) m.SetPixel(x, y, 1);
  got = TraceMaskContours(&m, 3, 3, 7, 7, 1);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[1].X, 5);
  EXPECT_EQ(got[1].Y, 5);
}

}  // namespace
