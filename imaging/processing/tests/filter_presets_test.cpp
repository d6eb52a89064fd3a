// The preset list: the nine built-in kernels, added kernels as owned
// copies, names, index errors and a fresh start.
#include "imaging/processing/filter/filter_presets.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace {

TEST(FilterPresets, BuiltInAddedAndIndexErrors) {
  InitFilterPresets();
  ASSERT_EQ(GetFilterPresetCount(), 9);
  EXPECT_EQ(GetFilterPresetName(8), QStringLiteral("Low Pass 2"));
  EXPECT_EQ(GetFilterPreset(8).Divisor, 16);
  EXPECT_EQ(GetFilterPreset(8).Values[1][1], 4);
  EXPECT_EQ(GetFilterPreset(0).Divisor, 1);
  EXPECT_EQ(GetFilterPreset(3).Values[1][2], 1);  // Emboss: -1 0 1 / -1 1 1 / -1 0 1
  EXPECT_EQ(GetFilterPreset(3).Values[2][0], -1);
  const char* names[] = {"None",        "Blur",        "Edges",      "Emboss",    "High Pass 1",
                         "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(GetFilterPresetName(i), QString::fromLatin1(names[i]));
    EXPECT_EQ(FilterPresetName(i), QString::fromLatin1(names[i]));
  }
  EXPECT_EQ(FilterPresetName(9), QString());
  EXPECT_EQ(FilterPresetName(-1), QString());

  TGraphFilter sobel{{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, 1};
  EXPECT_EQ(AddFilterPreset(sobel, QStringLiteral("Sobel X")), 9);
  sobel.Values[0][0] = 99;  // the list keeps its own copy
  EXPECT_EQ(GetFilterPreset(9).Values[0][0], -1);
  EXPECT_EQ(GetFilterPresetName(9), QStringLiteral("Sobel X"));
  EXPECT_EQ(GetFilterPresetCount(), 10);

  for (int32_t bad : {-1, 10}) {
    try {
      GetFilterPreset(bad);
      FAIL() << "no exception for " << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
    }
    EXPECT_THROW(GetFilterPresetName(bad), EListError);
  }

  FreeFilterPresets();
  EXPECT_EQ(GetFilterPresetCount(), 0);
  EXPECT_THROW(GetFilterPreset(0), EListError);
  InitFilterPresets();
  EXPECT_EQ(GetFilterPresetCount(), 9);
  EXPECT_EQ(GetFilterPresetName(1), QStringLiteral("Blur"));
}

}  // namespace
