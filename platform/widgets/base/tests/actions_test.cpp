// Actions: shortcuts (primary and secondary) fire through Qt's shortcut
// map, a suspended list takes them away without disabling anything, radio
// groups and automatic checks, and plain keys stay with a focused list.
#include "platform/widgets/base/actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

struct Window {
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  QListWidget* list = new QListWidget;
  QLineEdit* edit = new QLineEdit;
  QWidget* plain = new QWidget;
  Window() {
    auto* layout = new QVBoxLayout(form.get());
    layout->addWidget(list);
    layout->addWidget(edit);
    layout->addWidget(plain);
    plain->setFocusPolicy(Qt::StrongFocus);
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setCurrentRow(0);
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
};

TEST(ShortCutText, RoundTripsAndStripsHotKeys) {
  EXPECT_EQ(ShortCutToText(ShortCut(Qt::Key_F, Qt::ControlModifier)), QStringLiteral("Ctrl+F"));
  EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+F")), ShortCut(Qt::Key_F, Qt::ControlModifier));
  EXPECT_EQ(TextToShortCut(QStringLiteral("Shift+Ctrl+N")), ShortCut(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(TextToShortCut(QStringLiteral("Alt+1")), ShortCut(Qt::Key_1, Qt::AltModifier));
  EXPECT_EQ(TextToShortCut(QString()), 0);
  EXPECT_EQ(ShortCutToText(0), QString());
  EXPECT_EQ(StripHotKey(QStringLiteral("&1.")), QStringLiteral("1."));
  EXPECT_EQ(StripHotKey(QStringLiteral("Rating && Color &Labels")), QStringLiteral("Rating & Color Labels"));
  EXPECT_TRUE(IsPlainKeyShortCut(ShortCut(Qt::Key_Space)));
  EXPECT_TRUE(IsPlainKeyShortCut(ShortCut(Qt::Key_Up)));
  EXPECT_FALSE(IsPlainKeyShortCut(ShortCut(Qt::Key_Escape)));
  EXPECT_FALSE(IsPlainKeyShortCut(ShortCut(Qt::Key_F1)));
  EXPECT_FALSE(IsPlainKeyShortCut(ShortCut(Qt::Key_E, Qt::ControlModifier)));
}

TEST(Action, PrimaryAndSecondaryShortCutsRunTheHandler) {
  Window w;
  TActionList list;
  TAction next(nullptr, QStringLiteral("NextImage"));
  int runs = 0;
  next.OnExecute = [&](TObject*) { ++runs; };
  next.SetShortCut(ShortCut(Qt::Key_N, Qt::ControlModifier));
  next.SetSecondaryShortCuts({ShortCut(Qt::Key_F3)});
  list.Add(&next);
  next.AttachTo(w.form.get());
  w.plain->setFocus();
  QTest::keyClick(w.plain, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(w.plain, Qt::Key_F3);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(next.Handle()->shortcuts().size(), 2);
}

TEST(ActionList, SuspendedClearsShortCutsButKeepsActionsEnabled) {
  Window w;
  TActionList list;
  TAction close(nullptr, QStringLiteral("BackToMain"));
  int runs = 0;
  close.OnExecute = [&](TObject*) { ++runs; };
  close.SetShortCut(ShortCut(Qt::Key_Escape));
  close.SetSecondaryShortCuts({ShortCut(Qt::Key_Return)});
  list.Add(&close);
  close.AttachTo(w.form.get());
  w.plain->setFocus();

  list.SetState(asSuspended);
  EXPECT_TRUE(close.Handle()->shortcuts().isEmpty());
  EXPECT_TRUE(close.Enabled());
  QTest::keyClick(w.plain, Qt::Key_Escape);
  EXPECT_EQ(runs, 0);
  // A shortcut changed while suspended comes in force on resuming.
  close.SetShortCut(ShortCut(Qt::Key_Q, Qt::ControlModifier));
  EXPECT_TRUE(close.Handle()->shortcuts().isEmpty());
  close.Handle()->trigger();  // menus and buttons still run it
  EXPECT_EQ(runs, 1);

  list.SetState(asNormal);
  ASSERT_EQ(close.Handle()->shortcuts().size(), 2);
  EXPECT_EQ(close.Handle()->shortcuts()[0], QKeySequence(Qt::CTRL | Qt::Key_Q));
  QTest::keyClick(w.plain, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(runs, 2);
}

TEST(ActionList, PlainKeysStayWithAFocusedListOrEdit) {
  Window w;
  TActionList list;
  TAction previous(nullptr, QStringLiteral("PreviousImage"));
  TAction fullScreen(nullptr, QStringLiteral("FullScreen"));
  int previousRuns = 0, fullRuns = 0;
  previous.OnExecute = [&](TObject*) { ++previousRuns; };
  fullScreen.OnExecute = [&](TObject*) { ++fullRuns; };
  previous.SetShortCut(ShortCut(Qt::Key_Down));
  previous.SetSecondaryShortCuts({ShortCut(Qt::Key_Backspace)});
  fullScreen.SetShortCut(ShortCut(Qt::Key_F, Qt::ControlModifier));
  list.Add(&previous);
  list.Add(&fullScreen);
  previous.AttachTo(w.form.get());
  fullScreen.AttachTo(w.form.get());

  w.list->setFocus();
  QTest::keyClick(w.list, Qt::Key_Down);
  EXPECT_EQ(previousRuns, 0);
  EXPECT_EQ(w.list->currentRow(), 1);  // the list moved instead
  QTest::keyClick(w.list, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(fullRuns, 1);  // keys with Ctrl still reach the window

  w.edit->setFocus();
  w.edit->setText(QStringLiteral("ab"));
  QTest::keyClick(w.edit, Qt::Key_Backspace);
  EXPECT_EQ(w.edit->text(), QStringLiteral("a"));
  EXPECT_EQ(previousRuns, 0);

  w.plain->setFocus();
  QTest::keyClick(w.plain, Qt::Key_Down);
  QTest::keyClick(w.plain, Qt::Key_Backspace);
  EXPECT_EQ(previousRuns, 2);

  // A list does not use Backspace or Delete: the window's shortcut fires.
  w.list->setFocus();
  QTest::keyClick(w.list, Qt::Key_Backspace);
  EXPECT_EQ(previousRuns, 3);
}

TEST(Action, AutoCheckAndRadioGroups) {
  TActionList list;
  TAction shrink(nullptr, QStringLiteral("ShrinkToFit")), original(nullptr, QStringLiteral("OriginalSize")),
      show(nullptr, QStringLiteral("ShowMarks"));
  for (TAction* a : {&shrink, &original}) {
    a->SetGroupIndex(1);
    a->SetAutoCheck(true);
    list.Add(a);
  }
  show.SetAutoCheck(true);
  list.Add(&show);
  std::vector<bool> seen;
  show.OnExecute = [&](TObject*) { seen.push_back(show.Checked()); };

  shrink.SetChecked(true);
  original.Handle()->trigger();
  EXPECT_TRUE(original.Checked());
  EXPECT_FALSE(shrink.Checked());
  show.Handle()->trigger();
  show.Handle()->trigger();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));  // the handler sees the new state

  // Without auto-check, a click leaves the check to the handler.
  TAction manual;
  manual.SetChecked(true);
  manual.Handle()->trigger();
  EXPECT_TRUE(manual.Checked());
  manual.SetEnabled(false);
  EXPECT_FALSE(manual.Execute());
}

TEST(Menus, CheckRadioItemUnchecksTheRestOfTheGroup) {
  QAction a, b, c;
  for (QAction* x : {&a, &b, &c}) x->setCheckable(true);
  a.setChecked(true);
  CheckRadioItem(&c, {&a, &b, &c});
  EXPECT_FALSE(a.isChecked());
  EXPECT_FALSE(b.isChecked());
  EXPECT_TRUE(c.isChecked());
}

}  // namespace

namespace {

TEST(Action, ACheckedRadioMemberStaysCheckedWhenChosenAgain) {
  TActionList list;
  TAction a, b;
  for (TAction* x : {&a, &b}) {
    x->SetGroupIndex(1);
    x->SetAutoCheck(true);
    list.Add(x);
  }
  a.Handle()->trigger();
  a.Handle()->trigger();
  EXPECT_TRUE(a.Checked());
  b.Handle()->trigger();
  EXPECT_TRUE(b.Checked());
  EXPECT_FALSE(a.Checked());
}

}  // namespace

namespace {

TEST(Action, AHandlerMayFreeItsOwnAction) {
  auto* action = new TAction;
  bool ran = false;
  action->OnExecute = [&](TObject*) {
    ran = true;
    delete action;  // its window closed
  };
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(ran);
}

}  // namespace
