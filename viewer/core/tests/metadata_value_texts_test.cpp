// Phrases of EXIF codes and the number forms, also under a locale whose
// decimal separator is a comma.
#include "viewer/core/metadata_value_texts.h"

#include <gtest/gtest.h>

#include <functional>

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
