#include "imaging/pixel/dot_float_text.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Runs a test body with a given default locale and puts the old one back.
class LocaleScope {
 public:
  explicit LocaleScope(QLocale::Language Language) : fOld(QLocale()) { QLocale::setDefault(QLocale(Language)); }
  ~LocaleScope() { QLocale::setDefault(fOld); }

 private:
  QLocale fOld;
};

struct DotTextCase {
  double value;
  const char* text;
};

const DotTextCase kDotTextCases[] = {
    {0, "0"},
    {1.5, "1.5"},
    {-2.25, "-2.25"},
    {0.1, "0.1"},
    {100, "100"},
    {1.0 / 3.0, "0.333333333333333"},
    {0.0001, "0.0001"},
    {0.00001, "1E-5"},
    {1.5e-7, "1.5E-7"},
    {123456789012345.0, "123456789012345"},
    {1e15, "1E15"},
    {1e20, "1E20"},
    {-3.5e100, "-3.5E100"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

class IEFloatToDotStrTest : public ::testing::TestWithParam<DotTextCase> {};

TEST_P(IEFloatToDotStrTest, WritesGeneralTextWithDot) {
  const DotTextCase& c = GetParam();
  EXPECT_EQ(IEFloatToDotStr(c.value).toStdString(), c.text);
  // A locale with a decimal comma changes nothing.
  LocaleScope german(QLocale::German);
  EXPECT_EQ(IEFloatToDotStr(c.value).toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, IEFloatToDotStrTest, ::testing::ValuesIn(kDotTextCases));

struct StrToFloatCase {
  const char* text;
  double english;  // result with "." as the locale's mark
  double german;   // result with ","
};

constexpr double kDef = -777;

const StrToFloatCase kStrToFloatCases[] = {
    {"1.5", 1.5, 1.5},
    {"1,5", 1.5, 1.5},
    {"-0.25", -0.25, -0.25},
    {" 2 ", 2, 2},
    {"3", 3, 3},
    {".5", 0.5, 0.5},
    {"-1.5e2", -150, -150},
    {"2E-3", 0.002, 0.002},
    // Only the first mark is swapped: a second one spoils the retry too.
    {"1.2.3", kDef, kDef},
    {"1,5,6", kDef, kDef},
    // In a decimal-comma locale "1.000" is read after the swap, as 1.
    {"1.000", 1, 1},
    {"", kDef, kDef},
    {"abc", kDef, kDef},
    {"1.5px", kDef, kDef},
    {"-", kDef, kDef},
    {"1e", kDef, kDef},
    {"1e400", kDef, kDef},
};

class IEStrToFloatDefTest : public ::testing::TestWithParam<StrToFloatCase> {};

TEST_P(IEStrToFloatDefTest, AcceptsEitherMarkOrGivesDefault) {
  const StrToFloatCase& c = GetParam();
  {
    LocaleScope english(QLocale::English);
    EXPECT_DOUBLE_EQ(IEStrToFloatDef(String::fromLatin1(c.text), kDef), c.english) << c.text;
  }
  {
    LocaleScope german(QLocale::German);
    EXPECT_DOUBLE_EQ(IEStrToFloatDef(String::fromLatin1(c.text), kDef), c.german) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IEStrToFloatDefTest, ::testing::ValuesIn(kStrToFloatCases));

struct TryDotCase {
  const char* text;
  bool ok;
  double value;
};

const TryDotCase kTryDotCases[] = {
    {"0.5", true, 0.5},   {"5.", true, 5},       {".5", true, 0.5}, {"+1", true, 1},
    {"1e3", true, 1000},  {" 7 ", true, 7},      {"0,5", false, 0}, {"1,000.5", false, 0},
    {"", false, 0},       {"abc", false, 0},     {".", false, 0},   {"--1", false, 0},
};

TEST(IETryStrToFloatDot, ReadsOnlyDotNumbers) {
  LocaleScope german(QLocale::German);  // the locale's comma must not matter
  for (const TryDotCase& c : kTryDotCases) {
    double v = -1;
    EXPECT_EQ(IETryStrToFloatDot(String::fromLatin1(c.text), v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -1) << c.text << ": the output is set only on success";
  }
}

}  // namespace
