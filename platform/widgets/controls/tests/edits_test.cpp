// The edit's change and key-press events and the drop-down list that runs
// its change handler only for the user.
#include "platform/widgets/controls/edits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

TEST(Edit, KeyPressCanDiscardTypedCharactersButNotPastedOnes) {
  TEdit edit;
  edit.SetMaxLength(50);
  int changes = 0;
  edit.OnChange = [&](TObject*) { ++changes; };
  // The profile-name rule: characters a folder name cannot hold are dropped.
  edit.OnKeyPress = [](TObject*, QChar& Key) {
    if (QStringLiteral("\"*/:<>?\\|").contains(Key)) Key = QChar();
  };
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  edit.setFocus();
  QTest::keyClicks(&edit, QStringLiteral("a:b\\c"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
  EXPECT_EQ(changes, 3);
  QGuiApplication::clipboard()->setText(QStringLiteral("x:y"));
  edit.paste();
  EXPECT_EQ(edit.Text(), QStringLiteral("abcx:y"));
  edit.SetText(QStringLiteral("Home"));  // assigned text is a change too
  EXPECT_EQ(changes, 5);
  edit.SetText(QString(80, u'n'));
  EXPECT_EQ(edit.Text().size(), 50);
}

TEST(ComboBox, OnlyTheUsersChoiceRunsTheChangeHandler) {
  TComboBox box;
  box.SetItems({QStringLiteral("Windows"), QStringLiteral("Windows10"), QStringLiteral("Windows10 Blue")});
  int changes = 0;
  box.OnChange = [&](TObject*) { ++changes; };
  box.SetItemIndex(2);
  box.SetItemIndex(42);  // out of the list: nothing selected
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(changes, 0);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.setFocus();
  box.SetItemIndex(0);
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.Items().size(), 3);
}

}  // namespace
