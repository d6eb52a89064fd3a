// Rectangle copy and merge between containers: the clipping, the ellipse,
// the pairs of pixel formats that copy, the palette and alpha rules, the five
// merge rules and the choice of inputs of a join.
#include "imaging/container/ie_bitmap.h"

#include "container_test_support.h"
#include "placed_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pixel (x, y) of a coordinate image: r = x, g = y, b = 1 (never black).
TRGB Coord(int32_t x, int32_t y) { return TRGB{1, uint8_t(y), uint8_t(x)}; }

void PaintCoords(TIEBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixels_ie24RGB(x, y, Coord(x, y));
}


class CopyRectTest : public ContainerSettingsTest {};

// ---- Clipping ----------------------------------------------------------------------

struct ClipCase {
  const char* Name;
  int32_t SrcX, SrcY, DstX, DstY, RectWidth, RectHeight;
  // What lands: source start, destination start and size (Width 0: nothing).
  int32_t FromX, FromY, ToX, ToY, Width, Height;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.Name; }

class CopyClipTest : public CopyRectTest, public ::testing::WithParamInterface<std::tuple<ClipCase, TIELocation>> {};

// A 30 x 20 coordinate image copied into a black 25 x 16 one.
TEST_P(CopyClipTest, CopiesExactlyTheOverlap) {
  const auto& [c, where] = GetParam();
  TIEBitmap src, dst;
  Place(src, 30, 20, ie24RGB, where);
  PaintCoords(src);
  Place(dst, 25, 16, ie24RGB, where);
  ChangeCounter changes(dst);
  src.CopyRectTo(&dst, c.SrcX, c.SrcY, c.DstX, c.DstY, c.RectWidth, c.RectHeight);
  EXPECT_EQ(changes.Count, 1);
  for (int32_t y = 0; y < dst.Height(); ++y)
    for (int32_t x = 0; x < dst.Width(); ++x) {
      const bool inside = x >= c.ToX && x < c.ToX + c.Width && y >= c.ToY && y < c.ToY + c.Height;
      const TRGB expected = inside ? Coord(c.FromX + x - c.ToX, c.FromY + y - c.ToY) : TRGB{};
      ASSERT_EQ(dst.GetPixels_ie24RGB(x, y), expected) << "at " << x << ", " << y;
    }
}

const ClipCase kClipCases[] = {
    {"Inside", 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7, 8},
    {"NegativeDestStartShiftsTheSource", 0, 0, -5, 0, 20, 3, 5, 0, 0, 0, 15, 3},
    {"NegativeDestRow", 2, 1, 0, -2, 4, 5, 2, 3, 0, 0, 4, 3},
    {"CutAtDestRightAndBottom", 0, 0, 20, 12, 10, 10, 0, 0, 20, 12, 5, 4},
    {"CutAtSourceRightAndBottom", 26, 17, 0, 0, 10, 10, 26, 17, 0, 0, 4, 3},
    // A start outside either image copies nothing (no clamped last column).
    {"DestStartBeyondWidth", 0, 0, 25, 0, 5, 5, 0, 0, 0, 0, 0, 0},
    {"DestStartBeyondHeight", 0, 0, 0, 40, 5, 5, 0, 0, 0, 0, 0, 0},
    {"SourceStartBeyondWidth", 30, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0},
    {"AllLeftOfTheDest", 0, 0, -10, 0, 10, 5, 0, 0, 0, 0, 0, 0},
    // A negative source start moves the destination start as much.
    {"NegativeSourceStart", -2, -1, 3, 3, 6, 4, 0, 0, 5, 4, 4, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, CopyClipTest,
                         ::testing::Combine(::testing::ValuesIn(kClipCases), ::testing::Values(ieMemory, ieFile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == ieFile ? "InFile" : "InMemory");
                         });

TEST_F(CopyRectTest, AnEmptyRectangleDoesNothingAtAll) {
  TIEBitmap src, dst;
  Place(src, 4, 4, ie24RGB, ieMemory, double(clWhite));
  Place(dst, 4, 4, ie24RGB);
  ChangeCounter changes(dst);
  src.CopyRectTo(&dst, 0, 0, 0, 0, 0, 4);
  src.CopyRectTo(&dst, 0, 0, 0, 0, 4, -1);
  EXPECT_EQ(changes.Count, 0);
  EXPECT_TRUE(dst.IsAllBlack());
}

TEST_F(CopyRectTest, OtherFormatPairsCopyNothingButReport) {
  TIEBitmap grey, rgb;
  Place(grey, 4, 4, ie8g, ieMemory, 200);
  Place(rgb, 4, 4, ie24RGB);
  ChangeCounter changes(rgb);
  grey.CopyRectTo(&rgb, 0, 0, 0, 0, 4, 4);
  EXPECT_TRUE(rgb.IsAllBlack());
  EXPECT_EQ(changes.Count, 1);
}

TEST_F(CopyRectTest, CopyOntoItselfActsLikeAMove) {
  for (TIELocation where : {ieMemory, ieFile}) {
    TIEBitmap b;
    Place(b, 8, 8, ie24RGB, where);
    PaintCoords(b);
    // Down and right, then up and left: rows must not be read after being written.
    b.CopyRectTo(&b, 0, 0, 2, 3, 5, 5);
    for (int32_t y = 3; y < 8; ++y)
      for (int32_t x = 2; x < 7; ++x) ASSERT_EQ(b.GetPixels_ie24RGB(x, y), Coord(x - 2, y - 3)) << x << ", " << y;
    PaintCoords(b);
    b.CopyRectTo(&b, 3, 2, 0, 0, 5, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(b.GetPixels_ie24RGB(x, y), Coord(x + 3, y + 2)) << x << ", " << y;
  }
}

// ---- The ellipse ----------------------------------------------------------------------

TEST_F(CopyRectTest, EllipticalCopyTakesTheCentredSpanOfEveryRow) {
  TIEBitmap src, dst;
  Place(src, 10, 10, ie8g, ieMemory, 9);
  Place(dst, 12, 10, ie8g);
  src.CopyToEx(&dst, 0, 0, 1, 0, 10, 10, false, iemmReplaceWithSrc, true);
  // t(i) = Round(10 Sqrt(1 - 4 (i + 1 - 5.5)^2 / 121)), from (10 - t) div 2.
  const int32_t span[10] = {6, 8, 9, 10, 10, 10, 10, 9, 8, 6};
  for (int32_t y = 0; y < 10; ++y) {
    const int32_t from = 1 + (10 - span[y]) / 2;
    for (int32_t x = 0; x < 12; ++x) {
      const bool copied = x >= from && x < from + span[y];
      ASSERT_EQ(At<uint8_t>(dst, x, y), copied ? 9 : 0) << "at " << x << ", " << y;
    }
  }
}

// ---- 1-bit pixels -------------------------------------------------------------------

TEST_F(CopyRectTest, OneBitRowsCopyBitExactly) {
  TIEBitmap src, dst;
  Place(src, 20, 2, ie1g);
  Place(dst, 20, 2, ie1g);
  // Source row 0: pixels 3, 4 and 9 white; destination all white.
  static_cast<uint8_t*>(src.GetScanline(0))[0] = 0x18;
  static_cast<uint8_t*>(src.GetScanline(0))[1] = 0x40;
  for (int32_t y = 0; y < 2; ++y) std::memset(dst.GetScanline(y), 0xFF, 3);
  src.CopyRectTo(&dst, 2, 0, 5, 0, 9, 1);  // source 2..10 to destination 5..13
  for (int32_t x = 0; x < 20; ++x) {
    const bool inRun = x >= 5 && x <= 13;
    const bool expected = inRun ? src.GetPixels_ie1g(x - 3, 0) : true;
    EXPECT_EQ(dst.GetPixels_ie1g(x, 0), expected) << "pixel " << x;
    EXPECT_TRUE(dst.GetPixels_ie1g(x, 1));
  }
}

TEST_F(CopyRectTest, OneBitIntoRGBBecomesBlackAndWhite) {
  TIEBitmap src, dst;
  Place(src, 9, 1, ie1g);
  static_cast<uint8_t*>(src.GetScanline(0))[1] = 0x80;  // pixel 8 white
  Place(dst, 4, 1, ie24RGB, ieMemory, double(clRed));
  src.CopyRectTo(&dst, 6, 0, 1, 0, 3, 1);
  EXPECT_EQ(At<TRGB>(dst, 0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(At<TRGB>(dst, 1, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(At<TRGB>(dst, 3, 0), (TRGB{255, 255, 255}));
}

// ---- The virtual pixel event --------------------------------------------------------

TEST_F(CopyRectTest, AVirtualSourceIsAskedPixelByPixel) {
  TIEBitmap src, dst;
  // A 32-bit virtual source: its handler writes four bytes a pixel.
  ASSERT_NO_THROW(src.SetOnRenderVirtualPixel([](TObject*, int32_t x, int32_t y, void* out) {
    const TRGBA p{uint8_t(x), uint8_t(y), 77, 200};
    std::memcpy(out, &p, 4);
  }));
  src.Allocate(50, 50, ie32RGB);
  Place(dst, 3, 2, ie24RGB);
  src.CopyRectTo(&dst, 10, 20, 0, 0, 3, 2);
  // Only the colour bytes land, never a fourth byte past the row.
  EXPECT_EQ(At<TRGB>(dst, 2, 1), (TRGB{12, 21, 77}));
  EXPECT_EQ(At<TRGB>(dst, 0, 0), (TRGB{10, 20, 77}));
}

// ---- Palettes ----------------------------------------------------------------------

TEST_F(CopyRectTest, PaletteFollowsOnlyAWholeCopyOrIntoABlackPalette) {
  TIEBitmap src;
  Place(src, 4, 4, ie8p);
  src.SetPalette(1, {10, 20, 30});

  TIEBitmap larger;
  Place(larger, 8, 8, ie8p);
  larger.SetPalette(5, {1, 1, 1});
  src.CopyRectTo(&larger, 0, 0, 0, 0, 4, 4);
  EXPECT_EQ(larger.GetPalette(1), (TRGB{}));  // kept its own
  EXPECT_EQ(larger.GetPalette(5), (TRGB{1, 1, 1}));

  TIEBitmap same;
  Place(same, 4, 4, ie8p);
  same.SetPalette(5, {1, 1, 1});
  src.CopyRectTo(&same, 0, 0, 0, 0, 4, 4);
  EXPECT_EQ(same.GetPalette(1), (TRGB{10, 20, 30}));
  EXPECT_EQ(same.GetPalette(5), (TRGB{}));

  TIEBitmap black;
  Place(black, 8, 8, ie8p);
  src.CopyRectTo(&black, 1, 1, 3, 3, 2, 2);
  EXPECT_EQ(black.GetPalette(1), (TRGB{10, 20, 30}));
}

// ---- Alpha -----------------------------------------------------------------------------

TEST_F(CopyRectTest, AlphaComesAlongWhenAsked) {
  TIEBitmap src, dst;
  Place(src, 4, 4, ie24RGB);
  src.AlphaChannel()->Fill(100.0);
  src.AlphaChannel()->SetFull(false);
  Place(dst, 4, 4, ie24RGB);

  src.CopyRectTo(&dst, 0, 0, 1, 1, 2, 2, false);
  EXPECT_FALSE(dst.HasAlphaChannel(false));

  src.CopyRectTo(&dst, 0, 0, 1, 1, 2, 2, true);
  ASSERT_TRUE(dst.HasAlphaChannel(false));
  EXPECT_EQ(dst.GetAlpha(1, 1), 100);
  EXPECT_EQ(dst.GetAlpha(2, 2), 100);
  EXPECT_EQ(dst.GetAlpha(0, 0), 255);
  EXPECT_EQ(dst.GetAlpha(3, 3), 255);
  EXPECT_FALSE(dst.AlphaChannelOpt()->Full());
}

TEST_F(CopyRectTest, AlphaMergedByTheGivenRule) {
  TIEBitmap src, dst;
  Place(src, 2, 1, ie24RGB);
  src.AlphaChannel()->Fill(100.0);
  Place(dst, 2, 1, ie24RGB);
  dst.AlphaChannel()->Fill(50.0);
  dst.SetAlpha(1, 0, 150);
  src.CopyToEx(&dst, 0, 0, 0, 0, 2, 1, true, iemmMax, false);
  EXPECT_EQ(dst.GetAlpha(0, 0), 100);
  EXPECT_EQ(dst.GetAlpha(1, 0), 150);
}

// ---- Merging 8-bit values ------------------------------------------------------------

struct MergeCase {
  const char* Name;
  TIEMergeMethod Method;
  double Percent;
  uint8_t Source, Dest, Result;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.Name; }

class MergeRectRuleTest : public CopyRectTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeRectRuleTest, GivesTheRulesValue) {
  const MergeCase& c = GetParam();
  TIEBitmap src, dst;
  Place(src, 1, 1, ie8g, ieMemory, c.Source);
  Place(dst, 1, 1, ie8g, ieMemory, c.Dest);
  ChangeCounter changes(dst);
  src.MergeRectTo(&dst, 0, 0, 0, 0, 1, 1, c.Method, c.Percent, false);
  EXPECT_EQ(At<uint8_t>(dst, 0, 0), c.Result);
  EXPECT_EQ(changes.Count, 1);
}

const MergeCase kMergeCases[] = {
    {"Max", iemmMax, 1.0, 30, 20, 30},
    {"Min", iemmMin, 1.0, 30, 20, 20},
    {"AddHalfTiesToEven", iemmAdd, 0.5, 101, 200, 250},  // Round(50.5) = 50
    {"AddClamps", iemmAdd, 1.0, 100, 200, 255},
    {"Subtract", iemmSubtract, 1.0, 30, 200, 170},
    {"SubtractClamps", iemmSubtract, 1.0, 201, 200, 0},
    {"ReplaceScales", iemmReplaceWithSrc, 0.5, 99, 7, 50},  // Round(49.5) = 50
    {"ReplaceKeepsUnderZero", iemmReplaceWithSrc, 1.0, 0, 77, 77},
    // Factors outside 0 .. 1 stay inside the byte range instead of wrapping.
    {"ReplaceAboveRangeClamps", iemmReplaceWithSrc, 2.0, 200, 7, 255},
    {"AddNegativeFactorClamps", iemmAdd, -1.0, 200, 100, 0},
    {"SubtractNegativeFactorClamps", iemmSubtract, -1.0, 200, 100, 255},
};

INSTANTIATE_TEST_SUITE_P(Golden, MergeRectRuleTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CopyRectTest, EllipticalMergeSkipsTheCorners) {
  TIEBitmap src, dst;
  Place(src, 5, 5, ie8g, ieMemory, 200);
  Place(dst, 5, 5, ie8g, ieMemory, 10);
  src.MergeRectTo(&dst, 0, 0, 0, 0, 5, 5, iemmMax, 1.0, true);
  EXPECT_EQ(At<uint8_t>(dst, 0, 0), 10);
  EXPECT_EQ(At<uint8_t>(dst, 4, 4), 10);
  EXPECT_EQ(At<uint8_t>(dst, 2, 2), 200);
  EXPECT_EQ(At<uint8_t>(dst, 2, 0), 200);
}

TEST_F(CopyRectTest, MergingLowersFullOnlyWhenAValueFalls) {
  TIEBitmap src, dst;
  Place(src, 2, 2, ie8g, ieMemory, 255);
  Place(dst, 2, 2, ie8g, ieMemory, 255);
  dst.SetFull(true);
  src.MergeRectTo(&dst, 0, 0, 0, 0, 2, 2, iemmMax, 1.0, false);
  EXPECT_TRUE(dst.Full());
  src.MergeRectTo(&dst, 0, 0, 1, 1, 1, 1, iemmSubtract, 0.5, false);
  EXPECT_FALSE(dst.Full());
}

TEST_F(CopyRectTest, MergingOtherFormatsGoesToTheAlphaChannel) {
  TIEBitmap a, b;
  Place(a, 3, 3, ie24RGB, ieMemory, double(clWhite));
  Place(b, 3, 3, ie24RGB);
  a.MergeRectTo(&b, 0, 0, 0, 0, 3, 3, iemmMax, 1.0, false);
  EXPECT_TRUE(b.HasAlphaChannel(false));
  EXPECT_TRUE(b.IsAllBlack());
  EXPECT_TRUE(b.AlphaChannelOpt()->SyncFull());

  TIEBitmap grey;
  Place(grey, 3, 3, ie8g, ieMemory, 40);
  grey.MergeRectTo(&b, 0, 0, 1, 1, 2, 2, iemmMax, 1.0, false);
  EXPECT_EQ(b.GetAlpha(0, 0), 255);
  EXPECT_EQ(b.GetAlpha(2, 2), 40);
}

TEST_F(CopyRectTest, AlphaRectMergeUsesBothChannels) {
  TIEBitmap src, dst;
  Place(src, 2, 2, ie24RGB);
  src.AlphaChannel()->Fill(60.0);
  Place(dst, 2, 2, ie24RGB);
  ChangeCounter changes(dst);
  src.MergeAlphaRectTo(&dst, 0, 0, 0, 0, 2, 2, iemmMin, 1.0);
  EXPECT_EQ(dst.GetAlpha(1, 1), 60);
  EXPECT_EQ(changes.Count, 1);
}

// ---- Joining --------------------------------------------------------------------------

TEST_F(CopyRectTest, JoiningWithoutASourceJoinsACopyOfThisImage) {
  TIEBitmap b, below;
  Place(b, 4, 2, ie24RGB, ieMemory, double(clRed));
  Place(below, 4, 3, ie24RGB, ieMemory, double(clBlue));
  ChangeCounter changes(b);
  EXPECT_EQ(b.JoinBitmaps(nullptr, &below, true, clBlack, false, 0.99, false, 1.0), 0);
  ASSERT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Height(), 5);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(At<TRGB>(b, 3, 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(At<TRGB>(b, 0, 2), (TRGB{255, 0, 0}));
  EXPECT_GE(changes.Count, 1);

  // This image twice, side by side.
  TIEBitmap twice;
  Place(twice, 2, 2, ie24RGB, ieMemory, double(clLime));
  twice.JoinBitmaps(&twice, nullptr, false, clBlack, false, 0.99, false, 1.0);
  EXPECT_EQ(twice.Width(), 4);
  EXPECT_EQ(At<TRGB>(twice, 3, 1), (TRGB{0, 255, 0}));
}

}  // namespace
