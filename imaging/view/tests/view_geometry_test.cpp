// The view's arithmetic against tables: fit zoom, layout (extent, scroll
// limits, centring), coordinate conversions both ways, zoom steps, zooming
// about a point and the render tables.
#include "imaging/view/view_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewGeometry, FitZoomTable) {
  struct Case {
    int32_t W, H, CW, CH;
    double Zoom;
  };
  const Case cases[] = {
      {4000, 3000, 800, 600, 20},  // landscape, both sides agree
      {3000, 4000, 800, 600, 15},  // portrait: the height decides
      {100, 50, 800, 600, 800},    // small image: enlarged until the width fills
      {800, 600, 800, 600, 100},   // exactly the client
      {0, 50, 800, 600, 100},      // no image
      {100, 50, 0, 600, 100},      // no client area
      {1, 1, 100000, 100000, kIEMaxZoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " in " << c.CW << "x" << c.CH);
    const double z = IEFitZoom(c.W, c.H, c.CW, c.CH);
    EXPECT_DOUBLE_EQ(z, c.Zoom);
    if (c.W > 0 && c.CW > 0 && c.CH > 0 && z < kIEMaxZoom) {
      // A fitted image is never cut.
      const TIEViewLayout l = IEMakeViewLayout(c.W, c.H, c.CW, c.CH, z, 0, 0, true);
      EXPECT_LE(l.ExtentX, c.CW);
      EXPECT_LE(l.ExtentY, c.CH);
      EXPECT_TRUE(l.ExtentX == c.CW || l.ExtentY == c.CH);
    }
  }
}

TEST(ViewGeometry, LayoutTable) {
  struct Case {
    int32_t W, H, CW, CH;
    double Zoom;
    int32_t VX, VY;
    bool Center;
    int32_t ExtX, ExtY, MaxX, MaxY, ViewX, ViewY, OffX, OffY;
  };
  const Case cases[] = {
      {1000, 500, 400, 300, 100, 50, 500, true, 1000, 500, 600, 200, 50, 200, 0, 0},
      {100, 50, 400, 300, 100, 10, 10, true, 100, 50, 0, 0, 0, 0, 150, 125},
      {100, 50, 400, 300, 150, 0, 0, true, 150, 75, 0, 0, 0, 0, 125, 112},
      {100, 50, 400, 300, 150, 0, 0, false, 150, 75, 0, 0, 0, 0, 0, 0},
      {10, 10, 5, 5, 250, -5, 99, false, 25, 25, 20, 20, 0, 20, 0, 0},
      {3, 3, 10, 10, 100.0 / 3, 0, 0, true, 1, 1, 0, 0, 0, 0, 4, 4},  // never below one pixel
      {1000, 10, 100, 100, 10, 0, 0, true, 100, 1, 0, 0, 0, 0, 0, 49},
      {0, 0, 100, 100, 100, 7, 7, true, 0, 0, 0, 0, 0, 0, 50, 50},  // no image: its middle
      {100, 100, 50, 50, 1e9, 0, 0, true, 10000, 10000, 9950, 9950, 0, 0, 0, 0},  // held to the largest zoom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " in " << c.CW << "x" << c.CH << " at " << c.Zoom);
    const TIEViewLayout l = IEMakeViewLayout(c.W, c.H, c.CW, c.CH, c.Zoom, c.VX, c.VY, c.Center);
    EXPECT_EQ(l.ExtentX, c.ExtX);
    EXPECT_EQ(l.ExtentY, c.ExtY);
    EXPECT_EQ(l.MaxViewX, c.MaxX);
    EXPECT_EQ(l.MaxViewY, c.MaxY);
    EXPECT_EQ(l.ViewX, c.ViewX);
    EXPECT_EQ(l.ViewY, c.ViewY);
    EXPECT_EQ(l.OffsetX, c.OffX);
    EXPECT_EQ(l.OffsetY, c.OffY);
  }
}

TEST(ViewGeometry, KnownConversions) {
  // 10 x 10 at 200 %, scrolled 5 pixels right: client 0 shows bitmap 2.
  TIEViewLayout l = IEMakeViewLayout(10, 10, 8, 8, 200, 5, 3, false);
  EXPECT_EQ(l.XScr2Bmp(0), 2);
  EXPECT_EQ(l.XScr2Bmp(4), 4);
  EXPECT_EQ(l.YScr2Bmp(0), 1);
  EXPECT_EQ(l.XBmp2Scr(3), 1);
  EXPECT_EQ(l.XBmp2Scr(2), -1);  // partly scrolled out: its first column is left of the client
  EXPECT_EQ(l.YBmp2Scr(2), 1);
  // Centred 10 pixels in 100: the pixels left of the image are negative,
  // not folded onto pixel 0.
  l = IEMakeViewLayout(10, 10, 100, 100, 100, 0, 0, true);
  EXPECT_EQ(l.OffsetX, 45);
  EXPECT_EQ(l.XScr2Bmp(44), -1);
  EXPECT_EQ(l.XScr2Bmp(45), 0);
  EXPECT_EQ(l.XScr2Bmp(54), 9);
  EXPECT_EQ(l.XScr2Bmp(55), 10);
  EXPECT_EQ(l.XBmp2Scr(0), 45);
  EXPECT_EQ(l.XBmp2Scr(10), 55);
  // 50 %: two bitmap pixels to a client pixel.
  l = IEMakeViewLayout(100, 100, 10, 10, 50, 20, 0, false);
  EXPECT_EQ(l.XScr2Bmp(0), 40);
  EXPECT_EQ(l.XScr2Bmp(1), 42);
  EXPECT_EQ(l.XBmp2Scr(41), 1);  // the first client pixel that shows it
}

TEST(ViewGeometry, ConversionsRoundTrip) {
  struct Case {
    int32_t W, H, CW, CH;
    double Zoom;
    int32_t VX, VY;
    bool Center;
  };
  const Case cases[] = {
      {37, 23, 200, 100, 100, 0, 0, true},  {37, 23, 50, 20, 100, 9, 2, false}, {37, 23, 60, 40, 250, 31, 7, true},
      {37, 23, 60, 40, 1600, 200, 90, true}, {300, 200, 64, 48, 33.3, 12, 5, true}, {300, 200, 640, 480, 12.5, 0, 0, true},
      {300, 200, 64, 48, 77.7, 40, 20, false}, {5, 7, 300, 300, 3333, 10, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.Zoom << " view " << c.VX << "," << c.VY);
    const TIEViewLayout l = IEMakeViewLayout(c.W, c.H, c.CW, c.CH, c.Zoom, c.VX, c.VY, c.Center);
    if (c.Zoom >= 100) {
      // Every bitmap pixel is seen: bitmap -> client -> bitmap is the identity.
      for (int32_t x = 0; x < c.W; ++x) ASSERT_EQ(l.XScr2Bmp(l.XBmp2Scr(x)), x) << x;
      for (int32_t y = 0; y < c.H; ++y) ASSERT_EQ(l.YScr2Bmp(l.YBmp2Scr(y)), y) << y;
    }
    if (c.Zoom <= 100) {
      // Every client pixel of the image shows one bitmap pixel: client -> bitmap -> client.
      for (int32_t x = l.ImageLeft(); x < l.ImageLeft() + l.ExtentX; ++x) ASSERT_EQ(l.XBmp2Scr(l.XScr2Bmp(x)), x) << x;
      for (int32_t y = l.ImageTop(); y < l.ImageTop() + l.ExtentY; ++y) ASSERT_EQ(l.YBmp2Scr(l.YScr2Bmp(y)), y) << y;
    }
    // Monotone, starting at pixel 0; enlarged, the span ends on the last pixel.
    for (int32_t x = l.ImageLeft(); x + 1 < l.ImageLeft() + l.ExtentX; ++x) ASSERT_LE(l.XScr2Bmp(x), l.XScr2Bmp(x + 1));
    EXPECT_EQ(l.XScr2Bmp(l.ImageLeft()), 0);
    EXPECT_EQ(l.XScr2Bmp(l.ImageLeft() + l.ExtentX), c.W);
    if (c.Zoom >= 100) {
      EXPECT_EQ(l.XScr2Bmp(l.ImageLeft() + l.ExtentX - 1), c.W - 1);
      EXPECT_EQ(l.YScr2Bmp(l.ImageTop() + l.ExtentY - 1), c.H - 1);
    }
  }
}

TEST(ViewGeometry, ZoomSteps) {
  struct Case {
    double From, Next, Prior;
  };
  const Case cases[] = {
      {100, 150, 75}, {99.9, 100, 75}, {70, 75, 200.0 / 3}, {1, 2, 1}, {6400, 6400, 4800}, {20000, 20000, 6400}, {0.5, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.From);
    EXPECT_DOUBLE_EQ(IENextZoomStep(c.From), c.Next);
    EXPECT_DOUBLE_EQ(IEPriorZoomStep(c.From), c.Prior);
  }
}

TEST(ViewGeometry, ZoomAboutAPointKeepsItInPlace) {
  struct Case {
    double From, To;
    int32_t VX, VY, SX, SY;
  };
  const Case cases[] = {{100, 200, 0, 0, 50, 50}, {100, 250, 100, 40, 10, 70}, {300, 100, 500, 200, 90, 10},
                        {50, 1600, 10, 10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
    const TIEViewLayout before = IEMakeViewLayout(1000, 800, 200, 100, c.From, c.VX, c.VY, true);
    const double bx = before.XScr2BmpF(c.SX), by = before.YScr2BmpF(c.SY);
    int32_t vx = 0, vy = 0;
    IEViewForPoint(1000, 800, c.To, bx, by, c.SX, c.SY, vx, vy);
    const TIEViewLayout after = IEMakeViewLayout(1000, 800, 200, 100, c.To, vx, vy, true);
    EXPECT_NEAR(after.XScr2BmpF(c.SX), bx, 100.0 / c.To);
    EXPECT_NEAR(after.YScr2BmpF(c.SY), by, 100.0 / c.To);
  }
}

TEST(ViewGeometry, RenderTablesFollowTheConversions) {
  const TIEViewLayout l = IEMakeViewLayout(4, 3, 8, 6, 200, 0, 0, false);
  EXPECT_EQ(IEColumnTable(l, 0, 7), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(IERowTable(l, 1, 4), (std::vector<int32_t>{0, 1, 1, 2}));
  EXPECT_TRUE(IEColumnTable(l, 3, 2).empty());
  // Entries never leave the bitmap, even for columns beside the image.
  const TIEViewLayout centred = IEMakeViewLayout(4, 3, 20, 20, 100, 0, 0, true);
  for (int32_t v : IEColumnTable(centred, 0, 19)) EXPECT_TRUE(v >= 0 && v < 4);
}

}  // namespace
