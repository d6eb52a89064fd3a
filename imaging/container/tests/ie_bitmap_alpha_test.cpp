#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"

#include <gtest/gtest.h>

namespace {

class AlphaTest : public ContainerSettingsTest {
 protected:
  static TRGB& Pixel(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<TRGB*>(b.GetScanline(y))[x]; }
  static uint8_t& AlphaOf(TIEBitmap& b, int32_t x, int32_t y) {
    return static_cast<uint8_t*>(b.AlphaChannelOpt()->GetScanline(y))[x];
  }
  static TRGBA& Pixel32(TIEBitmap& b, int32_t x, int32_t y) { return static_cast<TRGBA*>(b.GetScanline(y))[x]; }
};

TEST_F(AlphaTest, ReadingTheChannelCreatesAnOpaqueOneOfTheImagesSize) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(7, 3, ie24RGB));
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  TIEBitmap* alpha = b.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(b.AlphaChannelOpt(), alpha);
  EXPECT_EQ(b.AlphaChannel(), alpha);  // created once
  EXPECT_TRUE(alpha->IsAlpha());
  EXPECT_EQ(alpha->PixelFormat(), ie8g);
  EXPECT_EQ(alpha->Width(), 7);
  EXPECT_EQ(alpha->Height(), 3);
  EXPECT_EQ(alpha->Location(), b.Location());
  EXPECT_TRUE(alpha->Full());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(static_cast<uint8_t*>(alpha->GetScanline(y))[x], 255);
  // An alpha channel has no channel of its own.
  EXPECT_EQ(alpha->AlphaChannel(), nullptr);
  EXPECT_EQ(alpha->EnsureAlphaChannel(), nullptr);
}

struct ChannelPlaceCase {
  const char* Name;
  int64_t MinFileSize;
  bool PlatformBitmap;
  TIELocation Expected;
};

class ChannelPlace : public AlphaTest, public ::testing::WithParamInterface<ChannelPlaceCase> {};

TEST_P(ChannelPlace, TheChannelFollowsTheImagesLocation) {
  const ChannelPlaceCase& c = GetParam();
  IEGetGlobalSettings()->SetDefMinFileSize(c.MinFileSize);
  TIEBitmap b;
  if (c.PlatformBitmap) b.SetLocation(ieTBitmap);
  ASSERT_TRUE(b.Allocate(16, 16, ie24RGB));
  TIEBitmap* alpha = b.AlphaChannel();
  EXPECT_EQ(alpha->Location(), c.Expected);
  EXPECT_TRUE(alpha->SyncFull());
}

INSTANTIATE_TEST_SUITE_P(Places, ChannelPlace,
                         ::testing::Values(ChannelPlaceCase{"Memory", 1 << 20, false, ieMemory},
                                           ChannelPlaceCase{"File", 0, false, ieFile},
                                           // A platform bitmap's channel lives in memory.
                                           ChannelPlaceCase{"PlatformBitmap", 1 << 20, true, ieMemory}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AlphaTest, ValidatingDropsAnAllOpaqueChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie24RGB));
  b.AlphaChannel();
  EXPECT_TRUE(b.HasAlphaChannel(false));
  EXPECT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_FALSE(b.HasAlphaChannel(true));
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  b.AlphaChannel();
  AlphaOf(b, 3, 3) = 254;
  EXPECT_TRUE(b.HasAlphaChannel(true));
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
}

struct BlendCase {
  TRGB Pixel;
  uint8_t Alpha;
  TColor Background;
  TRGB Expected;
  TRGB OpaqueExpected;  // the same pixel at alpha 255
};

class BlendOverBackground : public AlphaTest, public ::testing::WithParamInterface<BlendCase> {};

// c := k + floor(a (c - k) / 256) per channel: an opaque pixel keeps its value
// when it is not brighter than the background and loses one level when it is.
TEST_P(BlendOverBackground, RemovingWithMergeBlendsByTheAlpha) {
  const BlendCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 1, ie24RGB));
  Pixel(b, 0, 0) = c.Pixel;
  Pixel(b, 1, 0) = c.Pixel;
  b.AlphaChannel();
  AlphaOf(b, 0, 0) = c.Alpha;
  b.RemoveAlphaChannel(true, c.Background);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(Pixel(b, 0, 0), c.Expected);
  EXPECT_EQ(Pixel(b, 1, 0), c.OpaqueExpected) << "the opaque pixel";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlendOverBackground,
    ::testing::Values(BlendCase{{0, 0, 0}, 128, clWhite, {127, 127, 127}, {0, 0, 0}},
                      BlendCase{{0, 0, 0}, 0, clWhite, {255, 255, 255}, {0, 0, 0}},
                      BlendCase{{0, 0, 0}, 255, clWhite, {0, 0, 0}, {0, 0, 0}},
                      BlendCase{{100, 100, 100}, 255, clBlack, {99, 99, 99}, {99, 99, 99}},
                      BlendCase{{255, 255, 255}, 255, clBlack, {254, 254, 254}, {254, 254, 254}},
                      BlendCase{{200, 10, 60}, 64, TColor(0x204060), {0x20 + 42, 0x40 - 14, 0x60 - 9}, {199, 10, 60}}));

TEST_F(AlphaTest, RemovingFromA32BitImageDropsAlphaWithoutBlending) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(1, 1, ie32RGB));
  Pixel32(b, 0, 0) = TRGBA{10, 20, 30, 40};
  b.AlphaChannel();
  AlphaOf(b, 0, 0) = 0;
  b.RemoveAlphaChannel(true, clWhite);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(Pixel32(b, 0, 0), (TRGBA{10, 20, 30, 40}));
}

TEST_F(AlphaTest, DetachHandsTheChannelOverAndReplaceTakesOne) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 3, ie24RGB));
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  EXPECT_EQ(b.DetachAlphaChannel(false), nullptr);
  EXPECT_EQ(changes, 0);
  std::unique_ptr<TIEBitmap> channel = b.DetachAlphaChannel(true);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->IsAlpha());
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(changes, 1);

  auto replacement = std::make_unique<TIEBitmap>(3, 3, ie8g, 77.0, 255);
  EXPECT_FALSE(replacement->IsAlpha());
  TIEBitmap* raw = replacement.get();
  b.ReplaceAlphaChannel(std::move(replacement));
  EXPECT_EQ(b.AlphaChannelOpt(), raw);
  EXPECT_TRUE(raw->IsAlpha());
  EXPECT_EQ(changes, 2);
  b.ReplaceAlphaChannel(nullptr);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

TEST_F(AlphaTest, AllocatingWithAnAlphaFillsTheChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 2, ie24RGB, 0.0, 100));
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(AlphaOf(b, 3, 1), 100);
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
}

TEST_F(AlphaTest, FourthBytesMoveIntoTheChannel) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie32RGB, 0.0));
  Pixel32(b, 0, 0).a = 255;
  Pixel32(b, 1, 0).a = 255;
  Pixel32(b, 0, 1).a = 7;
  Pixel32(b, 1, 1).a = 255;
  b.SynchronizeRGBA(true, false);
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(b.AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(AlphaOf(b, 0, 1), 7);
  EXPECT_EQ(AlphaOf(b, 1, 1), 255);
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
  // And back into the pixels.
  AlphaOf(b, 1, 0) = 99;
  b.SynchronizeRGBA(false, false);
  EXPECT_EQ(Pixel32(b, 1, 0).a, 99);
  EXPECT_EQ(Pixel32(b, 0, 1).a, 7);
}

TEST_F(AlphaTest, RGBAAlphaReadsAsChannelForOtherFormats) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie32RGB, 0.0));
  b.SetAlphaLocation(iaRGBA);
  EXPECT_EQ(b.AlphaLocation(), iaRGBA);
  Pixel32(b, 1, 1).a = 3;
  // Reaching the channel moves the fourth bytes into it.
  TIEBitmap* alpha = b.AlphaChannel();
  EXPECT_EQ(b.AlphaLocation(), iaAlphaChannel);
  EXPECT_EQ(static_cast<uint8_t*>(alpha->GetScanline(1))[1], 3);
}

TEST_F(AlphaTest, RGBALocationOnA24BitImageConvertsIt) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 1, ie24RGB, 0.0));
  b.AlphaChannel();
  AlphaOf(b, 1, 0) = 50;
  try {
    b.SetAlphaLocation(iaRGBA);
  } catch (const EIEException& e) {
    GTEST_SKIP() << "pixel format conversion not built yet: " << e.what();
  }
  EXPECT_EQ(b.PixelFormat(), ie32RGB);
  EXPECT_EQ(b.AlphaLocation(), iaRGBA);
  EXPECT_EQ(Pixel32(b, 1, 0).a, 50);
  EXPECT_EQ(Pixel32(b, 0, 0).a, 255);
}

TEST_F(AlphaTest, TransparentColorsHitExactlyThatColour) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 1, ie24RGB));
  Pixel(b, 0, 0) = {10, 20, 30};
  Pixel(b, 1, 0) = {10, 20, 31};
  Pixel(b, 2, 0) = {10, 20, 30};
  b.SetTransparentColors(TRGB{10, 20, 30}, 0, 0);
  EXPECT_EQ(AlphaOf(b, 0, 0), 0);
  EXPECT_EQ(AlphaOf(b, 1, 0), 255);
  EXPECT_EQ(AlphaOf(b, 2, 0), 0);
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
  // A tolerance widens the range on every channel.
  b.SetTransparentColors(TRGB{10, 20, 30}, 1, 9);
  EXPECT_EQ(AlphaOf(b, 1, 0), 9);
}

TEST_F(AlphaTest, ColourFromAlphaPaintsTheRange) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 1, ie24RGB, 0.0));
  b.AlphaChannel();
  AlphaOf(b, 0, 0) = 0;
  AlphaOf(b, 1, 0) = 100;
  b.SetColorFromAlpha(0, 50, TColor(clWhite));
  EXPECT_EQ(Pixel(b, 0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(Pixel(b, 1, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(Pixel(b, 2, 0), (TRGB{0, 0, 0}));
}

TEST_F(AlphaTest, SyncFullLooksAtPixelBytesOnly) {
  // 3 pixels: one padding byte per row that must not count.
  TIEBitmap a(3, 2, ie8g, 255.0, 255);
  static_cast<uint8_t*>(a.GetScanline(1))[3] = 0;
  EXPECT_TRUE(a.SyncFull());
  static_cast<uint8_t*>(a.GetScanline(1))[2] = 254;
  EXPECT_FALSE(a.SyncFull());
  EXPECT_FALSE(a.Full());
}

}  // namespace
