// Number texts: Format, FloatToStr, FloatToStrF and FormatFloat golden
// values, rounding halves away from zero, and the parser.
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <cmath>
#include <limits>

namespace {

const TFormatSettings kInvariant = TFormatSettings::Invariant();

struct TFormatCase {
  const char* Fmt;
  std::vector<TVarRec> Args;
  const char* Expected;
};

class FormatTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatTest, Formats) {
  EXPECT_EQ(Format(GetParam().Fmt, GetParam().Args, kInvariant), GetParam().Expected) << GetParam().Fmt;
}

INSTANTIATE_TEST_SUITE_P(
    Specifiers, FormatTest,
    ::testing::Values(
        TFormatCase{"Index out of bounds (%d)", {7}, "Index out of bounds (7)"},
        TFormatCase{" (%d x %d)", {640, 480}, " (640 x 480)"},
        TFormatCase{"[%5d]", {42}, "[   42]"}, TFormatCase{"[%-5d]", {42}, "[42   ]"},
        TFormatCase{"%.3d", {-5}, "-005"}, TFormatCase{"%d", {INT32_MIN}, "-2147483648"},
        TFormatCase{"%d", {UINT64_MAX}, "18446744073709551615"},
        TFormatCase{"%u", {-1}, "4294967295"}, TFormatCase{"%u", {int64_t{-1}}, "18446744073709551615"},
        TFormatCase{"%x", {255}, "FF"}, TFormatCase{"%.4x", {255}, "00FF"}, TFormatCase{"%x", {-1}, "FFFFFFFF"},
        TFormatCase{"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"}, TFormatCase{"%X", {uint8_t{10}}, "A"},
        TFormatCase{"%f", {2.5}, "2.50"}, TFormatCase{"%.2f", {1.005}, "1.01"}, TFormatCase{"%.2f", {0.125}, "0.13"},
        TFormatCase{"%.2f", {2.675}, "2.68"}, TFormatCase{"%.0f", {2.5}, "3"}, TFormatCase{"%.0f", {-2.5}, "-3"},
        TFormatCase{"%.2f", {-0.001}, "0.00"}, TFormatCase{"%.1f", {3}, "3.0"},
        TFormatCase{"[%-4.1f]", {3.14159}, "[3.1 ]"}, TFormatCase{"[%-3.0f]", {7.6}, "[8  ]"},
        TFormatCase{"[%8.2f]", {-12.345}, "[  -12.35]"}, TFormatCase{"[%4.0f]", {99.5}, "[ 100]"},
        TFormatCase{"%e", {1234.5}, "1.23450000000000E+003"}, TFormatCase{"%.3e", {-1234.5}, "-1.23E+003"},
        TFormatCase{"%.3e", {0.0}, "0.00E+000"}, TFormatCase{"%.2e", {1e-10}, "1.0E-010"},
        TFormatCase{"%g", {0.1}, "0.1"}, TFormatCase{"%g", {1e20}, "1E20"}, TFormatCase{"%g", {1.0 / 3}, "0.333333333333333"},
        TFormatCase{"%.3g", {1234.5}, "1.23E3"},
        TFormatCase{"%n", {1234567.891}, "1,234,567.89"}, TFormatCase{"%.0n", {1234.5}, "1,235"},
        TFormatCase{"%.0n", {999.0}, "999"}, TFormatCase{"%n", {-1000}, "-1,000.00"},
        TFormatCase{"%s", {"abc"}, "abc"}, TFormatCase{"%.2s", {String("abc")}, "ab"}, TFormatCase{"[%5s]", {"ab"}, "[   ab]"},
        TFormatCase{"%s", {QChar(u'x')}, "x"}, TFormatCase{"%s", {AnsiString("caf\xE9")}, "caf\xC3\xA9"},
        TFormatCase{"100 %%", {}, "100 %"}, TFormatCase{"%1:s-%0:s-%s", {"a", "b"}, "b-a-b"},
        TFormatCase{"[%*d]", {4, 7}, "[   7]"}, TFormatCase{"%.*f", {1, 2.25}, "2.3"},
        TFormatCase{"image/%s;base64,%s", {"png", "AAAA"}, "image/png;base64,AAAA"}));

TEST(FormatTest, ErrorsNameTheFormat) {
  try {
    Format("%d", {"text"}, kInvariant);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
  }
  try {
    Format("%d %d", {1}, kInvariant);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%d %d'");
  }
  EXPECT_THROW(Format("%d", {1.5}, kInvariant), EConvertError);
  EXPECT_THROW(Format("%s", {5}, kInvariant), EConvertError);
  EXPECT_THROW(Format("%q", {5}, kInvariant), EConvertError);
  EXPECT_THROW(Format("50%", {}, kInvariant), EConvertError);
}

TEST(FormatTest, SettingsChooseTheSeparators) {
  TFormatSettings s = kInvariant;
  s.DecimalSeparator = QLatin1Char(',');
  s.ThousandSeparator = QLatin1Char('.');
  EXPECT_EQ(Format("%.2n", {1234.5}, s), "1.234,50");
  EXPECT_EQ(FloatToStr(2.5, s), "2,5");
  EXPECT_DOUBLE_EQ(StrToFloat("2,5", s), 2.5);
  EXPECT_THROW(StrToFloat("2.5", s), EConvertError);
}

// ---- FloatToStr / FloatToStrF ----

struct TFloatCase {
  double Value;
  const char* Expected;
};

class FloatToStrTest : public ::testing::TestWithParam<TFloatCase> {};

TEST_P(FloatToStrTest, FifteenDigitsShortest) { EXPECT_EQ(FloatToStr(GetParam().Value, kInvariant), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(Values, FloatToStrTest,
                         ::testing::Values(TFloatCase{0, "0"}, TFloatCase{0.1, "0.1"}, TFloatCase{0.1 + 0.2, "0.3"},
                                           TFloatCase{-2.5, "-2.5"}, TFloatCase{1.0 / 3, "0.333333333333333"},
                                           TFloatCase{123456789012345.0, "123456789012345"}, TFloatCase{1e15, "1E15"},
                                           TFloatCase{1.5e-7, "1.5E-7"}, TFloatCase{0.00001, "0.00001"},
                                           TFloatCase{0.000001, "1E-6"}, TFloatCase{12.0, "12"},
                                           TFloatCase{std::numeric_limits<double>::infinity(), "INF"},
                                           TFloatCase{-std::numeric_limits<double>::infinity(), "-INF"},
                                           TFloatCase{std::nan(""), "NAN"}));

TEST(FloatToStrFTest, Forms) {
  EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2, kInvariant), "1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 1, kInvariant), "1,234.6");
  EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2, kInvariant), "1.235E+03");
  EXPECT_EQ(FloatToStrF(1234.5678, ffGeneral, 3, 0, kInvariant), "1.23E3");
  EXPECT_EQ(FloatToStrF(999.96, ffFixed, 15, 1, kInvariant), "1000.0");
  EXPECT_EQ(FloatToStrF(1e300, ffFixed, 15, 0, kInvariant).size(), 301);
}

// ---- FormatFloat: the platform's table ----

struct TPictureCase {
  const char* Format;
  const char* Positive;  // 1234
  const char* Negative;  // -1234
  const char* Half;      // 0.5
  const char* Zero;      // 0
};

class FormatFloatTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(FormatFloatTest, PlatformTable) {
  const TPictureCase& c = GetParam();
  EXPECT_EQ(FormatFloat(c.Format, 1234, kInvariant), c.Positive) << c.Format;
  EXPECT_EQ(FormatFloat(c.Format, -1234, kInvariant), c.Negative) << c.Format;
  EXPECT_EQ(FormatFloat(c.Format, 0.5, kInvariant), c.Half) << c.Format;
  EXPECT_EQ(FormatFloat(c.Format, 0, kInvariant), c.Zero) << c.Format;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatFloatTest,
    ::testing::Values(TPictureCase{"", "1234", "-1234", "0.5", "0"}, TPictureCase{"0", "1234", "-1234", "1", "0"},
                      TPictureCase{"0.00", "1234.00", "-1234.00", "0.50", "0.00"},
                      TPictureCase{"#.##", "1234", "-1234", ".5", ""},
                      TPictureCase{"#,##0.00", "1,234.00", "-1,234.00", "0.50", "0.00"},
                      TPictureCase{"#,##0.00;(#,##0.00)", "1,234.00", "(1,234.00)", "0.50", "0.00"},
                      TPictureCase{"#,##0.00;;Zero", "1,234.00", "-1,234.00", "0.50", "Zero"},
                      TPictureCase{"0.000E+00", "1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"},
                      TPictureCase{"#.###E-0", "1.234E3", "-1.234E3", "5E-1", "0E0"}));

struct TPictureValueCase {
  const char* Format;
  double Value;
  const char* Expected;
};

class FormatFloatValueTest : public ::testing::TestWithParam<TPictureValueCase> {};

TEST_P(FormatFloatValueTest, Formats) {
  EXPECT_EQ(FormatFloat(GetParam().Format, GetParam().Value, kInvariant), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatFloatValueTest,
    ::testing::Values(TPictureValueCase{"0.00", 1.005, "1.01"}, TPictureValueCase{"0", 2.5, "3"},
                      TPictureValueCase{"0", -2.5, "-3"}, TPictureValueCase{"0.0", -0.04, "0.0"},
                      TPictureValueCase{"#,##0", 1234567, "1,234,567"}, TPictureValueCase{"#,##0", 999.5, "1,000"},
                      TPictureValueCase{"000", 7, "007"}, TPictureValueCase{"0.0#", 1.25, "1.25"},
                      TPictureValueCase{"0.0#", 1.2, "1.2"}, TPictureValueCase{"\"$\"#,##0.00", 1234.5, "$1,234.50"},
                      TPictureValueCase{"0 'px'", 12, "12 px"}, TPictureValueCase{"0.00", 1e20, "100000000000000000000.00"},
                      TPictureValueCase{"0;-0;zero", 0.2, "zero"}, TPictureValueCase{"0.##", 1, "1"}));

// ---- Parsing ----

TEST(StrToFloatTest, AcceptsPlainDecimalsOnly) {
  struct {
    const char* Text;
    bool Valid;
    double Value;
  } const cases[] = {{"2.5", true, 2.5},   {"  -2.5  ", true, -2.5}, {"+1e3", true, 1000}, {".5", true, 0.5},
                     {"5.", true, 5},      {"1E-2", true, 0.01},     {"", false, 0},       {".", false, 0},
                     {"1e", false, 0},     {"1,5", false, 0},        {"1,000", false, 0},  {"inf", false, 0},
                     {"nan", false, 0},    {"1e999", false, 0},      {"0x10", false, 0},   {"12abc", false, 0}};
  for (const auto& c : cases) {
    Double v = -1;
    EXPECT_EQ(TryStrToFloat(c.Text, v, kInvariant), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 4.5, kInvariant), 4.5);
  try {
    StrToFloat("x", kInvariant);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
  }
}

}  // namespace
