// Window states, borders, stay-on-top and the monitor of a window.
#include "platform/widgets/base/forms.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

TEST(Forms, StatesBordersAndStayOnTop) {
  QWidget form;
  form.resize(300, 200);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(WindowState(&form), wsNormal);
  SetWindowState(&form, wsMaximized);
  EXPECT_TRUE(QTest::qWaitFor([&] { return WindowState(&form) == wsMaximized; }));
  SetWindowState(&form, wsNormal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return WindowState(&form) == wsNormal; }));

  SetBorderStyle(&form, bsNone);
  EXPECT_EQ(BorderStyle(&form), bsNone);
  EXPECT_TRUE(form.isVisible()) << "a showing window stays showing";
  SetStaysOnTop(&form, true);
  EXPECT_TRUE(StaysOnTop(&form));
  EXPECT_EQ(BorderStyle(&form), bsNone);
  SetBorderStyle(&form, bsSizeable);
  SetStaysOnTop(&form, false);
  EXPECT_EQ(BorderStyle(&form), bsSizeable);
  EXPECT_FALSE(StaysOnTop(&form));
  EXPECT_TRUE(form.isVisible());
  SetBounds(&form, 10, 20, 0, 0);  // no size: the size stays
  EXPECT_EQ(form.size(), QSize(300, 200));
}

TEST(Forms, TheMonitorOfAWindow) {
  ASSERT_GE(MonitorCount(), 1);
  QWidget form;
  form.setGeometry(10, 10, 100, 100);
  EXPECT_EQ(MonitorOf(&form), QGuiApplication::primaryScreen());
  EXPECT_EQ(MonitorIndexOf(&form), 0);
  form.move(-5000, -5000);  // off every monitor: the nearest one
  EXPECT_EQ(MonitorOf(&form), QGuiApplication::primaryScreen());
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(MonitorBounds(0), TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
  EXPECT_EQ(MonitorBounds(99), MonitorBounds(0)) << "an index beyond the list means the primary";
}

}  // namespace
