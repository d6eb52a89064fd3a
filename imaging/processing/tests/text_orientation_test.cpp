// The jump score, the candidate angles and the fine skew search on pages
// turned by ImageMagick.
#include "imaging/processing/analysis/text_orientation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

using namespace proc_test;

// Rows of bright "words" on black: lines 6 pixels high every 20 pixels.
void TextPage(TIEBitmap& b, int32_t W, int32_t H) {
  b.Allocate(W, H, ie24RGB, 0.0);
  for (int32_t y = 20; y + 6 < H - 20; y += 20)
    for (int32_t x = 20; x < W - 20; ++x)
      if ((x / 17) % 5 != 4)
        for (int32_t j = y; j < y + 6; ++j) b.SetPixels_ie24RGB(x, j, TRGB{255, 255, 255});
}

// The row jump score of a test page: row sums scaled to a largest entry of
// 1000, as the analyses read their profiles.
int32_t RowScore(TIEBitmap* b) {
  std::vector<int64_t> sums(size_t(b->Height()), 0);
  int64_t top = 1;
  for (int32_t y = 0; y < b->Height(); ++y) {
    const auto* r = static_cast<const uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < b->Width() * 3; ++x) sums[size_t(y)] += r[x];
    top = std::max(top, sums[size_t(y)]);
  }
  std::vector<int32_t> p;
  for (int64_t s : sums) p.push_back(int32_t(s * 1000 / top));
  return int32_t(IEProfileJumpScore(p));
}

TEST(SkewSearch, JumpScoreAndCandidates) {
  EXPECT_EQ(IEProfileJumpScore({}), 0);
  EXPECT_EQ(IEProfileJumpScore({5}), 0);
  EXPECT_EQ(IEProfileJumpScore({0, 1000, 0, 1000}), 3e6);
  EXPECT_EQ(IEProfileJumpScore({3, 7, 4}), 25);
  const struct {
    int32_t Range;
    double Resolution;
    std::vector<double> Want;
  } cases[] = {
      {10, 1, {0, -1, -2, -3, -4, 1, 2, 3, 4}},
      {5, 1, {0, -1, -2, 1, 2}},
      {10, 5, {0}},
      {10, 7, {0}},
      {0, 1, {0}},
      {3, 0.5, {0, -0.5, -1, 0.5, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(IESkewCandidateOffsets(c.Range, c.Resolution), c.Want) << c.Range;
  const struct {
    int32_t Range;
    double Resolution;
    const char* Message;
  } bad[] = {{10, 0, "Invalid skew resolution"},
             {10, -1, "Invalid skew resolution"},
             {10, std::nan(""), "Invalid skew resolution"},
             {10, INFINITY, "Invalid skew resolution"},
             {360, 1e-6, "Too many skew candidates"}};
  for (const auto& c : bad) {
    try {
      IESkewCandidateOffsets(c.Range, c.Resolution);
      ADD_FAILURE() << c.Message;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(SkewSearch, WorkImageSizes) {
  const struct {
    int32_t W, H;
    TIEPixelFormat Format;
    int32_t WantW, WantH;
  } cases[] = {{2000, 1000, ie24RGB, 256, 128}, {4000, 3000, ie24RGB, 500, 375}, {100, 50, ie1g, 256, 128},
               {3000, 2, ie8g, 375, 1}};
  for (const auto& c : cases) {
    TIEBitmap b(c.W, c.H, c.Format, 0.0);
    const auto work = IESkewWorkImage(&b, false);
    EXPECT_EQ(work->Width(), c.WantW) << c.W;
    EXPECT_EQ(work->Height(), c.WantH) << c.W;
    EXPECT_EQ(work->PixelFormat(), ie24RGB) << c.W;
    const auto full = IESkewWorkImage(&b, true);
    EXPECT_EQ(full->Width(), c.W);
    EXPECT_EQ(full->PixelFormat(), c.Format);
  }
}

TEST(SkewSearch, LevelsPagesTurnedByImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TIEBitmap page;
  TextPage(page, 400, 300);
  // ImageMagick turns clockwise for a positive angle; our rotation turns
  // counter-clockwise, so the levelling angle has the same sign.
  for (double turn : {3.0, -2.0, 0.0}) {
    TPnm turned;
    ASSERT_TRUE(Magick(ToPnm(page), {"-background", "black", "-rotate", QString::number(turn), "-type", "TrueColor"}, turned));
    TIEBitmap b(turned.Width, turned.Height, ie24RGB, 0.0);
    for (int32_t y = 0; y < turned.Height; ++y)
      for (int32_t x = 0; x < turned.Width; ++x) {
        // A black-and-white result may come back as a grey map.
        const uint8_t* p = turned.Row(y) + x * turned.Channels;
        b.SetPixels_ie24RGB(x, y, turned.Channels == 1 ? TRGB{p[0], p[0], p[0]} : TRGB{p[2], p[1], p[0]});
      }
    std::vector<int32_t> progress;
    const double angle = IESkewSearch(&b, 0, 0.5, 10, RowScore, [&](TObject*, int32_t p) { progress.push_back(p); },
                                      nullptr);
    EXPECT_NEAR(angle, turn, 0.5) << turn;
    // Starting elsewhere, the offset is found relative to the start.
    EXPECT_NEAR(IESkewSearch(&b, 1, 0.5, 10, RowScore, {}, nullptr), turn, 0.5) << turn;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_LT(progress.back(), 100);
    EXPECT_GE(progress.back(), 90);
  }
  // A blank page scores 0 everywhere: the starting angle.
  TIEBitmap blank(300, 200, ie24RGB, 0.0);
  EXPECT_EQ(IESkewSearch(&blank, 1.5, 1, 10, RowScore, {}, nullptr), 1.5);
}

// A page from ImageMagick's turn of Page by Angle degrees (clockwise).
bool TurnedPage(TIEBitmap& Page, double Angle, TIEBitmap& Out) {
  TPnm turned;
  if (!Magick(ToPnm(Page), {"-background", "black", "-rotate", QString::number(Angle), "-type", "TrueColor"}, turned))
    return false;
  Out.Allocate(turned.Width, turned.Height, ie24RGB, 0.0);
  for (int32_t y = 0; y < turned.Height; ++y)
    for (int32_t x = 0; x < turned.Width; ++x) {
      const uint8_t* p = turned.Row(y) + x * turned.Channels;
      Out.SetPixels_ie24RGB(x, y, TRGB{p[2], p[1], p[0]});
    }
  return true;
}

// Steps of 0.05 degree on the reduced copy of a wide page level it to
// within a tenth of a degree.
TEST(TextOrientation, FineSkewFindsTenthsOfADegree) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TIEBitmap page;
  TextPage(page, 1200, 900);
  for (double turn : {0.7, 1.5, 3.5, -2.25, 6.0}) {
    TIEBitmap turned;
    ASSERT_TRUE(TurnedPage(page, turn, turned));
    EXPECT_NEAR(SkewDetectionFineBitmap(&turned, 0, 0.05, 16, false, {}, nullptr), turn, 0.1 + 1e-9) << turn;
  }
}

TEST(TextOrientation, RowScoreAndOrientation) {
  // Rows white, black, white, black: profile 1000, 0, 1000, 0.
  TIEBitmap stripes(3, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; y += 2)
    for (int32_t x = 0; x < 3; ++x) stripes.SetPixels_ie24RGB(x, y, TRGB{255, 255, 255});
  EXPECT_EQ(RowDensityScore(&stripes), 3000000);
  // Thousands of fully alternating rows stay within an Integer.
  TIEBitmap tall(1, 5000, ie24RGB, 0.0);
  for (int32_t y = 0; y < 5000; y += 2) tall.SetPixels_ie24RGB(0, y, TRGB{255, 255, 255});
  EXPECT_EQ(RowDensityScore(&tall), 2147483647);

  TIEBitmap across;
  TextPage(across, 300, 200);
  TIEBitmap down(200, 300, ie24RGB, 0.0);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 200; ++x) down.SetPixels_ie24RGB(x, y, across.GetPixels_ie24RGB(y, x));
  TIEBitmap grey(&down);
  grey.SetPixelFormat(ie8g);
  const struct {
    TIEBitmap* Page;
    int32_t Want;
  } cases[] = {{&across, 0}, {&down, 90}, {&grey, 90}};
  for (const auto& c : cases) {
    TFakeView view;
    view.Image.Assign(c.Page);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    int32_t finished = 0;
    proc.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_EQ(proc.CalcOrientation(), c.Want);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(view.Image.PixelFormat(), c.Page->PixelFormat());
  }
  // Equal scores (a blank page) and no image give 0.
  TIEBitmap blank(50, 50, ie24RGB, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&blank);
  EXPECT_EQ(p->CalcOrientation(), 0);
  TVazuzAdProc none;
  EXPECT_EQ(none.CalcOrientation(), 0);
}

TEST(TextOrientation, FineSkewOfTurnedPages) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick convert is not installed";
  TIEBitmap page;
  TextPage(page, 600, 400);
  for (double turn : {2.5, -1.5}) {
    TFakeView view;
    ASSERT_TRUE(TurnedPage(page, turn, view.Image));
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    // On the reduced copy (256 pixels wide) and on the full page.
    EXPECT_NEAR(proc.SkewDetectionFine(0, 0.5, 8, false), turn, 0.5) << turn;
    EXPECT_NEAR(proc.SkewDetectionFine(0, 0.5, 8, true), turn, 0.5) << turn;
    EXPECT_EQ(proc.UndoCount(), 0);
    // A resolution at least half the range tries the start only.
    EXPECT_EQ(proc.SkewDetectionFine(0.25, 4, 8, false), 0.25);
  }
}

TEST(TextOrientation, FineSkewEdgeCases) {
  TIEBitmap line(40, 1, ie24RGB, 0.0);
  EXPECT_EQ(SkewDetectionFineBitmap(&line, 3, 1, 10, false, {}, nullptr), 0);
  TIEBitmap blank(300, 200, ie1g, 0.0);
  EXPECT_EQ(SkewDetectionFineBitmap(&blank, -2, 1, 10, false, {}, nullptr), -2);
  // A format it does not take gives the starting angle; an image without
  // pixels is at most 1 pixel wide, which gives 0.
  TIEBitmap cmyk(30, 30, ieCMYK, 0.0);
  auto p = TVazuzAdProc::CreateFromBitmap(&cmyk);
  p->SetAutoConvertFormat(false);
  EXPECT_EQ(p->SkewDetectionFine(1.5, 1, 10, false), 1.5);
  TVazuzAdProc none;
  EXPECT_EQ(none.SkewDetectionFine(1.5, 1, 10, false), 0);
  // A resolution that would never end is refused with its reason.
  TIEBitmap page(50, 50, ie24RGB, 0.0);
  auto q = TVazuzAdProc::CreateFromBitmap(&page);
  for (double r : {0.0, -1.0}) {
    try {
      q->SkewDetectionFine(0, r, 10, false);
      ADD_FAILURE() << r;
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid skew resolution");
    }
  }
}

}  // namespace
