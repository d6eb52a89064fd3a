// Control colours, and the application events of activation and of the
// active window.
#include "platform/widgets/base/application.h"
#include "platform/widgets/base/widget_colors.h"

#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

TEST(WidgetColors, ViewsTakeTheirInsideOthersTheirBackground) {
  QListWidget list;
  QLabel label;
  SetControlColor(&list, clBlack);
  SetControlFontColor(&list, clWhite);
  EXPECT_EQ(list.palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(list.palette().color(QPalette::Text), QColor(Qt::white));
  EXPECT_EQ(ControlColor(&list), clBlack);
  EXPECT_EQ(ControlFontColor(&list), clWhite);
  SetControlColor(&label, TColor(0xE8FFFF));
  EXPECT_EQ(label.palette().color(QPalette::Window), QColor(255, 255, 232));
  EXPECT_TRUE(label.autoFillBackground());
  SetControlColor(&label, clBtnFace);  // system colours resolve
  EXPECT_EQ(ControlColor(&label), ColorToRGB(clBtnFace));
  EXPECT_EQ(ControlColor(nullptr), clNone);
}

TEST(ApplicationEvents, ActiveFormChangesAreReported) {
  TApplicationEvents& events = TApplicationEvents::Instance();
  int changes = 0;
  events.OnActiveFormChange = [&](TObject*) { ++changes; };
  QWidget first, second;
  first.show();
  second.show();
  QApplication::setActiveWindow(&first);
  EXPECT_TRUE(QTest::qWaitFor([&] { return TApplicationEvents::ActiveForm() == &first; }));
  const int before = changes;
  QApplication::setActiveWindow(&second);
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes > before; }));
  EXPECT_EQ(TApplicationEvents::ActiveForm(), &second);
  events.OnActiveFormChange = nullptr;
}

}  // namespace
