#include "imaging/container/alpha_feather.h"

#include "imaging/container/ie_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> AlphaRow(TIEBitmap& Bitmap, int32_t Row) {
  const uint8_t* p = static_cast<const uint8_t*>(Bitmap.AlphaChannel()->Scanline(Row));
  return std::vector<int>(p, p + Bitmap.Width());
}

void SetAlphaRow(TIEBitmap& Bitmap, int32_t Row, const std::vector<int>& Values) {
  uint8_t* p = static_cast<uint8_t*>(Bitmap.AlphaChannel()->Scanline(Row));
  for (size_t i = 0; i < Values.size(); ++i) p[i] = uint8_t(Values[i]);
}

TEST(FeatherAlpha, RampClimbsByTheStepAfterATransparentRun) {
  TIEBitmap bitmap(6, 1, ie24RGB);
  SetAlphaRow(bitmap, 0, {0, 255, 255, 255, 255, 255});
  FeatherAlphaRect(&bitmap, TRect(0, 0, 5, 0), 4, false);
  EXPECT_EQ(AlphaRow(bitmap, 0), (std::vector<int>{0, 64, 128, 192, 255, 255}));
  EXPECT_FALSE(bitmap.AlphaChannel()->Full());
}

TEST(FeatherAlpha, SmoothingAveragesNonZeroAlphaWithItsNeighbours) {
  TIEBitmap bitmap(3, 3, ie24RGB);
  SetAlphaRow(bitmap, 0, {0, 200, 40});
  SetAlphaRow(bitmap, 1, {100, 80, 0});
  SetAlphaRow(bitmap, 2, {20, 60, 255});
  FeatherAlphaRect(&bitmap, TRect(0, 0, 2, 2), 0, true);
  // The centre: (100 + 0 + 200 + 60) / 4; zeros stay zero; edges of the image
  // count as the pixel itself.
  EXPECT_EQ(AlphaRow(bitmap, 1)[1], (100 + 0 + 200 + 60) / 4);
  EXPECT_EQ(AlphaRow(bitmap, 0)[0], 0);
  EXPECT_EQ(AlphaRow(bitmap, 1)[2], 0);
  EXPECT_EQ(AlphaRow(bitmap, 2)[2], (60 + 255 + 0 + 255) / 4);
}

TEST(FeatherAlpha, EdgesDoNothingWithoutAlphaOrOnAnAlphaChannel) {
  TIEBitmap opaque(4, 4, ie24RGB);
  EXPECT_NO_THROW(opaque.FeatherAlphaEdges(3, false));
  EXPECT_FALSE(opaque.HasAlphaChannel(false));

  TIEBitmap image(8, 1, ie24RGB);
  SetAlphaRow(image, 0, {0, 255, 255, 255, 255, 255, 255, 255});
  TIEBitmap* alpha = image.AlphaChannel();
  const std::vector<int> before = AlphaRow(image, 0);
  EXPECT_NO_THROW(alpha->FeatherAlphaEdges(2, true));
  EXPECT_EQ(AlphaRow(image, 0), before);

  image.FeatherAlphaEdges(2, true);
  EXPECT_EQ(AlphaRow(image, 0), (std::vector<int>{0, 128, 255, 255, 255, 255, 255, 255}));
}

TEST(FeatherAlpha, RectanglesOutsideTheChannelAreCut) {
  TIEBitmap bitmap(4, 2, ie24RGB);
  SetAlphaRow(bitmap, 0, {0, 255, 255, 255});
  SetAlphaRow(bitmap, 1, {0, 255, 255, 255});
  EXPECT_NO_THROW(FeatherAlphaRect(&bitmap, TRect(-10, -10, 100, 100), 2, false));
  EXPECT_EQ(AlphaRow(bitmap, 0), (std::vector<int>{0, 128, 255, 255}));
  EXPECT_NO_THROW(FeatherAlphaRect(&bitmap, TRect(50, 50, 60, 60), 2, true));
}

}  // namespace
