// The zoom view (the image on screen at 1:1, loaded once, closed by its
// keys) and the desktop cover.
#include "velora/windows/desktop_cover.h"
#include "velora/windows/zoom_view.h"

#include "fake_window_host.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

class ZoomView : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    fHost.Shown = fDir.filePath(QStringLiteral("shown.png"));
    ASSERT_TRUE(image.save(fHost.Shown, "PNG"));
    fForm = std::make_unique<TZoomViewForm>(fHost);
  }
  void Open() {
    ASSERT_TRUE(PrepareZoomView(fHost, *fForm));
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
  }
  QTemporaryDir fDir;
  TFakeWindowHost fHost;
  std::unique_ptr<TZoomViewForm> fForm;
};

TEST_F(ZoomView, ShowsTheImageOnScreenAtOneToOneAndKeepsItsZoom) {
  Open();
  EXPECT_EQ(fHost.Calls, QStringList{"StopShow"});
  TVazuzAdView* view = fForm->VazuzAdView1;
  EXPECT_EQ(view->IEBitmap()->Width(), 300);
  EXPECT_EQ(view->Zoom(), 100);
  EXPECT_EQ(fForm->ZoomImageName, fHost.Shown);
  EXPECT_TRUE(view->MouseInteract() & MouseInteractBit(miScroll));
  QTest::keyClick(view, Qt::Key_Plus);
  const double zoomed = view->Zoom();
  EXPECT_GT(zoomed, 100);
  fForm->close();
  // The same image again: not reloaded, so the zoom stays.
  Open();
  EXPECT_EQ(fForm->VazuzAdView1->Zoom(), zoomed);
  QTest::keyClick(view, Qt::Key_Minus);
  EXPECT_LT(view->Zoom(), zoomed);
}

TEST_F(ZoomView, CtrlLAndEscCloseButCtrlShiftLDoesNot) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool closes;
  } cases[] = {
      {Qt::Key_L, Qt::ControlModifier, true},
      {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::Key_L, Qt::NoModifier, false},
      {Qt::Key_Escape, Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    Open();
    QTest::keyClick(fForm->VazuzAdView1, c.key, c.mods);
    EXPECT_EQ(!fForm->isVisible(), c.closes) << int(c.key) << " " << int(c.mods);
    fForm->close();
  }
}

TEST_F(ZoomView, SelectionZoomReplacesScrolling) {
  fHost.MouseInteract = 1;
  Open();
  EXPECT_FALSE(fForm->VazuzAdView1->MouseInteract() & MouseInteractBit(miScroll));
  EXPECT_TRUE(fForm->VazuzAdView1->MouseInteract() & MouseInteractBit(miSelectZoom));
}

TEST_F(ZoomView, AnImageThatCannotBeReadIsReportedAndNotShown) {
  TMessageRecorder messages;
  fHost.Shown = fDir.filePath(QStringLiteral("missing.jpg"));
  EXPECT_FALSE(PrepareZoomView(fHost, *fForm));
  ASSERT_EQ(messages.Messages.size(), 1);
  EXPECT_TRUE(messages.Messages.first().contains(QStringLiteral("missing.jpg"))) << (messages.Messages.first()).toStdString();
  EXPECT_TRUE(fForm->ZoomImageName.isEmpty());
}

TEST(DesktopCover, BlackBorderlessWindowsThatClose) {
  TVeloraDesktop cover;
  cover.ShowCover(QGuiApplication::primaryScreen());
  EXPECT_EQ(cover.Windows().size(), size_t(QGuiApplication::screens().size() - 1));  // not the show's own
  cover.ShowCover(nullptr);
  ASSERT_EQ(cover.Windows().size(), size_t(QGuiApplication::screens().size()));
  QWidget* w = cover.Windows().front();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_EQ(w->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
  cover.CloseCover();
  EXPECT_FALSE(cover.Showing());
}

TEST(DesktopCover, OneWindowOnEachOtherMonitor) {
  // Run with two offscreen monitors, the second left of the primary one.
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2) GTEST_SKIP() << "needs two monitors (the two-screen run of this test gives them)";
  QScreen* left = screens[0]->geometry().x() < 0 ? screens[0] : screens[1];
  QScreen* main = left == screens[0] ? screens[1] : screens[0];
  ASSERT_EQ(left->geometry(), QRect(-1280, 0, 1280, 1024));
  TVeloraDesktop cover;
  cover.ShowCover(main);
  ASSERT_EQ(cover.Windows().size(), 1u);
  EXPECT_EQ(cover.Windows().front()->geometry(), left->geometry());
  EXPECT_EQ(cover.Windows().front()->screen(), left);
  cover.ShowCover(left);
  ASSERT_EQ(cover.Windows().size(), 1u);
  EXPECT_EQ(cover.Windows().front()->geometry(), main->geometry());
}

}  // namespace
