// Wheel notches from small deltas, the screen cursor guard, named pictures.
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/base/wheel.h"
#include "platform/widgets/image_list.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <stdexcept>

namespace {

TEST(WheelAccumulator, CountsWholeNotchesOf120) {
  struct Case {
    std::vector<int> Deltas;
    std::vector<int> Steps;
  };
  const Case cases[] = {
      {{120}, {1}},
      {{-120}, {-1}},
      {{240}, {2}},
      {{40, 40, 40}, {0, 0, 1}},
      {{100, 100, 40}, {0, 1, 1}},
      {{-60, -60, -60, -60}, {0, -1, 0, -1}},
      {{60, -60, -60, -60}, {0, 0, -1, 0}},  // a turn of direction drops the remainder
  };
  for (const Case& c : cases) {
    TWheelAccumulator acc;
    std::vector<int> steps;
    for (int d : c.Deltas) steps.push_back(acc.Add(d));
    EXPECT_EQ(steps, c.Steps);
  }
}

TEST(Cursors, GuardRestoresTheCursorAlsoOnExceptions) {
  EXPECT_EQ(ScreenCursor(), crDefault);
  try {
    TCursorGuard busy;
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("load failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ToCursorShape(crHandPoint), Qt::PointingHandCursor);
  EXPECT_EQ(ToCursorShape(12345), Qt::ArrowCursor);
}

TEST(NamedIcons, EveryNameTheWindowsUseHasAPicture) {
  const QStringList used = {"window-delete", "arrow_left", "arrow_right", "rotate_right", "rotate_left",
                            "window_picture", "window-arrow_right", "computer", "picture-info",
                            "document_flat-picture", "button_blue_play", "button_blue_pause", "button_blue_stop",
                            "Tag_Grey", "Tag_Blue", "Tag_Pink", "Tag_Orange", "Tag_Red", "1", "2", "3", "4", "5"};
  for (const QString& n : used) {
    const QImage image = NamedIconImage(n, 16);
    ASSERT_FALSE(image.isNull()) << n.toStdString();
    EXPECT_EQ(image.size(), QSize(16, 16));
    bool painted = false;
    for (int y = 0; y < 16 && !painted; ++y)
      for (int x = 0; x < 16 && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_TRUE(painted) << n.toStdString();
    EXPECT_FALSE(NamedIcon(n).isNull());
  }
  EXPECT_TRUE(NamedIcon(QStringLiteral("no-such-picture")).isNull());

  // A registered picture replaces the drawn one.
  QPixmap red(16, 16);
  red.fill(Qt::red);
  RegisterNamedIcon(QStringLiteral("arrow_left"), QIcon(red));
  EXPECT_EQ(NamedIconImage(QStringLiteral("arrow_left"), 16).pixel(8, 8), qRgb(255, 0, 0));

  // Image lists keep their indices, unknown names included.
  TCustomImageList list(16, 16);
  FillImageList(list, {"1", "unknown", "Tag_Red"});
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(qAlpha(list.Image(1).pixel(8, 8)), 0);
}

}  // namespace

#include "platform/widgets/base/pixels.h"

namespace {

TEST(Pixels, DesignSizesStayLogical) {
  // 800 x 600 at "1st Monitor", 16 pixels between marks, 52 of tool bars.
  static_assert(ScaleForWindow(800) == 800 && ScaleForWindow(600) == 600);
  EXPECT_EQ(ScaleForWindow(16), 16);
  EXPECT_EQ(PixelsPerInch(), 96);
}

}  // namespace
