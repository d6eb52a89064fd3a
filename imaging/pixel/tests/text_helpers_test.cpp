#include "imaging/pixel/text_helpers.h"

#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Trimming, RemovesBlanksAndControlsOrTheGivenCharacters) {
  EXPECT_EQ(TrimStr(QStringLiteral(" \t\r\n a b \x01\x1F ")), QStringLiteral("a b"));
  EXPECT_EQ(TrimStr(QString(QChar(0xA0)) + u'x'), QString(QChar(0xA0)) + u'x');  // not a control character
  EXPECT_EQ(TrimStr(QStringLiteral("   ")), String());
  EXPECT_EQ(AnsiTrim("\x01 x y\t\x20"), "x y");
  EXPECT_EQ(AnsiTrim("\xA0x"), "\xA0x");
  EXPECT_EQ(TrimChars(QStringLiteral(" \r\n\tpath d\t \n"), {u' ', u'\r', u'\n', u'\t'}), QStringLiteral("path d"));
  EXPECT_EQ(TrimChars(QStringLiteral("xxaxx"), {u'x'}), QStringLiteral("a"));
  EXPECT_EQ(TrimChars(QStringLiteral("xx"), {u'x'}), String());
  EXPECT_EQ(TrimChars(QStringLiteral(" a "), {}), QStringLiteral(" a "));
}

TEST(CharTests, ArrayBoundsAndWhiteSpace) {
  const QChar chars[] = {u'a', u'b', u'c'};
  EXPECT_FALSE(CharInArray(u'a', chars, -1));
  EXPECT_TRUE(CharInArray(u'b', chars, 1));
  EXPECT_FALSE(CharInArray(u'c', chars, 1));
  EXPECT_TRUE(CharInArray(u'c', chars, 2));
  for (char16_t c : {u' ', u'\t', u'\n', char16_t(0xA0), char16_t(0x2028), char16_t(0x3000)})
    EXPECT_TRUE(CharIsWhiteSpace(QChar(c))) << int(c);
  for (char16_t c : {u'a', u'0', char16_t(0x200B), u'_'}) EXPECT_FALSE(CharIsWhiteSpace(QChar(c))) << int(c);
}

TEST(AnsiCase, GoesThroughTheWindows1252Table) {
  EXPECT_EQ(AnsiUpperCaseStr("abc\xE9"), "ABC\xC9");
  // The letters that exist only in Windows-1252, not in Latin-1.
  EXPECT_EQ(AnsiUpperCaseStr("\x9A\x9C\xFF"), "\x8A\x8C\x9F");
  EXPECT_EQ(AnsiLowerCaseStr("\x8A\x8C\x9F" "ABC"), "\x9A\x9C\xFF" "abc");
  EXPECT_EQ(AnsiLowerCaseStr(""), "");
}

TEST(AnsiNumbers, DecimalAndHexText) {
  EXPECT_EQ(IntToAnsiStr(-12), "-12");
  EXPECT_EQ(IntToAnsiStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToHexAnsi(255, 4), "00FF");
  EXPECT_EQ(IntToHexAnsi(0x1234, 1), "1234");
  EXPECT_EQ(IntToHexAnsi(0, 0), "0");
  EXPECT_EQ(IntToHexAnsi(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHexAnsi(5000000000LL, 0), "12A05F200");
  EXPECT_EQ(IntToHexAnsi(1, 100), std::string(31, '0') + "1");
}

struct IntTextCase {
  const char* text;
  int32_t expected;  // kDefault when the text is no number
};
constexpr int32_t kDefault = -77;

class AnsiStrToIntDefTest : public ::testing::TestWithParam<IntTextCase> {};

TEST_P(AnsiStrToIntDefTest, ReadsAsThePlatformDoes) {
  EXPECT_EQ(AnsiStrToIntDef(GetParam().text, kDefault), GetParam().expected) << GetParam().text;
  EXPECT_EQ(StrToIntDefW(QString::fromLatin1(GetParam().text), kDefault), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AnsiStrToIntDefTest,
    ::testing::Values(IntTextCase{"12", 12}, IntTextCase{"  12", 12}, IntTextCase{"12 ", kDefault},
                      IntTextCase{"+7", 7}, IntTextCase{"-0", 0}, IntTextCase{"007", 7},
                      IntTextCase{"-2147483648", INT32_MIN}, IntTextCase{"2147483647", INT32_MAX},
                      IntTextCase{"2147483648", kDefault}, IntTextCase{"-2147483649", kDefault},
                      IntTextCase{"99999999999999999999", kDefault}, IntTextCase{"$FF", 255},
                      IntTextCase{"0x1f", 31}, IntTextCase{"x10", 16}, IntTextCase{"$FFFFFFFF", -1},
                      IntTextCase{"$100000000", kDefault}, IntTextCase{"-$10", -16}, IntTextCase{"", kDefault},
                      IntTextCase{"-", kDefault}, IntTextCase{"$", kDefault}, IntTextCase{"1e3", kDefault},
                      IntTextCase{"12a", kDefault}, IntTextCase{"\t5", kDefault}));

TEST(AnsiPositions, CopyAndPosCountFromOne) {
  EXPECT_EQ(AnsiCopy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(AnsiCopy("abcdef", 0, 2), "ab");
  EXPECT_EQ(AnsiCopy("abcdef", -5, 2), "ab");
  EXPECT_EQ(AnsiCopy("abcdef", 5, 10), "ef");
  EXPECT_EQ(AnsiCopy("abcdef", 7, 1), "");
  EXPECT_EQ(AnsiCopy("abcdef", 2, -1), "");
  EXPECT_EQ(AnsiCopy("abcdef", INT32_MAX, INT32_MAX), "");
  EXPECT_EQ(AnsiPos("cd", "abcd"), 3);
  EXPECT_EQ(AnsiPos("x", "abc"), 0);
  EXPECT_EQ(AnsiPos("", "abc"), 0);
  EXPECT_EQ(StrPosFrom(QStringLiteral("ab"), QStringLiteral("abab"), 1), 1);
  EXPECT_EQ(StrPosFrom(QStringLiteral("ab"), QStringLiteral("abab"), 2), 3);
  EXPECT_EQ(StrPosFrom(QStringLiteral("ab"), QStringLiteral("abab"), 4), 0);
  EXPECT_EQ(StrPosFrom(QStringLiteral("ab"), QStringLiteral("abab"), 0), 0);
  EXPECT_EQ(StrPosFrom(QStringLiteral("ab"), QStringLiteral("abab"), 5), 0);
  EXPECT_EQ(StrPosFrom(String(), QStringLiteral("abab"), 1), 0);
}

TEST(JoinWithSeparator, OnlyBetweenTwoTexts) {
  const String sep = QStringLiteral(", ");
  EXPECT_EQ(JoinWithSeparator(QStringLiteral("a"), QStringLiteral("b"), sep), QStringLiteral("a, b"));
  EXPECT_EQ(JoinWithSeparator(String(), QStringLiteral("b"), sep), QStringLiteral("b"));
  EXPECT_EQ(JoinWithSeparator(QStringLiteral("a"), String(), sep), QStringLiteral("a"));
  EXPECT_EQ(JoinWithSeparator(String(), String(), sep), String());
}

TEST(CopyListItems, SameItemsInOrder) {
  int a = 0, b = 0;
  std::vector<void*> dest{&b};
  CopyListItems({&a, &b, &a}, dest);
  EXPECT_EQ(dest, (std::vector<void*>{&a, &b, &a}));
}

// Every character is 10 units wide, so the golden values are easy to follow.
int32_t TenPerChar(const String& s) { return int32_t(s.size()) * 10; }

struct ShortenCase {
  const char* name;
  String text;
  uint8_t mode;
  int32_t maxWidth;
  String expected;
};

class ShortenTextToWidthTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenTextToWidthTest, Golden) {
  EXPECT_EQ(ShortenTextToWidth(GetParam().text, GetParam().mode, TenPerChar, GetParam().maxWidth), GetParam().expected);
}

const String kHello = QStringLiteral("Hello World");
// The pair sits where a cut would split it with room to spare.
const String kPairEarly = QString::fromUtf8("ab\xF0\x9F\x98\x80" "cdef");
const String kPairLate = QString::fromUtf8("abcd\xF0\x9F\x98\x80" "ef");

INSTANTIATE_TEST_SUITE_P(
    Golden, ShortenTextToWidthTest,
    ::testing::Values(ShortenCase{"Fits", kHello, 0, 110, kHello},
                      ShortenCase{"CutAtEnd", kHello, 0, 70, QStringLiteral("Hell...")},
                      ShortenCase{"TrailingBlankTrimmed", kHello, 0, 80, QStringLiteral("Hello...")},
                      ShortenCase{"CutAtStart", kHello, 1, 70, QStringLiteral("...orld")},
                      ShortenCase{"LeadingBlankTrimmed", kHello, 1, 80, QStringLiteral("...World")},
                      ShortenCase{"NothingFitsAtEnd", kHello, 0, 0, QStringLiteral("H...")},
                      ShortenCase{"NothingFitsAtStart", kHello, 1, 0, QStringLiteral("...d")},
                      ShortenCase{"OneCharacter", QStringLiteral("W"), 0, 0, QStringLiteral("W")},
                      ShortenCase{"TwoCharacters", QStringLiteral("Wx"), 0, 0, QStringLiteral("Wx")},
                      ShortenCase{"OtherMode", kHello, 2, 10, kHello},
                      ShortenCase{"NeverSplitsAPairAtEnd", kPairEarly, 0, 60, QStringLiteral("ab...")},
                      ShortenCase{"NeverSplitsAPairAtStart", kPairLate, 1, 60, QStringLiteral("...ef")}),
    [](const auto& info) { return std::string(info.param.name); });

// With a real font the result must fit the width it was cut for.
TEST(ShortenTextToWidth, OnACanvasFitsTheMeasuredWidth) {
  TCanvas canvas;
  const String text = QStringLiteral("A rather long caption for a thumbnail");
  const int32_t full = TextWidthW(&canvas, text);
  ASSERT_GT(full, 0);
  EXPECT_GT(TextHeightW(&canvas, text), 0);
  for (uint8_t mode : {0, 1}) {
    const String cut = ShortenTextToWidth(text, mode, &canvas, full / 2);
    EXPECT_LE(TextWidthW(&canvas, cut), full / 2) << cut.toStdString();
    EXPECT_TRUE(mode == 0 ? cut.endsWith(QStringLiteral("...")) : cut.startsWith(QStringLiteral("..."))) << cut.toStdString();
  }
  EXPECT_EQ(ShortenTextToWidth(text, 0, &canvas, full), text);
}

}  // namespace
