// String, integer and file-name helpers: the 1-based editing functions, the
// integer parser's limits, and the path functions' edge cases.
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// ---- Copy / Pos / Delete / Insert ----

struct TCopyCase {
  int Index;
  int Count;
  const char* Expected;
};

class CopyTest : public ::testing::TestWithParam<TCopyCase> {};

TEST_P(CopyTest, OneBased) {
  EXPECT_EQ(Copy("abcdef", GetParam().Index, GetParam().Count), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CopyTest,
                         ::testing::Values(TCopyCase{1, 3, "abc"}, TCopyCase{2, 2, "bc"}, TCopyCase{0, 2, "ab"},
                                           TCopyCase{-5, 2, "ab"}, TCopyCase{5, 10, "ef"}, TCopyCase{6, 1, "f"},
                                           TCopyCase{7, 1, ""}, TCopyCase{3, 0, ""}, TCopyCase{3, -1, ""},
                                           TCopyCase{2, INT32_MAX, "bcdef"}, TCopyCase{INT32_MAX, INT32_MAX, ""}));

struct TEditCase {
  const char* Name;
  int Index;
  int Count;
  const char* AfterDelete;
  const char* AfterInsert;  // inserting "XY" at Index
};

class DeleteInsertTest : public ::testing::TestWithParam<TEditCase> {};

TEST_P(DeleteInsertTest, OneBased) {
  String s = "abcdef";
  Delete(s, GetParam().Index, GetParam().Count);
  EXPECT_EQ(s, GetParam().AfterDelete);
  String t = "abcdef";
  Insert("XY", t, GetParam().Index);
  EXPECT_EQ(t, GetParam().AfterInsert);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, DeleteInsertTest,
    ::testing::Values(TEditCase{"First", 1, 1, "bcdef", "XYabcdef"}, TEditCase{"Middle", 3, 2, "abef", "abXYcdef"},
                      TEditCase{"Last", 6, 1, "abcde", "abcdeXYf"}, TEditCase{"PastEnd", 7, 1, "abcdef", "abcdefXY"},
                      TEditCase{"FarPastEnd", 100, 1, "abcdef", "abcdefXY"}, TEditCase{"Zero", 0, 2, "abcdef", "XYabcdef"},
                      TEditCase{"Negative", -3, 2, "abcdef", "XYabcdef"}, TEditCase{"CountTooBig", 4, INT32_MAX, "abc", "abcXYdef"},
                      TEditCase{"CountZero", 2, 0, "abcdef", "aXYbcdef"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SysUtilsTest, PosIsOneBasedAndZeroWhenAbsent) {
  EXPECT_EQ(Pos("c", "abcabc"), 3);
  EXPECT_EQ(Pos("c", "abcabc", 4), 6);
  EXPECT_EQ(Pos("c", "abcabc", 7), 0);
  EXPECT_EQ(Pos("c", "abcabc", 0), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("C", "abc"), 0) << "case matters";
  EXPECT_EQ(LastDelimiter("/.", "a/b.c"), 4);
  EXPECT_EQ(LastDelimiter("/", "abc"), 0);
}

// ---- Case, trimming, comparing, replacing ----

TEST(SysUtilsTest, CaseFunctionsDifferOnNonAscii) {
  const String s = QString::fromUtf8("ab\xC3\xA9");  // abé
  EXPECT_EQ(UpperCase(s), QString::fromUtf8("AB\xC3\xA9")) << "only ASCII letters change";
  EXPECT_EQ(AnsiUpperCase(s), QString::fromUtf8("AB\xC3\x89"));
  EXPECT_TRUE(SameText("ABC", "abc"));
  EXPECT_FALSE(SameText(QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xC3\x89")));
  EXPECT_TRUE(AnsiSameText(QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xC3\x89")));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(AnsiCompareText("Apple", "apple"), 0);
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
}

TEST(SysUtilsTest, TrimRemovesControlCharactersToo) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
}

struct TReplaceCase {
  const char* Text;
  const char* Old;
  const char* New;
  TReplaceFlags Flags;
  const char* Expected;
};

class StringReplaceTest : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(StringReplaceTest, Replaces) {
  const TReplaceCase& c = GetParam();
  EXPECT_EQ(StringReplace(c.Text, c.Old, c.New, c.Flags), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, StringReplaceTest,
                         ::testing::Values(TReplaceCase{"aXbXc", "X", "-", 0, "a-bXc"},
                                           TReplaceCase{"aXbXc", "X", "-", rfReplaceAll, "a-b-c"},
                                           TReplaceCase{"axbXc", "X", "-", rfReplaceAll, "axb-c"},
                                           TReplaceCase{"axbXc", "X", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
                                           TReplaceCase{"aaa", "aa", "a", rfReplaceAll, "aa"},
                                           TReplaceCase{"abc", "", "z", rfReplaceAll, "abc"},
                                           TReplaceCase{"abc", "b", "", rfReplaceAll, "ac"}));

TEST(SysUtilsTest, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", QLatin1Char('\'')), "it's");
  EXPECT_EQ(AnsiDequotedStr("plain", QLatin1Char('\'')), "plain");
  qsizetype at = 0;
  EXPECT_EQ(AnsiExtractQuotedStr("\"a\"\"b\"rest", at, QLatin1Char('"')), "a\"b");
  EXPECT_EQ(at, 6);
}

// ---- Integers ----

struct TIntCase {
  const char* Text;
  bool Valid;
  Integer Value;
};

class StrToIntTest : public ::testing::TestWithParam<TIntCase> {};

TEST_P(StrToIntTest, Parses) {
  const TIntCase& c = GetParam();
  Integer v = 0;
  EXPECT_EQ(TryStrToInt(c.Text, v), c.Valid) << c.Text;
  if (c.Valid) {
    EXPECT_EQ(v, c.Value);
    EXPECT_EQ(StrToInt(c.Text), c.Value);
  } else {
    EXPECT_EQ(StrToIntDef(c.Text, 7), 7);
    try {
      StrToInt(c.Text);
      ADD_FAILURE() << "no exception for " << c.Text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(c.Text));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    ::testing::Values(TIntCase{"42", true, 42}, TIntCase{"  -17", true, -17}, TIntCase{"+5", true, 5},
                      TIntCase{"$FF", true, 255}, TIntCase{"0x1f", true, 31}, TIntCase{"$FFFFFFFF", true, -1},
                      TIntCase{"2147483647", true, INT32_MAX}, TIntCase{"-2147483648", true, INT32_MIN},
                      TIntCase{"2147483648", false, 0}, TIntCase{"$100000000", false, 0}, TIntCase{"12 ", false, 0},
                      TIntCase{"", false, 0}, TIntCase{"-", false, 0}, TIntCase{"$", false, 0}, TIntCase{"1.5", false, 0},
                      TIntCase{"abc", false, 0}));

TEST(SysUtilsTest, Int64Limits) {
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
}

TEST(SysUtilsTest, IntToHexShowsTheTypesWidth) {
  EXPECT_EQ(IntToHex(255, 2), "FF");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345") << "digits is a minimum";
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(uint8_t{0xA}), "0A");
  EXPECT_EQ(IntToHex(uint16_t{0xA}), "000A");
  EXPECT_EQ(IntToStr(int64_t{-9000000000}), "-9000000000");
}

TEST(SysUtilsTest, Booleans) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_TRUE(StrToBool("2"));
  EXPECT_FALSE(StrToBool("0"));
  EXPECT_THROW(StrToBool("maybe"), EConvertError);
  EXPECT_TRUE(StrToBoolDef("maybe", true));
}

// ---- File names ----

struct TPathCase {
  const char* Path;
  const char* Ext;
  const char* Name;
  const char* FilePath;
  const char* Dir;
  const char* NewExt;  // ChangeFileExt(Path, ".new")
};

class FileNameTest : public ::testing::TestWithParam<TPathCase> {};

TEST_P(FileNameTest, Splits) {
  const TPathCase& c = GetParam();
  EXPECT_EQ(ExtractFileExt(c.Path), c.Ext);
  EXPECT_EQ(ExtractFileName(c.Path), c.Name);
  EXPECT_EQ(ExtractFilePath(c.Path), c.FilePath);
  EXPECT_EQ(ExtractFileDir(c.Path), c.Dir);
  EXPECT_EQ(ChangeFileExt(c.Path, ".new"), c.NewExt);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileNameTest,
    ::testing::Values(TPathCase{"/home/u/a.jpg", ".jpg", "a.jpg", "/home/u/", "/home/u", "/home/u/a.new"},
                      TPathCase{"/home/u/a.tar.gz", ".gz", "a.tar.gz", "/home/u/", "/home/u", "/home/u/a.tar.new"},
                      TPathCase{"/home/u.d/noext", "", "noext", "/home/u.d/", "/home/u.d", "/home/u.d/noext.new"},
                      TPathCase{"/home/u/.profile", ".profile", ".profile", "/home/u/", "/home/u", "/home/u/.new"},
                      TPathCase{"/a.jpg", ".jpg", "a.jpg", "/", "/", "/a.new"},
                      TPathCase{"a.jpg", ".jpg", "a.jpg", "", "", "a.new"},
                      TPathCase{"/home/u/", "", "", "/home/u/", "/home/u", "/home/u/.new"},
                      TPathCase{"dir\\file.txt", ".txt", "dir\\file.txt", "", "", "dir\\file.new"}));

TEST(SysUtilsTest, TrailingDelimiters) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/") << "the root stays the root";
  EXPECT_EQ(ChangeFilePath("/x/y/z.png", "/out"), "/out/z.png");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

TEST(SysUtilsTest, FileSystemHelpers) {
  QTemporaryDir dir;
  const String deep = dir.filePath("x/y/z");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is success";
  EXPECT_FALSE(ForceDirectories(""));
  EXPECT_FALSE(FileExists(deep)) << "a folder is not a file";
  const String a = dir.filePath("a.txt");
  const String b = dir.filePath("b.txt");
  QFile(a).open(QIODevice::WriteOnly);
  QFile(b).open(QIODevice::WriteOnly);
  EXPECT_TRUE(FileExists(a));
  TDateTime age = 0;
  EXPECT_TRUE(FileAge(a, age));
  EXPECT_NEAR(age, Now(), 1.0 / 24);
  EXPECT_FALSE(RenameFile(a, b)) << "renaming never replaces";
  EXPECT_TRUE(FileExists(a));
  EXPECT_TRUE(RenameFile(a, dir.filePath("c.txt")));
  EXPECT_FALSE(DeleteFile(deep)) << "DeleteFile removes no folder";
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(FileExists(b));
  EXPECT_FALSE(DeleteFile(b));
}

}  // namespace
