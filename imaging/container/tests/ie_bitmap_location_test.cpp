#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

namespace {

using Access = TIEBitmapStorageAccess;

class LocationTest : public ContainerSettingsTest {};

TEST_F(LocationTest, FileRequestOfASmallImageKeepsItWhereItIs) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(8, 8, ie24RGB));
  ASSERT_EQ(b.Location(), ieMemory);
  WritePattern(b);
  void* row = b.GetScanline(3);
  b.SetLocation(ieFile);
  EXPECT_EQ(b.Location(), ieMemory);
  EXPECT_EQ(b.GetScanline(3), row);  // nothing was copied
  EXPECT_TRUE(HasPattern(b));
}

struct MoveCase {
  const char* Name;
  TIEPixelFormat Format;
  std::vector<TIELocation> Path;  // locations asked for in turn
  std::vector<TIELocation> Reached;
};

class Moves : public LocationTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, PixelsPaletteAndAlphaSurviveEveryMove) {
  const MoveCase& c = GetParam();
  TIEBitmap b;
  b.SetMinFileSize(INT64_MAX);  // memory to start with
  ASSERT_TRUE(b.Allocate(13, 6, c.Format));
  WritePattern(b);
  b.AlphaChannel();
  static_cast<uint8_t*>(b.AlphaChannelOpt()->GetScanline(5))[12] = 42;
  TIEBitmap* alpha = b.AlphaChannelOpt();
  for (size_t i = 0; i < c.Path.size(); ++i) {
    if (c.Path[i] == ieMemory) b.SetMinFileSize(INT64_MAX);
    if (c.Path[i] == ieFile) b.SetMinFileSize(-1);
    b.SetLocation(c.Path[i]);
    ASSERT_EQ(b.Location(), c.Reached[i]) << "step " << i;
    ASSERT_EQ(b.Width(), 13);
    ASSERT_EQ(b.PixelFormat(), c.Format);
    EXPECT_TRUE(HasPattern(b)) << "step " << i;
    EXPECT_EQ(b.AlphaChannelOpt(), alpha);  // the channel object itself moves along
    EXPECT_EQ(b.Origin(), ieboBOTTOMLEFT);
  }
  EXPECT_EQ(static_cast<uint8_t*>(alpha->GetScanline(5))[12], 42);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Moves,
    ::testing::Values(MoveCase{"Rgb24", ie24RGB, {ieFile, ieTBitmap, ieMemory}, {ieFile, ieTBitmap, ieMemory}},
                      MoveCase{"Gray8", ie8g, {ieTBitmap, ieFile, ieMemory}, {ieTBitmap, ieFile, ieMemory}},
                      MoveCase{"Rgb32", ie32RGB, {ieTBitmap, ieMemory}, {ieTBitmap, ieMemory}},
                      MoveCase{"OneBit", ie1g, {ieTBitmap, ieFile}, {ieTBitmap, ieFile}},
                      // A platform bitmap cannot hold 48-bit pixels: they stay where they were.
                      MoveCase{"Rgb48", ie48RGB, {ieFile, ieTBitmap}, {ieFile, ieFile}},
                      MoveCase{"Float", ie32f, {ieTBitmap}, {ieMemory}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LocationTest, PalettedImagesCarryTheirPaletteIntoThePlatformBitmap) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8p, 3.0));
  WritePattern(b);
  b.SetLocation(ieTBitmap);
  ASSERT_EQ(b.Location(), ieTBitmap);
  EXPECT_EQ(b.PixelFormat(), ie8p);
  EXPECT_TRUE(HasPattern(b));
  EXPECT_EQ(Access::Bitmap(b)->PixelFormat(), pf8bit);
}

struct PlatformFormatCase {
  TIEPixelFormat Requested;
  bool Allocated;
  TIEPixelFormat Held;
};

class PlatformFormats : public LocationTest, public ::testing::WithParamInterface<PlatformFormatCase> {};

TEST_P(PlatformFormats, APlatformBitmapHoldsOnlyItsOwnFormats) {
  const PlatformFormatCase& c = GetParam();
  TIEBitmap b;
  b.SetLocation(ieTBitmap);
  EXPECT_EQ(b.Allocate(5, 5, c.Requested), c.Allocated);
  if (c.Allocated) {
    EXPECT_EQ(b.Location(), ieTBitmap);
    EXPECT_EQ(b.PixelFormat(), c.Held);
    WritePattern(b);
    EXPECT_TRUE(HasPattern(b));
  } else {
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Width(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PlatformFormats,
                         ::testing::Values(PlatformFormatCase{ie1g, true, ie1g}, PlatformFormatCase{ie8p, true, ie8p},
                                           PlatformFormatCase{ie8g, true, ie8g},
                                           PlatformFormatCase{ie16g, true, ie8g},  // held as 8-bit grey
                                           PlatformFormatCase{ie24RGB, true, ie24RGB},
                                           PlatformFormatCase{ie32RGB, true, ie32RGB},
                                           PlatformFormatCase{ie32f, false, ieNull},
                                           PlatformFormatCase{ieCMYK, false, ieNull},
                                           PlatformFormatCase{ie48RGB, false, ieNull},
                                           PlatformFormatCase{ieCIELab, false, ieNull}));

TEST_F(LocationTest, BitAlignmentRelaysRowsInMemory) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(3, 4, ie24RGB));
  WritePattern(b);
  EXPECT_EQ(b.RowLen(), 12);
  b.SetBitAlignment(8);
  EXPECT_EQ(b.BitAlignment(), 8);
  EXPECT_EQ(b.RowLen(), 9);
  EXPECT_TRUE(HasPattern(b));
  // Alignments that are not whole bytes would cut rows short: refused.
  b.SetBitAlignment(12);
  EXPECT_EQ(b.BitAlignment(), 8);
  EXPECT_TRUE(HasPattern(b));
}

TEST_F(LocationTest, BitAlignmentOfANewContainerOnlyMarksAFullReallocation) {
  TIEBitmap b;
  b.SetBitAlignment(8);
  EXPECT_EQ(b.BitAlignment(), 32);  // a new container's place is the file
  EXPECT_TRUE(Access::FullReallocate(b));
}

TEST_F(LocationTest, PlatformBitmapChangedBehindTheContainersBack) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB));
  b.AlphaChannel();
  TBitmap* bitmap = b.VclBitmap();
  ASSERT_EQ(b.Location(), ieTBitmap);
  bitmap->SetSize(12, 20);
  EXPECT_EQ(b.Height(), 20);
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.RowLen(), 36);
  ASSERT_NE(b.AlphaChannelOpt(), nullptr);
  EXPECT_EQ(b.AlphaChannelOpt()->Height(), 20);  // reallocated: its old content is gone
  EXPECT_EQ(b.TBitmapScanlines().size(), 20u);
  EXPECT_EQ(b.GetScanline(19), bitmap->ScanLine(19));
  bitmap->SetPixelFormat(pf32bit);
  EXPECT_EQ(b.PixelFormat(), ie32RGB);
}

TEST_F(LocationTest, GreyColourTableMakesAnEightBitBitmapGrey) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetSize(4, 4);
  TIEBitmap b;
  b.EncapsulateTBitmap(&bitmap, true);
  EXPECT_EQ(b.PixelFormat(), ie8p);
  TRGBQuad grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bitmap.SetDIBColorTable(0, 256, grey);
  bitmap.SetSize(5, 4);  // a change the container notices
  EXPECT_EQ(b.PixelFormat(), ie8g);
}

TEST_F(LocationTest, CanvasDrawingAtTheTopMarksRowZeroForBothOrigins) {
  for (TIEBitmapOrigin origin : {ieboBOTTOMLEFT, ieboTOPLEFT}) {
    TIEBitmap b;
    b.SetLocation(ieTBitmap);
    ASSERT_TRUE(b.Allocate(6, 4, ie24RGB, 0.0));
    Access::SetOrigin(b, origin);
    static_cast<TRGB*>(b.GetScanline(3))[5] = TRGB{1, 2, 3};
    TBitmap* bitmap = b.VclBitmap();
    // The picture is kept while the canvas is put in step with the rows.
    EXPECT_EQ(static_cast<TRGB*>(b.GetScanline(3))[5], (TRGB{1, 2, 3}));
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->Color = clWhite;
    canvas->MoveTo(0, 0);
    canvas->LineTo(6, 0);
    EXPECT_EQ(static_cast<TRGB*>(b.GetScanline(0))[2], (TRGB{255, 255, 255})) << "origin " << int(origin);
    EXPECT_EQ(static_cast<TRGB*>(b.GetScanline(3))[2], (TRGB{0, 0, 0}));
  }
}

TEST_F(LocationTest, CanvasAlphaModeTurnsTheImageIntoAGreyPlatformBitmap) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(4, 4, ie8g, 0.0));
  b.SetCanvasCurrentAlpha(200);
  EXPECT_EQ(b.CanvasCurrentAlpha(), 200);
  EXPECT_EQ(b.Location(), ieTBitmap);
  EXPECT_EQ(b.PixelFormat(), ie8g);
  TCanvas* canvas = b.VclBitmap()->Canvas();
  canvas->FillRect(TRect(0, 0, 2, 2));
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(1))[1], 200);
  EXPECT_EQ(static_cast<uint8_t*>(b.GetScanline(3))[3], 0);
}

}  // namespace
