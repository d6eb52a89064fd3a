#include "imaging/pixel/file_name_helpers.h"

#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

const String S(const char* text) { return QString::fromUtf8(text); }

TEST(PathParts, SplitAtTheLastDelimiter) {
  EXPECT_EQ(IncludeTrailingDelimiterSafe(String()), String());
  EXPECT_EQ(IncludeTrailingDelimiterSafe(S("/tmp")), S("/tmp/"));
  EXPECT_EQ(IncludeTrailingDelimiterSafe(S("/tmp/")), S("/tmp/"));
  EXPECT_EQ(ExtractFilePathW(S("/a/b.c/d.jpg")), S("/a/b.c/"));
  EXPECT_EQ(ExtractFileNameW(S("/a/b.c/d.jpg")), S("d.jpg"));
  EXPECT_EQ(ExtractFilePathW(S("d.jpg")), String());
  EXPECT_EQ(ExtractFileNameW(S("/a/")), String());
}

struct ExtCase {
  const char* name;
  const char* withDot;
  const char* withoutDot;
};

class ExtractFileExtLowerTest : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExtractFileExtLowerTest, AllThreeForms) {
  const ExtCase c = GetParam();
  EXPECT_EQ(ExtractFileExtLower(S(c.name), true), S(c.withDot));
  EXPECT_EQ(ExtractFileExtLower(S(c.name), false), S(c.withoutDot));
  EXPECT_EQ(ExtractFileExtLowerW(S(c.name), false), S(c.withoutDot));
  EXPECT_EQ(ExtractFileExtLowerAnsi(c.name, true), c.withDot);
  EXPECT_EQ(ExtractFileExtLowerAnsi(c.name, false), c.withoutDot);
}

INSTANTIATE_TEST_SUITE_P(Golden, ExtractFileExtLowerTest,
                         ::testing::Values(ExtCase{"a.TXT", ".txt", "txt"}, ExtCase{"noext", "", ""},
                                           ExtCase{"/dir.d/noext", "", ""}, ExtCase{"x.tar.GZ", ".gz", "gz"},
                                           ExtCase{"trailing.", ".", ""}, ExtCase{".jpg", ".jpg", "jpg"},
                                           ExtCase{"/p/IMG.JPEG", ".jpeg", "jpeg"}, ExtCase{"", "", ""}));

TEST(ExtractFileExtLowerAnsi, LowersCodePageLetters) { EXPECT_EQ(ExtractFileExtLowerAnsi("a.\xC9\x8A", true), ".\xE9\x9A"); }

struct FilterCase {
  const char* ext;
  const char* list;
  bool expected;
};

class ExtIsInFilterListTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ExtIsInFilterListTest, Golden) {
  EXPECT_EQ(ExtIsInFilterList(S(GetParam().ext), S(GetParam().list)), GetParam().expected)
      << GetParam().ext << " in " << GetParam().list;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, ExtIsInFilterListTest,
    ::testing::Values(FilterCase{"jpg", "*.JPG;*.png", true}, FilterCase{".PNG", "*.JPG;*.png", true},
                      FilterCase{"", "*.*", true}, FilterCase{"", "*.*;", true}, FilterCase{"", "*.jpg", false},
                      FilterCase{"gz", "*.tar.gz", true}, FilterCase{"jp", "*.jpg", false},
                      FilterCase{"mkv", "*.MPEG;*.MPG;*.MP4;*.MKV", true}, FilterCase{"mp", "*.MPEG;*.MPG", false},
                      FilterCase{"jpg", ".jpg;.png", true}, FilterCase{"jpg", "jpg;png", false}, FilterCase{"tif", "", false}));

TEST(FilterLists, FileNamesAndFirstExtensions) {
  EXPECT_TRUE(FileIsInFilterList(S("/x/Photo.JPG"), S("*.jpg;*.jpeg")));
  EXPECT_FALSE(FileIsInFilterList(S("/x.jpg/Photo"), S("*.jpg")));
  EXPECT_TRUE(FileIsInFilterList(S("/x/noext"), S("*.*")));
  EXPECT_TRUE(FileExtIs(S("a.JpG"), S(".jpg")));
  EXPECT_FALSE(FileExtIs(S("a.jpg"), S("jpg")));
  EXPECT_EQ(FirstExtOfFilter(S("*.jpg;*.jpeg")), S(".jpg"));
  EXPECT_EQ(FirstExtOfFilter(S("*.png")), S(".png"));
  EXPECT_EQ(FirstExtOfFilter(S("*;*.gif")), S(".gif"));
  EXPECT_EQ(FirstExtOfFilter(S("All files")), String());
}

TEST(ExtractDriveOrShare, DrivesAndShares) {
  EXPECT_EQ(ExtractDriveOrShare(S("\\\\srv\\share\\dir\\f.jpg")), S("\\\\srv\\share"));
  EXPECT_EQ(ExtractDriveOrShare(S("\\\\srv\\share")), S("\\\\srv\\share"));
  EXPECT_EQ(ExtractDriveOrShare(S("\\\\srv")), S("\\\\srv"));
  EXPECT_EQ(ExtractDriveOrShare(S("C:\\x")), S("C:"));
  EXPECT_EQ(ExtractDriveOrShare(S("/home/user/f.jpg")), String());
  EXPECT_EQ(ExtractDriveOrShare(S("C")), String());
}

TEST(ExtractFileNameNoExt, KeepsANameThatIsOnlyAnExtension) {
  EXPECT_EQ(ExtractFileNameNoExt(S("/a/b/photo.jpg")), S("photo"));
  EXPECT_EQ(ExtractFileNameNoExt(S("/a/b/.jpg")), S(".jpg"));
  EXPECT_EQ(ExtractFileNameNoExt(S("/a/b.d/noext")), S("noext"));
  EXPECT_EQ(ExtractFileNameNoExt(S("x.tar.gz")), S("x.tar"));
}

// Files made by the test in a folder of its own.
class FileFixture : public ::testing::Test {
 protected:
  String Make(const char* name, int64_t size) {
    const String path = dir.path() + u'/' + S(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(qsizetype(size), 'x'));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(FileFixture, ExistenceIsNeverAFolder) {
  const String file = Make("f.bin", 3);
  const String link = dir.path() + S("/dangling");
  ASSERT_TRUE(QFile::link(dir.path() + S("/missing"), link));
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const bool saved = settings->UseDefaultFileExists();
  for (bool platformTest : {false, true}) {
    settings->SetUseDefaultFileExists(platformTest);
    EXPECT_TRUE(FileExistsEx(file));
    EXPECT_TRUE(FileExistsExW(file));
    EXPECT_FALSE(FileExistsEx(dir.path()));
    EXPECT_FALSE(FileExistsEx(file + S(".no")));
    EXPECT_FALSE(FileExistsEx(String()));
    // The attribute query sees the link itself; the platform's test follows it.
    EXPECT_EQ(FileExistsEx(link), !platformTest);
  }
  settings->SetUseDefaultFileExists(saved);
}

TEST_F(FileFixture, SizesAndFolderByFirstMatch) {
  Make("a.jpg", 10);
  Make("b.png", 20);
  EXPECT_EQ(GetFileSizeByName(dir.path() + S("/a.jpg")), 10);
  EXPECT_EQ(GetFileSizeByName(dir.path() + S("/*.png")), 20);
  EXPECT_EQ(GetFileSizeByName(dir.path() + S("/?.JPG")), 10);
  EXPECT_EQ(GetFileSizeByName(dir.path() + S("/*.gif")), 0);
  EXPECT_EQ(GetFileSizeByName(dir.path() + S("/none")), 0);
  EXPECT_TRUE(IsDirectoryByName(dir.path()));
  EXPECT_FALSE(IsDirectoryByName(dir.path() + S("/a.jpg")));
  EXPECT_FALSE(IsDirectoryByName(dir.path() + S("/none")));
}

TEST_F(FileFixture, SizeAndTimesOfAFile) {
  const String file = Make("t.bin", 1234);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QDateTime when(QDate(2021, 6, 15), QTime(13, 45, 30));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  f.close();
  int64_t size = -1;
  TDateTime created = -1, modified = -1;
  ASSERT_TRUE(GetFileSizeAndTimes(file, size, created, modified));
  EXPECT_EQ(size, 1234);
  // 2021-06-15 is day 44362 after 1899-12-30.
  EXPECT_NEAR(modified, 44362 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-8);
  EXPECT_GT(created, 0);

  EXPECT_FALSE(GetFileSizeAndTimes(file + S(".missing"), size, created, modified));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(modified, 0);
}

// File times are UTC; these cases run in a fixed zone so the local times are known.
class FixedTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz = tz != nullptr;
    if (hadTz) savedTz = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz) {
      setenv("TZ", savedTz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool hadTz = false;
  std::string savedTz;
};

// 100-ns units from 1601-01-01 to 1970-01-01.
constexpr TIEFileTime kUnixEpoch = 116444736000000000ull;

TEST_F(FixedTimeZone, FileTimesConvertThroughLocalTime) {
  EXPECT_EQ(FileTimeToLocalDateTime(0), 0);
  EXPECT_EQ(FileTimeToLocalDateTime(TIEFileTime(1) << 63), 0);
  // 1970-01-01 00:00 UTC is 01:00 in Berlin; day 25569 after 1899-12-30.
  EXPECT_NEAR(FileTimeToLocalDateTime(kUnixEpoch), 25569 + 1 / 24.0, 1e-9);
  // 2021-07-01 12:00 UTC is 14:00 in summer time.
  const TIEFileTime july = kUnixEpoch + TIEFileTime(1625140800) * 10000000u;
  EXPECT_NEAR(FileTimeToLocalDateTime(july), 44378 + 14 / 24.0, 1e-9);
  EXPECT_EQ(LocalDateTimeToFileTime(44378 + 14 / 24.0), july);
  EXPECT_EQ(LocalDateTimeToFileTime(25569 + 1 / 24.0), kUnixEpoch);
  // The first moment of file time, 1601-01-01, lies before 1899: a negative date.
  const TDateTime early = FileTimeToLocalDateTime(1);
  EXPECT_LT(early, -109000);
  EXPECT_EQ(LocalDateTimeToFileTime(std::nan("")), 0u);
  EXPECT_EQ(LocalDateTimeToFileTime(1e9), 0u);
}

TEST_F(FixedTimeZone, NegativeDatesCountTheTimeAwayFromZero) {
  // 1899-12-29 06:00 local is -1.25 as the platform's date-time.
  const TIEFileTime ft = LocalDateTimeToFileTime(-1.25);
  ASSERT_NE(ft, 0u);
  EXPECT_NEAR(FileTimeToLocalDateTime(ft), -1.25, 1e-9);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(int64_t(ft / 10000) - 11644473600000LL, QTimeZone::utc()).toLocalTime();
  EXPECT_EQ(local.date(), QDate(1899, 12, 29));
  EXPECT_EQ(local.time(), QTime(6, 0));
}

TEST(FolderFileTypesToOptions, PerFileType) {
  struct Case {
    TIEFolderFileTypes types;
    const char* mask;
    bool unknown, video;
    const char* expectedMask;
  };
  const Case cases[] = {{iefAllImages, "*.jpg", false, false, ""},
                        {iefAllImagesAndVideos, "*.jpg", false, true, ""},
                        {iefAllFiles, "*.jpg", true, true, ""},
                        {iefCustom, "*.jpg;*.png", true, true, "jpg,png"},
                        {iefCustom, "*", true, true, ""},
                        {iefCustom, "*.*", true, true, ""}};
  for (const Case& c : cases) {
    bool unknown = !c.unknown, video = !c.video;
    String mask = S("old");
    FolderFileTypesToOptions(c.types, S(c.mask), unknown, video, mask);
    EXPECT_EQ(unknown, c.unknown) << int(c.types);
    EXPECT_EQ(video, c.video) << int(c.types);
    EXPECT_EQ(mask, S(c.expectedMask)) << int(c.types) << c.mask;
  }
}

struct NameFilterCase {
  const char* filter;
  const char* pattern;
  int32_t kind;
};

class ParseFilenameFilterTest : public ::testing::TestWithParam<NameFilterCase> {};

TEST_P(ParseFilenameFilterTest, Golden) {
  String pattern;
  int32_t kind = -1;
  ParseFilenameFilter(S(GetParam().filter), pattern, kind);
  EXPECT_EQ(pattern, S(GetParam().pattern)) << GetParam().filter;
  EXPECT_EQ(kind, GetParam().kind) << GetParam().filter;
}

INSTANTIATE_TEST_SUITE_P(Golden, ParseFilenameFilterTest,
                         ::testing::Values(NameFilterCase{"*", "", 0}, NameFilterCase{"", "", 0},
                                           NameFilterCase{"\"img.jpg\"", "IMG.JPG", 3}, NameFilterCase{"*abc*", "ABC", 0},
                                           NameFilterCase{"abc*", "ABC", 1}, NameFilterCase{"*abc", "ABC", 2},
                                           NameFilterCase{"abc", "ABC", 0}, NameFilterCase{"\"", "\"", 0},
                                           NameFilterCase{"**", "", 0}));

TEST(MatchFilenameFilter, ByKind) {
  EXPECT_TRUE(MatchFilenameFilter(S("ABCABC"), S("ABC"), 2));
  EXPECT_TRUE(MatchFilenameFilter(S("xabcx"), S("ABC"), 0));
  EXPECT_FALSE(MatchFilenameFilter(S("xabc"), S("ABC"), 1));
  EXPECT_TRUE(MatchFilenameFilter(S("abcx"), S("ABC"), 1));
  EXPECT_TRUE(MatchFilenameFilter(S("img.JPG"), S("IMG.JPG"), 3));
  EXPECT_FALSE(MatchFilenameFilter(S("img.JPG2"), S("IMG.JPG"), 3));
  EXPECT_TRUE(MatchFilenameFilter(S("anything"), String(), 1));
  EXPECT_TRUE(MatchFilenameFilter(S("anything"), S("ZZZ"), 9));
  EXPECT_TRUE(FilenameMatchesFilter(S("Holiday.jpg"), S("*.JPG")));
  EXPECT_FALSE(FilenameMatchesFilter(S("Holiday.png"), S("*.JPG")));
  EXPECT_TRUE(FilenameMatchesFilter(S("Holiday.png"), S("*")));
}

}  // namespace
