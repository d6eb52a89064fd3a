#include "search/core/find_file.h"

#include "platform/rtl/sysutils.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct WildcardCase {
  const char16_t* Text;
  const char16_t* Mask;
  bool Expected;
};

TEST(WildcardMatch, AnswersAsTheMatcherRulesSay) {
  const WildcardCase cases[] = {
      {u"photo.jpg", u"*.jpg", true},
      {u"PHOTO.JPG", u"*.jpg", true},
      {u"photo.jpeg", u"*.jpg", false},
      {u"photo.jpg", u"photo.jp?", true},
      {u"photo.jpg", u"photo.jpg?", true},   // a "?" left over at the end takes nothing
      {u"photo.jpg", u"photo.jpg??", true},
      {u"photo.jpgx", u"photo.jpg", false},  // text left over
      {u"abc", u"*?c", true},                // "*?" then a letter is "*" then that letter
      {u"c", u"*?c", true},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"", u"*", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"", u"?", true},
      {u"aaab", u"*aab", true},  // the star retries later positions
      {u"abab", u"*ab", true},
      {u"abac", u"*ab", false},
      {u"x/sub1/y.txt", u"*/sub1/*", true},
      {u"x/sub10/y.txt", u"*/sub1/*", false},
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", u"*a*a*a*a*a*a*a*a*a*a*b", false},
      {u"ÉTÉ.txt", u"été.TXT", true},  // letters beyond ASCII fold too
      {u"Straße", u"STRASSE", false},  // one unit for one unit
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(String::fromUtf16(c.Text), String::fromUtf16(c.Mask)), c.Expected)
        << String::fromUtf16(c.Text).toStdString() << " against " << String::fromUtf16(c.Mask).toStdString();
}

TEST(SplitUniqueList, TrimsAndDropsRepeatsIgnoringCase) {
  auto list = SplitUniqueList(QStringLiteral(" *.jpg ; *.JPG;;\t*.png ;"), u';');
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0), QStringLiteral("*.jpg"));
  EXPECT_EQ(list->Get(1), QStringLiteral("*.png"));
}

struct PathInfoCase {
  const char* Info;
  const char* Folder;
  bool Recursive;
  Word Min;
  Word Max;
};

TEST(ParsePathInfo, ReadsPrefixesAndLevels) {
  // Defaults going in: not recursive, levels 5 to 7.
  const PathInfoCase cases[] = {
      {"2>/photos", "/photos/", true, 0, 2},
      {"1-3>/data/", "/data/", true, 1, 3},
      {">/", "/", true, 5, 7},
      {"</tmp", "/tmp/", false, 5, 7},
      {"/plain", "/plain/", false, 5, 7},
      {"x>/a", "/a/", true, 0, 7},        // not a number: the maximum stays
      {"2-x>/a", "/a/", true, 2, 7},
      {"65537>/a", "/a/", true, 0, 1},    // levels keep their low 16 bits
      {" 4 > /a/b/../c ", "/a/c/", true, 0, 4},
  };
  for (const auto& c : cases) {
    bool recursive = false;
    Word minLevel = 5, maxLevel = 7;
    const String folder = ParsePathInfo(QString::fromUtf8(c.Info), recursive, minLevel, maxLevel);
    EXPECT_EQ(folder, QString::fromUtf8(c.Folder)) << c.Info;
    EXPECT_EQ(recursive, c.Recursive) << c.Info;
    EXPECT_EQ(minLevel, c.Min) << c.Info;
    EXPECT_EQ(maxLevel, c.Max) << c.Info;
  }
  bool recursive = false;
  Word a = 0, b = 0;
  EXPECT_EQ(ParsePathInfo(QStringLiteral("relative"), recursive, a, b), QDir::currentPath() + "/relative/");
}

TEST(FileCriteria, BuildsTargetsFromLocationsAndPaths) {
  TFileCriteria files;
  files.SetFileName(QStringLiteral("*.jpg; *.JPG ;*.png"));
  files.SetLocation(QStringLiteral("/a;/a/;2>/b"));
  files.Paths().Add(QStringLiteral("/c/d"));
  files.Paths().Add(QStringLiteral("  "));
  files.Paths().Add(QStringLiteral("</e/"));
  TTargetPaths& targets = files.BuildTargetPaths();
  ASSERT_EQ(targets.Count(), 4);
  EXPECT_EQ(targets.GetItems(0)->Folder, QStringLiteral("/a/"));
  EXPECT_EQ(targets.GetItems(0)->FileMasks().Count(), 4);  // the folder named twice takes the masks twice
  EXPECT_TRUE(targets.GetItems(0)->Recursive);
  EXPECT_EQ(targets.GetItems(1)->Folder, QStringLiteral("/b/"));
  EXPECT_EQ(targets.GetItems(1)->MaxLevel, 2);
  EXPECT_EQ(targets.GetItems(2)->Folder, QStringLiteral("/c/"));  // the last component is the mask
  EXPECT_EQ(targets.GetItems(2)->FileMasks().Get(0), QStringLiteral("d"));
  EXPECT_EQ(targets.GetItems(3)->Folder, QStringLiteral("/e/"));
  EXPECT_EQ(targets.GetItems(3)->FileMasks().Get(0), QStringLiteral("*.*"));
  EXPECT_FALSE(targets.GetItems(3)->Recursive);

  // An edit of the path lines rebuilds the list.
  files.Paths().Clear();
  EXPECT_EQ(files.BuildTargetPaths().Count(), 2);
  files.SetFileName(String());
  EXPECT_EQ(files.BuildTargetPaths().GetItems(1)->FileMasks().Get(0), QStringLiteral("*.*"));
}

struct FilterCase {
  QStringList Filters;
  const char* Name;
  bool Expected;
};

TEST(FileCriteria, FilterLinesIncludeAndExclude) {
  const FilterCase cases[] = {
      {{}, "a.jpg", true},
      {{">*.jpg"}, "a.png", true},  // a lone inclusion changes nothing
      {{">*.jpg", "*"}, "a.jpg", true},
      {{">*.jpg", "*"}, "a.png", false},
      {{"<*/tmp/*"}, "a.png", false},
      {{"*/keep/*"}, "a.png", true},
      {{"*."}, "README", false},  // star-dot is a name without an extension
      {{"*."}, "a.txt", true},
      {{""}, "a.txt", true},  // an empty line matches nothing
      {{"*/TMP/A.PNG"}, "a.png", false},
      {{"*/É/*"}, "a.png", true},
  };
  for (const auto& c : cases) {
    TFileCriteria files;
    for (const String& f : c.Filters) files.Filters().Add(f);
    EXPECT_EQ(files.Matches(QStringLiteral("/x/tmp/"), QString::fromUtf8(c.Name)), c.Expected)
        << c.Filters.join('|').toStdString() << " " << c.Name;
  }
  TFileCriteria accents;
  accents.Filters().Add(QStringLiteral("*/ÉTÉ/*"));
  EXPECT_FALSE(accents.Matches(QStringLiteral("/x/été/"), QStringLiteral("a.png")));
}

TEST(AttributesCriteria, StatusesAndMatching) {
  TAttributesCriteria a;
  EXPECT_EQ(a.OffAttributes(), 0x16u);
  EXPECT_EQ(a.Hidden(), fsUnset);
  EXPECT_EQ(a.Readonly(), fsIgnore);
  EXPECT_TRUE(a.Matches(0));
  EXPECT_FALSE(a.Matches(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(a.Matches(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

  a.SetReadonly(fsSet);
  a.SetHidden(fsSet);  // leaves the off mask
  EXPECT_EQ(a.Hidden(), fsSet);
  EXPECT_TRUE(a.Matches(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(a.Matches(FILE_ATTRIBUTE_READONLY));

  TAttributesCriteria any;
  any.Clear();
  EXPECT_TRUE(any.Matches(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  any.SetCompressed(fsAnySet);
  any.SetEncrypted(fsAnySet);
  EXPECT_FALSE(any.Matches(0));
  EXPECT_TRUE(any.Matches(FILE_ATTRIBUTE_ENCRYPTED));
  any.SetReadonly(fsAnyUnset);
  any.SetHidden(fsAnyUnset);
  EXPECT_FALSE(any.Matches(FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(any.Matches(FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_READONLY));
  any.SetHidden(fsIgnore);
  EXPECT_EQ(any.Hidden(), fsIgnore);
}

struct RangeCase {
  TDateTime Value, Before, After;
  bool Expected;
};

TEST(IsDateTimeInRange, DatesTimesAndFullBounds) {
  const TDateTime day = EncodeDate(2026, 3, 10);
  const TDateTime noon = EncodeTime(12, 0, 0, 0);
  const RangeCase cases[] = {
      {day + noon, 0, 0, true},
      {day + noon, day, 0, true},            // a date bound takes the whole day
      {day + noon, day - 1, 0, false},
      {day + noon, 0, day, true},
      {day + noon, 0, day + 1, false},
      {day + noon, 0, noon, true},           // a time of day on any date
      {day + noon - 0.01, 0, noon, false},
      {day + 400 + noon, 0, noon, true},
      {day + noon, day + noon, day + noon, true},  // full bounds are inclusive
      {day + noon, day + noon - 0.001, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDateTimeInRange(c.Value, c.Before, c.After), c.Expected) << c.Value << " " << c.Before << " " << c.After;
}

TEST(SizeCriteria, Bounds) {
  struct { int64_t Min, Max, Size; bool Expected; } cases[] = {
      {0, 0, 0, true},      {0, 0, INT64_MAX, true}, {10, 0, 9, false}, {10, 0, 10, true},
      {0, 10, 10, true},    {0, 10, 11, false},     {0, -1, 0, false},  {5000000000LL, 0, 5000000001LL, true},
  };
  for (const auto& c : cases) {
    TSizeCriteria s;
    s.Min = c.Min;
    s.Max = c.Max;
    EXPECT_EQ(s.Matches(c.Size), c.Expected) << c.Min << " " << c.Max << " " << c.Size;
  }
}

TEST(SearchCriteria, AssignCopiesEveryPartAndClearResets) {
  TSearchCriteria a;
  a.Files().SetFileName(QStringLiteral("*.jpg"));
  a.Files().SetLocation(QStringLiteral("/x"));
  a.Files().Filters().Add(QStringLiteral("*/tmp/*"));
  a.Files().SetSubfolders(false);
  a.Attributes().SetReadonly(fsSet);
  a.TimeStamp().ModifiedAfter = 5;
  a.Size().Max = 99;
  a.Content().SetPhrase(QStringLiteral("word"));
  a.Content().Options = csoWholeWord;
  TSearchCriteria b;
  b.Assign(a);
  EXPECT_EQ(b.Files().FileName(), QStringLiteral("*.jpg"));
  EXPECT_EQ(b.Files().Location(), QStringLiteral("/x"));
  EXPECT_EQ(b.Files().Filters().Count(), 1);
  EXPECT_FALSE(b.Files().Subfolders());
  EXPECT_EQ(b.Attributes().Readonly(), fsSet);
  EXPECT_EQ(b.TimeStamp().ModifiedAfter, 5);
  EXPECT_EQ(b.Size().Max, 99);
  EXPECT_EQ(b.Content().Phrase(), QStringLiteral("word"));
  EXPECT_EQ(b.Content().Options, csoWholeWord);
  b.Clear();
  EXPECT_TRUE(b.Files().FileName().isEmpty());
  EXPECT_TRUE(b.Files().Subfolders());
  EXPECT_EQ(b.Attributes().Hidden(), fsIgnore);  // not the creation defaults
  EXPECT_EQ(b.Size().Max, 0);
  EXPECT_TRUE(b.Content().Phrase().isEmpty());
  EXPECT_TRUE(b.Content().Matches(QStringLiteral("/no/such/file")));  // an empty phrase opens nothing
}

}  // namespace
