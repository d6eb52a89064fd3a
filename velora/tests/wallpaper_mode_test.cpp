// The Smart placement of desktop mode: small pictures are tiled, pictures
// close to the screen's size are centred, the rest leave the wallpaper as
// it was; a slide without a picture decides with the last slide's factors.
#include "velora/velora_wallpaper_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(SmartWallpaper, TilesSmallPicturesAndCentresThoseNearTheScreensSize) {
  struct {
    int W, H;
    bool Tiled, Centered;
  } const cases[] = {
      {1920, 1080, false, true},  // enlarged 1.0 times
      {300, 200, true, false},    // under 400 both ways, enlarged 5.4 times
      {1800, 600, false, true},   // enlarged 1.07 times
      {800, 500, false, false},   // enlarged 2.16 times, under 0.9 of the width
      {399, 1080, true, true},    // narrow, but not enlarged
      {2000, 100, true, true},    // wider than 0.9 of the screen and low
      {4000, 3000, false, true},
  };
  for (const auto& c : cases) {
    TSmartFactors factors;
    const TSmartWallpaper choice = SmartWallpaperChoice(factors, true, 1920, 1080, c.W, c.H, true);
    EXPECT_EQ(choice.Tiled, c.Tiled) << c.W << "x" << c.H;
    EXPECT_EQ(choice.Centered, c.Centered) << c.W << "x" << c.H;
  }
}

TEST(SmartWallpaper, WithoutAPictureTheLastFactorsDecideAndAnUnreadableFileIsNeverCentred) {
  TSmartFactors fresh;
  // Nothing shown yet: the factors are 0, so a readable file is centred.
  EXPECT_TRUE(SmartWallpaperChoice(fresh, false, 1920, 1080, 800, 500, true).Centered);
  EXPECT_FALSE(SmartWallpaperChoice(fresh, false, 1920, 1080, 800, 500, true).Tiled);
  TSmartFactors kept;
  SmartWallpaperChoice(kept, true, 1920, 1080, 300, 200, true);
  // The 300 x 200 slide's 5.4 still holds for the next, whatever its size.
  EXPECT_FALSE(SmartWallpaperChoice(kept, false, 1920, 1080, 1920, 1080, true).Tiled);
  EXPECT_TRUE(SmartWallpaperChoice(kept, false, 1920, 1080, 1920, 1080, true).Centered);  // wide enough
  EXPECT_FALSE(SmartWallpaperChoice(kept, false, 1920, 1080, 800, 500, true).Centered);
  TSmartFactors unreadable;
  EXPECT_FALSE(SmartWallpaperChoice(unreadable, true, 1920, 1080, 1920, 1080, false).Centered);
}

}  // namespace
