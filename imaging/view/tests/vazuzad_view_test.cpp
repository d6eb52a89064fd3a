// The image view on Qt's offscreen platform: zoom, fit and scrolling through
// the widget, the paint lock, the wheel, the order of events, drawing
// (filters, delayed filter, background, grid) and the protocol with its
// I/O component, synchronous and in background mode.
#include "imaging/view/vazuzad_view.h"
#include "imaging/view/hidden_view.h"

#include "imaging/io/tests/io_test_support.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <string>
#include <thread>
#include <vector>

using enum TIESelectionTool;

namespace {

// A shown view of the given client size, painted once.
std::unique_ptr<TVazuzAdView> ShownView(int32_t W, int32_t H) {
  auto v = std::make_unique<TVazuzAdView>();
  v->resize(W, H);
  v->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
  return v;
}

void FillImage(TIEBitmap* B, int32_t W, int32_t H, TColor Color) { B->Allocate(W, H, Color, 255); }

// A 1-pixel black and white chessboard: nearest sampling at 50 % keeps pure
// black or white, any averaging filter gives grey.
void FillChecker(TIEBitmap* B, int32_t W, int32_t H) {
  B->Allocate(W, H, ie24RGB, -1, 255);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(B->GetScanline(y));
    for (int32_t x = 0; x < W; ++x) std::memset(row + x * 3, ((x + y) % 2) ? 255 : 0, 3);
  }
}

TRGB BackPixel(TVazuzAdView& V, int32_t X, int32_t Y) {
  const auto* row = static_cast<const uint8_t*>(V.BackBuffer()->ScanLine(Y));
  return TRGB{row[X * 3], row[X * 3 + 1], row[X * 3 + 2]};
}

// Paints now and returns the back buffer's pixel.
TRGB PaintedPixel(TVazuzAdView& V, int32_t X, int32_t Y) {
  V.repaint();
  return BackPixel(V, X, Y);
}

void SendWheel(TVazuzAdView& V, int32_t Delta, QPointF At = QPointF(10, 10)) {
  QWheelEvent e(At, V.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(&V, &e);
}

// ---- Zoom, fit and scrolling ----------------------------------------------------

TEST(VazuzAdView, FitAndAutomaticZoomTable) {
  struct Case {
    const char* Name;
    int32_t W, H;
    int Mode;  // 0 Fit(true), 1 Fit(false), 2 AutoShrink, 3 AutoStretch
    double Zoom;
  };
  const Case cases[] = {
      {"large, fit", 400, 100, 0, 50},           {"large, fit without stretch", 400, 100, 1, 50},
      {"small, fit enlarges", 50, 20, 0, 400},    {"small, fit without stretch", 50, 20, 1, 100},
      {"large, auto shrink", 800, 50, 2, 25},     {"small, auto shrink leaves it", 50, 20, 2, 100},
      {"small, auto stretch", 50, 20, 3, 400},    {"large, auto stretch leaves it", 800, 50, 3, 100},
      {"as wide as the view, fit", 200, 10, 1, 100},
  };
  auto v = ShownView(200, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    v->SetAutoShrink(false);
    v->SetAutoStretch(false);
    v->SetZoom(100);
    FillImage(v->IEBitmap(), c.W, c.H, clRed);
    v->Update();
    switch (c.Mode) {
      case 0: v->Fit(true); break;
      case 1: v->Fit(false); break;
      case 2: v->SetAutoShrink(true); break;
      case 3: v->SetAutoStretch(true); break;
    }
    EXPECT_DOUBLE_EQ(v->Zoom(), c.Zoom);
    EXPECT_EQ(v->ViewX(), 0);
    EXPECT_EQ(v->ViewY(), 0);
  }
  // Automatic shrinking follows the size of the view.
  v->SetAutoStretch(false);
  FillImage(v->IEBitmap(), 400, 100, clRed);
  v->SetAutoShrink(true);
  EXPECT_DOUBLE_EQ(v->Zoom(), 50);
  v->resize(100, 100);
  EXPECT_DOUBLE_EQ(v->Zoom(), 25);
}

TEST(VazuzAdView, ScrollOffsetsAreClampedAndZoomKeepsPoints) {
  auto v = ShownView(200, 100);
  FillImage(v->IEBitmap(), 400, 300, clBlue);
  v->Update();
  EXPECT_EQ(v->MaxViewX(), 200);
  EXPECT_EQ(v->MaxViewY(), 200);
  v->SetViewXY(1000, -5);
  EXPECT_EQ(v->ViewX(), 200);
  EXPECT_EQ(v->ViewY(), 0);
  v->SetViewXY(100, 50);
  // ZoomAt keeps the bitmap point under the mouse.
  const int32_t bx = v->XScr2Bmp(50), by = v->YScr2Bmp(30);
  v->ZoomAt(50, 30, 200);
  EXPECT_DOUBLE_EQ(v->Zoom(), 200);
  EXPECT_EQ(v->XScr2Bmp(50), bx);
  EXPECT_EQ(v->YScr2Bmp(30), by);
  // With Center the point moves to the middle of the client area.
  const int32_t cx = v->XScr2Bmp(20), cy = v->YScr2Bmp(20);
  v->ZoomAt(20, 20, 400, true);
  EXPECT_EQ(v->XScr2Bmp(100), cx);
  EXPECT_EQ(v->YScr2Bmp(50), cy);
  // SetZoom keeps the middle in place; the steps walk the ladder.
  const int32_t mx = v->XScr2Bmp(100);
  v->SetZoom(800);
  EXPECT_EQ(v->XScr2Bmp(100), mx);
  v->SetZoom(100);
  v->ZoomIn();
  EXPECT_DOUBLE_EQ(v->Zoom(), 150);
  v->ZoomOut();
  v->ZoomOut();
  EXPECT_DOUBLE_EQ(v->Zoom(), 75);
  v->SetZoom(1e12);
  EXPECT_DOUBLE_EQ(v->Zoom(), kIEMaxZoom);
  v->SetZoom(std::nan(""));
  EXPECT_DOUBLE_EQ(v->Zoom(), kIEMaxZoom);
}

TEST(VazuzAdView, ConversionsAtSeveralZoomsAndOffsets) {
  auto v = ShownView(120, 80);
  FillImage(v->IEBitmap(), 90, 70, clBlue);
  v->Update();
  for (double zoom : {25.0, 100.0, 150.0, 400.0}) {
    for (int32_t view : {0, 7, 33}) {
      SCOPED_TRACE(testing::Message() << zoom << " % scrolled " << view);
      v->SetZoom(zoom);
      v->SetViewXY(view, view);
      const TIEViewLayout l = v->Layout();
      for (int32_t x = -3; x < 125; x += 7) EXPECT_EQ(v->XScr2Bmp(x), l.XScr2Bmp(x));
      if (zoom >= 100)
        for (int32_t b = 0; b < 90; ++b) ASSERT_EQ(v->XScr2Bmp(v->XBmp2Scr(b)), b);
      else
        for (int32_t s = l.ImageLeft(); s < l.ImageLeft() + l.ExtentX; ++s) ASSERT_EQ(v->XBmp2Scr(v->XScr2Bmp(s)), s);
      for (int32_t b = 0; b < 70; b += 3) EXPECT_EQ(v->YBmp2Scr(b), l.YBmp2Scr(b));
    }
  }
}

// ---- Paint lock ------------------------------------------------------------------

TEST(VazuzAdView, NestedPaintLockRepaintsOnceAtTheEnd) {
  auto v = ShownView(100, 100);
  int paints = 0;
  v->OnDrawBackBuffer = [&](TObject*) { ++paints; };
  FillImage(v->IEBitmap(), 50, 50, clRed);
  v->Update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));
  const TRGB before = PaintedPixel(*v, 50, 50);
  paints = 0;

  v->LockPaint();
  v->LockPaint();
  FillImage(v->IEBitmap(), 50, 50, clLime);
  v->Update();
  v->SetZoom(200);
  v->Fit();
  EXPECT_EQ(v->UnlockPaint(), 1);
  EXPECT_EQ(v->LockPaintCount(), 1);
  // The window system may still ask: it gets the picture drawn last.
  v->repaint();
  QApplication::processEvents();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(BackPixel(*v, 50, 50), before);

  EXPECT_EQ(v->UnlockPaint(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));
  QApplication::processEvents();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(BackPixel(*v, 50, 50), (TRGB{0, 255, 0}));
  // An unlock too many changes nothing.
  EXPECT_EQ(v->UnlockPaint(), 0);
}

// ---- Wheel -------------------------------------------------------------------------

TEST(VazuzAdView, WheelDeltasAccumulateToWholeNotches) {
  auto v = ShownView(200, 200);
  FillImage(v->IEBitmap(), 100, 100, clRed);
  v->Update();
  std::vector<std::string> events;
  v->OnMouseWheelUp = [&](TObject*, Qt::KeyboardModifiers, TPoint, bool&) { events.push_back("up"); };
  v->OnMouseWheelDown = [&](TObject*, Qt::KeyboardModifiers, TPoint, bool&) { events.push_back("down"); };
  v->MouseWheelParams.Action = iemwZoom;
  v->MouseWheelParams.Variation = iemwPercentage;
  v->MouseWheelParams.Value = 10;
  v->MouseWheelParams.ZoomPosition = iemwCenter;

  // A touch pad: 40 + 40 makes no notch yet, the third completes one.
  SendWheel(*v, 40);
  SendWheel(*v, 40);
  EXPECT_TRUE(events.empty());
  EXPECT_DOUBLE_EQ(v->Zoom(), 100);
  SendWheel(*v, 40);
  EXPECT_EQ(events, (std::vector<std::string>{"up"}));
  EXPECT_DOUBLE_EQ(v->Zoom(), 110);
  // One event of two notches gives two steps; a notch down undoes one.
  SendWheel(*v, 240);
  EXPECT_EQ(events.size(), 3u);
  SendWheel(*v, -120);
  EXPECT_EQ(events.back(), "down");
  EXPECT_NEAR(v->Zoom(), 121, 1e-9);

  // Inverted direction: wheel up zooms out.
  v->MouseWheelParams.InverseDirection = true;
  SendWheel(*v, 120);
  EXPECT_NEAR(v->Zoom(), 110, 1e-9);
  v->MouseWheelParams.InverseDirection = false;

  // A handler that takes the notch stops the view's own action.
  v->OnMouseWheelUp = [&](TObject*, Qt::KeyboardModifiers, TPoint, bool& Handled) { Handled = true; };
  SendWheel(*v, 120);
  EXPECT_NEAR(v->Zoom(), 110, 1e-9);
  v->OnMouseWheelUp = nullptr;

  // No action at all, and vertical scrolling by pixels.
  v->MouseWheelParams.Action = iemwNone;
  SendWheel(*v, 120);
  EXPECT_NEAR(v->Zoom(), 110, 1e-9);
  v->SetZoom(400);
  v->SetViewXY(0, 100);
  v->MouseWheelParams.Action = iemwVScroll;
  v->MouseWheelParams.Variation = iemwAbsolute;
  v->MouseWheelParams.Value = 15;
  SendWheel(*v, -120);
  EXPECT_EQ(v->ViewY(), 115);
  SendWheel(*v, 120);
  EXPECT_EQ(v->ViewY(), 100);
}

// ---- Events in order ---------------------------------------------------------------

TEST(VazuzAdView, OwnZoomRaisesTheZoomEventFirstAndMayBeChanged) {
  auto v = ShownView(200, 200);
  FillImage(v->IEBitmap(), 100, 100, clRed);
  v->Update();
  std::vector<std::string> events;
  v->OnMouseWheelUp = [&](TObject*, Qt::KeyboardModifiers, TPoint, bool&) { events.push_back("wheel up"); };
  v->OnZoomIn = [&](TObject*, double& Zoom) {
    events.push_back("zoom in " + std::to_string(int(Zoom)) + " seen " + std::to_string(int(v->Zoom())));
    Zoom = 300;
  };
  v->OnZoomOut = [&](TObject*, double& Zoom) { events.push_back("zoom out " + std::to_string(int(Zoom))); };
  v->MouseWheelParams.Value = 50;
  SendWheel(*v, 120);
  SendWheel(*v, -120);
  EXPECT_EQ(events, (std::vector<std::string>{"wheel up", "zoom in 150 seen 100", "zoom out 200"}));
  EXPECT_DOUBLE_EQ(v->Zoom(), 200);
}

TEST(VazuzAdView, MouseEventsAndDragScrolling) {
  auto v = ShownView(100, 100);
  FillImage(v->IEBitmap(), 400, 400, clRed);
  v->Update();
  std::vector<std::string> events;
  v->OnMouseDown = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    events.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  v->OnClick = [&](TObject*) { events.push_back("click"); };
  v->OnMouseUp = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) { events.push_back("up"); };
  v->OnDblClick = [&](TObject*) { events.push_back("double"); };
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  EXPECT_EQ(events, (std::vector<std::string>{"down 30,40", "click", "up"}));
  events.clear();
  QTest::mouseDClick(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  EXPECT_NE(std::find(events.begin(), events.end(), "double"), events.end());

  // Scrolling by dragging (the default interaction).
  QTest::mousePress(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), v->mapToGlobal(QPointF(50, 60)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(v.get(), &move);
  QTest::mouseRelease(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
  EXPECT_EQ(v->ViewX(), 30);
  EXPECT_EQ(v->ViewY(), 20);

  // Click zoom: left zooms in at the point, right zooms out.
  v->SetMouseInteract(MouseInteractBit(miZoom));
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_DOUBLE_EQ(v->Zoom(), 150);
  QTest::mouseClick(v.get(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_DOUBLE_EQ(v->Zoom(), 100);
}

// A left-button drag over the view, the button held on the way.
static void Drag(QWidget* W, QPoint From, QPoint To, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  QTest::mousePress(W, Qt::LeftButton, Keys, From);
  QMouseEvent move(QEvent::MouseMove, QPointF(To), W->mapToGlobal(QPointF(To)), Qt::NoButton, Qt::LeftButton, Keys);
  QApplication::sendEvent(W, &move);
  QTest::mouseRelease(W, Qt::LeftButton, Keys, To);
}

static std::string SelectionOf(TVazuzAdView& V) {
  if (!V.Selected()) return "none";
  return std::to_string(V.SelX1()) + "," + std::to_string(V.SelY1()) + "-" + std::to_string(V.SelX2()) + "," +
         std::to_string(V.SelY2());
}

TEST(VazuzAdView, SelectionToolsDrawTheirShapesAndShiftAddsThem) {
  auto v = ShownView(200, 200);
  FillImage(v->IEBitmap(), 100, 80, clWhite);
  // A red block for the magic wand, apart from the white.
  for (int32_t y = 50; y < 70; ++y)
    for (int32_t x = 60; x < 90; ++x) v->IEBitmap()->SetPixels_ie24RGB(x, y, TRGB{0, 0, 255});
  v->Update();
  v->SetZoom(100);
  v->SetViewXY(0, 0);
  const auto at = [&](int32_t X, int32_t Y) { return QPoint(v->XBmp2Scr(X), v->YBmp2Scr(Y)); };

  v->SetSelectionTool(iestRectangle);
  Drag(v.get(), at(10, 10), at(40, 30));
  EXPECT_EQ(SelectionOf(*v), "10,10-40,30");
  // Dragged up and left, the same; a locked ratio of 2 sets the height.
  v->SelectionLockAspectRatio = 2;
  Drag(v.get(), at(40, 40), at(10, 0));
  EXPECT_EQ(SelectionOf(*v), "10,25-40,40");
  v->SelectionLockAspectRatio = -1;
  // Shift adds the next shape; without it the shape replaces.
  Drag(v.get(), at(50, 5), at(60, 15), Qt::ShiftModifier);
  EXPECT_EQ(SelectionOf(*v), "10,5-60,40");
  EXPECT_FALSE(v->SelectionMask()->GetPixel(45, 10)) << "the two rectangles are apart";

  v->SetSelectionTool(iestEllipse);
  Drag(v.get(), at(0, 0), at(40, 20));
  EXPECT_GE(v->SelX1(), 0);
  EXPECT_LE(v->SelX2(), 40);
  EXPECT_GE(v->SelX2(), 38);
  EXPECT_LE(v->SelY2(), 20);
  EXPECT_GE(v->SelY2(), 18);
  EXPECT_TRUE(v->SelectionMask()->GetPixel(20, 10));
  EXPECT_FALSE(v->SelectionMask()->GetPixel(1, 1)) << "an ellipse leaves its corners";

  v->SetSelectionTool(iestMagicWand);
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, at(70, 60));
  EXPECT_EQ(SelectionOf(*v), "60,50-90,70");
  v->MagicWandTolerance = 255;
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, at(70, 60));
  EXPECT_EQ(SelectionOf(*v), "0,0-100,80") << "every colour is near enough";

  v->SetSelectionTool(iestPolygon);
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, at(10, 10));
  QTest::mouseClick(v.get(), Qt::LeftButton, Qt::NoModifier, at(50, 10));
  QTest::mouseDClick(v.get(), Qt::LeftButton, Qt::NoModifier, at(10, 50));
  EXPECT_TRUE(v->SelectionMask()->GetPixel(15, 15));
  EXPECT_FALSE(v->SelectionMask()->GetPixel(45, 45)) << "a triangle, not its bounding box";
  EXPECT_EQ(v->SelX1(), 10);
  EXPECT_EQ(v->SelY1(), 10);

  // The tool works only while it is chosen: without it the drag scrolls.
  v->SetSelectionTool(iestNone);
  v->Deselect();
  Drag(v.get(), at(10, 10), at(40, 30));
  EXPECT_EQ(SelectionOf(*v), "none");
}

TEST(VazuzAdView, SelectionChangeIsRaisedWhenASelectionIsMadeOrGoesHoweverThatHappens) {
  auto v = ShownView(200, 200);
  FillImage(v->IEBitmap(), 100, 80, clWhite);
  v->Update();
  v->SetZoom(100);
  v->SetViewXY(0, 0);
  const auto at = [&](int32_t X, int32_t Y) { return QPoint(v->XBmp2Scr(X), v->YBmp2Scr(Y)); };
  std::vector<bool> heard;
  v->OnSelectionChange = [&](TObject*) { heard.push_back(v->Selected()); };

  v->SetSelectionTool(iestRectangle);
  Drag(v.get(), at(10, 10), at(40, 30));
  // Another shape over the first is no news: there still is a selection.
  Drag(v.get(), at(20, 20), at(50, 50));
  v->Deselect();
  v->Deselect();
  v->Select(0, 0, 10, 10);
  v->SaveSelection();
  v->InvertSelection();
  v->InvertSelection();
  v->Deselect();
  v->RestoreSelection(0);
  // An empty rectangle selects nothing and takes the selection away.
  v->Select(5, 5, 5, 5);
  EXPECT_EQ(heard, std::vector<bool>({true, false, true, false, true, false}));
}

TEST(VazuzAdView, KeysReachTheHandlers) {
  auto v = ShownView(100, 100);
  std::vector<std::string> events;
  v->OnKeyDown = [&](TObject*, int& Key, Qt::KeyboardModifiers) {
    events.push_back("down " + std::to_string(Key));
    if (Key == Qt::Key_Escape) Key = 0;
  };
  v->OnKeyPress = [&](TObject*, QChar& Key) { events.push_back(std::string("press ") + char(Key.unicode())); };
  v->OnKeyUp = [&](TObject*, int& Key, Qt::KeyboardModifiers) { events.push_back("up " + std::to_string(Key)); };
  QTest::keyClick(v.get(), Qt::Key_Plus, Qt::NoModifier);
  QTest::keyClick(v.get(), Qt::Key_Escape, Qt::NoModifier);  // swallowed: no key press follows
  EXPECT_EQ(events, (std::vector<std::string>{"down " + std::to_string(Qt::Key_Plus), "press +",
                                              "up " + std::to_string(Qt::Key_Plus),
                                              "down " + std::to_string(Qt::Key_Escape),
                                              "up " + std::to_string(Qt::Key_Escape)}));
}

TEST(VazuzAdView, ContainerChangesReachTheView) {
  auto v = ShownView(100, 100);
  int changes = 0;
  v->OnImageChange = [&](TObject*) { ++changes; };
  FillImage(v->IEBitmap(), 300, 300, clRed);
  v->SetAutoShrink(true);
  v->IEBitmap()->UpdateOwner(ieurImageEdited);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(v->UpdateReason(), ieurImageEdited);
  EXPECT_DOUBLE_EQ(v->Zoom(), 100.0 / 3);
  v->Blank();
  EXPECT_TRUE(v->IsEmpty());
}

// ---- Drawing ---------------------------------------------------------------------------

TEST(VazuzAdView, DelayedFilterDrawsNearestFirstThenFiltered) {
  auto v = ShownView(100, 50);
  FillChecker(v->IEBitmap(), 200, 100);
  v->SetZoomFilter(rfFastLinear);
  v->SetDelayZoomFilter(true);
  v->SetDelayZoomTime(30);
  v->Update();
  v->SetZoom(50);
  // While the zoom has just changed: nearest pixels, pure black or white.
  const TRGB first = PaintedPixel(*v, 50, 25);
  EXPECT_TRUE(first.r == 0 || first.r == 255) << int(first.r);
  // Once zooming has rested, the filter averages the chessboard into grey.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const TRGB p = BackPixel(*v, 50, 25);
    return p.r > 64 && p.r < 192;
  }));
  // Another zoom starts over with nearest pixels.
  v->SetZoom(60);
  const TRGB scrolled = PaintedPixel(*v, 50, 25);
  EXPECT_TRUE(scrolled.r == 0 || scrolled.r == 255) << int(scrolled.r);

  // Without the delay the filter applies at once; without a filter never.
  v->SetDelayZoomFilter(false);
  v->SetZoom(50);
  const TRGB direct = PaintedPixel(*v, 50, 25);
  EXPECT_TRUE(direct.r > 64 && direct.r < 192) << int(direct.r);
  v->SetZoomFilter(rfNone);
  const TRGB nearest = PaintedPixel(*v, 50, 25);
  EXPECT_TRUE(nearest.r == 0 || nearest.r == 255) << int(nearest.r);
}

TEST(VazuzAdView, BackgroundChessboardAndImage) {
  auto v = ShownView(40, 40);
  v->SetBackground(clNavy);
  EXPECT_EQ(PaintedPixel(*v, 5, 5), (TRGB{0x80, 0, 0}));
  v->SetBackgroundStyle(iebsChessboard);
  v->SetChessboardStyle(4);
  EXPECT_EQ(PaintedPixel(*v, 0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(PaintedPixel(*v, 4, 0), (TRGB{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(PaintedPixel(*v, 4, 4), (TRGB{255, 255, 255}));
  v->SetChessboardStyle(4, clRed, clBlue);
  EXPECT_EQ(PaintedPixel(*v, 0, 4), (TRGB{255, 0, 0}));
  // A 10 x 10 image stands in the middle over the background.
  FillImage(v->IEBitmap(), 10, 10, clLime);
  v->Update();
  EXPECT_EQ(PaintedPixel(*v, 15, 15), (TRGB{0, 255, 0}));
  EXPECT_EQ(PaintedPixel(*v, 14, 15), (TRGB{0, 0, 255}));
  EXPECT_EQ(PaintedPixel(*v, 25, 15), (TRGB{255, 0, 0}));
  // A transparent image lets the chessboard through; an opaque one hides it.
  FillImage(v->IEBitmap(), 40, 40, clLime);
  v->IEBitmap()->AlphaChannel()->Fill(0);
  v->Update();
  EXPECT_EQ(PaintedPixel(*v, 0, 4), (TRGB{255, 0, 0}));
  EXPECT_EQ(PaintedPixel(*v, 0, 0), (TRGB{0, 0, 255}));
  v->IEBitmap()->RemoveAlphaChannel(false, clWhite);
  v->Update();
  EXPECT_EQ(PaintedPixel(*v, 0, 4), (TRGB{0, 255, 0}));
}

TEST(VazuzAdView, PixelGridFromTheGlobalZoom) {
  const int32_t saved = IEGetGlobalSettings()->MinZoomDisplayGrid();
  IEGetGlobalSettings()->SetMinZoomDisplayGrid(800);
  auto v = ShownView(100, 100);
  FillImage(v->IEBitmap(), 10, 10, clWhite);
  v->SetDisplayGridKind(iedgPixelGrid);
  v->SetDisplayGridColor(clRed);
  v->SetZoom(400);
  const int32_t x = v->XBmp2Scr(3), y = v->YBmp2Scr(3) + 1;
  EXPECT_EQ(PaintedPixel(*v, x, y), (TRGB{255, 255, 255}));  // below the grid's zoom
  v->SetZoom(800);
  const int32_t gx = v->XBmp2Scr(3), gy = v->YBmp2Scr(3) + 2;
  EXPECT_EQ(PaintedPixel(*v, gx, gy), (TRGB{0, 0, 255}));
  EXPECT_EQ(BackPixel(*v, gx + 1, gy), (TRGB{255, 255, 255}));
  EXPECT_EQ(BackPixel(*v, gx + 1, v->YBmp2Scr(3)), (TRGB{0, 0, 255}));
  v->SetDisplayGridKind(iedgNone);
  EXPECT_EQ(PaintedPixel(*v, gx, gy), (TRGB{255, 255, 255}));
  IEGetGlobalSettings()->SetMinZoomDisplayGrid(saved);
}

TEST(VazuzAdView, DrawBackBufferHandlerDrawsOverTheImage) {
  auto v = ShownView(40, 40);
  FillImage(v->IEBitmap(), 40, 40, clWhite);
  v->Update();
  v->OnDrawBackBuffer = [&](TObject*) {
    auto* row = static_cast<uint8_t*>(v->BackBuffer()->ScanLine(0));
    row[0] = row[1] = row[2] = 0;
  };
  EXPECT_EQ(PaintedPixel(*v, 0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(BackPixel(*v, 1, 0), (TRGB{255, 255, 255}));
  const QImage shown = v->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(0, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(1, 0)), QColor(255, 255, 255));
}

// ---- The I/O protocol ------------------------------------------------------------------

class ViewIO : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fPath = iotest::PathIn(fDir, "photo.jpg");
    jpegtest::TPnm img;
    img.Width = 64;
    img.Height = 48;
    img.Channels = 3;
    img.Data.resize(64 * 48 * 3);
    for (size_t i = 0; i < img.Data.size(); i += 3) img.Data[i] = 200, img.Data[i + 1] = 40, img.Data[i + 2] = 30;
    if (!iotest::MakeJpegFile(fPath, img)) GTEST_SKIP() << "cjpeg is not available";
  }

  void Record(TVazuzAdView& V) {
    V.OnIONotify = [this](TObject*, TIEIOWorkType W) { Note("notify " + std::to_string(int(W))); };
    V.OnImageChange = [this](TObject*) { Note("image change"); };
    V.OnFinishWork = [this](TObject*) { Note("finish"); };
    V.OnProgress = [this](TObject*, int32_t) { OffThread |= QThread::currentThread() != qApp->thread(); };
  }
  void Note(const std::string& What) {
    OffThread |= QThread::currentThread() != qApp->thread();
    Events.push_back(What);
  }

  QTemporaryDir fDir;
  QString fPath;
  std::vector<std::string> Events;
  bool OffThread = false;
};

TEST_F(ViewIO, LoadShowsTheImageWithEventsInOrder) {
  auto v = ShownView(64, 48);
  Record(*v);
  v->LockPaint();
  ASSERT_TRUE(v->IO()->LoadFromFile(fPath));
  v->UnlockPaint();
  EXPECT_EQ(Events, (std::vector<std::string>{"notify 0", "image change", "notify 1", "finish"}));
  EXPECT_EQ(v->IEBitmap()->Width(), 64);
  EXPECT_EQ(v->IEBitmap()->Height(), 48);
  EXPECT_EQ(v->UpdateReason(), ieurIO);
  const TRGB p = PaintedPixel(*v, 32, 24);
  EXPECT_NEAR(p.r, 200, 8);
  EXPECT_NEAR(p.g, 40, 8);
  EXPECT_NEAR(p.b, 30, 8);
}

TEST_F(ViewIO, BackgroundLoadReachesTheViewByMessagesOnItsThread) {
  auto v = ShownView(64, 48);
  Record(*v);
  v->IO()->SetAsyncMode(true);
  EXPECT_TRUE(v->IO()->LoadFromFile(fPath));  // returns at once
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Events.empty() && Events.back() == "finish"; }));
  EXPECT_EQ(Events, (std::vector<std::string>{"notify 0", "image change", "notify 1", "finish"}));
  EXPECT_FALSE(OffThread);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->AsyncLoading(); }));
  EXPECT_EQ(v->IEBitmap()->Width(), 64);
  EXPECT_NEAR(PaintedPixel(*v, 10, 10).r, 200, 8);

  // WaitForImageReady returns with the image shown and its messages handled.
  Events.clear();
  v->Blank();
  EXPECT_TRUE(v->IO()->LoadFromFile(fPath));
  v->WaitForImageReady();
  EXPECT_FALSE(v->AsyncLoading());
  EXPECT_EQ(v->IEBitmap()->Width(), 64);
  EXPECT_EQ(Events.back(), "finish");
  EXPECT_FALSE(OffThread);
}

TEST_F(ViewIO, PostedMessagesFromAnyThread) {
  auto v = ShownView(20, 20);
  std::vector<int32_t> progress;
  int finished = 0, updates = 0;
  std::vector<TIEIOWorkType> notes;
  v->OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, v.get());
    progress.push_back(per);
  };
  v->OnFinishWork = [&](TObject*) { ++finished; };
  v->OnImageChange = [&](TObject*) { ++updates; };
  v->OnIONotify = [&](TObject*, TIEIOWorkType W) { notes.push_back(W); };
  v->SetModified(true);
  std::thread t([&] {
    v->PostIOMessage(IEM_PROGRESS, 42);
    v->PostIOMessage(IEM_IONOTIFY, ieftBeforeSave);
    v->PostIOMessage(IEM_IONOTIFY, 99);  // no such work: ignored
    v->PostIOMessage(12345, 1);          // unknown message: ignored
    v->PostIOMessage(IEM_UPDATE, 0);
    v->PostIOMessage(IEM_FINISHWORK, 0);
  });
  t.join();
  EXPECT_TRUE(v->AsyncLoading());  // messages wait
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
  EXPECT_EQ(progress, (std::vector<int32_t>{42}));
  EXPECT_EQ(notes, (std::vector<TIEIOWorkType>{ieftBeforeSave}));
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(v->Modified());
  EXPECT_FALSE(v->AsyncLoading());
}

TEST_F(ViewIO, SubscribedComponentsHearOfChangesAndOfTheEnd) {
  auto v = std::make_unique<TVazuzAdView>();
  auto other = std::make_unique<TVazuzAdIO>();
  other->SetAttachedVazuzAd(v.get());
  EXPECT_EQ(other->IEBitmap(), v->IEBitmap());
  v->CallBitmapChangeEvents();
  EXPECT_EQ(other->IEBitmap(), v->IEBitmap());
  // A component freed before the view is no longer called.
  auto gone = std::make_unique<TVazuzAdIO>();
  gone->SetAttachedVazuzAd(v.get());
  gone.reset();
  v->CallBitmapChangeEvents();
  // When the view goes, the component keeps working on a bitmap of its own.
  v.reset();
  EXPECT_EQ(other->AttachedVazuzAd(), nullptr);
  ASSERT_NE(other->IEBitmap(), nullptr);
  EXPECT_TRUE(other->LoadFromFile(fPath));
  EXPECT_EQ(other->IEBitmap()->Width(), 64);
}

TEST_F(ViewIO, HiddenViewReadsAndWritesWithoutAWindow) {
  TIEHiddenView hidden;
  EXPECT_FALSE(hidden.HasParentWindow());
  EXPECT_EQ(hidden.IO()->AttachedVazuzAd(), &hidden);
  EXPECT_TRUE(hidden.IO()->ParamsFromFile(fPath));
  EXPECT_EQ(hidden.IO()->Params()->Width(), 64);
  EXPECT_TRUE(hidden.IO()->LoadFromFile(fPath));
  EXPECT_EQ(hidden.IEBitmap()->Width(), 64);
  // In background mode its work runs on the component's thread and calls
  // the holder directly.
  hidden.Blank();
  int finished = 0;
  hidden.IO()->OnFinishWork = [&](TObject*) { ++finished; };
  hidden.IO()->SetAsyncMode(true);
  EXPECT_TRUE(hidden.IO()->LoadFromFile(fPath));
  hidden.IO()->WaitThreads(false);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(hidden.IEBitmap()->Height(), 48);
  const QString copy = iotest::PathIn(fDir, "copy.jpg");
  hidden.IO()->SetAsyncMode(false);
  hidden.IO()->SaveToFile(copy);
  EXPECT_FALSE(hidden.IO()->Aborting());
  TIEHiddenView again;
  EXPECT_TRUE(again.IO()->LoadFromFile(copy));
  EXPECT_EQ(again.IEBitmap()->Width(), 64);
}

}  // namespace
