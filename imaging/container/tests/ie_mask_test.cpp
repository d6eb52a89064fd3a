// The selection mask: storage layout, single pixels, the rectangle and the
// Full flag, whole-mask operations, drawing selections, copies under the
// mask, and the shape and filter helpers it uses.
#include "imaging/container/ie_mask.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/mask_filters.h"
#include "imaging/container/mask_shapes.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/polygons.h"
#include "mask_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kEmpty = TIEMask::kEmptyCoord;

struct Box {
  int32_t X1, Y1, X2, Y2;
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "(" << b.X1 << ", " << b.Y1 << ", " << b.X2 << ", " << b.Y2 << ")";
  }
};
Box RectOf(const TIEMask& m) { return {m.X1(), m.Y1(), m.X2(), m.Y2()}; }
constexpr Box kEmptyBox{kEmpty, kEmpty, 0, 0};

// ---- Storage layout ------------------------------------------------------------

struct RowLenCase {
  int32_t Width, BitsPerPixel;
  int64_t RowLen;
};

class MaskRowLen : public ::testing::TestWithParam<RowLenCase> {};

TEST_P(MaskRowLen, RowsArePaddedToFourBytes) {
  const RowLenCase& c = GetParam();
  TIEMask m;
  m.AllocateBits(c.Width, 3, c.BitsPerPixel, -1, true);
  EXPECT_EQ(m.RowLen(), c.RowLen);
}

INSTANTIATE_TEST_SUITE_P(Widths, MaskRowLen,
                         ::testing::Values(RowLenCase{10, 1, 4}, RowLenCase{32, 1, 4}, RowLenCase{33, 1, 8},
                                           RowLenCase{4, 8, 4}, RowLenCase{10, 8, 12}, RowLenCase{0, 8, 0}));

TEST(MaskStorage, RowsAreBottomUpAndBitsMostSignificantFirst) {
  auto m = MakeMask(10, 3, 1);
  m->SetPixel(9, 0, 1);
  m->SetPixel(0, 2, 1);
  const uint8_t* bits = m->Bits();
  // Row 0 (top) is the last row of the block.
  EXPECT_EQ(bits[2 * 4 + 1], 0x40);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(m->GetScanline(0), bits + 8);
  EXPECT_EQ(m->ScanLine(2), bits);
  EXPECT_EQ(m->GetScanline(3), nullptr);
  EXPECT_EQ(m->GetScanline(-1), nullptr);
}

TEST(MaskStorage, BlockIsAllocatedAtTheFirstPixelOperation) {
  auto m = MakeMask(10, 10, 1);
  EXPECT_TRUE(m->IsEmpty());
  EXPECT_FALSE(m->HasBits());
  // Asking whether a point is inside allocates nothing.
  EXPECT_FALSE(m->IsPointInside(3, 3));
  EXPECT_FALSE(m->HasBits());
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(m->GetPixel(x, y), 0);
  EXPECT_TRUE(m->HasBits());
}

TEST(MaskStorage, NewMaskAndHeader) {
  TIEMask m;
  EXPECT_EQ(m.Width(), 0);
  EXPECT_EQ(m.BitsPerPixel(), 0);
  EXPECT_EQ(RectOf(m), kEmptyBox);
  EXPECT_FALSE(m.Full());
  EXPECT_EQ(m.Bits(), nullptr);
  const TBitmapInfoHeader256& h = m.BitmapInfoHeader1();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.Palette[0].rgbRed, 0);
  EXPECT_EQ(h.Palette[1].rgbRed, 255);
  EXPECT_EQ(h.Palette[1].rgbBlue, 255);
}

TEST(MaskStorage, InvalidAllocationChangesNothing) {
  auto m = MakeMask(4, 4, 8, 7);
  EXPECT_THROW(m->AllocateBits(-1, 4, 8, -1, true), EIEException);
  EXPECT_THROW(m->AllocateBits(4, 4, 4, -1, true), EIEException);
  EXPECT_THROW(m->Resize(-3, 2), EIEException);
  EXPECT_EQ(m->Width(), 4);
  EXPECT_EQ(m->GetPixel(3, 3), 7);
}

TEST(MaskStorage, FreeBitsKeepsRectangleAndFull) {
  auto m = MakeMask(4, 4, 8, 255);
  m->SetPixel(1, 1, 255);
  m->FreeBits();
  EXPECT_EQ(m->Width(), 0);
  EXPECT_EQ(m->RowLen(), 0);
  EXPECT_FALSE(m->HasBits());
  EXPECT_EQ(RectOf(*m), (Box{1, 1, 1, 1}));
  EXPECT_TRUE(m->Full());
}

// ---- Single pixels -----------------------------------------------------------------

TEST(MaskPixels, OneBitPixelReadsItsWeight) {
  auto m = MakeMask(10, 10, 1);
  m->SetPixel(3, 4, 1);
  EXPECT_EQ(RectOf(*m), (Box{3, 4, 3, 4}));
  EXPECT_EQ(m->GetPixel(3, 4), 16);
  EXPECT_TRUE(m->IsPointInside(3, 4));
  m->SetPixel(7, 4, 99);
  EXPECT_EQ(m->GetPixel(7, 4), 1);
  m->SetPixel(3, 4, 0);
  EXPECT_EQ(m->GetPixel(3, 4), 0);
  // Clearing never shrinks the rectangle.
  EXPECT_EQ(RectOf(*m), (Box{3, 4, 7, 4}));
}

TEST(MaskPixels, EightBitPixelKeepsTheLowByte) {
  auto m = MakeMask(5, 5, 8);
  m->SetPixel(2, 2, 0x1C8);
  EXPECT_EQ(m->GetPixel(2, 2), 0xC8);
  m->SetPixel(1, 3, 0);
  EXPECT_EQ(RectOf(*m), (Box{2, 2, 2, 2}));
}

TEST(MaskPixels, OutsideIsIgnoredAndReadsZero) {
  auto m = MakeMask(5, 5, 8);
  for (auto [x, y] : std::initializer_list<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {5, 0}, {0, 5},
                                                                      {kEmpty, kEmpty}}) {
    m->SetPixel(x, y, 255);
    EXPECT_EQ(m->GetPixel(x, y), 0);
    EXPECT_FALSE(m->IsPointInside(x, y));
  }
  EXPECT_TRUE(m->IsEmpty());
}

// ---- Full ----------------------------------------------------------------------

TEST(MaskFull, EightBitFullFollowsTheWrites) {
  auto m = MakeMask(6, 6, 8);
  m->Fill(255);
  EXPECT_TRUE(m->SyncFull());
  m->SetPixel(1, 1, 200);
  EXPECT_FALSE(m->Full());
  m->SetPixel(1, 1, 255);
  EXPECT_FALSE(m->Full());
  EXPECT_TRUE(m->SyncFull());
}

struct SyncFullCase {
  const char* Name;
  int32_t Width;
  uint8_t Byte0, Byte1;  // of every row; padding bytes stay 0
  bool Full;
};

class OneBitSyncFull : public ::testing::TestWithParam<SyncFullCase> {};

// Only the bits of the image area count, not the row padding.
TEST_P(OneBitSyncFull, CountsTheImageArea) {
  const SyncFullCase& c = GetParam();
  auto m = MakeMask(c.Width, 3, 1);
  for (int32_t y = 0; y < 3; ++y) {
    m->GetScanline(y)[0] = c.Byte0;
    m->GetScanline(y)[1] = c.Byte1;
  }
  EXPECT_EQ(m->SyncFull(), c.Full);
  EXPECT_EQ(m->Full(), c.Full);
}

INSTANTIATE_TEST_SUITE_P(Golden, OneBitSyncFull,
                         ::testing::Values(SyncFullCase{"TenPixelsSet", 10, 0xFF, 0xC0, true},
                                           SyncFullCase{"TenthPixelClear", 10, 0xFF, 0x80, false},
                                           SyncFullCase{"WholeByteOnly", 8, 0xFF, 0x00, true},
                                           SyncFullCase{"FirstByteNotFull", 10, 0xFE, 0xFF, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Full never claims more than the pixels hold: a 1-bit Fill sets it only for
// a byte of all ones, and clearing pixels ends it.
TEST(MaskFull, OneBitFullIsNeverOverclaimed) {
  auto m = MakeMask(9, 2, 1);
  m->Fill(255);
  EXPECT_TRUE(m->Full());
  m->Fill(1);
  EXPECT_FALSE(m->Full());
  m->Fill(255);
  m->SetPixel(3, 1, 1);
  EXPECT_TRUE(m->Full());
  m->SetPixel(3, 1, 0);
  EXPECT_FALSE(m->Full());
  m->Fill(255);
  // Spans set bits only with 1; any other value clears them.
  m->SetRectangle(0, 0, 8, 1, 1);
  EXPECT_TRUE(m->Full());
  m->SetRectangle(0, 0, 1, 0, 255);
  EXPECT_FALSE(m->Full());
  m->Fill(255);
  m->Empty();
  EXPECT_FALSE(m->Full());
}

// ---- Fill, Empty, SyncRect ---------------------------------------------------------

TEST(MaskWhole, OneBitFillOfOneSelectsEveryEighthPixel) {
  auto m = MakeMask(16, 1, 1);
  m->Fill(1);
  EXPECT_EQ(Picture(*m), ".......#.......#\n");
  // The rectangle is not touched by Fill.
  EXPECT_TRUE(m->IsEmpty());
}

TEST(MaskWhole, EmptyClearsPixelsAndRectangle) {
  auto m = MakeMask(4, 4, 8, 255);
  m->SetRectangle(0, 0, 3, 3, 255);
  m->Empty();
  EXPECT_TRUE(m->IsEmpty());
  EXPECT_EQ(Picture(*m), "....\n....\n....\n....\n");
}

struct SyncRectCase {
  const char* Name;
  int32_t BitsPerPixel;
  std::vector<std::pair<int32_t, int32_t>> Selected;
  Box Expected;
};

class MaskSyncRect : public ::testing::TestWithParam<SyncRectCase> {};

TEST_P(MaskSyncRect, RecomputesExactly) {
  const SyncRectCase& c = GetParam();
  auto m = MakeMask(20, 12, c.BitsPerPixel);
  for (auto [x, y] : c.Selected) m->SetPixel(x, y, 1);
  m->SetX1(0);
  m->SetY1(0);
  m->SetX2(19);
  m->SetY2(11);
  m->SyncRect();
  EXPECT_EQ(RectOf(*m), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskSyncRect,
    ::testing::Values(SyncRectCase{"NoPixels", 1, {}, kEmptyBox},
                      SyncRectCase{"OneBitSpread", 1, {{17, 2}, {3, 9}, {8, 5}}, Box{3, 2, 17, 9}},
                      SyncRectCase{"OneBitLastColumn", 1, {{19, 11}}, Box{19, 11, 19, 11}},
                      SyncRectCase{"EightBitSpread", 8, {{0, 4}, {12, 0}}, Box{0, 0, 12, 4}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Depth changes, resizing, resampling, copies -------------------------------------

TEST(MaskDepth, PartialValuesCountAsSelected) {
  auto m = MakeMask(3, 1, 8);
  m->SetPixel(0, 0, 1);
  m->SetPixel(2, 0, 255);
  m->SetFull(true);
  m->SetBitsPerPixel(1);
  EXPECT_EQ(m->BitsPerPixel(), 1);
  EXPECT_EQ(m->RowLen(), 4);
  EXPECT_EQ(Picture(*m), "#.#\n");
  m->SetBitsPerPixel(8);
  EXPECT_EQ(m->GetPixel(0, 0), 255);
  EXPECT_EQ(m->GetPixel(1, 0), 0);
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 2, 0}));
  EXPECT_TRUE(m->Full());
  // Other depths are ignored without a message.
  m->SetBitsPerPixel(4);
  EXPECT_EQ(m->BitsPerPixel(), 8);
}

TEST(MaskResize, RectangleFollowsTheNewSize) {
  auto m = MakeMask(10, 4, 1);
  for (int32_t y = 0; y < 4; ++y) m->SetPixel(8, y, 1);
  m->Resize(5, 4);
  EXPECT_EQ(RectOf(*m), (Box{4, 0, 4, 3}));
  EXPECT_EQ(Picture(*m), ".....\n.....\n.....\n.....\n");
}

TEST(MaskResize, ContentStaysAtTheTopLeft) {
  auto m = MakeMask(3, 3, 8);
  m->SetPixel(0, 0, 10);
  m->SetPixel(2, 2, 20);
  m->Resize(5, 2);
  EXPECT_EQ(m->RowLen(), 8);
  EXPECT_EQ(m->GetPixel(0, 0), 10);
  EXPECT_EQ(m->GetPixel(2, 1), 0);
  EXPECT_EQ(m->GetPixel(4, 1), 0);
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 2, 1}));
  // Without a block only the row length changes.
  auto n = MakeMask(3, 3, 1);
  n->Resize(40, 1);
  EXPECT_FALSE(n->HasBits());
  EXPECT_EQ(n->RowLen(), 8);
}

TEST(MaskResample, NearestNeighbourTakesEveryOtherPixel) {
  auto m = MakeMask(4, 4, 8);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) m->SetPixel(x, y, 1 + x + 10 * y);
  m->SetFull(true);
  auto r = m->CreateResampledMask(2, 2);
  EXPECT_EQ(r->GetPixel(0, 0), 1);
  EXPECT_EQ(r->GetPixel(1, 0), 3);
  EXPECT_EQ(r->GetPixel(0, 1), 21);
  EXPECT_EQ(r->GetPixel(1, 1), 23);
  // Rectangle (0, 0, 3, 3) over the factor 2.
  EXPECT_EQ(RectOf(*r), (Box{0, 0, 1, 1}));
  EXPECT_TRUE(r->Full());
}

TEST(MaskResample, OneBitAndEmptyRectangle) {
  auto m = MakeMask(4, 2, 1);
  m->GetScanline(0)[0] = 0xA0;  // pixels 0 and 2
  auto r = m->CreateResampledMask(8, 1);
  EXPECT_EQ(Picture(*r), "##..##..\n");
  EXPECT_TRUE(r->IsEmpty());
}

TEST(MaskAssign, CopiesEverything) {
  auto m = MakeMask(7, 3, 1);
  m->SetPixel(6, 2, 1);
  m->SetFull(true);
  TIEMask copy;
  copy.Assign(m.get());
  EXPECT_EQ(copy.BitsPerPixel(), 1);
  EXPECT_EQ(Picture(copy), Picture(*m));
  EXPECT_EQ(RectOf(copy), (Box{6, 2, 6, 2}));
  EXPECT_TRUE(copy.Full());
  copy.Assign(static_cast<TIEMask*>(nullptr));
  copy.Assign(&copy);
  EXPECT_EQ(Picture(copy), Picture(*m));
}

// ---- Negative and Intersect -------------------------------------------------------

TEST(MaskNegative, EmptyRectangleDoesNothing) {
  auto m = MakeMask(4, 1, 1);
  m->GetScanline(0)[0] = 0xF0;
  m->Negative(1);
  EXPECT_EQ(Picture(*m), "####\n");
}

TEST(MaskNegative, PartialValuesBecomeZero) {
  auto m = MakeMask(4, 2, 8);
  m->SetPixel(0, 0, 255);
  m->SetPixel(1, 0, 100);
  m->SetFull(true);
  m->Negative(255);
  EXPECT_EQ(m->GetPixel(0, 0), 0);
  EXPECT_EQ(m->GetPixel(1, 0), 0);
  EXPECT_EQ(m->GetPixel(2, 0), 255);
  EXPECT_EQ(m->GetPixel(3, 1), 255);
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 3, 1}));
  EXPECT_FALSE(m->Full());
}

TEST(MaskNegative, OneBitInverts) {
  auto m = MakeMask(5, 2, 1);
  m->SetRectangle(0, 0, 4, 0, 1);
  m->Negative(1);
  EXPECT_EQ(Picture(*m), ".....\n#####\n");
  EXPECT_EQ(RectOf(*m), (Box{0, 1, 4, 1}));
}

TEST(MaskIntersect, ClearsOutsideAndRecounts) {
  auto m = MakeMask(6, 6, 8, 255);
  m->SetRectangle(0, 0, 5, 5, 255);
  m->Intersect(2, 1, 3, 4);
  EXPECT_EQ(Picture(*m), "......\n..##..\n..##..\n..##..\n..##..\n......\n");
  EXPECT_EQ(RectOf(*m), (Box{2, 1, 3, 4}));
  EXPECT_FALSE(m->Full());
}

// ---- Combination with an alpha channel ------------------------------------------------

TEST(MaskCombine, EightBitTakesTheMinimum) {
  auto m = MakeMask(4, 4, 8, 200);
  m->SetRectangle(0, 0, 3, 3, 200);
  TIEBitmap alpha(2, 2, ie8g, 0.0);
  alpha.SetPixels_ie8(1, 0, 100);
  alpha.SetPixels_ie8(0, 1, 250);
  alpha.SetPixels_ie8(1, 1, 255);
  m->CombineWithAlpha(&alpha, 3, 2, true);
  // Alpha (0, 0) lies on (3, 2); the rest of the alpha is outside the mask.
  EXPECT_EQ(m->GetPixel(3, 2), 0);
  EXPECT_EQ(m->GetPixel(3, 3), 200);
  EXPECT_EQ(m->GetPixel(2, 2), 200);
  m->CombineWithAlpha(&alpha, -1, -1, true);
  EXPECT_EQ(m->GetPixel(0, 0), 200);
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 3, 3}));
}

TEST(MaskCombine, OneBitClearsWhereAlphaIsZero) {
  auto m = MakeMask(3, 1, 1);
  m->SetRectangle(0, 0, 2, 0, 1);
  TIEBitmap alpha(3, 1, ie8g, 0.0);
  alpha.SetPixels_ie8(0, 0, 1);
  alpha.SetPixels_ie8(2, 0, 255);
  m->CombineWithAlpha(&alpha, 0, 0, false);
  EXPECT_EQ(Picture(*m), "#.#\n");
  EXPECT_FALSE(m->Full());
  // Other formats are no alpha: nothing changes.
  TIEBitmap rgb(3, 1, ie24RGB, 0.0);
  m->CombineWithAlpha(&rgb, 0, 0, true);
  EXPECT_EQ(Picture(*m), "#.#\n");
  m->CombineWithAlpha(nullptr, 0, 0, true);
}

// ---- Drawing: rectangles and spans ---------------------------------------------------

TEST(MaskDrawing, RectangleOfZeroWidensTheRectangleOnly) {
  auto m = MakeMask(10, 10, 8);
  m->SetRectangle(Rect(2, 2, 5, 5), 0);
  EXPECT_EQ(RectOf(*m), (Box{2, 2, 5, 5}));
  m->SyncRect();
  EXPECT_TRUE(m->IsEmpty());
}

TEST(MaskDrawing, SpansOfOneBitMasksSetOnlyWithOne) {
  auto m = MakeMask(20, 2, 1);
  m->SetRectangle(0, 0, 19, 1, 1);
  EXPECT_EQ(Picture(*m), "####################\n####################\n");
  m->SetRectangle(2, 0, 17, 0, 255);
  EXPECT_EQ(Picture(*m), "##................##\n####################\n");
}

struct SpanCase {
  const char* Name;
  int32_t x1, y1, x2, y2;
  const char* Picture;
  Box Rect;
};

class MaskSpans : public ::testing::TestWithParam<SpanCase> {};

// Columns are cut at the mask; rows outside it write nothing.
TEST_P(MaskSpans, AreCutToTheMask) {
  const SpanCase& c = GetParam();
  auto m = MakeMask(6, 3, 8);
  m->SetRectangle(c.x1, c.y1, c.x2, c.y2, 255);
  EXPECT_EQ(Picture(*m), c.Picture);
  EXPECT_EQ(RectOf(*m), c.Rect);
}

INSTANTIATE_TEST_SUITE_P(
    Clipping, MaskSpans,
    ::testing::Values(SpanCase{"WhollyLeft", -10, 1, -5, 1, "......\n......\n......\n", Box{0, 1, 0, 1}},
                      SpanCase{"AcrossRight", 4, 0, 100, 0, "....##\n......\n......\n", Box{4, 0, 5, 0}},
                      SpanCase{"AboveTheMask", 1, -5, 2, -2, "......\n......\n......\n", Box{1, 0, 2, 0}},
                      SpanCase{"ThroughTop", 1, -5, 2, 0, ".##...\n......\n......\n", Box{1, 0, 2, 0}},
                      SpanCase{"HugeRows", 0, -2000000000, 0, 2000000000, "#.....\n#.....\n#.....\n",
                               Box{0, 0, 0, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Drawing: ellipses -------------------------------------------------------------

TEST(MaskDrawing, FlatEllipseIsThreePixels) {
  auto m = MakeMask(20, 20, 8);
  m->SetEllipse(10, 10, 2, 0, 255);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_EQ(m->GetPixel(x, y), (y == 10 && x >= 9 && x <= 11) ? 255 : 0) << x << ", " << y;
  EXPECT_EQ(RectOf(*m), (Box{9, 10, 11, 10}));
}

TEST(MaskDrawing, DotEllipseEndsOnItsCentre) {
  auto m = MakeMask(5, 5, 8);
  m->SetEllipse(2, 2, 1, 1, 255);
  EXPECT_EQ(Picture(*m), ".....\n.....\n..#..\n.....\n.....\n");
}

TEST(MaskDrawing, EllipseIsSymmetricAndInsideItsBox) {
  auto m = MakeMask(21, 15, 1);
  m->SetEllipse(10, 7, 16, 10, 1);
  const std::string p = Picture(*m);
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      const bool set = m->GetPixel(x, y) != 0;
      EXPECT_EQ(set, m->GetPixel(20 - x, y) != 0) << p;
      EXPECT_EQ(set, m->GetPixel(x, 14 - y) != 0) << p;
      if (x < 2 || x > 18 || y < 2 || y > 12) {
        EXPECT_FALSE(set) << x << ", " << y << "\n" << p;
      }
    }
  EXPECT_TRUE(m->GetPixel(2, 7) && m->GetPixel(18, 7) && m->GetPixel(10, 2) && m->GetPixel(10, 12)) << p;
  EXPECT_EQ(RectOf(*m), (Box{2, 2, 18, 12}));
}

TEST(MaskDrawing, LargeEllipseDoesNotOverflow) {
  // Half-axes whose error terms leave 32 bits.
  auto m = MakeMask(8, 8, 8);
  m->SetEllipse(4, 4, 4000, 4000, 255);
  EXPECT_TRUE(m->SyncFull());
}

// ---- Drawing: polygons ---------------------------------------------------------------

TEST(MaskPolygon, SquareExcludesRightAndBottomEdges) {
  auto m = MakeMask(6, 6, 8);
  const TPoint square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  m->DrawPolygon(255, square, 4);
  EXPECT_EQ(Picture(*m), "####..\n####..\n####..\n####..\n......\n......\n");
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 3, 3}));
}

TEST(MaskPolygon, DegeneratePolygonWritesNothing) {
  auto m = MakeMask(6, 6, 8);
  const TPoint flat[] = {{0, 2}, {5, 2}, {3, 2}};
  m->DrawPolygon(255, flat, 3);
  EXPECT_TRUE(m->IsEmpty());
  // An earlier selection keeps its rectangle: its pixels are still there.
  m->SetPixel(1, 1, 255);
  m->DrawPolygon(255, flat, 3);
  EXPECT_EQ(RectOf(*m), (Box{1, 1, 1, 1}));
}

TEST(MaskPolygon, SeparatedPolygonsTakeTheirOwnValues) {
  auto m = MakeMask(8, 4, 8);
  const TPoint pts[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {kPointSeparatorClosed, kPointSeparatorClosed},
                        {4, 1}, {7, 1}, {7, 3}, {4, 3}};
  const int32_t alphas[] = {255, 128};
  m->DrawPolygon(1, alphas, 2, pts, 9);
  EXPECT_EQ(m->GetPixel(1, 1), 255);
  EXPECT_EQ(m->GetPixel(5, 2), 128);
  EXPECT_EQ(m->GetPixel(3, 1), 0);
  // A third polygon without its own value takes Alpha.
  const TPoint more[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {kPointSeparatorMoveTo, 0}, {0, 3}, {1, 3}, {1, 4}, {0, 4}};
  m->DrawPolygon(7, alphas, 1, more, 9);
  EXPECT_EQ(m->GetPixel(0, 0), 255);
  EXPECT_EQ(m->GetPixel(0, 3), 7);
}

TEST(MaskPolygon, TriangleAndConcaveShape) {
  auto m = MakeMask(8, 5, 1);
  // A "U": the notch in the middle stays clear under the even-odd rule.
  const TPoint u[] = {{0, 0}, {2, 0}, {2, 3}, {5, 3}, {5, 0}, {7, 0}, {7, 5}, {0, 5}};
  m->DrawPolygon(1, u, 8);
  EXPECT_EQ(Picture(*m), "##...##.\n##...##.\n##...##.\n#######.\n#######.\n");
  EXPECT_FALSE(m->Full());
}

// Rows above the mask are passed over at once; the edges must arrive where
// stepping them row by row takes them: the same polygon moved down into a
// taller mask gives the same rows.
TEST(MaskPolygon, EdgesSteppedAcrossRowsAboveTheMask) {
  const std::vector<TPoint> shape = {{3, -37}, {29, -20}, {21, 19}, {17, 5}, {1, 19}, {-9, -1}};
  for (int32_t depth : {1, 8}) {
    auto cut = MakeMask(30, 20, depth);
    cut->DrawPolygon(depth == 1 ? 1 : 255, shape.data(), int32_t(shape.size()));
    std::vector<TPoint> moved = shape;
    for (TPoint& p : moved) p.Y += 37;
    auto whole = MakeMask(30, 57, depth);
    whole->DrawPolygon(depth == 1 ? 1 : 255, moved.data(), int32_t(moved.size()));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x)
        ASSERT_EQ(cut->GetPixel(x, y) != 0, whole->GetPixel(x, y + 37) != 0) << depth << ": " << x << ", " << y;
    cut->SyncRect();
    EXPECT_FALSE(cut->IsEmpty());
  }
}

TEST(MaskPolygon, FarAwayPointsAreCheap) {
  auto m = MakeMask(4, 4, 8);
  const TPoint far[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000},
                        {-2000000000, 2000000000}};
  m->DrawPolygon(255, far, 4);
  EXPECT_TRUE(m->SyncFull());
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 3, 3}));
}

// ---- Drawing: shapes -----------------------------------------------------------------

TEST(MaskShape, RectangleCoversItsBox) {
  auto m = MakeMask(12, 8, 8);
  m->SetShape(10, 6, 2, 1, iesRectangle, false, 0, 0, false);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_EQ(m->GetPixel(x, y), (x >= 2 && x < 10 && y >= 1 && y < 6) ? 255 : 0) << x << ", " << y;
  EXPECT_EQ(RectOf(*m), (Box{2, 1, 9, 5}));
}

TEST(MaskShape, IsAddedToTheSelection) {
  auto m = MakeMask(10, 10, 1);
  m->SetPixel(0, 9, 1);
  m->SetShape(2, 2, 8, 8, iesEllipse, false, 0, 0, true);
  EXPECT_TRUE(m->GetPixel(0, 9));
  EXPECT_TRUE(m->GetPixel(5, 5));
  EXPECT_FALSE(m->GetPixel(2, 2));
  EXPECT_EQ(RectOf(*m), (Box{0, 2, 7, 9}));
}

TEST(MaskShape, AspectAdjustmentMakesACentredSquare) {
  auto m = MakeMask(30, 10, 8);
  m->SetShape(0, 0, 30, 10, iesEllipse, true, 0, 0, false);
  EXPECT_EQ(RectOf(*m), (Box{10, 0, 19, 9}));
}

TEST(MaskShape, TurnedRectangleIsADiamond) {
  auto m = MakeMask(20, 20, 8);
  m->SetShape(0, 0, 20, 20, iesRectangle, false, 45, 0, false);
  EXPECT_EQ(m->GetPixel(10, 10), 255);
  EXPECT_EQ(m->GetPixel(10, 1), 255);
  EXPECT_EQ(m->GetPixel(1, 1), 0);
  EXPECT_EQ(m->GetPixel(18, 18), 0);
}

TEST(MaskShape, UnknownShapesRaise) {
  auto m = MakeMask(10, 10, 8);
  try {
    m->SetShape(0, 0, 9, 9, TIEShape(124), false, 0, 0, false);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unexpected Shape:124");
  }
}

// The pictograms and curve-table shapes select like the others; the heart
// covers its middle and leaves its top corners.
TEST(MaskShape, PictogramsSelect) {
  auto m = MakeMask(40, 40, 8);
  m->SetShape(0, 0, 40, 40, iesHeart, false, 0, 0, false);
  EXPECT_EQ(m->GetPixel(20, 25), 255);
  EXPECT_EQ(m->GetPixel(1, 1), 0);
  EXPECT_EQ(m->GetPixel(38, 1), 0);
  // The magnifier's lens ring is a hole in the glass.
  auto g = MakeMask(100, 100, 8);
  g->SetShape(0, 0, 100, 100, iesMagnifyingGlass, false, 0, 0, false);
  int selected = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) selected += g->GetPixel(x, y) != 0;
  EXPECT_GT(selected, 500);
}

TEST(ShapeGeometry, PreferredRatiosAndFitting) {
  EXPECT_EQ(ShapePreferredAspectRatio(iesEllipse), 0);
  EXPECT_EQ(ShapePreferredAspectRatio(iesCandy), 2);
  EXPECT_EQ(ShapePreferredAspectRatio(iesStar5), 1);
  EXPECT_EQ(ShapePreferredAspectRatio(TIEShape(124)), 0);
  int32_t x = 10, y = 20, w = 300, h = 100;
  AdjustRectToShapeAspect(x, y, w, h, iesEllipse, 2, 0);
  EXPECT_EQ((Box{x, y, w, h}), (Box{10, 20, 300, 100}));
  AdjustRectToShapeAspect(x, y, w, h, iesEllipse, 1, 0);
  EXPECT_EQ((Box{x, y, w, h}), (Box{110, 20, 100, 100}));
  x = 0, y = 0, w = 100, h = 100;
  AdjustRectToShapeAspect(x, y, w, h, iesCandy, 2, 0);
  EXPECT_EQ((Box{x, y, w, h}), (Box{0, 25, 100, 50}));
  x = 0, y = 0, w = 100, h = 100;
  AdjustRectToShapeAspect(x, y, w, h, iesCandy, 2, 90);
  EXPECT_EQ((Box{x, y, w, h}), (Box{25, 0, 50, 100}));
}

// Which side of its box a shape's tip touches: the point of the outline
// farthest along the direction.
TEST(ShapeGeometry, QuarterTurnsCombineByToggling) {
  auto tip = [](TIEShape s, int32_t angle) {
    const TIEMaskShapeOutline o = IEMaskShapeOutline(s, 0, 0, 100, 100, angle, 0);
    // The arrow tables have one point at the middle of the tip side.
    for (const TDPoint& p : o.Points) {
      if (p.Y == 0 && p.X == 50) return 'U';
      if (p.Y == 100 && p.X == 50) return 'D';
      if (p.X == 0 && p.Y == 50) return 'L';
      if (p.X == 100 && p.Y == 50) return 'R';
    }
    return '?';
  };
  EXPECT_EQ(tip(iesArrowUp, 0), 'U');
  EXPECT_EQ(tip(iesArrowDown, 0), 'D');
  EXPECT_EQ(tip(iesArrowLeft, 0), 'L');
  EXPECT_EQ(tip(iesArrowRight, 0), 'R');
  EXPECT_EQ(tip(iesArrowUp, 90), 'R');
  EXPECT_EQ(tip(iesArrowLeft, 90), 'D');
  EXPECT_EQ(tip(iesArrowUp, -90), tip(iesArrowUp, 270));
  EXPECT_EQ(tip(iesArrowUp, 450), tip(iesArrowUp, 90));
}

TEST(ShapeGeometry, OutlinesFillTheirBox) {
  for (int32_t s = 0; s < kShapeCount; ++s) {
    const TIEMaskShapeOutline o = IEMaskShapeOutline(TIEShape(s), 5, 7, 40, 30, 0, 0);
    // The bolt keeps a square box (below).
    if (o.IsEllipse || s == iesLightningLeft || s == iesLightningRight) continue;
    ASSERT_GE(o.Points.size(), 3u) << s;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const TDPoint& p : o.Points) {
      if (IsDPointSeparator(p)) continue;
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
    EXPECT_NEAR(minX, 5, 1e-9) << s;
    EXPECT_NEAR(maxX, 45, 1e-9) << s;
    EXPECT_NEAR(minY, 7, 1e-9) << s;
    EXPECT_NEAR(maxY, 37, 1e-9) << s;
  }
  EXPECT_THROW(IEMaskShapeOutline(iesEllipseSegment, 0, 0, 9, 9, 0, -400), EIEException);
  // A lightning bolt in a 200 x 100 box takes the middle 100 x 100 square.
  const TIEMaskShapeOutline bolt = IEMaskShapeOutline(iesLightningLeft, 0, 0, 200, 100, 0, 0);
  double minX = 1e9, maxX = -1e9;
  for (const TDPoint& p : bolt.Points) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
  }
  EXPECT_NEAR(minX, 50, 1e-9);
  EXPECT_NEAR(maxX, 150, 1e-9);
  EXPECT_TRUE(IEMaskShapeOutline(iesStar5, 0, 0, 0, 9, 0, 0).Points.empty());
}

// ---- Feathering and the Gaussian blur ------------------------------------------------

// A single white pixel under a Gaussian of radius 1 (taps 4 a side).
TEST(GrayBlur, SinglePixelGolden) {
  TIEBitmap b(9, 9, ie8g, 0.0);
  b.SetPixels_ie8(4, 4, 255);
  IEBlurGrayRect(&b, -5, -5, 100, 100, 1.0);
  const int expected[5][5] = {
      {1, 3, 6, 3, 1}, {3, 15, 25, 15, 3}, {6, 25, 41, 25, 6}, {3, 15, 25, 15, 3}, {1, 3, 6, 3, 1}};
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      const bool inner = x >= 2 && x <= 6 && y >= 2 && y <= 6;
      EXPECT_EQ(b.GetPixels_ie8(x, y), inner ? expected[y - 2][x - 2] : 0) << x << ", " << y;
    }
}

struct BlurCase {
  const char* Name;
  double Radius;
  TIEPixelFormat Format;
  bool Changes;
};

class GrayBlurRadius : public ::testing::TestWithParam<BlurCase> {};

TEST_P(GrayBlurRadius, ChangesOnlyGreyImagesFromRadiusOne) {
  const BlurCase& c = GetParam();
  TIEBitmap b(5, 5, c.Format, 0.0);
  b.SetPixels(2, 2, {255, 255, 255});
  const TRGB before = b.GetPixels(2, 2);
  IEBlurGrayRect(&b, 0, 0, 4, 4, c.Radius);
  EXPECT_EQ(b.GetPixels(2, 2) != before, c.Changes);
}

INSTANTIATE_TEST_SUITE_P(Cases, GrayBlurRadius,
                         ::testing::Values(BlurCase{"HalfDoesNothing", 0.5, ie8g, false},
                                           BlurCase{"NotANumber", std::nan(""), ie8g, false},
                                           BlurCase{"OneBlurs", 1.0, ie8g, true},
                                           BlurCase{"ColourImagesStay", 2.0, ie24RGB, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GrayBlur, UniformStaysUniformForAnyRadius) {
  for (double r : {1.0, 2.0, 10.0, 20.0, 30.0, 1e9}) {
    TIEBitmap b(7, 3, ie8g, 255.0);
    IEBlurGrayRect(&b, 0, 0, 6, 2, r);
    for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(b.GetPixels_ie8(x, 1), 255) << r;
  }
}

TEST(GrayBlur, OnlyTheRectangleChangesAndItsEdgesRepeat) {
  TIEBitmap b(6, 1, ie8g, 0.0);
  for (int32_t x = 0; x < 6; ++x) b.SetPixels_ie8(x, 0, x < 3 ? 0 : 200);
  // A one-row rectangle: the vertical pass leaves it, the horizontal one
  // blurs columns 2..3 only, with the taps beyond them reading 0 and 200.
  IEBlurGrayRect(&b, 2, 0, 3, 0, 1.0);
  EXPECT_EQ(b.GetPixels_ie8(1, 0), 0);
  EXPECT_EQ(b.GetPixels_ie8(4, 0), 200);
  EXPECT_EQ(b.GetPixels_ie8(2, 0), 60);
  EXPECT_EQ(b.GetPixels_ie8(3, 0), 140);
}

TEST(MaskFeathering, SoftensTheEdgeSymmetrically) {
  auto m = MakeMask(20, 20, 8);
  m->SetRectangle(5, 5, 14, 14, 255);
  m->ApplyFeathering(2);
  // Row 10 of a 10 x 10 block under radius 2 (margin 10: the whole mask).
  // Rows are blurred before columns, so the rounding differs slightly
  // between the two directions.
  const int row10[20] = {3, 10, 26, 56, 101, 151, 195, 226, 242, 247, 247, 242, 226, 195, 151, 101, 56, 26, 10, 3};
  const int col10[20] = {3, 10, 26, 56, 100, 151, 195, 225, 241, 247, 247, 241, 225, 195, 151, 100, 56, 26, 10, 3};
  for (int32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(m->GetPixel(i, 10), row10[i]) << i;
    EXPECT_EQ(m->GetPixel(10, i), col10[i]) << i;
  }
  EXPECT_EQ(RectOf(*m), (Box{0, 0, 19, 19}));
}

TEST(MaskFeathering, OneBitMaskAndSmallRadiusStay) {
  auto m = MakeMask(8, 8, 1);
  m->SetRectangle(2, 2, 5, 5, 1);
  const std::string before = Picture(*m);
  m->ApplyFeathering(3);
  EXPECT_EQ(Picture(*m), before);
  auto n = MakeMask(8, 8, 8, 255);
  n->SetRectangle(0, 0, 7, 7, 255);
  n->ApplyFeathering(0.5);
  EXPECT_TRUE(n->Full());
  EXPECT_TRUE(n->SyncFull());
}

// ---- Antialiasing ------------------------------------------------------------------

struct AntialiasCase {
  const char* Name;
  TResampleFilter Filter;
  std::vector<int> Row;  // of every row of a 6 x 3 mask holding 0 0 255 255 255 0
};

class MaskAntialias : public ::testing::TestWithParam<AntialiasCase> {};

TEST_P(MaskAntialias, ResamplesThroughTwiceTheSize) {
  const AntialiasCase& c = GetParam();
  auto m = MakeMask(6, 3, 8);
  m->SetRectangle(2, 0, 4, 2, 255);
  m->ApplyAntiAliasing(c.Filter);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(m->GetPixel(x, y), c.Row[size_t(x)]) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, MaskAntialias,
    ::testing::Values(AntialiasCase{"None", rfNone, {0, 0, 255, 255, 255, 0}},
                      AntialiasCase{"Triangle", rfTriangle, {0, 21, 212, 255, 201, 10}},
                      AntialiasCase{"Mitchell", rfMitchell, {0, 16, 213, 255, 197, 3}},
                      // No kernel here: twice the size and back by area keeps the pixels.
                      AntialiasCase{"FastLinear", rfFastLinear, {0, 0, 255, 255, 255, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MaskAntialiasDepth, OneBitMaskBecomesEightBit) {
  auto m = MakeMask(6, 3, 1);
  m->SetRectangle(2, 0, 4, 2, 1);
  m->ApplyAntiAliasing(rfTriangle);
  EXPECT_EQ(m->BitsPerPixel(), 8);
  EXPECT_EQ(m->GetPixel(1, 1), 21);
  EXPECT_EQ(m->GetPixel(3, 1), 255);
  EXPECT_EQ(RectOf(*m), (Box{1, 0, 5, 2}));
}

TEST(MaskAntialiasDepth, UniformMaskStaysFull) {
  for (TResampleFilter f : {rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear}) {
    auto m = MakeMask(5, 4, 8, 255);
    m->ApplyAntiAliasing(f);
    EXPECT_TRUE(m->Full()) << int(f);
    EXPECT_TRUE(m->SyncFull()) << int(f);
  }
}

// ---- Masks made from images ---------------------------------------------------------

TEST(MaskFromImage, WhiteColourImageGivesSixtyThree) {
  auto* s = IEGetGlobalSettings();
  int32_t r, g, b;
  s->GetColorToGrayCoefficients(r, g, b);
  s->SetRedToGrayCoef(21);
  s->SetGreenToGrayCoef(71);
  s->SetBlueToGrayCoef(8);
  TIEBitmap white(3, 2, ie24RGB, double(clWhite));
  TIEMask m;
  m.Assign(&white, false);
  s->SetRedToGrayCoef(r);
  s->SetGreenToGrayCoef(g);
  s->SetBlueToGrayCoef(b);
  EXPECT_EQ(m.BitsPerPixel(), 8);
  EXPECT_EQ(m.Width(), 3);
  EXPECT_EQ(m.GetPixel(2, 1), 63);
  EXPECT_EQ(RectOf(m), (Box{0, 0, 2, 1}));
  EXPECT_FALSE(m.Full());
}

TEST(MaskFromImage, GreyAndOneBitImagesKeepTheirDepth) {
  TIEBitmap bw(10, 2, ie1g, 0.0);
  bw.SetPixels_ie1g(9, 1, true);
  bw.SetFull(true);
  TIEMask m;
  m.Assign(&bw, false);
  EXPECT_EQ(m.BitsPerPixel(), 1);
  EXPECT_EQ(Picture(m), "..........\n.........#\n");
  EXPECT_TRUE(m.Full());
  // The rectangle is the whole mask whatever the content.
  EXPECT_EQ(RectOf(m), (Box{0, 0, 9, 1}));

  TIEBitmap grey(2, 2, ie8g, 0.0);
  grey.SetPixels_ie8(1, 0, 90);
  m.Assign(&grey, false);
  EXPECT_EQ(m.BitsPerPixel(), 8);
  EXPECT_EQ(m.GetPixel(1, 0), 90);
  m.Assign(static_cast<TIEBitmap*>(nullptr), false);
  EXPECT_EQ(m.GetPixel(1, 0), 90);
}

TEST(MaskFromImage, AdaptedSourceTakesTheMaskSize) {
  TIEBitmap grey(4, 4, ie8g, 0.0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) grey.SetPixels_ie8(x, y, uint8_t(10 * y + x));
  auto m = MakeMask(2, 2, 8);
  m->Assign(&grey, true);
  EXPECT_EQ(m->Width(), 2);
  EXPECT_EQ(m->GetPixel(0, 0), 0);
  EXPECT_EQ(m->GetPixel(1, 0), 2);
  EXPECT_EQ(m->GetPixel(0, 1), 20);
  EXPECT_EQ(m->GetPixel(1, 1), 22);
}

TEST(MaskFromImage, AdaptedSourceIsConvertedToTheMaskDepth) {
  TIEBitmap bw(4, 4, ie1g, 0.0);
  bw.SetPixels_ie1g(2, 2, true);
  auto m = MakeMask(2, 2, 8);
  m->Assign(&bw, true);
  EXPECT_EQ(m->BitsPerPixel(), 8);
  EXPECT_EQ(m->GetPixel(1, 1), 255);
  EXPECT_EQ(m->GetPixel(0, 0), 0);
}

// ---- Images made from masks ------------------------------------------------------

TEST(MaskToImage, RoundTripKeepsDepthPixelsAndFull) {
  for (int32_t depth : {1, 8}) {
    auto m = MakeMask(11, 3, depth);
    m->SetPixel(10, 2, depth == 1 ? 1 : 130);
    m->SetPixel(0, 0, depth == 1 ? 1 : 7);
    m->SetFull(true);
    TIEBitmap b;
    int changes = 0;
    b.SetOnChanged([&](TObject*) { ++changes; });
    b.CopyFromTIEMask(m.get());
    EXPECT_EQ(b.PixelFormat(), depth == 1 ? ie1g : ie8g);
    EXPECT_EQ(b.Width(), 11);
    EXPECT_TRUE(b.Full());
    EXPECT_GE(changes, 1);
    TIEMask back;
    b.CopyToTIEMask(&back);
    EXPECT_EQ(back.BitsPerPixel(), depth);
    EXPECT_EQ(Picture(back), Picture(*m));
    EXPECT_EQ(back.GetPixel(10, 2), m->GetPixel(10, 2));
    EXPECT_TRUE(back.Full());
    // A fresh rectangle: the image knows none.
    EXPECT_TRUE(back.IsEmpty());
  }
}

TEST(MaskToImage, NoMaskFillsOpaqueAndAlphaChannelsStayGrey) {
  TIEBitmap b(3, 3, ie8g, 0.0);
  b.CopyFromTIEMask(nullptr);
  EXPECT_EQ(b.GetPixels_ie8(2, 2), 255);
  auto alpha = TIEBitmap::CreateAsAlphaChannel(2, 2, ieMemory);
  auto m = MakeMask(4, 2, 1);
  m->SetPixel(3, 1, 1);
  alpha->CopyFromTIEMask(m.get());
  EXPECT_EQ(alpha->PixelFormat(), ie8g);
  EXPECT_EQ(alpha->Width(), 4);
  EXPECT_EQ(alpha->GetPixels_ie8(3, 1), 255);
  EXPECT_EQ(alpha->GetPixels_ie8(2, 1), 0);
}

// ---- Copies under the mask ---------------------------------------------------------

TEST(MaskCopy, FullStrengthBlendIsNotQuiteTheSource) {
  auto m = MakeMask(2, 1, 8);
  m->SetRectangle(0, 0, 1, 0, 255);
  TIEBitmap src(2, 1, ie24RGB, double(clWhite)), dst(2, 1, ie24RGB, 0.0);
  m->CopyIEBitmap(&dst, &src, false, false, false);
  EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{254, 254, 254}));
  // Downwards the blend rounds toward minus infinity: 255 + floor(255 * -255 / 256) = 0.
  TIEBitmap black(2, 1, ie24RGB, 0.0), white(2, 1, ie24RGB, double(clWhite));
  m->CopyIEBitmap(&white, &black, false, false, false);
  EXPECT_EQ(white.GetPixels_ie24RGB(1, 0), (TRGB{0, 0, 0}));
}

struct CopyCase {
  const char* Name;
  int32_t MaskDepth;
  TIEPixelFormat Src, Dst;
  bool Copies;
};

class MaskCopyFormats : public ::testing::TestWithParam<CopyCase> {};

TEST_P(MaskCopyFormats, CopyOnlyTheListedPairs) {
  const CopyCase& c = GetParam();
  auto m = MakeMask(3, 3, c.MaskDepth);
  m->SetPixel(1, 1, c.MaskDepth == 1 ? 1 : 255);
  TIEBitmap src(3, 3, c.Src, 0.0), dst(3, 3, c.Dst, 0.0);
  src.SetPixels(1, 1, {200, 200, 200});
  src.SetPixels(0, 0, {200, 200, 200});
  const TRGB before = dst.GetPixels(1, 1);
  m->CopyIEBitmap(&dst, &src, false, false, false);
  EXPECT_EQ(dst.GetPixels(1, 1) != before, c.Copies);
  EXPECT_EQ(dst.GetPixels(0, 0), (TRGB{}));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, MaskCopyFormats,
    ::testing::Values(CopyCase{"OneBitRGB", 1, ie24RGB, ie24RGB, true},
                      CopyCase{"OneBitRGBA", 1, ie32RGB, ie32RGB, true},
                      CopyCase{"OneBitGrey", 1, ie8g, ie8g, true},
                      CopyCase{"OneBitBW", 1, ie1g, ie1g, true},
                      CopyCase{"OneBitWords", 1, ie16g, ie16g, true},
                      CopyCase{"OneBitRGB48", 1, ie48RGB, ie48RGB, true},
                      CopyCase{"OneBitFloat", 1, ie32f, ie32f, true},
                      CopyCase{"OneBitRGBIntoRGBA", 1, ie24RGB, ie32RGB, false},
                      CopyCase{"EightBitRGBIntoRGBA", 8, ie24RGB, ie32RGB, true},
                      CopyCase{"EightBitRGB48", 8, ie48RGB, ie48RGB, false},
                      CopyCase{"EightBitBW", 8, ie1g, ie1g, true},
                      CopyCase{"MixedFormats", 8, ie8g, ie24RGB, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MaskCopy, PaletteFollowsPaletteImages) {
  auto m = MakeMask(2, 2, 1);
  m->SetPixel(0, 0, 1);
  TIEBitmap src(2, 2, ie8p, 0.0), dst(2, 2, ie8p, 0.0);
  src.SetPalette(3, {9, 8, 7});
  src.SetPixels_ie8(0, 0, 3);
  m->CopyIEBitmap(&dst, &src, false, false, false);
  EXPECT_EQ(dst.GetPixels(0, 0), (TRGB{9, 8, 7}));
}

TEST(MaskCopy, OffsetsOfRectangleSizedBitmaps) {
  auto m = MakeMask(10, 10, 1);
  m->SetRectangle(4, 5, 6, 6, 1);
  TIEBitmap full(10, 10, ie8g, 0.0), part(3, 2, ie8g, 0.0);
  full.SetPixels_ie8(4, 5, 11);
  full.SetPixels_ie8(6, 6, 22);
  // Cut out: the destination holds only the rectangle.
  m->CopyIEBitmap(&part, &full, true, false, false);
  EXPECT_EQ(part.GetPixels_ie8(0, 0), 11);
  EXPECT_EQ(part.GetPixels_ie8(2, 1), 22);
  // Pasted back at the rectangle's place.
  TIEBitmap back(10, 10, ie8g, 0.0);
  m->CopyIEBitmap(&back, &part, false, true, false);
  EXPECT_EQ(back.GetPixels_ie8(4, 5), 11);
  EXPECT_EQ(back.GetPixels_ie8(6, 6), 22);
  EXPECT_EQ(back.GetPixels_ie8(3, 5), 0);
}

// Bitmaps smaller than the rectangle are not read or written past their ends.
TEST(MaskCopy, SmallBitmapsAreNotOverrun) {
  auto m = MakeMask(50, 50, 8);
  m->SetRectangle(0, 0, 49, 49, 255);
  TIEBitmap src(5, 5, ie24RGB, double(clWhite)), dst(3, 7, ie24RGB, 0.0);
  m->CopyIEBitmap(&dst, &src, false, false, true);
  m->CopyIEBitmap(&dst, &src, true, true, true);
  EXPECT_EQ(dst.GetPixels_ie24RGB(2, 4), (TRGB{254, 254, 254}));
  EXPECT_EQ(dst.GetPixels_ie24RGB(2, 6), (TRGB{}));
}

TEST(MaskCopyAlpha, SourceWithoutAlphaIsOpaque) {
  for (int32_t depth : {1, 8}) {
    auto m = MakeMask(4, 1, depth);
    m->SetPixel(1, 0, depth == 1 ? 1 : 90);
    m->SetPixel(3, 0, 0);
    m->SetX2(3);
    TIEBitmap src(4, 1, ie24RGB, 0.0), dst(4, 1, ie24RGB, 0.0);
    dst.AlphaChannel()->SetPixels_ie8(0, 0, 33);
    m->CopyIEBitmap(&dst, &src, false, false, true);
    // Inside the rectangle (columns 1..3): selected ones get the source
    // alpha (limited by the mask value), the others 0; column 0 stays.
    EXPECT_EQ(dst.GetAlpha(0, 0), 33) << depth;
    EXPECT_EQ(dst.GetAlpha(1, 0), depth == 1 ? 255 : 90) << depth;
    EXPECT_EQ(dst.GetAlpha(2, 0), 0) << depth;
    EXPECT_EQ(dst.GetAlpha(3, 0), 0) << depth;
    EXPECT_FALSE(dst.AlphaChannel()->Full());
  }
}

TEST(MaskCopyAlpha, SourceAlphaIsLimitedByTheMask) {
  auto m = MakeMask(2, 1, 8);
  m->SetPixel(0, 0, 200);
  m->SetPixel(1, 0, 50);
  TIEBitmap src(2, 1, ie24RGB, 0.0), dst(2, 1, ie24RGB, 0.0);
  src.AlphaChannel()->SetPixels_ie8(0, 0, 120);
  src.AlphaChannel()->SetPixels_ie8(1, 0, 120);
  m->CopyIEBitmapAlpha(&dst, &src, false, false);
  EXPECT_EQ(dst.GetAlpha(0, 0), 120);
  EXPECT_EQ(dst.GetAlpha(1, 0), 50);
}

}  // namespace
