// Dates and times: day counts from 1899-12-30, negative values, pattern
// texts and the minute-after-hour rule.
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <cmath>

namespace {

struct TDateCase {
  Word Year, Month, Day;
  double Serial;
  int DayOfWeek;  // 1 = Sunday
};

class EncodeDateTest : public ::testing::TestWithParam<TDateCase> {};

TEST_P(EncodeDateTest, BothWays) {
  const TDateCase& c = GetParam();
  EXPECT_DOUBLE_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial);
  Word y = 0, m = 0, d = 0;
  DecodeDate(c.Serial, y, m, d);
  EXPECT_EQ(y, c.Year);
  EXPECT_EQ(m, c.Month);
  EXPECT_EQ(d, c.Day);
  EXPECT_EQ(DayOfWeek(c.Serial), c.DayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(Dates, EncodeDateTest,
                         ::testing::Values(TDateCase{1899, 12, 30, 0, 7}, TDateCase{1900, 1, 1, 2, 2},
                                           TDateCase{1900, 3, 1, 61, 5}, TDateCase{2000, 1, 1, 36526, 7},
                                           TDateCase{2000, 2, 29, 36585, 3}, TDateCase{2024, 1, 1, 45292, 2},
                                           TDateCase{1, 1, 1, -693593, 2}, TDateCase{9999, 12, 31, 2958465, 6},
                                           TDateCase{1899, 12, 29, -1, 6}));

TEST(DateTimeTest, InvalidPartsRaise) {
  struct {
    Word Y, M, D;
  } const bad[] = {{1900, 2, 29}, {2023, 13, 1}, {2023, 0, 1}, {2023, 4, 31}, {0, 1, 1}, {10000, 1, 1}};
  for (const auto& b : bad) {
    try {
      EncodeDate(b.Y, b.M, b.D);
      ADD_FAILURE() << b.Y << "-" << b.M << "-" << b.D;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTimeTest, NegativeValuesKeepAPositiveTimeOfDay) {
  // -1.25 is 1899-12-29 06:00: the fraction is the time whatever the sign.
  Word y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_DOUBLE_EQ(IncDay(-1.25, 2), 1.25);
}

TEST(DateTimeTest, TimeRoundsToTheMillisecondAndCarries) {
  Word h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(n, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  Word y = 0, m = 0, d = 0;
  DecodeDate(1.9999999999, y, m, d);  // a hair before midnight rounds into the next day
  EXPECT_EQ(d, 1);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(y, 1900);
}

TEST(DateTimeTest, OutOfRangeDecodesAsZero) {
  Word y = 0, m = 0, d = 0;
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y, 1899);
  DecodeDate(std::nan(""), y, m, d);
  EXPECT_EQ(d, 30);
}

TEST(DateTimeTest, UnixAndQtConversions) {
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569);
  EXPECT_DOUBLE_EQ(UnixToDateTime(86400 + 43200), 25570.5);
  EXPECT_EQ(DateTimeToUnix(25570.5), 86400 + 43200);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-1)), -1);
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(DateTimeToQDateTime(t)), t);
  EXPECT_EQ(DateTimeToQDateTime(t).date(), QDate(2024, 3, 5));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
}

struct TPatternCase {
  const char* Pattern;
  const char* Expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<TPatternCase> {};

TEST_P(FormatDateTimeTest, Patterns) {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DateSeparator = QLatin1Char('-');
  s.TimeSeparator = QLatin1Char('-');
  s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
  s.LongTimeFormat = QStringLiteral("hh:nn:ss");
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(FormatDateTime(GetParam().Pattern, t, s), GetParam().Expected) << GetParam().Pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatDateTimeTest,
    ::testing::Values(TPatternCase{"yyyymmdd hh.mm.ss", "20240305 14.07.09"}, TPatternCase{"dd mm yyyy", "05 03 2024"},
                      TPatternCase{"ddmmyyyy", "05032024"}, TPatternCase{"yyyy:mm:dd hh:nn:ss", "2024-03-05 14-07-09"},
                      TPatternCase{"yyyy\":\"mm\":\"dd", "2024:03:05"}, TPatternCase{"d/m/yy", "5-3-24"},
                      TPatternCase{"ddd mmm dd hh:nn:ss yyyy", "Tue Mar 05 14-07-09 2024"},
                      TPatternCase{"dddd, mmmm d", "Tuesday, March 5"}, TPatternCase{"h:nn am/pm", "2-07 pm"},
                      TPatternCase{"hh:nn AM/PM", "02-07 PM"}, TPatternCase{"h a/p", "2 p"}, TPatternCase{"h ampm", "2 PM"},
                      TPatternCase{"hh:mm", "14-07"}, TPatternCase{"s.z zzz", "9.45 045"},
                      TPatternCase{"'yyyy' yyyy", "yyyy 2024"}, TPatternCase{"c", "2024-03-05 14-07-09"},
                      TPatternCase{"ddddd", "2024-03-05"}, TPatternCase{"tt", "14-07-09"}, TPatternCase{"x mm", "x 03"}));

TEST(FormatDateTimeTest, MidnightShowsOnlyTheDateAndNestingStops) {
  TFormatSettings s = TFormatSettings::Invariant();
  s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), s), "05.03.2024");
  s.ShortDateFormat = QStringLiteral("ddddd");  // refers to itself
  EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5), s), "");
}

}  // namespace
