// Phrases of EXIF codes and the number forms, also under a locale whose
// decimal separator is a comma.
#include "viewer/core/metadata_value_texts.h"

#include <gtest/gtest.h>

#include <functional>

#include "imaging/metadata/io_params.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/tests/qstring_printer.h"

namespace {

struct TCommaLocale {
  TFormatSettings Saved = FormatSettings;
  TCommaLocale() {
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ThousandSeparator = u'.';
  }
  ~TCommaLocale() { FormatSettings = Saved; }
};

TEST(MetadataValueTexts, NumberFormsUseAFullStop) {
  const TCommaLocale comma;
  struct TCase {
    double Value;
    const char* Text;
  } general[] = {{48.8566, "48.8566"}, {1.50, "1.5"},      {0, "0"},       {4.97, "4.97"},
                 {-12.25, "-12.25"},   {0.000001, "1E-6"}, {1e15, "1E15"}, {0.00001, "0.00001"}};
  for (const TCase& c : general) EXPECT_EQ(GeneralNumberText(c.Value), QString::fromLatin1(c.Text)) << c.Value;
  struct TPadded {
    double Value;
    int32_t Width, Decimals;
    const char* Text;
  } padded[] = {{72, 8, 2, "72.00   "},
                {2.8, 4, 1, "2.8 "},
                {300, 8, 2, "300.00  "},
                {-1, 8, 2, "-1.00   "},
                {12345.678, 4, 1, "12345.7"}};
  for (const TPadded& c : padded)
    EXPECT_EQ(PaddedFixedText(c.Value, c.Width, c.Decimals), QString::fromLatin1(c.Text)) << c.Value;
}

TEST(MetadataValueTexts, CodesWithoutAPhraseAreEmpty) {
  struct TCase {
    std::function<String(int32_t)> Text;
    int32_t Code;
    const char* Expected;
  } cases[] = {
      {ExifOrientationText, 6, "Right side top"},
      {ExifOrientationText, 0, ""},
      {ExifExposureProgramText, 6, "Action(high-speed program)"},
      {ExifMeteringModeText, 255, "Other"},
      {ExifMeteringModeText, 7, ""},
      {ExifLightSourceText, 21, "D65"},
      {ExifFlashText, 16, ""},
      {ExifFlashText, 89, "(89) Onboard Flash fired"},
      {ExifColorSpaceText, 2, ""},
      {ExifColorSpaceText, 65535, "Uncalibrated"},
      {ExifColorSpaceText, -1, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Text(c.Code), QString::fromLatin1(c.Expected)) << c.Code;
}

}  // namespace

namespace {

TEST(MetadataValueTexts, MaximumApertureIsAnApexValue) {
  const TCommaLocale comma;
  // N = 2^(Av / 2): Av 3 is f/2.8, Av 4 f/4, Av 0 f/1; the absent marker is empty.
  struct TCase {
    double Apex;
    const char* Text;
  } cases[] = {{3, "2.8 "}, {4, "4.0 "}, {0, "1.0 "}, {2.97, "2.8 "}, {5.8, "7.5 "}, {-1000, ""}};
  for (const TCase& c : cases) EXPECT_EQ(ExifMaxApertureText(c.Apex), QString::fromLatin1(c.Text)) << c.Apex;
}

TEST(MetadataValueTexts, FurtherCodesAndSceneType) {
  EXPECT_EQ(ExifResolutionUnitText(2), QStringLiteral("Inches"));
  EXPECT_EQ(ExifResolutionUnitText(4), QString());
  EXPECT_EQ(ExifYCbCrPositioningText(2), QStringLiteral("Datum point"));
  EXPECT_EQ(ExifSensingMethodText(2), QStringLiteral("1 chip color area sensor"));
  EXPECT_EQ(ExifFileSourceText(3), QStringLiteral("Digital Still Camera"));
  EXPECT_EQ(ExifSceneTypeText(1), QStringLiteral("1"));
  EXPECT_EQ(ExifSceneTypeText(16777216), QStringLiteral("Undefined"));
  EXPECT_EQ(ExifSceneTypeText(-1), QString());
}

TEST(MetadataValueTexts, SemicolonListsKeepInnerEmptyPieces) {
  struct TCase {
    const char* Text;
    QStringList Pieces;
  } cases[] = {{"a; b;c", {"a", "b", "c"}}, {"a;;b", {"a", "", "b"}}, {"a;", {"a"}}, {"", {}}, {" ; x ", {"", "x"}}};
  for (const TCase& c : cases) EXPECT_EQ(SplitSemicolonList(QString::fromLatin1(c.Text)), c.Pieces) << c.Text;
}

TEST(MetadataValueTexts, StoredDatesCodePageAndXPTexts) {
  const struct {
    const char* Stored;
    const char* Text;
  } dates[] = {{"2024:05:06 07:08:09", "20240506 07.08.09"}, {"2024:05", "202405"}, {"a:b:c:d", "abc.d"}, {"", ""}};
  for (const auto& c : dates) EXPECT_EQ(ExifDateText(AnsiString(c.Stored)), QString::fromLatin1(c.Text)) << c.Stored;
  // Windows-1252, not UTF-8: 0xE9 is e acute, 0x80 the euro sign.
  EXPECT_EQ(ExifCodePageText(AnsiString("caf\xE9 \x80")), QString::fromUtf8("caf\u00E9 \u20AC"));
  EXPECT_EQ(ExifXPText(QStringLiteral("Title") + QChar(0) + QStringLiteral("rest")), QStringLiteral("Title"));
  EXPECT_EQ(ExifXPText(QStringLiteral("Title")), QStringLiteral("Title"));
}

TEST(MetadataValueTexts, TheGridsHaveTheirRowCounts) {
  EXPECT_EQ(ExifGridLabels().size(), ExifGridRowCount);
  TIOParams params;
  const QStringList texts = ExifGridTexts(params);
  ASSERT_EQ(texts.size(), ExifGridRowCount);
  // Absent values: the user comment code reads "Undefined", the GPS numbers
  // show nothing without a version.
  EXPECT_EQ(texts[49], QStringLiteral("Undefined"));
  EXPECT_EQ(texts[59], QString());
  EXPECT_EQ(texts[27], QString());
  EXPECT_EQ(IptcGridTexts(params).size(), IptcFieldCount);
  EXPECT_EQ(QString::fromUtf8(IptcFieldTable[5].Label), QStringLiteral("Time Created (HHMMSS\u00B1HHMM)"));
}

}  // namespace
