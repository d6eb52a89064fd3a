// Drawing a container onto platform canvases and into platform bitmaps:
// the direct and scaled routes, aspect fitting, alpha over a background
// colour (without touching the container), gamma, and the block copy.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/debug_log.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

TBitmap* NewCanvasBitmap(int32_t W, int32_t H, uint8_t Fill) {
  auto* b = new TBitmap();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) static_cast<TRGB*>(b->ScanLine(y))[x] = TRGB{Fill, Fill, Fill};
  return b;
}

TRGB At(TBitmap& b, int32_t x, int32_t y) { return static_cast<const TRGB*>(b.ScanLine(y))[x]; }

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { fTarget.reset(NewCanvasBitmap(120, 120, 7)); }
  std::unique_ptr<TBitmap> fTarget;
};

TEST_F(DrawTest, DrawToCanvasCopiesAtOwnSize) {
  TIEBitmap b(3, 2, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(2, 1, TRGB{1, 2, 3});
  b.DrawToCanvas(fTarget->Canvas(), 10, 20);
  EXPECT_EQ(At(*fTarget, 12, 21), (TRGB{1, 2, 3}));
  EXPECT_EQ(At(*fTarget, 10, 20), (TRGB{0, 0, 0}));
  EXPECT_EQ(At(*fTarget, 13, 21), (TRGB{7, 7, 7}));
  EXPECT_EQ(At(*fTarget, 12, 22), (TRGB{7, 7, 7}));
}

TEST_F(DrawTest, PartialAlphaIsDrawnOverWhiteAndTheImageStaysAsItWas) {
  TIEBitmap b(2, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 200});
  b.SetPixels_ie24RGB(1, 0, TRGB{0, 0, 200});
  b.AlphaChannel()->Fill(255.0);
  static_cast<uint8_t*>(b.AlphaChannel()->GetScanline(0))[1] = 128;
  b.AlphaChannel()->SetFull(false);
  b.DrawToCanvas(fTarget->Canvas(), 0, 0);
  // bg + floor((c - bg) * a / 256): 255 + floor(-55 * 128 / 256) = 227; 255 + floor(-255 / 2) = 127.
  EXPECT_EQ(At(*fTarget, 1, 0), (TRGB{127, 127, 227}));
  // a = 255: 255 + floor(-255 * 255 / 256) = 0, 255 + floor(-55 * 255 / 256) = 200.
  EXPECT_EQ(At(*fTarget, 0, 0), (TRGB{0, 0, 200}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), (TRGB{0, 0, 200}));
  EXPECT_EQ(static_cast<const uint8_t*>(b.AlphaChannel()->GetScanline(0))[1], 128);
}

TEST_F(DrawTest, MaintainAspectRatioCentresTheFittedImage) {
  TIEBitmap b(200, 100, ie24RGB, 0.0);
  b.RenderToCanvas(fTarget->Canvas(), TRect(0, 0, 100, 100), rfNone, 0.0, clWhite, true);
  EXPECT_EQ(At(*fTarget, 50, 24), (TRGB{7, 7, 7}));
  EXPECT_EQ(At(*fTarget, 50, 25), (TRGB{0, 0, 0}));
  EXPECT_EQ(At(*fTarget, 99, 74), (TRGB{0, 0, 0}));
  EXPECT_EQ(At(*fTarget, 50, 75), (TRGB{7, 7, 7}));
}

TEST_F(DrawTest, DirectRouteStretchesWithoutFilter) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(1, 1, TRGB{9, 9, 9});
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, 10, 10, rfNone, 1.0, clWhite, false);
  EXPECT_EQ(At(*fTarget, 9, 9), (TRGB{9, 9, 9}));
  EXPECT_EQ(At(*fTarget, 5, 5), (TRGB{9, 9, 9}));
  EXPECT_EQ(At(*fTarget, 4, 4), (TRGB{0, 0, 0}));
}

struct GammaCase {
  TResampleFilter Filter;
  int32_t Size;
  double Gamma;
  uint8_t Expected;
};

class DrawGamma : public DrawTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(DrawGamma, CorrectsEveryByte) {
  const GammaCase& c = GetParam();
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  b.Fill(double(TColor(0x808080)));
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, c.Size, c.Size, c.Filter, c.Gamma, clWhite, false);
  EXPECT_EQ(At(*fTarget, 1, 1), (TRGB{c.Expected, c.Expected, c.Expected}));
  EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), (TRGB{128, 128, 128}));
}

INSTANTIATE_TEST_SUITE_P(Routes, DrawGamma,
                         ::testing::Values(GammaCase{rfFastLinear, 8, 2.2, 186},  // scaled route
                                           GammaCase{rfNone, 4, 2.2, 186},        // direct route
                                           GammaCase{rfNone, 4, 0.0, 128},        // 0: none
                                           GammaCase{rfFastLinear, 8, 1.0, 128}));

TEST_F(DrawTest, EmptyRectangleDrawsNothing) {
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, 0, 10, rfNone, 0.0, clWhite, false);
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, -5, 10, rfNone, 0.0, clWhite, false);
  EXPECT_EQ(At(*fTarget, 0, 0), (TRGB{7, 7, 7}));
}

TEST_F(DrawTest, ScaledRouteDrawsInStripsBoundedByMinFileSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String log = dir.path() + QStringLiteral("/print.log");
  SetPrintLogFile(log);
  TIEBitmap b(100, 100, ie24RGB, 0.0);
  // 80 pixels of 24 bits: 240 bytes a row; a quarter of the size holds 30 rows.
  b.SetMinFileSize(4 * 240 * 30);
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, 80, 80, rfFastLinear, 0.0, clWhite, false);
  b.RenderToCanvas(fTarget->Canvas(), 0, 0, 0, 0, rfFastLinear, 0.0, clWhite, false);
  SetPrintLogFile(String());
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("RenderToCanvas: stripHeight=30\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("RenderToCanvas: allocating 80x80")));
  for (const char* y : {"y=0\r", "y=30\r", "y=60\r"}) EXPECT_TRUE(text.contains(QString::fromLatin1(y))) << y;
  EXPECT_FALSE(text.contains(QStringLiteral("y=90")));
  EXPECT_EQ(text.count(QStringLiteral("RenderToCanvas: begin")), 2);
  EXPECT_EQ(text.count(QStringLiteral("RenderToCanvas: end")), 2);
  EXPECT_EQ(At(*fTarget, 79, 79), (TRGB{0, 0, 0}));  // the last strip holds the rest
}

// ---- Into a platform bitmap ----------------------------------------------------------

TEST_F(DrawTest, RenderToTBitmapScalesIntoTheBitmap) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(1, 0, TRGB{50, 60, 70});
  b.RenderToTBitmap(fTarget.get(), nullptr, nullptr, nullptr, 0, 0, 20, 20, 0, 0, 2, 2, false, false, 255, rfNone, true,
                    ielNormal, 1.0);
  EXPECT_EQ(At(*fTarget, 15, 5), (TRGB{50, 60, 70}));
  EXPECT_EQ(At(*fTarget, 5, 15), (TRGB{0, 0, 0}));
  EXPECT_EQ(At(*fTarget, 25, 5), (TRGB{7, 7, 7}));
}

TEST_F(DrawTest, RenderToTBitmapWantsA24BitDestination) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  TBitmap dest;
  dest.SetPixelFormat(pf8bit);
  dest.SetSize(4, 4);
  try {
    b.RenderToTBitmap(&dest, nullptr, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 2, 2, false, false, 255, rfNone, true,
                      ielNormal, 1.0);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Dest bitmap must be ie24RGB"));
  }
}

TEST_F(DrawTest, RenderToTBitmapExCopiesOrBlends) {
  TIEBitmap b(3, 3, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  b.RenderToTBitmapEx(fTarget.get(), 118, 118, 3, 3, 0, 0, 3, 3, 255, rfNone, ielNormal, 1.0);
  EXPECT_EQ(At(*fTarget, 119, 119), (TRGB{255, 255, 255}));  // clipped at the edge
  EXPECT_EQ(At(*fTarget, 117, 117), (TRGB{7, 7, 7}));
  TIEBitmap c(3, 3, ie24RGB, 0.0);
  c.Fill(double(clWhite));
  c.RenderToTBitmapEx(fTarget.get(), 0, 0, 3, 3, 0, 0, 3, 3, 254, rfNone, ielNormal, 1.0);
  const TRGB p = At(*fTarget, 1, 1);
  EXPECT_LT(p.r, 255);  // weight 254: not a plain copy
  EXPECT_GT(p.r, 240);
}

TEST_F(DrawTest, RenderToCanvasWithAlphaBlendsOverTheCanvas) {
  TIEBitmap b(2, 1, ie24RGB, 0.0);
  b.Fill(double(clWhite));
  b.AlphaChannel()->Fill(0.0);
  static_cast<uint8_t*>(b.AlphaChannel()->GetScanline(0))[1] = 255;
  b.DrawToCanvasWithAlpha(fTarget->Canvas(), 5, 5, 255, 1.0);
  EXPECT_EQ(At(*fTarget, 5, 5), (TRGB{7, 7, 7}));
  const TRGB opaque = At(*fTarget, 6, 5);  // the blend's 8-bit weights may leave one step
  EXPECT_GE(opaque.r, 254);
  EXPECT_GE(opaque.b, 254);
}

TEST(CanvasPropertyTest, DrawingOnTheCanvasChangesThePixels) {
  TIEBitmap b(4, 4, ie24RGB, 0.0);
  TCanvas* canvas = b.Canvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(b.Location(), ieTBitmap);
  canvas->SetPixels(2, 1, clRed);
  EXPECT_EQ(b.GetPixels_ie24RGB(2, 1), (TRGB{0, 0, 255}));
}

}  // namespace
