// The eleven style names, the palettes they set and the colours that
// windows copy from a style; an unknown name is refused with the error box.
#include "platform/widgets/base/styles.h"

#include "platform/graphics/colors.h"
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace {

TEST(StyleManager, NamesInListOrder) {
  const QStringList expected = {
      "Windows", "Windows10", "Windows10 Blue", "Windows10 Dark", "Windows10 Green", "Windows10 Purple",
      "Windows10 SlateGray", "Windows11 Modern Dark", "Windows11 Modern Light", "Windows11 Polar Dark",
      "Windows11 Polar Light"};
  EXPECT_EQ(TStyleManager::StyleNames(), expected);
  for (const QString& n : expected) EXPECT_TRUE(TStyleManager::IsValidStyle(n));
  EXPECT_FALSE(TStyleManager::IsValidStyle(QStringLiteral("windows10 dark")));
}

TEST(StyleManager, SettingAStyleChangesThePaletteAndSystemColours) {
  ASSERT_TRUE(TStyleManager::TrySetStyle(QStringLiteral("Windows10 Dark")));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 Dark"));
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  const QColor window = QApplication::palette().color(QPalette::Window);
  EXPECT_LT(window.lightness(), 80);
  EXPECT_EQ(ColorToRGB(clBtnFace), QColorToTColor(QApplication::palette().color(QPalette::Button)));
  // Dark styles give dark tree and list backgrounds with light text.
  const QColor tree = TColorToQColor(TStyleManager::StyleColor(scTreeView));
  const QColor text = TColorToQColor(TStyleManager::StyleFontColor(sfTreeItemTextNormal));
  EXPECT_LT(tree.lightness(), 80);
  EXPECT_GT(text.lightness(), 180);
  for (const QString& n : TStyleManager::StyleNames()) {
    if (TStyleManager::IsDarkStyle(n)) {
      EXPECT_LT(TColorToQColor(TStyleManager::StyleColorOf(n, scListView)).lightness(), 80) << n.toStdString();
    }
  }

  ASSERT_TRUE(TStyleManager::TrySetStyle(QStringLiteral("Windows")));
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 180);
  EXPECT_FALSE(TStyleManager::IsDarkStyle(QStringLiteral("Windows")));
}

TEST(StyleManager, AnUnknownStyleKeepsTheCurrentOneAndSaysSo) {
  ASSERT_TRUE(TStyleManager::TrySetStyle(QStringLiteral("Windows10 Green")));
  QStringList shown;
  TDialogHandler h;
  h.Message = [&](const TMessageRequest& r) {
    shown << r.Text;
    EXPECT_EQ(r.Type, mtError);
    return mrOk;
  };
  TScopedDialogHandler scope(h);
  EXPECT_FALSE(TStyleManager::TrySetStyle(QStringLiteral("Carbon")));
  EXPECT_EQ(shown, QStringList{QStringLiteral("Style 'Carbon' not found.")});
  EXPECT_FALSE(TStyleManager::TrySetStyle(QStringLiteral("Carbon"), false));
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 Green"));
  TStyleManager::TrySetStyle(QStringLiteral("Windows"));
}

}  // namespace
