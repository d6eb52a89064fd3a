// The mask on platform bitmaps and canvases: copies under the mask, moving
// the selection, and the three ways of drawing it on screen.
#include "imaging/container/ie_mask.h"

#include "mask_pictures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kEmpty = TIEMask::kEmptyCoord;

std::unique_ptr<TBitmap> Bitmap24(int32_t w, int32_t h, uint8_t value) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) std::memset(b->ScanLine(y), value, size_t(w) * 3);
  return b;
}

uint8_t* Px24(TBitmap& b, int32_t x, int32_t y) { return static_cast<uint8_t*>(b.ScanLine(y)) + x * 3; }

// ---- CopyBitmap ------------------------------------------------------------------

struct CopyCase {
  const char* Name;
  int32_t MaskBits, MaskValue;
  uint8_t Src, Dst, Expected;
};

class MaskCopyBitmap : public ::testing::TestWithParam<CopyCase> {};

TEST_P(MaskCopyBitmap, SelectedPixelTakesSourceOthersKeepDestination) {
  const CopyCase& c = GetParam();
  auto m = MakeMask(4, 4, c.MaskBits);
  m->SetPixel(1, 2, c.MaskValue);
  auto src = Bitmap24(4, 4, c.Src), dst = Bitmap24(4, 4, c.Dst);
  m->CopyBitmap(dst.get(), src.get(), false, false);
  for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(Px24(*dst, 1, 2)[ch], c.Expected);
  EXPECT_EQ(Px24(*dst, 0, 2)[0], c.Dst);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskCopyBitmap,
                         ::testing::Values(CopyCase{"OneBitCopies", 1, 1, 200, 10, 200},
                                           CopyCase{"FullStrengthFallsShort", 8, 255, 255, 0, 254},
                                           CopyCase{"HalfStrengthBlends", 8, 128, 200, 100, 150},
                                           CopyCase{"NegativeDifferenceFloors", 8, 128, 0, 255, 127},
                                           CopyCase{"ZeroStrengthKeeps", 8, 0, 255, 7, 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MaskCopyBitmapOffsets, DestinationHoldingOnlyTheRectangle) {
  auto m = MakeMask(8, 8, 1);
  m->SetRectangle(3, 4, 4, 5, 1);
  auto src = Bitmap24(8, 8, 0);
  Px24(*src, 3, 4)[0] = 77;
  auto dst = Bitmap24(2, 2, 0);
  m->CopyBitmap(dst.get(), src.get(), true, false);
  EXPECT_EQ(Px24(*dst, 0, 0)[0], 77);
}

TEST(MaskCopyBitmapOffsets, BitmapsSmallerThanTheRectangleAreNotOverrun) {
  // The rectangle reaches beyond both bitmaps: only what they cover is copied.
  auto m = MakeMask(16, 16, 8);
  m->SetRectangle(0, 0, 15, 15, 255);
  auto src = Bitmap24(3, 20, 255), dst = Bitmap24(20, 2, 0);
  m->CopyBitmap(dst.get(), src.get(), false, false);
  EXPECT_EQ(Px24(*dst, 2, 1)[0], 254);
  EXPECT_EQ(Px24(*dst, 3, 1)[0], 0);
}

TEST(MaskCopyBitmapFormats, OneBitBitmapsCopyBitsMixedFormatsNothing) {
  auto m = MakeMask(8, 1, 1);
  m->SetPixel(2, 0, 1);
  auto src = std::make_unique<TBitmap>(), dst = std::make_unique<TBitmap>();
  for (TBitmap* b : {src.get(), dst.get()}) {
    b->SetPixelFormat(pf1bit);
    b->SetSize(8, 1);
  }
  *static_cast<uint8_t*>(src->ScanLine(0)) = 0xFF;
  *static_cast<uint8_t*>(dst->ScanLine(0)) = 0x00;
  m->CopyBitmap(dst.get(), src.get(), false, false);
  EXPECT_EQ(*static_cast<uint8_t*>(dst->ScanLine(0)), 0x20);

  auto rgb = Bitmap24(8, 1, 9);
  m->CopyBitmap(rgb.get(), src.get(), false, false);
  EXPECT_EQ(Px24(*rgb, 2, 0)[0], 9);
}

// ---- TranslateBitmap -------------------------------------------------------------

struct TranslateCase {
  const char* Name;
  int32_t MaskBits;
  bool CutSel;
  int32_t Ox, Oy;
  int32_t ExpectOx, ExpectOy;
  int32_t X1, Y1, X2, Y2;  // rectangle afterwards
};

class MaskTranslate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(MaskTranslate, MovesOrLimitsTheRectangle) {
  const TranslateCase& c = GetParam();
  auto m = MakeMask(10, 10, c.MaskBits);
  m->SetRectangle(2, 2, 5, 5, c.MaskBits == 1 ? 1 : 255);
  int32_t ox = c.Ox, oy = c.Oy;
  m->TranslateBitmap(ox, oy, c.CutSel);
  EXPECT_EQ(ox, c.ExpectOx);
  EXPECT_EQ(oy, c.ExpectOy);
  EXPECT_EQ(m->X1(), c.X1);
  EXPECT_EQ(m->Y1(), c.Y1);
  EXPECT_EQ(m->X2(), c.X2);
  EXPECT_EQ(m->Y2(), c.Y2);
  if (c.X1 != kEmpty) {
    TIEMask expected;
    expected.AllocateBits(10, 10, c.MaskBits, -1, true);
    expected.SetRectangle(c.X1, c.Y1, c.X2, c.Y2, c.MaskBits == 1 ? 1 : 255);
    EXPECT_EQ(Picture(*m), Picture(expected));
  } else {
    EXPECT_EQ(Picture(*m).find('#'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskTranslate,
    ::testing::Values(TranslateCase{"LimitedRight", 1, false, 8, 0, 4, 0, 6, 2, 9, 5},
                      TranslateCase{"LimitedLeftAndUp", 8, false, -7, -9, -2, -2, 0, 0, 3, 3},
                      TranslateCase{"PlainMove8Bit", 8, false, 1, 3, 1, 3, 3, 5, 6, 8},
                      TranslateCase{"CutPartly", 1, true, 6, 0, 6, 0, 8, 2, 9, 5},
                      TranslateCase{"CutPartly8Bit", 8, true, 0, -4, 0, -4, 2, 0, 5, 1},
                      TranslateCase{"CutAway", 1, true, 8, 0, 8, 0, kEmpty, kEmpty, 0, 0},
                      TranslateCase{"CutAway8Bit", 8, true, 8, 0, 8, 0, kEmpty, kEmpty, 0, 0},
                      TranslateCase{"NoMove", 1, false, 0, 0, 0, 0, 2, 2, 5, 5}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MaskTranslateEdge, EmptyMaskStaysEmpty) {
  auto m = MakeMask(4, 4, 1);
  int32_t ox = 1, oy = 1;
  m->TranslateBitmap(ox, oy, false);
  EXPECT_TRUE(m->IsEmpty());
}

// ---- Drawing on screen -----------------------------------------------------------

class MaskScreenDrawing : public ::testing::Test {
 public:
  static constexpr QRgb kBack = 0xFF102030u;

 protected:
  QImage fImage{10, 10, QImage::Format_RGB32};
  TCanvas fCanvas{&fImage};
  void SetUp() override { fImage.fill(kBack); }
  QRgb At(int x, int y) const { return fImage.pixel(x, y) | 0xFF000000u; }
};

constexpr TColor kRed = 0x000000FF;   // Color1
constexpr TColor kBlue = 0x00FF0000;  // Color2
constexpr QRgb kRedRgb = 0xFFFF0000u, kBlueRgb = 0xFF0000FFu;

struct AntsCase {
  int32_t AniCounter;
  int x, y;
  QRgb Expected;
};

class MaskOutlineDashes : public MaskScreenDrawing, public ::testing::WithParamInterface<AntsCase> {};

TEST_P(MaskOutlineDashes, DiagonalDashesMoveWithTheCounter) {
  const AntsCase& c = GetParam();
  auto m = MakeMask(10, 10, 1);
  m->SetRectangle(0, 0, 9, 9, 1);
  m->DrawOutline(&fCanvas, 0, 0, 10, 10, 0, 0, 10, 10, c.AniCounter, kRed, kBlue, nullptr);
  EXPECT_EQ(At(c.x, c.y), c.Expected) << c.x << "," << c.y;
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskOutlineDashes,
                         ::testing::Values(AntsCase{0, 0, 0, kBlueRgb}, AntsCase{0, 4, 0, kRedRgb},
                                           AntsCase{4, 0, 0, kRedRgb}, AntsCase{4, 4, 0, kBlueRgb},
                                           AntsCase{0, 0, 3, kBlueRgb}, AntsCase{0, 9, 9, kBlueRgb},
                                           AntsCase{0, 5, 5, MaskScreenDrawing::kBack}));

TEST_F(MaskScreenDrawing, OutlineFollowsTheSelectionEdgeOnly) {
  auto m = MakeMask(10, 10, 8);
  m->SetRectangle(3, 3, 6, 6, 255);
  TRect actual;
  m->DrawOutline(&fCanvas, 0, 0, 10, 10, 0, 0, 10, 10, 0, kRed, kBlue, &actual);
  std::string drawn;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) drawn += At(x, y) == kBack ? '.' : '#';
    drawn += '\n';
  }
  EXPECT_EQ(drawn,
            "..........\n"
            "..........\n"
            "..........\n"
            "...####...\n"
            "...#..#...\n"
            "...#..#...\n"
            "...####...\n"
            "..........\n"
            "..........\n"
            "..........\n");
  EXPECT_EQ(actual, TRect(4, 4, 7, 7));
}

TEST(MaskOutlineZoom, DoubledOneBitSelectionOnABitmapCanvas) {
  auto m = MakeMask(4, 4, 1);
  m->SetRectangle(1, 1, 2, 2, 1);
  auto b = Bitmap24(8, 8, 0);
  m->DrawOutline(b->Canvas(), 0, 0, 8, 8, 0, 0, 4, 4, 0, 0x00FFFFFF, 0x00FFFFFF, nullptr);
  std::string drawn;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) drawn += Px24(*b, x, y)[0] == 255 ? '#' : '.';
    drawn += '\n';
  }
  EXPECT_EQ(drawn,
            "........\n"
            "........\n"
            "..####..\n"
            "..#..#..\n"
            "..#..#..\n"
            "..####..\n"
            "........\n"
            "........\n");
}

TEST_F(MaskScreenDrawing, OutlineSurvivesDegenerateRegions) {
  auto m = MakeMask(10, 10, 1);
  m->SetRectangle(0, 0, 9, 9, 1);
  // Empty mask region, and a zoom so large that the fixed-point step is 0.
  m->DrawOutline(&fCanvas, 0, 0, 10, 10, 0, 0, 0, 0, 0, kRed, kBlue, nullptr);
  EXPECT_EQ(At(0, 0), kBack);
  m->DrawOutline(&fCanvas, -5, -5, 40000, 20, 3, 3, 1, 1, 0, kRed, kBlue, nullptr);
  m->DrawOutline(&fCanvas, 0, 0, 10, 10, -100, -100, 10, 10, 0, kRed, kBlue, nullptr);
}

TEST_F(MaskScreenDrawing, EmptyMaskDrawsNothing) {
  auto m = MakeMask(10, 10, 1);
  m->DrawOutline(&fCanvas, 0, 0, 10, 10, 0, 0, 10, 10, 0, kRed, kBlue, nullptr);
  m->InvertCanvas(&fCanvas, 0, 0, 10, 10, 0, 0, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(x, y), kBack);
}

struct InvertCase {
  const char* Name;
  int32_t xDst, yDst, dxDst, dyDst;
  const char* Expected;  // '#' inverted
};

class MaskInvert : public MaskScreenDrawing, public ::testing::WithParamInterface<InvertCase> {};

TEST_P(MaskInvert, SelectedPixelsInvertTheCanvas) {
  const InvertCase& c = GetParam();
  auto m = MakeMask(4, 4, 1);
  m->SetRectangle(1, 0, 2, 1, 1);
  m->InvertCanvas(&fCanvas, c.xDst, c.yDst, c.dxDst, c.dyDst, 0, 0, 4, 4);
  std::string got;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const QRgb p = At(x, y);
      EXPECT_TRUE(p == kBack || p == (0xFFEFDFCFu)) << x << "," << y << " " << std::hex << p;
      got += p == kBack ? '.' : '#';
    }
    got += '\n';
  }
  EXPECT_EQ(got, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskInvert,
                         ::testing::Values(InvertCase{"OneToOne", 0, 0, 4, 4,
                                                      ".##.....\n"
                                                      ".##.....\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"},
                                           InvertCase{"Doubled", 0, 0, 8, 8,
                                                      "..####..\n"
                                                      "..####..\n"
                                                      "..####..\n"
                                                      "..####..\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"},
                                           InvertCase{"Shifted", 3, 2, 4, 4,
                                                      "........\n"
                                                      "........\n"
                                                      "....##..\n"
                                                      "....##..\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"
                                                      "........\n"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MaskScreenDrawing, InvertLeavesEightBitMasksAlone) {
  auto m = MakeMask(4, 4, 8);
  m->SetRectangle(0, 0, 3, 3, 255);
  m->InvertCanvas(&fCanvas, 0, 0, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(At(0, 0), kBack);
}

// ---- DrawOuter -------------------------------------------------------------------

class MaskOuter : public ::testing::Test {
 protected:
  std::unique_ptr<TIEMask> fMask = MakeMask(6, 6, 8);
  std::unique_ptr<TBitmap> fDest = Bitmap24(6, 6, 200);
  void SetUp() override {
    fMask->SetRectangle(2, 2, 3, 3, 255);
    fMask->SetPixel(4, 4, 10);  // partially selected counts as inside
  }
  std::string Greys() {
    std::string s;
    for (int32_t y = 0; y < fDest->Height(); ++y) {
      for (int32_t x = 0; x < fDest->Width(); ++x) {
        const uint8_t v = Px24(*fDest, x, y)[0];
        s += v == 200 ? '.' : (v == 97 ? 'g' : '?');
      }
      s += '\n';
    }
    return s;
  }
};

TEST_F(MaskOuter, CheckerboardGreysEveryOtherUnselectedPixel) {
  fMask->DrawOuter(fDest.get(), 0, 0, 6, 6, 0, 0, 6, 6, -1, 0);
  EXPECT_EQ(Greys(),
            "g.g.g.\n"
            ".g.g.g\n"
            "g...g.\n"
            ".g...g\n"
            "g.g...\n"
            ".g.g.g\n");
}

TEST_F(MaskOuter, OriginLeftOfAndAboveTheBitmapIsCutAway) {
  // Shown shifted by (-2, -2): the hidden rows and columns are dropped and
  // the checkerboard starts again at the bitmap's corner.
  fMask->DrawOuter(fDest.get(), -2, -2, 6, 6, 0, 0, 6, 6, -1, 0);
  EXPECT_EQ(Greys(),
            "..g...\n"
            "...g..\n"
            "g.....\n"
            ".g.g..\n"
            "......\n"
            "......\n");
}

struct OuterBlendCase {
  int32_t AlphaBlend;
  uint8_t Outside;
};

class MaskOuterBlend : public MaskOuter, public ::testing::WithParamInterface<OuterBlendCase> {};

TEST_P(MaskOuterBlend, OutsideTakesTheColourByWeight) {
  const OuterBlendCase& c = GetParam();
  fMask->DrawOuter(fDest.get(), 0, 0, 6, 6, 0, 0, 6, 6, c.AlphaBlend, 0x00000000);
  EXPECT_EQ(Px24(*fDest, 0, 0)[1], c.Outside);
  EXPECT_EQ(Px24(*fDest, 2, 2)[1], 200);
  EXPECT_EQ(Px24(*fDest, 4, 4)[1], 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskOuterBlend,
                         ::testing::Values(OuterBlendCase{255, 0}, OuterBlendCase{0, 200}, OuterBlendCase{128, 99},
                                           OuterBlendCase{1000, 0}, OuterBlendCase{-500, 255}));

TEST_F(MaskOuter, LargerRegionThanBitmapStaysInside) {
  auto small = Bitmap24(3, 2, 200);
  fMask->DrawOuter(small.get(), 1, 1, 60, 60, 0, 0, 6, 6, 255, 0x00FFFFFF);
  EXPECT_EQ(Px24(*small, 0, 0)[0], 200);
  EXPECT_EQ(Px24(*small, 1, 1)[0], 255);
}

}  // namespace
