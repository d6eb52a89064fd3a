#include <gtest/gtest.h>

#include <string>

#include "container_test_support.h"
#include "imaging/container/dib_bitmap.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/color_packing.h"
#include "marked_images.h"
#include "pending_skip.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/ie_canvas.h"

namespace {

// The storage settings are put back after each test.
class AssignTest : public ContainerSettingsTest {};

// ---- Assign between containers -----------------------------------------------------

struct AssignPlaceCase {
  const char* Name;
  int64_t SourceMinFileSize;
  int64_t DestMinFileSize;
  bool DestPlatformBitmap;
  TIELocation SourcePlace, DestPlace;
};

class AssignPlaces : public AssignTest, public ::testing::WithParamInterface<AssignPlaceCase> {};

TEST_P(AssignPlaces, CopiesEveryRowWhereverThePixelsLive) {
  const AssignPlaceCase& c = GetParam();
  TIEBitmap source;
  source.SetMinFileSize(c.SourceMinFileSize);
  ASSERT_TRUE(source.Allocate(100, 100, ie24RGB));
  ASSERT_EQ(source.Location(), c.SourcePlace);
  WritePattern(source);
  TIEBitmap dest;
  dest.SetMinFileSize(c.DestMinFileSize);
  if (c.DestPlatformBitmap) dest.SetLocation(ieTBitmap);
  ASSERT_TRUE(dest.Allocate(3, 3, ie8g, 7.0));
  dest.Assign(&source);
  EXPECT_EQ(dest.Location(), c.DestPlace);
  EXPECT_EQ(dest.Width(), 100);
  EXPECT_EQ(dest.Height(), 100);
  EXPECT_EQ(dest.PixelFormat(), ie24RGB);
  EXPECT_TRUE(HasPattern(dest));
  EXPECT_TRUE(HasPattern(source));
  // The copy is independent of the source.
  static_cast<uint8_t*>(dest.GetScanline(5))[0] = uint8_t(PatternByte(5, 0) + 1);
  dest.UnmapAllRows();
  EXPECT_TRUE(HasPattern(source));
}

INSTANTIATE_TEST_SUITE_P(
    Places, AssignPlaces,
    ::testing::Values(AssignPlaceCase{"MemoryToMemory", 1 << 30, 1 << 30, false, ieMemory, ieMemory},
                      AssignPlaceCase{"FileToFile", 0, 0, false, ieFile, ieFile},
                      AssignPlaceCase{"MemoryToFile", 1 << 30, 0, false, ieMemory, ieFile},
                      AssignPlaceCase{"FileToMemory", 0, 1 << 30, false, ieFile, ieMemory},
                      AssignPlaceCase{"MemoryToPlatformBitmap", 1 << 30, 1 << 30, true, ieMemory, ieTBitmap}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AssignTest, FileToFileCopyRespectsADifferentRowOrder) {
  TIEBitmap source;
  source.SetMinFileSize(0);
  TIEBitmapStorageAccess::SetOrigin(source, ieboTOPLEFT);
  ASSERT_TRUE(source.Allocate(10, 6, ie8g));
  WritePattern(source);
  TIEBitmap dest;
  dest.SetMinFileSize(0);
  ASSERT_TRUE(dest.Allocate(2, 2, ie8g));
  dest.AssignImage(&source);  // keeps its own bottom-up order
  EXPECT_EQ(dest.Origin(), ieboBOTTOMLEFT);
  EXPECT_TRUE(HasPattern(dest));
}

TEST_F(AssignTest, AssignTakesLayoutAlphaAndDisplayAttributes) {
  TIEBitmap source;
  source.SetLocation(ieMemory);
  source.SetBitAlignment(8);
  TIEBitmapStorageAccess::SetOrigin(source, ieboTOPLEFT);
  ASSERT_TRUE(source.Allocate(5, 3, ie8p));
  WritePattern(source);
  source.SetPalette(4, MakeRGB(40, 41, 42));
  source.AlphaChannel()->Fill(77.0);
  source.SetBlackValue(3);
  source.SetWhiteValue(200);
  source.SetContrast(12);
  source.SetDefaultDitherMethod(ieOrdered);
  source.ColorProfile()->Assign_sRGBProfile();

  TIEBitmap dest;
  int changes = 0;
  dest.SetOnChanged([&](TObject*) { ++changes; });
  dest.Assign(&source);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(dest.BitAlignment(), 8);
  EXPECT_EQ(dest.RowLen(), 5);
  EXPECT_EQ(dest.Origin(), ieboTOPLEFT);
  EXPECT_TRUE(HasPattern(dest));
  EXPECT_EQ(dest.GetPalette(4), MakeRGB(40, 41, 42));
  EXPECT_EQ(dest.BlackValue(), 3);
  EXPECT_EQ(dest.WhiteValue(), 200);
  EXPECT_EQ(dest.Contrast(), 12);
  EXPECT_EQ(dest.DefaultDitherMethod(), ieOrdered);
  EXPECT_TRUE(dest.ColorProfile()->IsValid());
  ASSERT_NE(dest.AlphaChannelOpt(), nullptr);
  EXPECT_NE(dest.AlphaChannelOpt(), source.AlphaChannelOpt());
  EXPECT_TRUE(dest.AlphaChannelOpt()->IsAlpha());
  EXPECT_EQ(AlphaAt(dest, 4, 2), 77);
  source.AlphaChannelOpt()->Fill(1.0);
  EXPECT_EQ(AlphaAt(dest, 4, 2), 77);
}

TEST_F(AssignTest, AnImageWithoutAlphaRemovesTheDestinationsAlpha) {
  TIEBitmap source(4, 4, ie24RGB, 0.0);
  TIEBitmap dest(4, 4, ie24RGB, 0.0);
  dest.AlphaChannel();
  dest.Assign(&source);
  EXPECT_EQ(dest.AlphaChannelOpt(), nullptr);
}

TEST_F(AssignTest, AssignImageKeepsTheDestinationsAlphaAndAlignmentAssignExReplacesThem) {
  TIEBitmap source;
  ASSERT_TRUE(source.Allocate(6, 2, ie24RGB));
  Mark(source);
  TIEBitmap dest;
  dest.SetLocation(ieMemory);
  dest.SetBitAlignment(8);
  ASSERT_TRUE(dest.Allocate(6, 2, ie24RGB));
  dest.AlphaChannel()->Fill(50.0);

  dest.AssignImage(&source);
  EXPECT_TRUE(ShowsMarkers(dest, 0, 0, 0, 0, 6, 2));
  EXPECT_EQ(dest.BitAlignment(), 8);
  EXPECT_EQ(dest.RowLen(), 18);
  ASSERT_NE(dest.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(AlphaAt(dest, 5, 1), 50);
  EXPECT_FALSE(dest.Full());

  dest.AssignEx(&source, false);
  EXPECT_TRUE(ShowsMarkers(dest, 0, 0, 0, 0, 6, 2));
  EXPECT_EQ(dest.BitAlignment(), 32);
  EXPECT_EQ(dest.RowLen(), 20);
  EXPECT_EQ(dest.AlphaChannelOpt(), nullptr);
}

TEST_F(AssignTest, AssignImageKeepsTheDestinationsColourProfile) {
  TIEBitmap source(4, 3, ie24RGB, 0.0);
  TIEBitmap dest(2, 2, ie24RGB, 0.0);
  dest.ColorProfile()->Assign_sRGBProfile();
  dest.AssignImage(&source);
  EXPECT_EQ(dest.Width(), 4);
  EXPECT_TRUE(dest.ColorProfile()->IsValid());
  dest.TakeImage(&source);
  EXPECT_TRUE(dest.ColorProfile()->IsValid());
}

// A work image's pixels change hands when they lie as the destination's
// own would; otherwise they are copied and the work image stays as it was.
struct TakeCase {
  const char* Name;
  int64_t SourceMinFileSize, DestMinFileSize;
  int32_t DestAlignment;
  bool DestTopDown;
  bool HandedOver;
  TIELocation DestPlace;
};

class TakeImages : public AssignTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeImages, GiveTheSourcesPixelsAndKeepTheDestinationsState) {
  const TakeCase& c = GetParam();
  TIEBitmap source;
  source.SetMinFileSize(c.SourceMinFileSize);
  ASSERT_TRUE(source.Allocate(30, 20, ie8p));
  WritePattern(source);
  source.SetPalette(9, MakeRGB(1, 2, 3));
  TIEBitmap dest;
  dest.SetMinFileSize(c.DestMinFileSize);
  if (c.DestAlignment != 32) {
    dest.SetLocation(ieMemory);  // the alignment is one of memory images
    dest.SetBitAlignment(c.DestAlignment);
  }
  if (c.DestTopDown) TIEBitmapStorageAccess::SetOrigin(dest, ieboTOPLEFT);
  ASSERT_TRUE(dest.Allocate(3, 3, ie24RGB, 7.0));
  dest.AlphaChannel()->Fill(50.0);
  dest.ColorProfile()->Assign_sRGBProfile();
  int changes = 0;
  dest.SetOnChanged([&](TObject*) { ++changes; });

  dest.TakeImage(&source);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(dest.Width(), 30);
  EXPECT_EQ(dest.Height(), 20);
  EXPECT_EQ(dest.PixelFormat(), ie8p);
  EXPECT_EQ(dest.Location(), c.DestPlace);
  EXPECT_EQ(dest.BitAlignment(), c.DestAlignment);
  EXPECT_EQ(dest.Origin(), c.DestTopDown ? ieboTOPLEFT : ieboBOTTOMLEFT);
  EXPECT_TRUE(HasPattern(dest));
  EXPECT_EQ(dest.GetPalette(9), MakeRGB(1, 2, 3));
  EXPECT_TRUE(dest.ColorProfile()->IsValid());
  EXPECT_FALSE(dest.Full());
  ASSERT_NE(dest.AlphaChannelOpt(), nullptr);  // the destination's own, as AssignImage keeps it
  EXPECT_EQ(AlphaAt(dest, 0, 0), 50);
  EXPECT_EQ(source.IsEmpty(), c.HandedOver);
  if (!c.HandedOver) {
    EXPECT_TRUE(HasPattern(source));
  }
  // The pixels now belong to the destination alone.
  static_cast<uint8_t*>(dest.GetScanline(5))[0] = uint8_t(PatternByte(5, 0) + 1);
  dest.UnmapAllRows();
  source.FreeImage(true);
  EXPECT_EQ(static_cast<uint8_t*>(dest.GetScanline(5))[0], uint8_t(PatternByte(5, 0) + 1));
  dest.UnmapAllRows();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TakeImages,
    ::testing::Values(TakeCase{"MemoryToMemory", 1 << 30, 1 << 30, 32, false, true, ieMemory},
                      TakeCase{"FileToFile", 0, 0, 32, false, true, ieFile},
                      TakeCase{"MemoryToFile", 1 << 30, 0, 32, false, false, ieFile},
                      TakeCase{"FileToMemory", 0, 1 << 30, 32, false, false, ieMemory},
                      TakeCase{"OtherAlignment", 1 << 30, 1 << 30, 8, false, false, ieMemory},
                      TakeCase{"OtherRowOrder", 1 << 30, 1 << 30, 32, true, false, ieMemory}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AssignTest, AssignImageRefusesOtherClassesAndIgnoresEmptySources) {
  TIEBitmap dest(3, 3, ie8g, 9.0);
  TIEDibbitmap dib;
  EXPECT_THROW(dest.AssignImage(&dib), EInvalidCast);
  dest.AssignImage(nullptr);
  TIEBitmap empty;
  dest.AssignImage(&empty);
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(ByteAt(dest, 2, 2), 9);
}

TEST_F(AssignTest, AssignExRefusesUnknownObjectsAndIgnoresNil) {
  TIEBitmap dest(3, 3, ie8g, 9.0);
  TObject stranger;
  try {
    dest.Assign(&stranger);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Source"));
  }
  dest.Assign(nullptr);
  dest.Assign(&dest);
  EXPECT_EQ(ByteAt(dest, 2, 2), 9);
}

TEST_F(AssignTest, AnEmptySourceEmptiesAnImageInMemory) {
  TIEBitmap dest(3, 3, ie8g, 9.0);
  TIEBitmap empty;
  dest.Assign(&empty);
  EXPECT_TRUE(dest.IsEmpty());
}

TEST_F(AssignTest, AssigningTheOwnAlphaChannelReadsItBeforeFreeingIt) {
  TIEBitmap b(4, 3, ie24RGB, 0.0);
  b.AlphaChannel()->Fill(66.0);
  b.Assign(b.AlphaChannelOpt());
  EXPECT_EQ(b.PixelFormat(), ie8g);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(ByteAt(b, 3, 2), 66);
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

TEST_F(AssignTest, CopyConstructorMakesAnUnmodifiedCopy) {
  TIEBitmap source(7, 5, ie24RGB, 0.0);
  Mark(source);
  TIEBitmap copy(&source);
  EXPECT_FALSE(copy.Modified());
  EXPECT_TRUE(ShowsMarkers(copy, 0, 0, 0, 0, 7, 5));
}

TEST_F(AssignTest, AssignOfAPlatformBitmapTakesItsPixels) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  static_cast<TRGB*>(bitmap.ScanLine(1))[2] = MakeRGB(10, 20, 30);
  TIEBitmap b;
  IE_SKIP_IF_PENDING(b.Assign(&bitmap));
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(RgbAt(b, 2, 1), MakeRGB(10, 20, 30));
}

TEST_F(AssignTest, AssignOfAPictureDrawsItsGraphic) {
  TPicture picture;
  TBitmap* bitmap = picture.Bitmap();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) static_cast<TRGB*>(bitmap->ScanLine(y))[x] = MakeRGB(200, 0, 0);
  TIEBitmap b;
  IE_SKIP_IF_PENDING(b.Assign(&picture));
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(RgbAt(b, 3, 3), MakeRGB(200, 0, 0));
  // An opaque drawing leaves no alpha channel behind.
  EXPECT_EQ(b.AlphaChannelOpt(), nullptr);
}

// ---- AssignRect ---------------------------------------------------------------------

struct AssignRectCase {
  const char* Name;
  TRect Rect;
  int32_t Width, Height;
  // Where the source's pixels land in the result, and which ones.
  int32_t DstX, DstY, SrcX, SrcY, W, H;
};

class AssignRectPlacement : public AssignTest, public ::testing::WithParamInterface<AssignRectCase> {};

TEST_P(AssignRectPlacement, TakesTheInclusiveRectangleWithItsAlpha) {
  const AssignRectCase& c = GetParam();
  TIEBitmap source(8, 6, ie24RGB, 0.0);
  Mark(source);
  source.AlphaChannel()->Fill(90.0);
  TIEBitmap dest;
  dest.AssignRect(&source, c.Rect, false);
  ASSERT_EQ(dest.Width(), c.Width);
  ASSERT_EQ(dest.Height(), c.Height);
  EXPECT_TRUE(ShowsMarkers(dest, c.DstX, c.DstY, c.SrcX, c.SrcY, c.W, c.H));
  ASSERT_NE(dest.AlphaChannelOpt(), nullptr);
  for (int32_t y = 0; y < c.Height; ++y)
    for (int32_t x = 0; x < c.Width; ++x) {
      const bool inside = x >= c.DstX && x < c.DstX + c.W && y >= c.DstY && y < c.DstY + c.H;
      // Outside the source: black and transparent.
      if (!inside) {
        ASSERT_EQ(RgbAt(dest, x, y), MakeRGB(0, 0, 0)) << x << "," << y;
      }
      ASSERT_EQ(AlphaAt(dest, x, y), inside ? 90 : 0) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, AssignRectPlacement,
                         ::testing::Values(AssignRectCase{"Inside", TRect(2, 1, 4, 3), 3, 3, 0, 0, 2, 1, 3, 3},
                                           AssignRectCase{"BeforeTheStart", TRect(-2, -1, 1, 1), 4, 3, 2, 1, 0, 0, 2,
                                                          2},
                                           AssignRectCase{"PastTheEnd", TRect(6, 4, 9, 6), 4, 3, 0, 0, 6, 4, 2, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AssignTest, AssignRectOfNothingOrOfAStrangerDoesNothing) {
  TIEBitmap source(8, 6, ie24RGB, 0.0);
  TIEBitmap dest(2, 2, ie8g, 3.0);
  dest.AssignRect(&source, TRect(4, 1, 3, 5), false);
  TObject stranger;
  dest.AssignRect(&stranger, TRect(0, 0, 1, 1), false);
  EXPECT_EQ(dest.Width(), 2);
  EXPECT_EQ(ByteAt(dest, 1, 1), 3);
}

TEST_F(AssignTest, AssignRectOfItselfReadsBeforeItReallocates) {
  TIEBitmap b(8, 6, ie24RGB, 0.0);
  Mark(b);
  b.AssignRect(&b, TRect(3, 2, 6, 4), false);
  ASSERT_EQ(b.Width(), 4);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 3, 2, 4, 3));
}

TEST_F(AssignTest, AssignRectOfAPlatformBitmapReadsItsRows) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(5, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) static_cast<TRGB*>(bitmap.ScanLine(y))[x] = Marker(x, y);
  TIEBitmap dest;
  dest.AssignRect(&bitmap, TRect(1, 2, 3, 3), false);
  ASSERT_EQ(dest.Width(), 3);
  ASSERT_EQ(dest.Height(), 2);
  EXPECT_TRUE(ShowsMarkers(dest, 0, 0, 1, 2, 3, 2));
  EXPECT_EQ(bitmap.Width(), 5);  // the caller's bitmap is left as it was
}

// ---- AssignTo ------------------------------------------------------------------------

struct AssignToCase {
  const char* Name;
  int32_t MaxW, MaxH;
  int32_t Width, Height;
};

class AssignToSize : public AssignTest, public ::testing::WithParamInterface<AssignToCase> {};

TEST_P(AssignToSize, FitsInsideNeverEnlargesAndNegativeIsExact) {
  const AssignToCase& c = GetParam();
  TIEBitmap source(400, 200, ie24RGB, double(clRed));
  TIEBitmap dest;
  IE_SKIP_IF_PENDING(source.AssignTo(&dest, c.MaxW, c.MaxH, rfNone));
  EXPECT_EQ(dest.Width(), c.Width);
  EXPECT_EQ(dest.Height(), c.Height);
  EXPECT_EQ(RgbAt(dest, c.Width / 2, c.Height / 2), MakeRGB(255, 0, 0));
}

TEST_P(AssignToSize, APlatformBitmapGetsTheSameSizeIn24Bits) {
  const AssignToCase& c = GetParam();
  TIEBitmap source(400, 200, ie24RGB, double(clRed));
  TBitmap bitmap;
  IE_SKIP_IF_PENDING(source.AssignTo(&bitmap, c.MaxW, c.MaxH, rfNone));
  EXPECT_EQ(bitmap.Width(), c.Width);
  EXPECT_EQ(bitmap.Height(), c.Height);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_TRUE(bitmap.Modified());
}

INSTANTIATE_TEST_SUITE_P(Sizes, AssignToSize,
                         ::testing::Values(AssignToCase{"NeverEnlarged", 800, 800, 400, 200},
                                           AssignToCase{"ZeroMeansOwnSize", 0, 50, 400, 200},
                                           AssignToCase{"FittedInside", 100, 100, 100, 50},
                                           AssignToCase{"NegativeIsExact", -30, -40, 30, 40}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AssignTest, AssignToAPictureAlwaysGivesTheFullSize) {
  TIEBitmap source(400, 200, ie24RGB, 0.0);
  TPicture picture;
  IE_SKIP_IF_PENDING(source.AssignTo(&picture, 100, 100, rfNone));
  EXPECT_EQ(picture.Width(), 400);
  EXPECT_EQ(picture.Height(), 200);
}

TEST_F(AssignTest, AssignToByScaleAndToStrangers) {
  TIEBitmap source(40, 20, ie24RGB, 0.0);
  TIEBitmap same;
  source.AssignTo(&same, 1.0, rfNone);
  EXPECT_EQ(same.Width(), 40);
  TObject stranger;
  try {
    source.AssignTo(&stranger, 0, 0, rfNone);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Destination"));
  }
  source.AssignTo(nullptr, 0, 0, rfNone);
  TIEBitmap half;
  IE_SKIP_IF_PENDING(source.AssignTo(&half, 0.5, rfNone));
  EXPECT_EQ(half.Width(), 20);
  EXPECT_EQ(half.Height(), 10);
}

// ---- Saved states --------------------------------------------------------------------

TEST_F(AssignTest, RestoreStateBringsBackPixelsAlphaAndModified) {
  TIEBitmap b(20, 10, ie24RGB, 0.0);
  Mark(b);
  b.AlphaChannel()->Fill(30.0);
  b.SetModified(false);
  int changes = 0;
  b.SetOnChanged([&](TObject*) { ++changes; });
  b.SaveState();
  EXPECT_GE(changes, 1);  // the container goes on with a fresh copy
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 20, 10));
  b.Fill(double(clWhite));
  b.AlphaChannel()->Fill(255.0);
  b.SetWidth(5);
  b.RestoreState();
  ASSERT_EQ(b.Width(), 20);
  EXPECT_TRUE(ShowsMarkers(b, 0, 0, 0, 0, 20, 10));
  EXPECT_EQ(AlphaAt(b, 19, 9), 30);
  EXPECT_FALSE(b.Modified());
  // Without a saved state nothing changes.
  b.Fill(0.0);
  b.RestoreState();
  EXPECT_EQ(RgbAt(b, 3, 3), MakeRGB(0, 0, 0));
}

TEST_F(AssignTest, SavedStatesAreAStack) {
  TIEBitmap b(4, 4, ie8g, 1.0);
  b.SaveState();
  b.Fill(2.0);
  b.SaveState();
  b.Fill(3.0);
  b.RestoreState();
  EXPECT_EQ(ByteAt(b, 0, 0), 2);
  b.RestoreState();
  EXPECT_EQ(ByteAt(b, 0, 0), 1);
}

TEST_F(AssignTest, SaveStateKeepsAFileImageInAFile) {
  TIEBitmap b;
  b.SetMinFileSize(0);
  ASSERT_TRUE(b.Allocate(30, 30, ie24RGB));
  WritePattern(b);
  b.SaveState();
  EXPECT_EQ(b.Location(), ieFile);
  b.Fill(0.0);
  b.RestoreState();
  EXPECT_EQ(b.Location(), ieFile);
  EXPECT_TRUE(HasPattern(b));
}

// ---- Regions of interest -------------------------------------------------------------

TEST_F(AssignTest, RegionIsNormalisedAndWrittenBackWhenFreed) {
  TIEBitmap image(100, 100, ie24RGB, 0.0);
  Mark(image);
  {
    std::unique_ptr<TIEBitmap> region = image.CreateROIBitmap(TRect(50, 50, 10, 10), ieNull, false);
    ASSERT_EQ(region->Width(), 41);
    ASSERT_EQ(region->Height(), 41);
    EXPECT_TRUE(ShowsMarkers(*region, 0, 0, 10, 10, 41, 41));
    static_cast<TRGB*>(region->GetScanline(10))[10] = MakeRGB(1, 2, 3);
    EXPECT_EQ(RgbAt(image, 20, 20), Marker(20, 20));  // nothing written until the region goes
  }
  EXPECT_EQ(RgbAt(image, 20, 20), MakeRGB(1, 2, 3));
  EXPECT_EQ(RgbAt(image, 21, 20), Marker(21, 20));
  EXPECT_EQ(RgbAt(image, 9, 9), Marker(9, 9));
}

TEST_F(AssignTest, RegionInAnotherFormatComesBackInTheImagesFormat) {
  TIEBitmap image(10, 10, ie24RGB, 0.0);
  {
    std::unique_ptr<TIEBitmap> region = image.CreateROIBitmap(TRect(2, 2, 4, 4), ie8g, false);
    ASSERT_EQ(region->PixelFormat(), ie8g);
    region->Fill(100.0);
  }
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
  EXPECT_EQ(RgbAt(image, 3, 3), MakeRGB(100, 100, 100));
  EXPECT_EQ(RgbAt(image, 5, 5), MakeRGB(0, 0, 0));
}

TEST_F(AssignTest, RegionReachingBeforeTheImageKeepsEveryPixelInPlace) {
  TIEBitmap image(6, 6, ie24RGB, 0.0);
  Mark(image);
  {
    std::unique_ptr<TIEBitmap> region = image.CreateROIBitmap(TRect(-2, -2, 1, 1), ieNull, false);
    ASSERT_EQ(region->Width(), 4);
    EXPECT_TRUE(ShowsMarkers(*region, 2, 2, 0, 0, 2, 2));
    static_cast<TRGB*>(region->GetScanline(3))[3] = MakeRGB(9, 9, 9);
  }
  EXPECT_EQ(RgbAt(image, 1, 1), MakeRGB(9, 9, 9));
  EXPECT_TRUE(ShowsMarkers(image, 0, 0, 0, 0, 1, 1));
  EXPECT_TRUE(ShowsMarkers(image, 2, 0, 2, 0, 4, 6));
}

TEST_F(AssignTest, CompositingRegionIsMergedByItsAlpha) {
  TIEBitmap image(8, 8, ie24RGB, 0.0);
  Mark(image);
  {
    std::unique_ptr<TIEBitmap> region = image.CreateROIBitmap(TRect(2, 2, 5, 5), ie24RGB, true);
    ASSERT_EQ(region->PixelFormat(), ie32RGB);
    ASSERT_EQ(region->Width(), 4);
    EXPECT_EQ(static_cast<TRGBA*>(region->GetScanline(1))[1], (TRGBA{0, 0, 0, 0}));
    static_cast<TRGBA*>(region->GetScanline(0))[0] = TRGBA{0, 0, 255, 255};
    static_cast<TRGBA*>(region->GetScanline(0))[1] = TRGBA{0, 255, 0, 128};
  }
  EXPECT_EQ(RgbAt(image, 2, 2), MakeRGB(255, 0, 0));
  const TRGB half = RgbAt(image, 3, 2);
  const TRGB old = Marker(3, 2);
  EXPECT_GT(half.g, old.g);
  EXPECT_LT(half.g, 255);
  EXPECT_EQ(RgbAt(image, 4, 4), Marker(4, 4));  // transparent: unchanged
  EXPECT_EQ(image.AlphaChannelOpt(), nullptr);  // none before, none after
}

TEST_F(AssignTest, RegionOfAPalettedImageKeepsTheImagesPalette) {
  TIEBitmap image(4, 4, ie8p, 0.0);
  image.SetPalette(0, MakeRGB(0, 0, 0));
  image.SetPalette(1, MakeRGB(255, 0, 0));
  image.SetPalette(2, MakeRGB(0, 255, 0));
  const TRGB palette2 = image.GetPalette(2);
  {
    std::unique_ptr<TIEBitmap> region = image.CreateROIBitmap(TRect(1, 1, 2, 2), ie24RGB, false);
    static_cast<TRGB*>(region->GetScanline(0))[0] = MakeRGB(0, 250, 0);
    static_cast<TRGB*>(region->GetScanline(1))[1] = MakeRGB(240, 10, 0);
  }
  EXPECT_EQ(ByteAt(image, 1, 1), 2);
  EXPECT_EQ(ByteAt(image, 2, 2), 1);
  EXPECT_EQ(ByteAt(image, 2, 1), 0);
  EXPECT_EQ(ByteAt(image, 0, 0), 0);
  EXPECT_EQ(image.GetPalette(2), palette2);
}

TEST_F(AssignTest, RegionCanvasDrawsInImageCoordinatesAndWritesBackWhenFreed) {
  TIEBitmap image(100, 100, ie24RGB, 0.0);
  Mark(image);
  TIECanvas* canvas = image.CreateROICanvas(TRect(50, 50, 10, 10), false, true, false);
  ASSERT_NE(canvas, nullptr);
  auto* region = dynamic_cast<TIEBitmap*>(canvas->ROIBitmap());
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->Width(), 41);
  EXPECT_EQ(canvas->Owner(), canvas->ROIBitmap());
  canvas->Brush()->Color = TColor(0x0000FF);  // red
  canvas->FillRect(20, 20, 21, 21);
  EXPECT_EQ(RgbAt(image, 20, 20), Marker(20, 20));  // the image changes only when the canvas goes
  delete canvas;
  EXPECT_EQ(RgbAt(image, 20, 20), MakeRGB(255, 0, 0));
  EXPECT_EQ(RgbAt(image, 21, 21), Marker(21, 21));
  EXPECT_EQ(RgbAt(image, 19, 20), Marker(19, 20));
}

TEST_F(AssignTest, CompositingRegionCanvasKeepsWhatItDidNotDraw) {
  TIEBitmap image(20, 20, ie24RGB, 0.0);
  Mark(image);
  TIECanvas* canvas = image.CreateROICanvas(false, true, true);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->CompositingMode(), ieCompositingModeSourceCopy);
  canvas->Brush()->Color = TColor(0x00FF00);
  canvas->FillRect(5, 5, 7, 7);
  delete canvas;
  EXPECT_EQ(RgbAt(image, 5, 5), MakeRGB(0, 255, 0));
  EXPECT_EQ(RgbAt(image, 6, 6), MakeRGB(0, 255, 0));
  EXPECT_EQ(RgbAt(image, 7, 7), Marker(7, 7));
  EXPECT_EQ(RgbAt(image, 0, 0), Marker(0, 0));
  EXPECT_EQ(image.AlphaChannelOpt(), nullptr);
}

TEST_F(AssignTest, ImageCanvasIsOwnedAndLivesUntilThePixelsGo) {
  TIEBitmap image(10, 10, ie24RGB, 0.0);
  TIECanvas* canvas = image.IECanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Owner(), &image);
  EXPECT_TRUE(canvas->AntiAlias());
  EXPECT_EQ(image.IECanvas(), canvas);
  canvas->Brush()->Color = TColor(0xFF0000);  // blue
  canvas->FillRect(0, 0, 2, 2);
  EXPECT_EQ(RgbAt(image, 1, 1), MakeRGB(0, 0, 255));
  // New pixels get a new canvas over them: drawing reaches the new image.
  ASSERT_TRUE(image.Allocate(4, 4, ie24RGB));
  image.Fill(0.0);
  canvas = image.IECanvas();
  ASSERT_NE(canvas, nullptr);
  canvas->Brush()->Color = TColor(0xFF0000);
  canvas->FillRect(3, 3, 4, 4);
  EXPECT_EQ(RgbAt(image, 3, 3), MakeRGB(0, 0, 255));
  EXPECT_EQ(RgbAt(image, 2, 2), MakeRGB(0, 0, 0));
}

// ---- The platform-bitmap cache --------------------------------------------------------

TEST_F(AssignTest, TempBitmapIsCachedPerIdentifier) {
  TIEBitmap image(40, 20, ie24RGB, 0.0);
  TBitmap* first = nullptr;
  IE_SKIP_IF_PENDING(first = image.GetAsTempBitmap(1, 0, 0, 1.0));
  EXPECT_EQ(first->Width(), 40);
  EXPECT_EQ(image.GetAsTempBitmap(1, 0, 0, 1.0), first);
  TBitmap* other = image.GetAsTempBitmap(2, 0, 0, 1.0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Width(), 40);
  TBitmap* small = image.GetAsTempBitmap(2, 10, 10, 1.0);
  EXPECT_EQ(small->Width(), 10);
  EXPECT_EQ(small->Height(), 5);
}

}  // namespace
