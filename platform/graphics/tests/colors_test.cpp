// System colours through the desktop palette, from the GUI thread and others.
#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include <thread>

namespace {

TColor FromQt(QPalette::ColorGroup Group, QPalette::ColorRole Role) {
  return QColorToTColor(QGuiApplication::palette().color(Group, Role));
}

struct SystemCase {
  TColor Color;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

class SystemColors : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemColors, ResolveThroughThePalette) {
  const SystemCase& c = GetParam();
  EXPECT_EQ(ColorToRGB(c.Color), FromQt(c.Group, c.Role));
}

INSTANTIATE_TEST_SUITE_P(Roles, SystemColors,
                         ::testing::Values(SystemCase{clBtnFace, QPalette::Active, QPalette::Button},
                                           SystemCase{clWindow, QPalette::Active, QPalette::Base},
                                           SystemCase{clWindowText, QPalette::Active, QPalette::Text},
                                           SystemCase{clHighlight, QPalette::Active, QPalette::Highlight},
                                           SystemCase{clHighlightText, QPalette::Active, QPalette::HighlightedText},
                                           SystemCase{clGrayText, QPalette::Disabled, QPalette::Text},
                                           SystemCase{clInfoBk, QPalette::Active, QPalette::ToolTipBase}));

TEST(Colors, PlainValuesPassUnchanged) {
  for (TColor c : {clRed, TColor(0x123456), clNone, clDefault, TColor(0x02808080)}) EXPECT_EQ(ColorToRGB(c), c);
}

TEST(Colors, IndicesWithoutAColourAreBlack) {
  EXPECT_EQ(GetSysColor(25), 0);
  EXPECT_EQ(GetSysColor(31), 0);
  EXPECT_EQ(GetSysColor(-1), 0);
  EXPECT_EQ(ColorToRGB(SystemColor(0x7F)), 0);
}

TEST(Colors, OtherThreadsSeeWhatTheGuiThreadSaw) {
  RefreshSystemColors();
  const TColor onGui = ColorToRGB(clBtnFace);
  TColor onWorker = -1;
  std::thread worker([&] { onWorker = ColorToRGB(clBtnFace); });
  worker.join();
  EXPECT_EQ(onWorker, onGui);
}

TEST(Colors, QColorBridge) {
  EXPECT_EQ(TColorToQColor(0x332211), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(TColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(TColorToQColor(clNone).rgb() & 0xFFFFFFu, 0xFFFFFFu);
  // The top byte of a plain value is no part of the colour.
  EXPECT_EQ(TColorToQColor(0x02112233), QColor(0x33, 0x22, 0x11));
  EXPECT_EQ(QColorToTColor(QColor(1, 2, 3, 4)), 0x030201);
}

}  // namespace
