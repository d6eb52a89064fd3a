#include "imaging/pixel/settings_values.h"

#include "imaging/pixel/blend_modes.h"
#include "imaging/pixel/temp_files.h"

#include <gtest/gtest.h>

#include <QDir>

#include <array>

namespace {

// A program that installs settings of its own: the helpers read those, and
// with none installed the defaults, without the settings layer.
class FixedPixelSettings : public TIEPixelSettings {
 public:
  void GrayCoefficients(int32_t& CoefR, int32_t& CoefG, int32_t& CoefB) const override {
    CoefR = 0;
    CoefG = 100;
    CoefB = 0;
  }
  String TempPath() const override { return QStringLiteral("/nowhere/temp"); }
};

class PixelSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { fSaved = &IEPixelSettings(); }
  void TearDown() override { IESetPixelSettings(fSaved); }
  TIEPixelSettings* fSaved = nullptr;
};

TEST_F(PixelSettingsTest, HelpersReadTheInstalledSettingsAndElseTheDefaults) {
  FixedPixelSettings fixed;
  IESetPixelSettings(&fixed);
  EXPECT_EQ(IETempFolder(), QStringLiteral("/nowhere/temp/"));
  TRGB dest;
  dest.g = 200;  // grey by green alone: 200 on the left
  BlendRGBPixel(TRGB{}, dest, ielStereoBW, 0);
  EXPECT_EQ(dest.r, 200);

  IESetPixelSettings(nullptr);
  TIEPixelSettings& defaults = IEPixelSettings();
  int32_t r = 0, g = 0, b = 0;
  defaults.GrayCoefficients(r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{21, 71, 8}));
  EXPECT_FALSE(defaults.UseDefaultFileExists());
  EXPECT_TRUE(defaults.ColorDialogCustomColors().isEmpty());
  defaults.SetColorDialogCustomColors(QStringLiteral("ColorA=0000FF"));
  EXPECT_TRUE(defaults.ColorDialogCustomColors().isEmpty());
  EXPECT_EQ(IETempFolder(), QDir::tempPath() + u'/');
}

}  // namespace
