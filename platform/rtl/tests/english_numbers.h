// Number texts follow the user's format settings: tests of number, EXIF
// and GPS texts fix the separators their golden values use ('.' decimal,
// ',' thousands) and put the old settings back afterwards.
#pragma once

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

class EnglishNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ThousandSeparator = u',';
  }
  void TearDown() override { FormatSettings = saved; }

 private:
  TFormatSettings saved;
};
