#include "imaging/pixel/index_ranges.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ParseCase {
  const char* text;
  bool sort;
  int32_t maxValue;
  TIEArrayOfInteger expected;
};

class ParseIndexRangesTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIndexRangesTest, Golden) {
  TIEArrayOfInteger list{42, 43};
  ParseIndexRanges(list, QString::fromUtf8(GetParam().text), GetParam().sort, GetParam().maxValue);
  EXPECT_EQ(list, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, ParseIndexRangesTest,
    ::testing::Values(ParseCase{"3, 1-2, 9", true, 5, {0, 1, 2}}, ParseCase{"3, 1-2, 9", false, 5, {2, 0, 1}},
                      ParseCase{"", false, 5, {}}, ParseCase{"2,2,1", false, 5, {1, 1, 0}},
                      ParseCase{"2,2,1", true, 5, {0, 1}}, ParseCase{" 4 - 6 ", false, 10, {3, 4, 5}},
                      ParseCase{"6-4", false, 10, {}},                  // b < a names nothing
                      ParseCase{"x-3", false, 10, {2}},                 // unreadable side: offered singly
                      ParseCase{"2-y", false, 10, {1}}, ParseCase{"-3", false, 10, {2}},
                      ParseCase{"0, 5, 6", false, 5, {4}},             // outside 1..MaxValue ignored
                      ParseCase{"3-8", false, 5, {2, 3, 4}},           // a range is cut to MaxValue
                      ParseCase{"1-3", false, 0, {}}, ParseCase{"abc, ,,", false, 5, {}},
                      ParseCase{"$A", false, 20, {9}},                  // the platform's hex notation
                      ParseCase{"1-2147483647", false, 3, {0, 1, 2}},
                      ParseCase{"2147483646-2147483647", false, INT32_MAX, {2147483645, 2147483646}}));

struct FormatCase {
  TIEArrayOfInteger list;
  bool sort;
  const char* expected;
  TIEArrayOfInteger listAfter;
};

class FormatIndexRangesTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatIndexRangesTest, Golden) {
  TIEArrayOfInteger list = GetParam().list;
  EXPECT_EQ(FormatIndexRanges(list, GetParam().sort), QString::fromLatin1(GetParam().expected));
  EXPECT_EQ(list, GetParam().listAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, FormatIndexRangesTest,
    ::testing::Values(FormatCase{{0, 1, 2, 4, 6, 7}, false, "1-3, 5, 7-8", {0, 1, 2, 4, 6, 7}},
                      FormatCase{{}, false, "", {}}, FormatCase{{}, true, "", {}},
                      FormatCase{{7, 6, 0, 2, 1, 4, 4}, true, "1-3, 5, 7-8", {0, 1, 2, 4, 6, 7}},
                      FormatCase{{2, 1, 0}, false, "3, 2, 1", {2, 1, 0}}, FormatCase{{5}, false, "6", {5}},
                      FormatCase{{INT32_MAX - 1, INT32_MAX}, false, "2147483647-2147483648",
                                 {INT32_MAX - 1, INT32_MAX}}));

TEST(IndexRanges, FormatThenParseRoundTrips) {
  TIEArrayOfInteger list{0, 3, 4, 5, 9, 11, 12};
  const String text = FormatIndexRanges(list, false);
  TIEArrayOfInteger back;
  ParseIndexRanges(back, text, false, 100);
  EXPECT_EQ(back, list);
}

struct FilterCase {
  int32_t value;
  const char* filter;
  bool expected;
};

class IndexMatchesRangeFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(IndexMatchesRangeFilterTest, Golden) {
  EXPECT_EQ(IndexMatchesRangeFilter(GetParam().value, QString::fromLatin1(GetParam().filter)), GetParam().expected)
      << GetParam().value << " " << GetParam().filter;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, IndexMatchesRangeFilterTest,
    ::testing::Values(FilterCase{12, "#1,3,10+", true}, FilterCase{4, "#5-3", false}, FilterCase{3, "#1,3,10+", true},
                      FilterCase{2, "#1,3,10+", false}, FilterCase{6, "# 1, 5 - 7", true},
                      FilterCase{8, "#1,5-7", false}, FilterCase{5, "#5", true}, FilterCase{15, "#1,5", false},
                      FilterCase{INT32_MAX, "#x+", true},   // unreadable n counts as the largest value
                      FilterCase{100, "#x+", false}, FilterCase{5, "#x-9", false}, FilterCase{5, "#1-y", false},
                      FilterCase{-3, "#-3", true}, FilterCase{0, "", false}));

}  // namespace
