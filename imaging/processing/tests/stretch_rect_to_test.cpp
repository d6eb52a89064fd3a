// TIEBitmap::StretchRectTo: the destination takes the source's pixels and,
// in its alpha channel, the source's transparency scaled by Transparency
// and Opacity.
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/tests/processing_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace proc_test;

TEST(StretchRectTo, OneToOneCopiesPixelsAndWritesTheScaledAlpha) {
  TIEBitmap src;
  FillPattern(src, 10, 10);
  TIEBitmap dst(20, 20, ie24RGB, 0.0);
  src.StretchRectTo(&dst, 5, 6, 4, 3, 2, 1, 4, 3, rfNone, 200, 0.5);
  EXPECT_EQ(dst.GetPixels_ie24RGB(5, 6), src.GetPixels_ie24RGB(2, 1));
  EXPECT_EQ(dst.GetPixels_ie24RGB(8, 8), src.GetPixels_ie24RGB(5, 3));
  EXPECT_EQ(dst.GetPixels_ie24RGB(9, 8), (TRGB{0, 0, 0}));
  EXPECT_EQ(dst.GetAlpha(5, 6), 100);
  EXPECT_EQ(dst.GetAlpha(4, 6), 255);  // outside the rectangle
}

TEST(StretchRectTo, ASourceAlphaIsLimitedByTheTransparency) {
  TIEBitmap src(4, 4, ie24RGB, 0.0);
  src.AlphaChannel()->Fill(90.0);
  src.AlphaChannel()->SetPixels_ie8(1, 1, 250);
  src.AlphaChannel()->SetFull(false);
  TIEBitmap dst(8, 8, ie24RGB, 0.0);
  src.StretchRectTo(&dst, 0, 0, 8, 8, 0, 0, 4, 4, rfNone, 200, 1.0);
  EXPECT_EQ(dst.GetAlpha(0, 0), 90);
  EXPECT_EQ(dst.GetAlpha(2, 2), 200);  // 250 limited to 200
  EXPECT_EQ(dst.GetAlpha(3, 3), 200);
}

TEST(StretchRectTo, OneBitSourcesBecomeBlackAndWhite) {
  TIEBitmap src(4, 1, ie1g, 0.0);
  src.SetPixels_ie1g(2, 0, true);
  TIEBitmap dst(8, 2, ie24RGB, double(TColor(0x808080)));
  src.StretchRectTo(&dst, 0, 0, 8, 2, 0, 0, 4, 1, rfNone, 255, 1.0);
  EXPECT_EQ(dst.GetPixels_ie24RGB(4, 1), (TRGB{255, 255, 255}));
  EXPECT_EQ(dst.GetPixels_ie24RGB(3, 1), (TRGB{0, 0, 0}));
}

TEST(StretchRectTo, TheFilteredRouteResamplesTheRectangle) {
  TIEBitmap src;
  FillPattern(src, 40, 30);
  TIEBitmap part(20, 10, ie24RGB, 0.0);
  src.CopyRectTo(&part, 10, 5, 0, 0, 20, 10);
  TIEBitmap expected(10, 5, ie24RGB, 0.0);
  IEResampleFiltered(&part, &expected, nullptr, rfTriangle, TIEProgressEvent(), nullptr);
  TIEBitmap dst(12, 7, ie24RGB, 0.0);
  src.StretchRectTo(&dst, 1, 1, 10, 5, 10, 5, 20, 10, rfTriangle, 255, 1.0);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(dst.GetPixels_ie24RGB(x + 1, y + 1), expected.GetPixels_ie24RGB(x, y));
}

TEST(StretchRectTo, RectanglesOutsideEitherImageReadAndWriteNothingOutside) {
  TIEBitmap src;
  FillPattern(src, 10, 10);
  TIEBitmap dst(6, 6, ie24RGB, 0.0);
  const std::vector<uint8_t> before = AllBytes(dst);
  src.StretchRectTo(&dst, 0, 0, 6, 6, 12, 0, 5, 5, rfNone, 255, 1.0);  // source starts outside
  EXPECT_EQ(AllBytes(dst), before);
  src.StretchRectTo(&dst, 4, 4, 10, 10, 5, 5, 100, 100, rfNone, 255, 1.0);  // cut at both ends
  EXPECT_EQ(dst.GetPixels_ie24RGB(4, 4), src.GetPixels_ie24RGB(5, 5));
  src.StretchRectTo(&dst, -20, -20, 5, 5, 0, 0, 5, 5, rfLanczos3, 255, 1.0);  // wholly outside
}

TEST(FillTransparentPixels, OnlyFullyTransparentPixelsTakeTheColour) {
  TIEBitmap image(3, 1, ie24RGB, double(TColor(0x102030)));
  image.AlphaChannel()->SetPixels_ie8(0, 0, 0);
  image.AlphaChannel()->SetPixels_ie8(1, 0, 1);
  IEFillTransparentPixels(&image, TRGB{0, 0, 0});
  EXPECT_EQ(image.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(image.GetPixels_ie24RGB(1, 0), (TRGB{0x10, 0x20, 0x30}));  // TColor is 0x00BBGGRR
}

TEST(AntialiasBy2x, KeepsSizeAndFormatAndSoftensAnEdge) {
  TIEBitmap image(8, 8, ie8g, 0.0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 4; x < 8; ++x) image.SetPixels_ie8(x, y, 255);
  IEAntialiasBy2x(&image, rfTriangle);
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.PixelFormat(), ie8g);
  EXPECT_EQ(image.GetPixels_ie8(0, 4), 0);
  EXPECT_EQ(image.GetPixels_ie8(7, 4), 255);
}

}  // namespace
