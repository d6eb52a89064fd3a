#include "imaging/container/platform_palette.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformPalette, CopiedOnlyFromEightBitBitmaps) {
  TBitmap platform;
  platform.SetPixelFormat(pf8bit);
  platform.SetSize(2, 2);
  TRGBQuad entries[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  platform.SetDIBColorTable(0, 2, entries);
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie8p));
  IECopyTBitmapPalette(&platform, &b);
  EXPECT_EQ(b.Palette(1), (TRGB{40, 50, 60}));

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(2, 2);
  TIEBitmap c;
  ASSERT_TRUE(c.Allocate(2, 2, ie8p));
  c.SetPalette(1, TRGB{7, 7, 7});
  IECopyTBitmapPalette(&rgb, &c);
  EXPECT_EQ(c.Palette(1), (TRGB{7, 7, 7}));
}

}  // namespace
