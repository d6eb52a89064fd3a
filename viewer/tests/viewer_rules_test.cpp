// The small rules of the Viewer's window: the file filter, the zoom ladder
// and texts, the upright steps, the column states and the status texts.
#include "imaging/jpeg/jpeg_reader.h"
#include "viewer/column_states.h"
#include "viewer/file_filter.h"
#include "viewer/core/preview_rules.h"
#include "viewer/viewer_main.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

TEST(FileFilter, MatchesWholePatternsByTheFormOfTheFirstCharacter) {
  const String all = FilterPresets()[1].Patterns;
  struct Case {
    String Filter, Name;
    bool Shown;
  };
  const Case cases[] = {
      {all, QStringLiteral("photo.jpg"), true},
      {all, QStringLiteral("PHOTO.JPG"), true},
      {all, QStringLiteral("scan.Tiff"), true},
      {all, QStringLiteral("clip.avi"), false},
      {all, QStringLiteral("notes.txt"), false},
      {all, QStringLiteral("archive.tar.jpg"), true},
      {all, QStringLiteral("/some.dir/noext"), false},
      {FilterPresets()[2].Patterns, QStringLiteral("clip.AVI"), true},
      // The dot form: the whole text does not start with "*".
      {QStringLiteral(".jpg|.png"), QStringLiteral("a.jpg"), true},
      {QStringLiteral(".jpg|.png"), QStringLiteral("b.PNG"), true},
      {QStringLiteral("JPG|PNG"), QStringLiteral("a.jpg"), false},
      // "*" at the start decides for every pattern.
      {QStringLiteral("*.jpg|.png"), QStringLiteral("b.png"), false},
      {QStringLiteral("*.jpg|.png"), QStringLiteral("a.JPG"), true},
      // Blanks around the bars separate too.
      {QStringLiteral("*.JPG | *.PNG"), QStringLiteral("x.png"), true},
      {QStringLiteral("  *.JPG | *.PNG  "), QStringLiteral("x.jpg"), false},  // leading blank: dot form
      // No wildcards: "*.*" is an extension ".*", "*" a file without one.
      {QStringLiteral("*.*"), QStringLiteral("a.jpg"), false},
      {QStringLiteral("*"), QStringLiteral("README"), true},
      {QStringLiteral("*"), QStringLiteral("a.jpg"), false},
      // An empty text shows no files.
      {QString(), QStringLiteral("a.jpg"), false},
      {QString(), QStringLiteral("README"), false},
      // Quotes keep a blank inside a pattern.
      {QStringLiteral("*.PNG|\"*.MY EXT\""), QStringLiteral("x.my ext"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterAllowsFile(c.Filter, c.Name), c.Shown) << c.Filter.toStdString() << " / " << c.Name.toStdString();
}

TEST(FileFilter, SplitsAsADelimitedTextReader) {
  const std::pair<String, QStringList> cases[] = {
      {QStringLiteral("*.a|*.b"), {"*.A", "*.B"}},
      {QStringLiteral("*.a||*.b"), {"*.A", "", "*.B"}},
      {QStringLiteral("*.a|"), {"*.A", ""}},
      {QStringLiteral("*.a | *.b"), {"*.A", "*.B"}},
      {QStringLiteral("*.a *.b"), {"*.A", "*.B"}},
      {QStringLiteral("\"a b\"|c"), {"A B", "C"}},
      {QString(), {}},
  };
  for (const auto& [text, parts] : cases) EXPECT_EQ(SplitFilterPatterns(text), parts) << text.toStdString();
}

TEST(FileFilter, PresetsHaveTheirNamesAndPatternCounts) {
  const auto& p = FilterPresets();
  ASSERT_EQ(p.size(), 29u);
  EXPECT_EQ(SplitFilterPatterns(p[1].Patterns).size(), 89);
  EXPECT_EQ(SplitFilterPatterns(p[2].Patterns).size(), 94);
  EXPECT_EQ(SplitFilterPatterns(p[27].Patterns).size(), 36);
  EXPECT_EQ(p[28].Name, QStringLiteral("Video (*.AVI;*.MPE;*.MPG;*.MPEG;*.WMV)"));
  EXPECT_EQ(p[28].Patterns, QStringLiteral("*.AVI|*.MPE|*.MPG|*.MPEG|*.WMV"));
  EXPECT_EQ(p[10].Patterns, QStringLiteral("*.ICO|*.CUR"));
}

TEST(PreviewRules, ZoomStepsWalkTheLadderAndStopAtItsEnds) {
  const std::tuple<int, bool, int> cases[] = {{100, true, 150}, {100, false, 75}, {1600, true, 0}, {5, false, 0},
                                              {800, true, 1600}, {10, false, 5},  {123, true, 0}};
  for (const auto& [from, up, to] : cases) EXPECT_EQ(ZoomLadderStep(from, up), to) << from << up;
}

TEST(PreviewRules, ZoomTextAndUsedScale) {
  EXPECT_EQ(PreviewZoomText(QStringLiteral("IMG_1.jpg"), 4000, 3000, 4, 25),
            QStringLiteral("IMG_1.jpg -  (4000 x 3000) - 1:4 @ 25  %"));
  EXPECT_EQ(PreviewZoomText(QStringLiteral("a.tif"), 10, 20, 0, 1600), QStringLiteral("a.tif -  (10 x 20) @ 1600%"));
  // Halves round away from zero, as the formatting routine does.
  EXPECT_EQ(PreviewZoomText(QStringLiteral("b"), 1, 1, 1, 12.5), QStringLiteral("b -  (1 x 1) - 1:1 @ 13  %"));
  const std::tuple<int, int, int, int> scales[] = {{0, 3, 4, 4}, {1, 3, 8, 1}, {2, 3, 1, 2}, {3, 3, 1, 4},
                                                   {4, 3, 1, 8}, {0, 20, 1, 2}, {4, 1, 1, 1}};
  for (const auto& [index, type, used, expected] : scales) EXPECT_EQ(UsedPreviewScale(index, type, used), expected);
}

// A zoom that would magnify the pixels of a reduced decode asks for the
// coarsest reduction that shows the same size at 100 % or less.
TEST(PreviewRules, AFinerReductionOnlyWhereAZoomWouldMagnify) {
  struct Case {
    int Scale;
    double Zoom;
    int Finer;
  };
  const Case cases[] = {{8, 68, 8},  {8, 100, 8}, {8, 101, 4}, {8, 150, 4}, {8, 200, 4}, {8, 201, 2},
                        {8, 800, 1}, {8, 1600, 1}, {4, 150, 2}, {2, 400, 1}, {1, 400, 1}, {0, 300, 1}};
  for (const Case& c : cases) EXPECT_EQ(FinerPreviewScale(c.Scale, c.Zoom), c.Finer) << c.Scale << " @ " << c.Zoom;
  const std::pair<int, int> indexes[] = {{1, 1}, {2, 2}, {4, 3}, {8, 4}, {3, 1}};
  for (const auto& [scale, index] : indexes) EXPECT_EQ(JpegScaleIndexOf(scale), index) << scale;
}

TEST(PreviewRules, UprightStepsForEachOrientation) {
  using S = TUprightStep;
  const std::pair<int, std::vector<S>> cases[] = {
      {1, {}}, {0, {}}, {9, {}}, {2, {S::FlipHorizontal}}, {3, {S::Rotate180}}, {4, {S::FlipVertical}},
      {5, {S::Rotate90, S::FlipVertical}}, {6, {S::Rotate270}}, {7, {S::Rotate270, S::FlipVertical}}, {8, {S::Rotate90}}};
  for (const auto& [o, steps] : cases) EXPECT_EQ(UprightSteps(o), steps) << o;
}

TEST(PreviewRules, TheAutomaticJpegReductionFitsTheTurnedPicture) {
  // A 24 MP photo stored 6000 x 4000 into a 1920 x 1080 preview: unturned a
  // half-size decode is needed to cover the box; turned a quarter turn
  // (orientations 5 to 8) it stands 4000 x 6000, and a quarter-size decode
  // (1000 x 1500) already fills the box's 1080 rows.
  struct Case {
    int Orientation;
    bool Upright;
    int Scale;
  };
  const Case cases[] = {{1, true, 2}, {2, true, 2}, {3, true, 2}, {4, true, 2}, {5, true, 4},  {6, true, 4},
                        {7, true, 4}, {8, true, 4}, {0, true, 2}, {9, true, 2}, {6, false, 2}, {8, false, 2}};
  for (const Case& c : cases) {
    const TPreviewBox box = PreviewDecodeBox(1920, 1080, c.Orientation, c.Upright);
    EXPECT_EQ(IEJpegAutoScale(6000, 4000, box.Width, box.Height), c.Scale) << c.Orientation << ' ' << c.Upright;
  }
  // A portrait box: the unturned photo would take an eighth-size decode,
  // which turned stands 500 x 750 and leaves the box's width uncovered.
  EXPECT_EQ(IEJpegAutoScale(6000, 4000, 600, 1000), 8);
  const TPreviewBox tall = PreviewDecodeBox(600, 1000, 6, true);
  EXPECT_EQ(tall.Width, 1000);
  EXPECT_EQ(tall.Height, 600);
  EXPECT_EQ(IEJpegAutoScale(6000, 4000, tall.Width, tall.Height), 4);
}

TEST(PreviewRules, VideosByExtension) {
  for (const char* yes : {"a.avi", "B.MPG", "c.mpeg", "d.Wmv"}) EXPECT_TRUE(IsVideoFile(QString::fromLatin1(yes))) << yes;
  for (const char* no : {"a.mp4", "b.mkv", "avi", "c.jpg"}) EXPECT_FALSE(IsVideoFile(QString::fromLatin1(no))) << no;
}

TEST(ColumnStates, ParsesOnlyWholeSectionsThatFitTheView) {
  std::vector<TColumnState> c;
  ASSERT_TRUE(ParseColumnStates({"1,3,0,200", "0,0,1,50", "'1,1,2,80'", "1,2,3,120", "\"1,4,4,10\""}, 5, c));
  EXPECT_EQ(c[0], (TColumnState{true, 3, 0, 200}));
  EXPECT_EQ(c[1], (TColumnState{false, 0, 1, 50}));
  EXPECT_EQ(c[2], (TColumnState{true, 1, 2, 80}));
  // Only the low byte tells whether a column shows.
  ASSERT_TRUE(ParseColumnStates({"256,0,0,10"}, 1, c));
  EXPECT_FALSE(c[0].Visible);
  const std::pair<QStringList, int> refused[] = {
      {{"1,0,0,10"}, 2},                 // fewer entries than columns
      {{"1,0,0", "1,1,1,1"}, 2},         // three numbers
      {{"1,0,0,x", "1,1,1,1"}, 2},       // not a number
      {{"1,0,0,10", "1,0,1,10"}, 2},     // the same index twice
      {{"1,5,0,10", "1,1,1,10"}, 2},     // an index beyond the view
      {{"1,0,0,-1", "1,1,1,10"}, 2},     // a negative width
      {{"1,0,0,999999", "1,1,1,1"}, 2},  // a width no screen shows
  };
  for (const auto& [values, count] : refused) {
    EXPECT_FALSE(ParseColumnStates(values, count, c)) << values.join(u';').toStdString();
    EXPECT_TRUE(c.empty());
  }
  EXPECT_EQ(DequoteString(QStringLiteral("'a'")), QStringLiteral("a"));
  EXPECT_EQ(DequoteString(QStringLiteral("'a\"")), QStringLiteral("'a\""));
  EXPECT_EQ(DequoteString(QStringLiteral("'")), QStringLiteral("'"));
}

TEST(StatusTexts, SelectionAndLayout) {
  EXPECT_EQ(SelectionStatusText(0, 0), QStringLiteral("Selected: 0 (0 KB)"));
  EXPECT_EQ(SelectionStatusText(3, 2050), QStringLiteral("Selected: 3 (3 KB)"));
  const std::pair<int, int> widths[] = {{1600, 1088}, {1366, 683}, {1024, 524}, {2560, 2052}, {1920, 1412}};
  for (const auto& [screen, preview] : widths) EXPECT_EQ(PreviewWidthForScreen(screen), preview) << screen;
  EXPECT_EQ(CompareNamePrefix(QStringLiteral("ab"), QStringLiteral("ABC.jpg"), 2), 0);
  EXPECT_EQ(CompareNamePrefix(QStringLiteral("ab"), QStringLiteral("abd.png"), 2), 0);
  EXPECT_NE(CompareNamePrefix(QStringLiteral("ab"), QStringLiteral("xab.jpg"), 2), 0);
}

}  // namespace
