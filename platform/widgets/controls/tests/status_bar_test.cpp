#include "platform/widgets/controls/status_bar.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

TEST(StatusBar, PanelsByIndexWithTheirWidths) {
  TStatusBar bar;
  EXPECT_EQ(bar.AddPanel(120, QStringLiteral("Position:")), 0);
  EXPECT_EQ(bar.AddPanel(100, QStringLiteral("Zoom: 100%")), 1);
  EXPECT_EQ(bar.AddPanel(300), 2);
  bar.SetPanelText(2, QStringLiteral("a.jpg - (10 x 20) - 1:2"));
  EXPECT_EQ(bar.PanelText(2), QStringLiteral("a.jpg - (10 x 20) - 1:2"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("Zoom: 100%"));
  EXPECT_EQ(bar.Panel(0)->maximumWidth(), 120);
  EXPECT_EQ(bar.Panel(2)->maximumWidth(), QWIDGETSIZE_MAX) << "the last panel takes the rest";
  bar.SetPanelWidth(1, 80);
  EXPECT_EQ(bar.PanelWidth(1), 80);
  EXPECT_EQ(bar.Panel(1)->maximumWidth(), 80);
  bar.SetPanelText(7, QStringLiteral("ignored"));
  EXPECT_EQ(bar.PanelText(7), QString());
  // Texts are plain: a file name is never read as markup.
  bar.SetPanelText(0, QStringLiteral("<b>x</b>.jpg"));
  EXPECT_EQ(bar.Panel(0)->textFormat(), Qt::PlainText);
}

}  // namespace
