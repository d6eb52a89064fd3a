#include <gtest/gtest.h>

#include <string>

#include "container_test_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/color_packing.h"
#include "marked_images.h"
#include "pending_skip.h"

namespace {

class GeometryTest : public ContainerSettingsTest {
 protected:
  static ::testing::AssertionResult AllRgb(TIEBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRGB c) {
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x)
        if (!(RgbAt(b, x, y) == c)) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
  }
  static ::testing::AssertionResult AllAlpha(TIEBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int v) {
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x)
        if (AlphaAt(b, x, y) != v)
          return ::testing::AssertionFailure() << "alpha " << x << "," << y << " is " << int(AlphaAt(b, x, y));
    return ::testing::AssertionSuccess();
  }
};

const TRGB kWhite = MakeRGB(255, 255, 255);

// ---- Width and Height writers ----------------------------------------------------

struct WriterCase {
  const char* Name;
  TIEPixelFormat Format;
  int64_t MinFileSize;
  bool PlatformBitmap;
};

class SizeWriters : public GeometryTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(SizeWriters, CutOrExtendKeepingTheTopLeftPart) {
  const WriterCase& c = GetParam();
  IEGetGlobalSettings()->SetDefMinFileSize(c.MinFileSize);
  TIEBitmap b;
  if (c.PlatformBitmap) b.SetLocation(ieTBitmap);
  ASSERT_TRUE(b.Allocate(100, 80, c.Format));
  const TIELocation location = b.Location();
  WritePattern(b);
  b.AlphaChannel();
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });

  b.SetWidth(50);
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.Height(), 80);
  EXPECT_EQ(b.PixelFormat(), c.Format);
  EXPECT_EQ(b.Location(), location);
  EXPECT_EQ(b.AlphaChannelOpt()->Width(), 50);
  EXPECT_TRUE(HasPattern(b));  // the left 50 columns, every row
  EXPECT_EQ(changes, 1);

  b.SetHeight(100);
  EXPECT_EQ(b.Height(), 100);
  EXPECT_EQ(b.AlphaChannelOpt()->Height(), 100);
  const int64_t bytes = (int64_t(b.Width()) * b.BitCount() + 7) / 8;
  for (int32_t r = 0; r < 80; ++r) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(r));
    for (int64_t i = 0; i < bytes; ++i) ASSERT_EQ(row[i], PatternByte(r, i)) << "row " << r << " byte " << i;
  }
  b.SetHeight(100);  // the same value: nothing
  EXPECT_EQ(changes, 2);
}

INSTANTIATE_TEST_SUITE_P(Places, SizeWriters,
                         ::testing::Values(WriterCase{"MemoryRgb", ie24RGB, 1 << 30, false},
                                           WriterCase{"FileRgb", ie24RGB, 0, false},
                                           WriterCase{"FileOneBit", ie1g, 0, false},
                                           WriterCase{"MemoryCmyk", ieCMYK, 1 << 30, false},
                                           WriterCase{"PlatformBitmapRgb", ie24RGB, 1 << 30, true},
                                           WriterCase{"PlatformBitmapGray", ie8g, 1 << 30, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GeometryTest, WritersKeepPaletteOriginAlphaLocationAndProfile) {
  TIEBitmap paletted;
  ASSERT_TRUE(paletted.Allocate(6, 4, ie8p));
  paletted.SetPalette(3, MakeRGB(1, 2, 3));
  paletted.SetWidth(9);
  EXPECT_EQ(paletted.GetPalette(3), MakeRGB(1, 2, 3));

  TIEBitmap topDown;
  TIEBitmapStorageAccess::SetOrigin(topDown, ieboTOPLEFT);
  ASSERT_TRUE(topDown.Allocate(6, 4, ie8g));
  WritePattern(topDown);
  topDown.SetHeight(3);
  EXPECT_EQ(topDown.Origin(), ieboTOPLEFT);
  EXPECT_TRUE(HasPattern(topDown));

  TIEBitmap rgba;
  ASSERT_TRUE(rgba.Allocate(4, 4, ie32RGB));
  rgba.SetAlphaLocation(iaRGBA);
  rgba.ColorProfile()->Assign_sRGBProfile();
  rgba.SetWidth(5);
  EXPECT_EQ(rgba.AlphaLocation(), iaRGBA);
  EXPECT_TRUE(rgba.ColorProfile()->IsValid());
}

TEST_F(GeometryTest, WritersOnAnImageWithoutPixelsOnlyRecordTheSize) {
  TIEBitmap b;
  b.SetWidth(30);
  EXPECT_EQ(b.Width(), 30);
  EXPECT_TRUE(b.IsEmpty());
  // Once both sides and a format are known, the next writer places pixels.
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 5.0));
  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.PixelFormat(), ie8g);
  b.SetWidth(3);
  b.SetHeight(2);
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
}

// ---- Resize --------------------------------------------------------------------------

TEST_F(GeometryTest, GrowingByCentreWithClNoneGivesATransparentWhiteBorder) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(100, 80, ie24RGB));
  Mark(b);
  b.Resize(120, 100, 536870911.0, 255, iehCenter, ievCenter);
  ASSERT_EQ(b.Width(), 120);
  ASSERT_EQ(b.Height(), 100);
  EXPECT_TRUE(ShowsMarkers(b, 10, 10, 0, 0, 100, 80));
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_TRUE(AllAlpha(b, 10, 10, 109, 89, 255));
  EXPECT_TRUE(AllAlpha(b, 0, 0, 119, 9, 0));
  EXPECT_TRUE(AllAlpha(b, 0, 90, 119, 99, 0));
  EXPECT_TRUE(AllAlpha(b, 0, 10, 9, 89, 0));
  EXPECT_TRUE(AllAlpha(b, 110, 10, 119, 89, 0));
  EXPECT_TRUE(AllRgb(b, 0, 0, 119, 9, kWhite));
  EXPECT_TRUE(AllRgb(b, 110, 10, 119, 99, kWhite));
  EXPECT_FALSE(b.AlphaChannelOpt()->Full());
}

TEST_F(GeometryTest, ShrinkingToTheBottomRightKeepsThatCorner) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(100, 80, ie24RGB));
  Mark(b);
  b.Resize(10, 10, 0, 255, iehRight, ievBottom);
  ASSERT_EQ(b.Width(), 10);
  ASSERT_EQ(b.Height(), 10);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 90, 70, 10, 10));
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

struct ResizeCase {
  const char* Name;
  int32_t NewWidth, NewHeight;
  TIEHAlign H;
  TIEVAlign V;
  // Where the kept picture lands and which part of the old one it is.
  int32_t DstX, DstY, SrcX, SrcY, KeptW, KeptH;
};

class ResizeAlignment : public GeometryTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeAlignment, PlacesThePictureAndFillsTheRest) {
  const ResizeCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(20, 10, ie24RGB));
  Mark(b);
  const TRGB green = MakeRGB(0, 255, 0);
  b.Resize(c.NewWidth, c.NewHeight, double(MakeTColor(0, 255, 0)), 128, c.H, c.V);
  ASSERT_EQ(b.Width(), c.NewWidth);
  ASSERT_EQ(b.Height(), c.NewHeight);
  EXPECT_TRUE(ShowsMarkers(b, c.DstX, c.DstY, c.SrcX, c.SrcY, c.KeptW, c.KeptH));
  const bool grows = c.NewWidth > 20 || c.NewHeight > 10;
  ASSERT_EQ(b.AlphaChannelOpt() != nullptr, grows);
  for (int32_t y = 0; y < c.NewHeight; ++y)
    for (int32_t x = 0; x < c.NewWidth; ++x) {
      const bool picture = x >= c.DstX && x < c.DstX + c.KeptW && y >= c.DstY && y < c.DstY + c.KeptH;
      if (!picture) {
        ASSERT_EQ(RgbAt(b, x, y), green) << x << "," << y;
      }
      if (grows) {
        ASSERT_EQ(AlphaAt(b, x, y), picture ? 255 : 128) << x << "," << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, ResizeAlignment,
    ::testing::Values(ResizeCase{"GrowTopLeft", 26, 14, iehLeft, ievTop, 0, 0, 0, 0, 20, 10},
                      ResizeCase{"GrowBottomRight", 26, 14, iehRight, ievBottom, 6, 4, 0, 0, 20, 10},
                      ResizeCase{"GrowCentreOddMargin", 25, 13, iehCenter, ievCenter, 2, 1, 0, 0, 20, 10},
                      ResizeCase{"ShrinkCentre", 10, 4, iehCenter, ievCenter, 0, 0, 5, 3, 10, 4},
                      ResizeCase{"NarrowerAndTaller", 8, 16, iehRight, ievCenter, 0, 3, 12, 0, 8, 10},
                      ResizeCase{"WiderAndShorter", 24, 6, iehCenter, ievBottom, 2, 0, 0, 4, 20, 6}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GeometryTest, ResizeRefusesNegativeSizes) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(5, 5, ie24RGB));
  EXPECT_THROW(b.Resize(-1, 5, 0, 255, iehLeft, ievTop), EIEException);
  EXPECT_EQ(b.Width(), 5);
}

TEST_F(GeometryTest, ResizeOfTheSameSizeChangesNothing) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(5, 5, ie24RGB));
  Mark(b);
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.Resize(5, 5, 0, 255, iehCenter, ievCenter);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 5, 5));
}

TEST_F(GeometryTest, MarginsAddAndCutOnEachSide) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(20, 10, ie24RGB));
  Mark(b);
  b.Resize(3, 2, 4, 1, 0.0, 255);
  ASSERT_EQ(b.Width(), 27);
  ASSERT_EQ(b.Height(), 13);
  EXPECT_TRUE(ShowsMarkers(b, 3, 2, 0, 0, 20, 10));
  EXPECT_TRUE(AllRgb(b, 0, 0, 2, 12, MakeRGB(0, 0, 0)));
  EXPECT_TRUE(AllRgb(b, 23, 0, 26, 12, MakeRGB(0, 0, 0)));
  // Negative margins cut.
  b.Resize(-5, -2, -4, -1, 0.0, 255);
  ASSERT_EQ(b.Width(), 18);
  ASSERT_EQ(b.Height(), 10);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 2, 0, 18, 10));
}

TEST_F(GeometryTest, AMarginThatRemovesThePictureLeavesBackgroundOnly) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(100, 10, ie24RGB));
  Mark(b);
  b.Resize(-100, 0, 30, 0, double(clWhite), 255);
  ASSERT_EQ(b.Width(), 30);
  ASSERT_EQ(b.Height(), 10);
  EXPECT_TRUE(AllRgb(b, 0, 0, 29, 9, kWhite));
}

TEST_F(GeometryTest, AMarginThatMakesANegativeSizeRaisesBeforeTouchingTheImage) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(100, 10, ie24RGB));
  Mark(b);
  try {
    b.Resize(-150, 0, 0, 0, 0.0, 255);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid size"));
  }
  ASSERT_EQ(b.Width(), 100);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 100, 10));
}

// ---- Crop ----------------------------------------------------------------------------

TEST_F(GeometryTest, CropReachingOutsideKeepsTheFillThere) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(30, 30, ie24RGB));
  Mark(b);
  TIEBitmap* alpha = b.AlphaChannel();
  alpha->Fill(100.0);
  b.Crop(-10, -10, 9, 9, clWhite);
  ASSERT_EQ(b.Width(), 20);
  ASSERT_EQ(b.Height(), 20);
  EXPECT_TRUE(AllRgb(b, 0, 0, 19, 9, kWhite));
  EXPECT_TRUE(AllRgb(b, 0, 0, 9, 19, kWhite));
  EXPECT_TRUE(ShowsMarkers(b, 10, 10, 0, 0, 10, 10));
  // The alpha channel is cut alike; where the image does not reach it is opaque.
  ASSERT_EQ(b.AlphaChannelOpt()->Width(), 20);
  EXPECT_TRUE(AllAlpha(b, 10, 10, 19, 19, 100));
  EXPECT_TRUE(AllAlpha(b, 0, 0, 9, 9, 255));
}

TEST_F(GeometryTest, CropInsideTakesTheRectangleAndKeepsThePalette) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(8, 6, ie8p));
  b.SetPalette(7, MakeRGB(7, 8, 9));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) static_cast<uint8_t*>(b.GetScanline(y))[x] = uint8_t(y * 8 + x);
  b.Crop(TRect(2, 1, 4, 3), clNone);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(ByteAt(b, x, y), (y + 1) * 8 + x + 2);
  EXPECT_EQ(b.GetPalette(7), MakeRGB(7, 8, 9));
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

TEST_F(GeometryTest, CropOfTheWholeImageOrAReversedRectangleDoesNothing) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(5, 4, ie24RGB));
  Mark(b);
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.Crop(0, 0, 4, 3, clWhite);
  b.Crop(3, 0, 2, 3, clWhite);
  b.Crop(0, 3, 4, 2, clWhite);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.Width(), 5);
}

TEST_F(GeometryTest, CropWithClNoneGivesDefinedPixelsOutside) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie24RGB, 0.0));
  b.Crop(2, 2, 5, 5, clNone);
  ASSERT_EQ(b.Width(), 4);
  EXPECT_TRUE(AllRgb(b, 0, 0, 1, 1, MakeRGB(0, 0, 0)));
  EXPECT_TRUE(AllRgb(b, 2, 0, 3, 3, kWhite));
}

struct AlphaCropCase {
  const char* Name;
  int32_t MaxAlpha;
  bool Result;
  TRect Rect;
};

class CropAlphaBounds : public GeometryTest, public ::testing::WithParamInterface<AlphaCropCase> {};

TEST_P(CropAlphaBounds, CutsToThePixelsAboveTheThreshold) {
  const AlphaCropCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 8, ie24RGB));
  Mark(b);
  TIEBitmap* alpha = b.AlphaChannel();
  alpha->Fill(0.0);
  alpha->FillRect(3, 2, 5, 4, 200);
  alpha->FillRect(6, 5, 6, 5, 60);
  TRect rect;
  EXPECT_EQ(b.CropAlpha(rect, c.MaxAlpha), c.Result);
  EXPECT_EQ(rect, c.Rect);
  if (c.Result) {
    ASSERT_EQ(b.Width(), c.Rect.Right - c.Rect.Left + 1);
    ASSERT_EQ(b.Height(), c.Rect.Bottom - c.Rect.Top + 1);
    EXPECT_TRUE(ShowsMarkers(b, 0, 0, c.Rect.Left, c.Rect.Top, b.Width(), b.Height()));
  } else {
    EXPECT_EQ(b.Width(), 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, CropAlphaBounds,
                         ::testing::Values(AlphaCropCase{"AboveBoth", 10, true, TRect(3, 2, 6, 5)},
                                           AlphaCropCase{"AboveTheBlockOnly", 60, true, TRect(3, 2, 5, 4)},
                                           AlphaCropCase{"NothingAbove", 200, false, TRect(0, 0, -1, -1)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GeometryTest, CropAlphaWithoutAlphaKeepsTheWholeImage) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 3, ie24RGB));
  TRect rect;
  EXPECT_TRUE(b.CropAlpha(rect, 0));
  EXPECT_EQ(rect, TRect(0, 0, 5, 2));
  EXPECT_EQ(b.Width(), 6);
}

TEST_F(GeometryTest, CropAlphaReadsTheFourthByteOfRgbaImages) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(5, 5, ie32RGB, 0.0));  // every byte 0: fully transparent
  b.SetAlphaLocation(iaRGBA);
  static_cast<TRGBA*>(b.GetScanline(3))[1].a = 255;
  EXPECT_TRUE(b.CropAlpha(0));
  EXPECT_EQ(b.Width(), 1);
  EXPECT_EQ(b.Height(), 1);
  EXPECT_EQ(b.AlphaLocation(), iaRGBA);
  EXPECT_EQ(static_cast<TRGBA*>(b.GetScanline(0))[0].a, 255);
}

TEST_F(GeometryTest, AutoCropWithClNoneUsesTheAlphaBounds) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(9, 9, ie24RGB));
  Mark(b);
  b.AlphaChannel()->Fill(0.0);
  b.AlphaChannelOpt()->FillRect(2, 3, 4, 7, 255);
  const TRect rect = b.AutoCrop(0, clNone, 0.0);
  EXPECT_EQ(rect, TRect(2, 3, 4, 7));
  EXPECT_EQ(b.Width(), 3);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 2, 3, 3, 5));
}

TEST_F(GeometryTest, AutoCropAgainstAColourCutsTheUniformBorder) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, clWhite, 255));
  b.FillRect(3, 4, 5, 6, clBlack);
  TRect rect;
  IE_SKIP_IF_PENDING(rect = b.AutoCrop(0, clWhite, 0.0));
  EXPECT_EQ(rect, TRect(3, 4, 5, 6));
  EXPECT_EQ(b.Width(), 3);
}

// ---- MoveRegion ----------------------------------------------------------------------

TEST_F(GeometryTest, MoveRegionCopiesAndOptionallyFillsTheSource) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB));
  Mark(b);
  b.MoveRegion(1, 1, 3, 2, 5, 6, double(clWhite), true);
  EXPECT_TRUE(ShowsMarkers(b, 5, 6, 1, 1, 3, 2));
  EXPECT_TRUE(AllRgb(b, 1, 1, 3, 2, kWhite));
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 10, 1));
  // Without FillSource the source stays; overlapping moves read the old pixels.
  Mark(b);
  b.MoveRegion(0, 0, 4, 0, 2, 0, 0.0, false);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 2, 1));
  EXPECT_TRUE(ShowsMarkers(b, 2, 0, 0, 0, 5, 1));
}

TEST_F(GeometryTest, MoveRegionKeepsOffsetsWhenTheRegionOrTargetLeavesTheImage) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB));
  Mark(b);
  // Columns -3 .. 2 to 4 .. 9: the image's columns 0 .. 2 land at 7 .. 9.
  b.MoveRegion(-3, 0, 2, 0, 4, 5, 0.0, false);
  EXPECT_TRUE(ShowsMarkers(b, 7, 5, 0, 0, 3, 1));
  EXPECT_TRUE(ShowsMarkers(b, 0, 5, 0, 5, 7, 1));
  // A target before the start: only the part that lands inside is copied.
  Mark(b);
  b.MoveRegion(5, 5, 9, 9, -3, -3, 0.0, false);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 8, 8, 2, 2));
  // A target entirely outside copies nothing.
  Mark(b);
  b.MoveRegion(0, 0, 9, 9, 20, 0, 0.0, false);
  b.MoveRegion(0, 0, 9, 9, -2147483647, 0, 0.0, false);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 10, 10));
}

// ---- CheckFormat ---------------------------------------------------------------------

struct CheckFormatCase {
  const char* Name;
  TIEPixelFormat Current;
  TIEPixelFormats Allowed;
  bool AutoConvert;
  bool Result;
  TIEPixelFormat After;
};

class CheckFormat : public GeometryTest, public ::testing::WithParamInterface<CheckFormatCase> {};

TEST_P(CheckFormat, FollowsThePreferenceRows) {
  const CheckFormatCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, c.Current, 0.0));
  EXPECT_EQ(b.CheckFormat(c.Allowed, c.AutoConvert), c.Result);
  EXPECT_EQ(b.PixelFormat(), c.After);
  EXPECT_EQ(b.Width(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckFormat,
    ::testing::Values(CheckFormatCase{"RgbReadsItsRowInOrder", ie24RGB, {ie8g, ie16g}, true, true, ie16g},
                      CheckFormatCase{"OneBitToGray", ie1g, {ie8g, ie16g}, true, true, ie8g},
                      CheckFormatCase{"FallsBackFromTheTop", ie8g, {ie32RGB}, true, true, ie32RGB},
                      CheckFormatCase{"FallbackTakesTheHighestAllowed", ieCMYK, {ie1g, ie8p}, true, true, ie8p},
                      CheckFormatCase{"EmptySetAlwaysTrue", ie8p, {}, true, true, ie8p},
                      CheckFormatCase{"AlreadyAllowed", ie48RGB, {ie48RGB, ie8g}, true, true, ie48RGB},
                      CheckFormatCase{"WithoutAutoConvertOnlyTells", ie24RGB, {ie8g}, false, false, ie24RGB},
                      // ieNull in the set never makes an image of nothing: the allowed real format wins.
                      CheckFormatCase{"NullIsNeverATarget", ieCMYK, {ieNull, ie16g}, true, true, ie16g},
                      CheckFormatCase{"OnlyNullAllowed", ie24RGB, {ieNull}, true, false, ie24RGB}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- GetAtSize -------------------------------------------------------------------------

TEST_F(GeometryTest, GetAtSizeHandsOutItselfOrACachedCopy) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 4, ie24RGB));
  Mark(b);
  EXPECT_EQ(b.GetAtSize(6, 4, ieNull, true, true), &b);
  EXPECT_EQ(b.GetAtSize(6, 4, ie24RGB, false, false), &b);
  TIEBitmap* gray = b.GetAtSize(6, 4, ie8g, false, true);
  ASSERT_NE(gray, &b);
  EXPECT_EQ(gray->PixelFormat(), ie8g);
  EXPECT_EQ(gray->Width(), 6);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetAtSize(6, 4, ie8g, false, true), gray);
  // Recreate makes a new copy from the current pixels.
  b.Fill(double(clWhite));
  TIEBitmap* again = b.GetAtSize(6, 4, ie8g, true, true);
  EXPECT_EQ(ByteAt(*again, 0, 0), 255);
}

TEST_F(GeometryTest, GetAtSizeResamplesTheCopy) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(8, 4, ie24RGB, 0.0));
  TIEBitmap* copy = nullptr;
  IE_SKIP_IF_PENDING(copy = b.GetAtSize(4, 2, ieNull, false, false));
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_EQ(copy->Height(), 2);
  EXPECT_EQ(b.Width(), 8);
}

// ---- Flip, rotate, resample ------------------------------------------------------------

TEST_F(GeometryTest, ResampleShrinkOnlyLeavesALargerRequestButNotifies) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(400, 100, ie24RGB));
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.Resample(800, 50, rfNone, false, true);
  EXPECT_EQ(b.Width(), 400);
  EXPECT_EQ(b.Height(), 100);
  EXPECT_EQ(changes, 1);
  // The same size, an empty image or a zero scale: nothing at all.
  b.Resample(400, 100, rfNone, false, false);
  b.Resample(0.0, rfNone);
  TIEBitmap empty;
  empty.SetOnChanged([&](TObject*) { ++changes; });
  empty.Resample(10, 10, rfNone, false, false);
  EXPECT_EQ(changes, 1);
}

struct ResampleCase {
  const char* Name;
  int32_t RequestW, RequestH;
  bool KeepAspect;
  int32_t ExpectedW, ExpectedH;
};

class ResampleSize : public GeometryTest, public ::testing::WithParamInterface<ResampleCase> {};

TEST_P(ResampleSize, CompletesTheRequestedSize) {
  const ResampleCase& c = GetParam();
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(400, 100, ie24RGB, 0.0));
  IE_SKIP_IF_PENDING(b.Resample(c.RequestW, c.RequestH, rfNone, c.KeepAspect, false));
  EXPECT_EQ(b.Width(), c.ExpectedW);
  EXPECT_EQ(b.Height(), c.ExpectedH);
}

INSTANTIATE_TEST_SUITE_P(Requests, ResampleSize,
                         ::testing::Values(ResampleCase{"MinusOneFollowsTheRatio", -1, 200, false, 800, 200},
                                           ResampleCase{"ZeroKeepsTheSide", 0, 50, false, 400, 50},
                                           ResampleCase{"NegativeCountsBySize", -30, -40, false, 30, 40},
                                           ResampleCase{"KeepAspectFitsInside", 200, 200, true, 200, 50}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GeometryTest, FlipMirrorsPixelsAndAlpha) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 2, ie24RGB));
  Mark(b);
  b.AlphaChannel()->FillRect(0, 0, 0, 1, 10);
  IE_SKIP_IF_PENDING(b.Flip(fdHorizontal));
  EXPECT_EQ(RgbAt(b, 0, 0), Marker(2, 0));
  EXPECT_EQ(AlphaAt(b, 2, 1), 10);
  EXPECT_EQ(AlphaAt(b, 0, 1), 255);
}

TEST_F(GeometryTest, FlipNoneAndRotateZeroDoNothing) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 2, ie24RGB));
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.Flip(fdNone);
  b.Rotate(0, ierBicubic, clWhite);
  EXPECT_EQ(changes, 0);
}

TEST_F(GeometryTest, QuarterTurnSwapsTheSidesAndTurnsTheAlpha) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 2, ie24RGB));
  Mark(b);
  b.AlphaChannel();
  IE_SKIP_IF_PENDING(b.Rotate(90, ierBicubic, clWhite));
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 6);
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(b.AlphaChannelOpt()->Width(), 2);
  EXPECT_TRUE(b.AlphaChannelOpt()->IsAlpha());
}

TEST_F(GeometryTest, RotatingOverClNoneMakesTransparentCorners) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(20, 20, ie8g, 255.0));
  IE_SKIP_IF_PENDING(b.Rotate(30, ierNone, clNone));
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_GT(b.Width(), 20);
  EXPECT_EQ(AlphaAt(b, 0, 0), 0);
  EXPECT_EQ(AlphaAt(b, b.Width() / 2, b.Height() / 2), 255);
}

}  // namespace
