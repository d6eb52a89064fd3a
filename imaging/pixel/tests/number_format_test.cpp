#include "imaging/pixel/number_format.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/tests/english_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(MakeInt64, LowHalfIsUnsigned) {
  EXPECT_EQ(MakeInt64(0, 0xFFFFFFFFu), 4294967295LL);
  EXPECT_EQ(MakeInt64(1, 2), 4294967298LL);
  EXPECT_EQ(MakeInt64(-1, 0xFFFFFFFFu), -1);
  EXPECT_EQ(MakeInt64(INT32_MIN, 0), INT64_MIN);
}

struct NarrowCase {
  int64_t value;
  bool intFits, dwordFits, wordFits;
};

class CheckedNarrowing : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(CheckedNarrowing, PassesOrRaisesItsMessage) {
  const NarrowCase c = GetParam();
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const EIEException& e) {
      return e.what();
    }
    return "";
  };
  if (c.intFits) {
    EXPECT_EQ(Int64ToIntChecked(c.value), int32_t(c.value));
  } else {
    EXPECT_EQ(message([&] { Int64ToIntChecked(c.value); }), "Integer out of range");
  }
  if (c.dwordFits) {
    EXPECT_EQ(Int64ToDWordChecked(c.value), uint32_t(c.value));
  } else {
    EXPECT_EQ(message([&] { Int64ToDWordChecked(c.value); }), "DWord out of range");
  }
  if (c.wordFits) {
    EXPECT_EQ(Int64ToWordChecked(c.value), uint16_t(c.value));
  } else {
    EXPECT_EQ(message([&] { Int64ToWordChecked(c.value); }), "Word out of range");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, CheckedNarrowing,
                         ::testing::Values(NarrowCase{0, true, true, true}, NarrowCase{65535, true, true, true},
                                           NarrowCase{65536, true, true, false}, NarrowCase{-1, true, false, false},
                                           NarrowCase{INT32_MIN, true, false, false},
                                           NarrowCase{int64_t(INT32_MIN) - 1, false, false, false},
                                           NarrowCase{INT32_MAX, true, true, false},
                                           NarrowCase{int64_t(INT32_MAX) + 1, false, true, false},
                                           NarrowCase{4294967295LL, false, true, false},
                                           NarrowCase{4294967296LL, false, false, false}));

struct IntRoundedCase {
  int64_t value;
  int32_t maxDigits;
  const char* expected;
};

class FormatIntRoundedTest : public EnglishNumbers, public ::testing::WithParamInterface<IntRoundedCase> {};

TEST_P(FormatIntRoundedTest, Golden) {
  EXPECT_EQ(FormatIntRounded(GetParam().value, GetParam().maxDigits), QString::fromLatin1(GetParam().expected));
  EXPECT_EQ(FormatIntRoundedAnsi(GetParam().value, GetParam().maxDigits), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, FormatIntRoundedTest,
    ::testing::Values(IntRoundedCase{1234567, 3, "1,230,000"}, IntRoundedCase{1234567, 0, "1,234,567"},
                      IntRoundedCase{1234567, 7, "1,234,567"}, IntRoundedCase{999, 3, "999"},
                      IntRoundedCase{125, 2, "120"},    // half to even, down
                      IntRoundedCase{135, 2, "140"},    // half to even, up
                      IntRoundedCase{126, 2, "130"}, IntRoundedCase{-1234, 3, "-1,200"},  // the sign counts
                      IntRoundedCase{-5, 1, "0"}, IntRoundedCase{0, 0, "0"}, IntRoundedCase{12, -4, "12"},
                      IntRoundedCase{INT64_MAX, 1, "9,000,000,000,000,000,000"},
                      IntRoundedCase{INT64_MIN, 0, "-9,223,372,036,854,775,808"},
                      IntRoundedCase{INT64_MIN, 2, "-9,000,000,000,000,000,000"}));

struct DecimalsCase {
  double value;
  int32_t decimals;
  bool strip;
  const char* expected;
};

class FloatToStrDecimalsTest : public EnglishNumbers, public ::testing::WithParamInterface<DecimalsCase> {};

TEST_P(FloatToStrDecimalsTest, Golden) {
  const DecimalsCase c = GetParam();
  EXPECT_EQ(FloatToStrDecimals(c.value, c.decimals, c.strip), QString::fromLatin1(c.expected))
      << c.value << " " << c.decimals << " " << c.strip;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, FloatToStrDecimalsTest,
    ::testing::Values(DecimalsCase{0.0123, 2, false, "0.012"}, DecimalsCase{1234.5, 2, false, "1,234.50"},
                      DecimalsCase{1234.5, 2, true, "1,234.5"}, DecimalsCase{0, 2, false, "0.00"},
                      DecimalsCase{0, 2, true, "0"}, DecimalsCase{128, 1, true, "128"},
                      DecimalsCase{0.0625, 1, true, "0.06"}, DecimalsCase{0.0625, 2, true, "0.062"},
                      DecimalsCase{5.657, 1, true, "5.7"}, DecimalsCase{1e-12, 2, true, "0"},
                      DecimalsCase{1e-12, 2, false, "0.0000000000"},
                      DecimalsCase{-0.0123, 2, false, "-0.01"},  // negatives keep just d decimals
                      DecimalsCase{0.999999, 2, false, "0.99"},  // cut, not rounded
                      DecimalsCase{0.5, 0, false, "0"},          // no decimals: no separator either
                      DecimalsCase{2.5, 0, false, "3"},          // halves away from zero
                      DecimalsCase{1.5, 25, false, "1.5000000000"},   // decimals clamp to 10
                      DecimalsCase{1.25, -3, false, "1"},        // and to 0
                      DecimalsCase{-1234.567, 1, false, "-1,234.6"},
                      DecimalsCase{1000000, 0, false, "1,000,000"}));

TEST_F(EnglishNumbers, FloatToStrDecimalsUsesTheUserSeparators) {
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  EXPECT_EQ(FloatToStrDecimals(1234.5, 2, false), QStringLiteral("1.234,50"));
  EXPECT_EQ(FloatToStrDecimals(0.0123, 2, false), QStringLiteral("0,012"));
  EXPECT_EQ(FormatIntRounded(1234567, 0), QStringLiteral("1.234.567"));
}

struct SizeCase {
  int64_t size;
  const char* expected;
};

class FormatFileSizeTest : public EnglishNumbers, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FormatFileSizeTest, Golden) { EXPECT_EQ(FormatFileSize(GetParam().size), QString::fromLatin1(GetParam().expected)); }

INSTANTIATE_TEST_SUITE_P(Golden, FormatFileSizeTest,
                         ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1023, "1,023 bytes"}, SizeCase{1024, "1 KB"},
                                           SizeCase{10485759, "10,239 KB"}, SizeCase{10485760, "10 MB"},
                                           SizeCase{15728640, "15 MB"}, SizeCase{11010048, "10.5 MB"},
                                           SizeCase{1073741823, "1,024 MB"}, SizeCase{1073741824, "1 GB"},
                                           SizeCase{1610612736, "1.5 GB"}));

TEST_F(EnglishNumbers, FormatBytesOrKBSwitchesAtTheLimit) {
  EXPECT_EQ(FormatBytesOrKB(4095, 4096), QStringLiteral("4,095 bytes"));
  EXPECT_EQ(FormatBytesOrKB(4096, 4096), QStringLiteral("4 KB"));
  EXPECT_EQ(FormatBytesOrKB(2047, 1000), QStringLiteral("1 KB"));
}

struct RationalCase {
  double value;
  int32_t numerator, denominator;
};

class RationalFromFloatTest : public ::testing::TestWithParam<RationalCase> {};

TEST_P(RationalFromFloatTest, Golden) {
  int32_t n = 0, d = 0;
  RationalFromFloat(GetParam().value, n, d, 5e-9);
  EXPECT_EQ(n, GetParam().numerator) << GetParam().value;
  EXPECT_EQ(d, GetParam().denominator) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, RationalFromFloatTest,
    ::testing::Values(RationalCase{0.5, 1, 2}, RationalCase{3.0, 3, 1}, RationalCase{-0.75, -3, 4},
                      RationalCase{2.54, 127, 50}, RationalCase{29.97, 2997, 100}, RationalCase{1e-20, 1, 999999999},
                      RationalCase{-1e-20, -1, 999999999}, RationalCase{1e20, 999999999, 1},
                      RationalCase{-1e20, -999999999, 1}, RationalCase{0.0, 0, 1},
                      RationalCase{1.0 / 3.0, 1, 3},
                      // Integer parts beyond 32 bits cannot be held: the numerator saturates.
                      RationalCase{5e9, 2147483647, 1}, RationalCase{-5e9 - 0.5, -2147483647, 1},
                      RationalCase{std::numeric_limits<double>::infinity(), 999999999, 1},
                      RationalCase{std::numeric_limits<double>::quiet_NaN(), 0, 1}));

// Continued-fraction convergents p/q lie within 1/q^2 of the value.
TEST(RationalFromFloat, ConvergentsAreCloseAndPositiveDenominators) {
  for (double v : {M_PI, 0.1, 0.333333333, 123456.789, 1e-7, 0.0001234, 1e8 + 0.5, -2.718281828}) {
    int32_t n = 0, d = 0;
    RationalFromFloat(v, n, d);
    ASSERT_GT(d, 0) << v;
    EXPECT_EQ(n < 0, v < 0) << v;
    EXPECT_LE(std::fabs(v - double(n) / d), 1.0 / (double(d) * d)) << v;
  }
}

}  // namespace

namespace {

TEST_F(EnglishNumbers, FormatInvariantIgnoresTheUserSeparators) {
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  EXPECT_EQ(FormatInvariant(QStringLiteral("%.2f %n %d"), {1.5, 1234.5, 7}), QStringLiteral("1.50 1,234.50 7"));
  // "%f" without a precision gives two decimals.
  EXPECT_EQ(FormatInvariant(QStringLiteral("%f"), {0.125}), QStringLiteral("0.13"));
  EXPECT_EQ(FormatInvariantAnsi("%.3f m", {2.0}), "2.000 m");
  EXPECT_EQ(FormatInvariantAnsi("%s\xE9", std::vector<TVarRec>{AnsiString("\xE9")}), "\xE9\xE9");
}

}  // namespace
