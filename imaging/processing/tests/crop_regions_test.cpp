// Crops and border searches: the rectangle, turned-rectangle, quadrilateral
// and shape crops with their undo rules, the three automatic crops (the
// bounds search also against ImageMagick's -trim), and the trimmed size of
// rotate-and-crop.
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/geometry/crop_regions.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace proc_test;

TRGB Px(TIEBitmap& b, int32_t x, int32_t y) { return b.GetPixels_ie24RGB(x, y); }
bool Same(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void Solid(TIEBitmap& b, int32_t w, int32_t h, TColor c) { b.Allocate(w, h, ie24RGB, double(c)); }

// ---- Rectangle crop ----

TEST(Crop, RectangleWholeImageAndReversedAreRefusedWithoutUndo) {
  TFakeView view;
  FillPattern(view.Image, 20, 10);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Crop(0, 0, 19, 9, clRed);
  proc.Crop(5, 0, 4, 9, clRed);
  proc.Crop(TRect{0, 5, 19, 4}, clRed);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.Width(), 20);
  EXPECT_EQ(view.Image.Height(), 10);
  proc.Crop(2, 3, 11, 7, TColor(-1));
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), IEGetGlobalSettings()->GetLanguageWord(IEMsg_CropImage));
  EXPECT_EQ(view.Image.Width(), 10);
  EXPECT_EQ(view.Image.Height(), 5);
}

TEST(Crop, RectangleBeyondTheImageAddsAFrameOfTheFillColour) {
  TIEBitmap b;
  FillPattern(b, 8, 6);
  TIEBitmap orig(&b);
  auto proc = TVazuzAdProc::CreateFromBitmap(&b);
  proc->Crop(-10, -10, 8 + 9, 6 + 9, clRed);
  ASSERT_EQ(b.Width(), 28);
  ASSERT_EQ(b.Height(), 26);
  const TRGB red{0, 0, 255};
  for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {27, 25}, {18, 10}, {10, 16}}) EXPECT_TRUE(Same(Px(b, x, y), red)) << x << "," << y;
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_TRUE(Same(Px(b, x + 10, y + 10), Px(orig, x, y)));
}

// ---- Turned rectangle ----

TEST(Crop, TurnedRectangleKeepsItsSizeAndCentre) {
  // A 90-degree turn of a rectangle about its centre keeps its own width
  // and height; the centre pixel stays the image's centre pixel.
  TIEBitmap b;
  FillPattern(b, 41, 41);
  const TRGB centre = Px(b, 20, 20);
  CropRotatedRect(&b, TRect{10, 15, 30, 25}, 90, ierNone);
  ASSERT_EQ(b.Width(), 21);
  ASSERT_EQ(b.Height(), 11);
  EXPECT_TRUE(Same(Px(b, 10, 5), centre));
  EXPECT_FALSE(b.HasAlphaChannel(false)) << "all inside the image: opaque, the alpha channel goes";
}

TEST(Crop, TurnedRectangleAtZeroDegreesIsAPlainCopy) {
  TIEBitmap b;
  FillPattern(b, 30, 20);
  TIEBitmap orig(&b);
  CropRotatedRect(&b, TRect{4, 3, 23, 14}, 0, ierBilinear);
  ASSERT_EQ(b.Width(), 20);
  ASSERT_EQ(b.Height(), 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_TRUE(Same(Px(b, x, y), Px(orig, x + 4, y + 3))) << x << "," << y;
}

TEST(Crop, TurnedRectangleOutsideTheImageComesOutTransparent) {
  TIEBitmap b;
  Solid(b, 20, 20, clGreen);
  CropRotatedRect(&b, TRect{10, 10, 29, 29}, 30, ierFast);
  ASSERT_EQ(b.Width(), 20);
  ASSERT_EQ(b.Height(), 20);
  ASSERT_TRUE(b.HasAlphaChannel(false));
  EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(2, 2), 255) << "near the image's part";
  EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(17, 17), 0) << "beyond the image";
}

TEST(Crop, TurnedRectangleRefusalsTakeNoUndo) {
  TFakeView view;
  FillPattern(view.Image, 20, 10);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Crop(TRect{5, 5, 4, 9}, 20.0, ierFast);
  proc.Crop(TRect{0, 0, 9, 9}, std::numeric_limits<double>::quiet_NaN(), ierFast);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.Width(), 20);
  proc.Crop(TRect{0, 0, 9, 4}, 10.0, ierBilinear);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.Width(), 10);
  EXPECT_EQ(view.Image.Height(), 5);
}

// ---- Quadrilateral ----

TEST(Crop, QuadrilateralAxisAlignedIsCopiedPixelForPixel) {
  TIEBitmap b;
  FillPattern(b, 130, 80);
  TIEBitmap orig(&b);
  CropQuadrilateral(&b, std::vector<TDPoint>{{10, 10}, {110, 10}, {110, 60}, {10, 60}}.data(), 4);
  ASSERT_EQ(b.Width(), 100);
  ASSERT_EQ(b.Height(), 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x) ASSERT_TRUE(Same(Px(b, x, y), Px(orig, x + 10, y + 10))) << x << "," << y;
}

TEST(Crop, QuadrilateralOfTheImageCornersUsesTheFallbackRatio) {
  struct {
    int32_t W, H, OutW, OutH;
  } cases[] = {{1, 105, 1, 104}, {40, 30, 40, 30}, {64, 64, 64, 64}};
  for (const auto& c : cases) {
    const std::vector<TDPoint> q{{0, 0}, {double(c.W), 0}, {double(c.W), double(c.H)}, {0, double(c.H)}};
    int32_t w = 0, h = 0;
    ASSERT_TRUE(IEQuadrilateralCropSize(q.data(), 4, c.W, c.H, w, h));
    EXPECT_EQ(w, c.OutW) << c.W << "x" << c.H;
    EXPECT_EQ(h, c.OutH) << c.W << "x" << c.H;
  }
}

TEST(Crop, QuadrilateralAspectRatioFormula) {
  // A rectangle seen head-on has its own ratio; a symmetric trapezoid (a
  // rectangle tilted away from the camera) is taller than it looks.
  EXPECT_NEAR(QuadAspectRatio(0, 0, 40, 0, 40, 20, 0, 20, 20, 10), 2.0, 1e-12);
  const double trapezoid = QuadAspectRatio(10, 0, 90, 0, 100, 50, 0, 50, 50, 25);
  EXPECT_GT(trapezoid, 0);
  EXPECT_LT(trapezoid, 100.0 / 50.0);
  // A bottom side of no length: the fallback is 0 and the size keeps the
  // measured proportions instead of dividing by it.
  EXPECT_EQ(QuadAspectRatio(0, 0, 10, 0, 5, 10, 5, 10, 5, 5), 0.0);
  int32_t w = 0, h = 0;
  const std::vector<TDPoint> tri{{0, 0}, {10, 0}, {5, 10}, {5, 10}};
  ASSERT_TRUE(IEQuadrilateralCropSize(tri.data(), 4, 20, 20, w, h));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST(Crop, QuadrilateralPerspectiveMapsCornersAndBlanksOutside) {
  TIEBitmap b;
  FillPattern(b, 60, 40);
  TIEBitmap orig(&b);
  // A trapezoid partly beyond the right edge: its corners map onto the
  // output's corners, and what lies beyond the source is black, transparent.
  b.AlphaChannel();
  CropQuadrilateral(&b, std::vector<TDPoint>{{5, 5}, {70, 2}, {70, 38}, {5, 35}}.data(), 4);
  ASSERT_GT(b.Width(), 0);
  EXPECT_TRUE(Same(Px(b, 0, 0), Px(orig, 5, 5)));
  const int32_t lastX = b.Width() - 1;
  EXPECT_TRUE(Same(Px(b, lastX, b.Height() / 2), TRGB{0, 0, 0}));
  ASSERT_TRUE(b.HasAlphaChannel(false));
  EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(lastX, b.Height() / 2), 0);
  EXPECT_EQ(b.AlphaChannel()->GetPixels_ie8(1, 1), 255);
}

TEST(Crop, QuadrilateralRefusalsAndFormats) {
  TFakeView view;
  FillPattern(view.Image, 20, 10);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<TDPoint>> refused{
      {{0, 0}, {5, 0}, {5, 5}},                  // three points
      {{0, 3}, {9, 3}, {9, 3}, {0, 3}},          // no vertical side
      {{0, 0}, {5, nan}, {5, 5}, {0, 5}},        // not a number
  };
  for (const auto& q : refused) proc.Crop(q);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.Width(), 20);
  proc.Crop(std::vector<TDPoint>{{2, 2}, {12, 2}, {12, 7}, {2, 7}});
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.Width(), 10);
  EXPECT_EQ(view.Image.Height(), 5);
  // A grey image keeps its format and its values.
  TIEBitmap g;
  g.Allocate(10, 10, ie8g, 77.0);
  CropQuadrilateral(&g, std::vector<TDPoint>{{1, 1}, {6, 1}, {6, 6}, {1, 6}}.data(), 4);
  EXPECT_EQ(g.PixelFormat(), ie8g);
  EXPECT_EQ(g.Width(), 5);
  EXPECT_EQ(g.GetPixels_ie8(2, 2), 77);
}

// ---- Shape ----

TEST(Crop, ShapeKeepsOrFillsTheOutside) {
  for (TColor fill : {clNone, clWhite}) {
    TFakeView view;
    Solid(view.Image, 40, 30, clBlue);
    TVazuzAdProc proc;
    proc.SetAttachedVazuzAd(&view);
    proc.Crop(5, 5, 34, 24, iesEllipse, fill, false, 0, 0, false);
    EXPECT_EQ(proc.UndoCount(), 1);
    ASSERT_GE(view.Image.Width(), 28);
    ASSERT_GE(view.Image.Height(), 18);
    const int32_t cx = view.Image.Width() / 2, cy = view.Image.Height() / 2;
    EXPECT_TRUE(Same(Px(view.Image, cx, cy), TRGB{255, 0, 0}));
    if (fill == clNone) {
      ASSERT_TRUE(view.Image.HasAlphaChannel(false));
      EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(0, 0), 0);
      EXPECT_EQ(view.Image.AlphaChannel()->GetPixels_ie8(cx, cy), 255);
    } else {
      EXPECT_FALSE(view.Image.HasAlphaChannel(false));
      EXPECT_TRUE(Same(Px(view.Image, 0, 0), TRGB{255, 255, 255}));
    }
  }
}

TEST(Crop, ShapeReversedBoxIsRefused) {
  TFakeView view;
  Solid(view.Image, 10, 10, clBlue);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.Crop(8, 2, 3, 9, iesEllipse, clNone, false, 0, 0, false);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.Width(), 10);
}

// ---- Automatic cropping ----

// Background Bg with content rectangles of colour Ink.
void Boxes(TIEBitmap& b, int32_t w, int32_t h, TColor Bg, TColor Ink, std::initializer_list<TRect> Rects) {
  Solid(b, w, h, Bg);
  const TRGB ink = TColorToRGB(Ink);
  for (const TRect& r : Rects)
    for (int32_t y = r.Top; y <= r.Bottom; ++y)
      for (int32_t x = r.Left; x <= r.Right; ++x) b.SetPixels_ie24RGB(x, y, ink);
}

TEST(AutoCrop, BoundsSearchTable) {
  const TRGB white{255, 255, 255};
  struct {
    const char* Name;
    std::initializer_list<TRect> Ink;
    int32_t Tolerance;
    double Threshold;
    TRect Want;
  } cases[] = {
      {"one box, threshold 0", {TRect{3, 4, 9, 7}}, 0, 0.0, TRect{3, 4, 9, 7}},
      {"two boxes", {TRect{3, 4, 5, 5}, TRect{12, 10, 14, 11}}, 0, 0.0, TRect{3, 4, 14, 11}},
      {"nothing: first column", {}, 0, 0.0, TRect{0, 0, 0, 15}},
      // A one-pixel speck does not reach 20% of a row; the long bar does. The
      // edges are where the count is reached (the 4th pixel of a row for
      // Top, the 2nd from each side for Left and Right: 20% of 10 rows).
      {"speck ignored", {TRect{1, 1, 1, 1}, TRect{2, 6, 17, 9}}, 0, 0.2, TRect{3, 6, 16, 9}},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Boxes(b, 20, 16, clWhite, clBlack, c.Ink);
    TRect r;
    GetAutoCropBounds(&b, c.Tolerance, white, r.Left, r.Top, r.Right, r.Bottom, c.Threshold);
    EXPECT_EQ(r.Left, c.Want.Left) << c.Name;
    EXPECT_EQ(r.Top, c.Want.Top) << c.Name;
    EXPECT_EQ(r.Right, c.Want.Right) << c.Name;
    EXPECT_EQ(r.Bottom, c.Want.Bottom) << c.Name;
  }
  // Within the tolerance a slightly different grey counts as background.
  TIEBitmap b;
  Boxes(b, 10, 10, clWhite, TColor(0xF8F8F8), {TRect{2, 2, 3, 3}});
  TRect r;
  GetAutoCropBounds(&b, 10, white, r.Left, r.Top, r.Right, r.Bottom, 0);
  EXPECT_EQ(r.Right, 0);
  GetAutoCropBounds(&b, 5, white, r.Left, r.Top, r.Right, r.Bottom, 0);
  EXPECT_EQ(r.Right, 3);
}

// ImageMagick's -trim finds the same bounding box at fuzz 0 when the
// corner pixel is the background (its trim colour).
TEST(AutoCrop, BoundsMatchImageMagickTrim) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick convert is not installed";
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    TIEBitmap b;
    Solid(b, 50, 40, TColor(0x336699));
    const int n = 1 + int(rng() % 4);
    for (int i = 0; i < n; ++i) {
      const int32_t x = 1 + int32_t(rng() % 47), y = 1 + int32_t(rng() % 37);
      b.SetPixels_ie24RGB(x, y, TRGB{uint8_t(rng()), 10, 200});
    }
    TRect r;
    GetAutoCropBounds(&b, 0, TColorToRGB(TColor(0x336699)), r.Left, r.Top, r.Right, r.Bottom, 0);
    const auto res = outside_tools::RunInstalledTool(
        QStringLiteral("convert"), {QStringLiteral("pnm:-"), QStringLiteral("-format"), QStringLiteral("%@"),
                                    QStringLiteral("info:")},
        outside_tools::EncodePnm(ToPnm(b)));
    ASSERT_TRUE(res.Ok()) << res.Err.toStdString();
    const QString want = QString::fromLatin1("%1x%2+%3+%4")
                             .arg(r.Right - r.Left + 1)
                             .arg(r.Bottom - r.Top + 1)
                             .arg(r.Left)
                             .arg(r.Top);
    EXPECT_EQ(QString::fromLatin1(res.Out).trimmed(), want) << round;
  }
}

TEST(AutoCrop, InnerCropTable) {
  const TRGB white{255, 255, 255};
  struct {
    const char* Name;
    std::initializer_list<TRect> Ink;
    double Threshold;
    TRect Want;
  } cases[] = {
      {"no background side: whole image", {TRect{0, 0, 11, 9}}, 0.5, TRect{0, 0, 11, 9}},
      {"all background collapses: whole image", {}, 0.5, TRect{0, 0, 11, 9}},
      {"white frame of two pixels", {TRect{2, 2, 9, 7}}, 0.5, TRect{2, 2, 9, 7}},
      {"threshold 1 still moves a white side", {TRect{0, 0, 10, 9}}, 1.0, TRect{0, 0, 10, 9}},
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    Boxes(b, 12, 10, clWhite, clBlack, c.Ink);
    TRect r;
    FindAutoCropRect(&b, 0, white, r.Left, r.Top, r.Right, r.Bottom, c.Threshold);
    EXPECT_EQ(r.Left, c.Want.Left) << c.Name;
    EXPECT_EQ(r.Top, c.Want.Top) << c.Name;
    EXPECT_EQ(r.Right, c.Want.Right) << c.Name;
    EXPECT_EQ(r.Bottom, c.Want.Bottom) << c.Name;
  }
  // One pixel wide: no division by zero, the whole image.
  TIEBitmap thin;
  Solid(thin, 1, 6, clWhite);
  TRect r;
  FindAutoCropRect(&thin, 0, white, r.Left, r.Top, r.Right, r.Bottom, 0.5);
  EXPECT_EQ(r.Right, 0);
  EXPECT_EQ(r.Bottom, 5);
}

TEST(AutoCrop, BrightnessSearchTable) {
  // Uniform grey: every line is near average.
  TIEBitmap b;
  Solid(b, 9, 7, TColor(0x808080));
  TRect r = AutoCrop2Rect(&b, 4);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 8);
  EXPECT_EQ(r.Bottom, 6);
  // All black: the allowance is 0 and nothing is near average.
  Solid(b, 9, 7, clBlack);
  r = AutoCrop2Rect(&b, 4);
  EXPECT_EQ(r.Left, 8);
  EXPECT_EQ(r.Right, 0);
  EXPECT_EQ(r.Top, 6);
  EXPECT_EQ(r.Bottom, 0);
  // A white frame two pixels wide around grey stands out from the average.
  Boxes(b, 20, 16, clWhite, TColor(0x808080), {TRect{2, 2, 17, 13}});
  r = AutoCrop2Rect(&b, 4);
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Top, 2);
  EXPECT_EQ(r.Right, 17);
  EXPECT_EQ(r.Bottom, 13);
}

TEST(AutoCrop, ProcessorCropsAndReports) {
  TFakeView view;
  Boxes(view.Image, 30, 20, TColor(0x00FF00), clBlack, {TRect{5, 4, 20, 12}});
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  // clNone: the frame colour from the border samples.
  TRect r = proc.AutoCrop(0, clNone, false, false, 0.0);
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Right, 20);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.Width(), 30);
  r = proc.AutoCrop(0, TColor(0x00FF00), true, false, 0.0);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(view.Image.Width(), 16);
  EXPECT_EQ(view.Image.Height(), 9);
  // Nothing left to trim: the whole image, no crop, no undo.
  proc.AutoCrop(0, TRGB{0, 255, 0}, true, true, 0.5);
  proc.AutoCrop2(4, true);
  EXPECT_EQ(proc.UndoCount(), 1);
  r = proc.AutoCrop2(0, true);
  EXPECT_EQ(r.Right, 0);
  EXPECT_EQ(view.Image.Width(), 16);
  // Without an image nothing happens.
  TVazuzAdProc empty;
  r = empty.AutoCrop(0, clWhite, true, false, 0);
  EXPECT_EQ(r.Right, 0);
}

// ---- Rotate and crop ----

TEST(RotateAndCrop, SizeTable) {
  struct {
    int32_t w, h;
    double A, Rate;
    TIECropAlgorithm Alg;
    int32_t W, H;
  } cases[] = {
      {400, 300, 10, 1.3, iecaSkewedDocument, 363, 240},  {400, 300, -10, 1.3, iecaSkewedDocument, 363, 240},
      {400, 300, 10, 1.3, iecaAngledPhoto, 328, 246},     {400, 300, -10, 1.3, iecaAngledPhoto, 328, 246},
      {400, 300, 45, 1.3, iecaSkewedDocument, 319, 245},  {400, 300, 0, 1.3, iecaSkewedDocument, 400, 300},
      {400, 300, 180, 1.3, iecaSkewedDocument, 400, 300}, {400, 300, 0, 1.3, iecaAngledPhoto, 400, 300},
      {400, 300, -180, 1.3, iecaAngledPhoto, 400, 300},
  };
  for (const auto& c : cases) {
    int32_t W = 0, H = 0;
    ASSERT_TRUE(IERotateAndCropSize(c.w, c.h, c.A, c.Rate, c.Alg, W, H)) << c.A;
    EXPECT_EQ(W, c.W) << c.A << " " << int(c.Alg);
    EXPECT_EQ(H, c.H) << c.A << " " << int(c.Alg);
  }
  // A long page near 45 degrees: the rule gives no positive size.
  int32_t W = 0, H = 0;
  EXPECT_FALSE(IERotateAndCropSize(1000, 100, 44, 1.3, iecaSkewedDocument, W, H));
}

TEST(RotateAndCrop, ProcessorTakesThreeUndoEntriesAndTheSize) {
  TFakeView view;
  FillPattern(view.Image, 400, 300);
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  proc.SetUndoLimit(5);
  proc.RotateAndCrop(30.7, ierBilinear, 1.3, iecaAngledPhoto);
  ASSERT_EQ(proc.UndoCount(), 3);
  EXPECT_EQ(proc.UndoCaptions(2),
            IEGetGlobalSettings()->GetLanguageWord(IEMsg_RotateAndCrop) + QStringLiteral(" -30") + QChar(0xB0));
  int32_t W = 0, H = 0;
  ASSERT_TRUE(IERotateAndCropSize(400, 300, 30.7, 1.3, iecaAngledPhoto, W, H));
  EXPECT_EQ(view.Image.Width(), W);
  EXPECT_EQ(view.Image.Height(), H);
  // 190 and -170 are the same turn.
  TIEBitmap a, b;
  FillPattern(a, 60, 40);
  FillPattern(b, 60, 40);
  TVazuzAdProc::CreateFromBitmap(&a)->RotateAndCrop(190, ierNone, 1.3, iecaSkewedDocument);
  TVazuzAdProc::CreateFromBitmap(&b)->RotateAndCrop(-170, ierNone, 1.3, iecaSkewedDocument);
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  EXPECT_EQ(AllBytes(a), AllBytes(b));
  // Angle 0 leaves the image as it was; no image: nothing at all.
  TIEBitmap c;
  FillPattern(c, 30, 20);
  TIEBitmap orig(&c);
  TVazuzAdProc::CreateFromBitmap(&c)->RotateAndCrop(0, true, ierBicubic, 1.3);
  EXPECT_EQ(AllBytes(c), AllBytes(orig));
  TVazuzAdProc none;
  none.RotateAndCrop(20, ierFast, 1.3, iecaAngledPhoto);
  EXPECT_EQ(none.UndoCount(), 0);
}

}  // namespace
