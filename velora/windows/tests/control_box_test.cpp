// The control box: the main window's own actions on its buttons, the
// pause prompt, and the menu that opens from Ctrl+Down.
#include "velora/windows/control_box.h"

#include "fake_window_host.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest/QTest>

#include <optional>

namespace {

class ControlBox : public ::testing::Test {
 protected:
  void SetUp() override {
    fStart = std::make_unique<QAction>(QStringLiteral("Start Show"));
    fHost.Actions.insert(QStringLiteral("StartShowAction"), fStart.get());
    fForm = std::make_unique<TControlBoxForm>(fHost);
    fForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
  }
  TFakeWindowHost fHost;
  std::unique_ptr<QAction> fStart;
  std::unique_ptr<TControlBoxForm> fForm;
};

TEST_F(ControlBox, ButtonsRunTheMainWindowsActions) {
  QSignalSpy started(fStart.get(), &QAction::triggered);
  QTest::mouseClick(fForm->StartShow2, Qt::LeftButton);
  EXPECT_EQ(started.count(), 1);
  // The main window disables its action: the control box shows it disabled.
  fStart->setEnabled(false);
  EXPECT_FALSE(fForm->StartShow2->isEnabled());
  // A command the main window lacks is shown, but disabled.
  EXPECT_FALSE(fForm->StopShow2->isEnabled());
  EXPECT_EQ(fForm->StopShow2->text(), QStringLiteral("Stop Show"));
}

TEST_F(ControlBox, DirectionMarksAreTheControlBoxsOwn) {
  auto next = std::make_unique<QAction>(QStringLiteral("Next Image *"));
  fHost.Actions.insert(QStringLiteral("ChangeNextImage"), next.get());
  TControlBoxForm box(fHost);
  EXPECT_EQ(box.ToolButton1->text(), QStringLiteral("<<"));
  EXPECT_EQ(box.ToolButton2->text(), QStringLiteral(">> *"));
  box.SetDirectionMarks(false);
  next->setText(QStringLiteral("Next Image"));
  EXPECT_EQ(box.ToolButton1->text(), QStringLiteral("* <<"));
  EXPECT_EQ(box.ToolButton2->text(), QStringLiteral(">>"));
  QSignalSpy stepped(next.get(), &QAction::triggered);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::mouseClick(box.ToolButton2, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(stepped.count(), 1);
}

TEST_F(ControlBox, MenuItemsForwardToTheMainWindow) {
  fForm->SubFolders1->trigger();
  fForm->AppendToCurrentFolders->trigger();
  fForm->ReloadFolders->trigger();
  fForm->HideDesktop1->trigger();
  fForm->Exit1->trigger();
  EXPECT_EQ(fHost.Calls, (QStringList{"SetSubFolders 0", "SetAppend 1", "ReloadFolders", "HideDesktop", "ExitProgram"}));
  EXPECT_TRUE(fForm->HideDesktop1->isChecked());
  EXPECT_FALSE(fForm->ShowDesktop1->isChecked());
}

TEST_F(ControlBox, PausePromptSetsThePauseAndTheCaption) {
  struct Case {
    std::optional<const char*> typed;  // none: the prompt is cancelled
    const char* unit;
    int pause;
    const char* caption;
  } cases[] = {
      {"12", "Minutes", 12, "Show the Next Image After: 12 Minutes"},
      {"", "Seconds", 5, "Show the Next Image After: 5 Seconds"},
      {"abc", "Hours", 1, "Show the Next Image After: 0 Hours"},  // the spin edit keeps 1 to 600
      {"900", "Seconds", 600, "Show the Next Image After: 900 Seconds"},
      {std::nullopt, "Hours", 600, "Show the Next Image After: 900 Seconds"},
  };
  for (const Case& c : cases) {
    TDialogHandler answers;
    QString asked;
    answers.Input = [&](const String& Caption, const String& Prompt, String& Value) {
      asked = Caption + u'|' + Prompt;
      if (!c.typed) return false;
      Value = QString::fromLatin1(*c.typed);
      return true;
    };
    TScopedDialogHandler scoped(answers);
    fHost.Unit = QString::fromLatin1(c.unit);
    fForm->ShowtheNextImageAfter1->trigger();
    EXPECT_EQ(asked, QStringLiteral("Show the Next Image After|(default 5):"));
    EXPECT_EQ(fHost.Pause, c.pause);
    EXPECT_EQ(fForm->ShowtheNextImageAfter1->text(), QString::fromLatin1(c.caption));
  }
}

TEST_F(ControlBox, CtrlDownOpensTheMenuUnderMoreAndShowsTheCursorFirst) {
  QSignalSpy opened(fForm.get(), &TControlBoxForm::MenuOpened);
  fForm->HideCursor1->trigger();
  fHost.Calls.clear();
  QTest::keyRelease(fForm.get(), Qt::Key_Down, Qt::ControlModifier);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.first().first().toPoint(), fForm->KeyMenuPosition());
  const QPoint more = fForm->ToolButton4->mapTo(fForm.get(), QPoint(0, 0));
  EXPECT_EQ(fForm->KeyMenuPosition(), QPoint(fForm->frameGeometry().left() + more.x(), fForm->frameGeometry().top() + 45));
  EXPECT_EQ(fHost.Calls, QStringList{"ShowCursor"});
  fForm->PopupMenu1->hide();
  QTest::keyRelease(fForm.get(), Qt::Key_Down);  // Down alone opens nothing
  EXPECT_EQ(opened.count(), 1);
}

}  // namespace
