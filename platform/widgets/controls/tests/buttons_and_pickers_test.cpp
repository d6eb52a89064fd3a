// The tri-state check box, the date picker that can be blank, the office
// colour button with its own custom colours, the split button, the dialogs'
// Ok and Cancel pair and the activity indicator.
#include "platform/widgets/controls/activity_indicator.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/check_box.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/controls/date_picker.h"

#include "platform/graphics/colors.h"
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

TEST(TriStateCheckBox, ClicksCycleInThePlatformOrderAndAssignmentsClick) {
  TTriStateCheckBox box;
  box.SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  box.OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &box);
    seen.push_back(box.State());
  };
  box.click();
  box.click();
  box.click();
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  box.SetChecked(true);
  box.SetChecked(true);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_TRUE(box.Checked());

  TTriStateCheckBox two;
  two.SetState(cbGrayed);  // code may show grey where clicks cannot go
  EXPECT_EQ(two.State(), cbGrayed);
  EXPECT_FALSE(two.Checked());
  two.click();
  EXPECT_EQ(two.State(), cbUnchecked);
  two.click();
  two.click();
  EXPECT_EQ(two.State(), cbUnchecked);
}

TEST(DateTimePicker, CanBeBlankAndKeepsItsDate) {
  TDateTimePicker picker;
  int changes = 0;
  picker.OnChange = [&](TObject*) { ++changes; };
  picker.SetDate(45000);  // 2023-03-15
  EXPECT_EQ(picker.DateValue(), QDate(2023, 3, 15));
  EXPECT_DOUBLE_EQ(picker.Date(), 45000.0);
  EXPECT_EQ(changes, 1);
  picker.SetDate(45000);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(picker.IsBlank());
  EXPECT_FALSE(picker.DisplayText().isEmpty());

  picker.SetShowCheckbox(true);
  picker.SetChecked(false);
  EXPECT_TRUE(picker.IsBlank());
  EXPECT_TRUE(picker.DisplayText().isEmpty());
  EXPECT_FALSE(picker.Editor()->isEnabled());
  EXPECT_EQ(picker.DateValue(), QDate(2023, 3, 15));
  picker.CheckBox()->click();  // the user ticks it: the date comes back
  EXPECT_FALSE(picker.IsBlank());
  EXPECT_EQ(picker.Editor()->date(), QDate(2023, 3, 15));
  EXPECT_EQ(changes, 2);

  EXPECT_DOUBLE_EQ(DateToDateTime(QDate(1899, 12, 30)), 0.0);
  EXPECT_EQ(DateTimeToDate(-1.5), QDate(1899, 12, 29));
  EXPECT_FALSE(DateTimeToDate(1e300).isValid());
  picker.SetDate(1e300);  // refused, not a crash
  EXPECT_EQ(picker.DateValue(), QDate(2023, 3, 15));
}

TEST(OfficeColorButton, StandardColoursAndChangeEvents) {
  TOfficeColorButton button;
  std::vector<TColor> seen;
  button.OnColorChange = [&](TObject*) { seen.push_back(button.SelectedColor()); };
  button.SetSelectedColor(clRed);
  button.SetSelectedColor(clRed);
  button.ChooseStandardColor(39);
  button.ChooseStandardColor(400);  // no such cell
  button.DefaultColor = clBtnShadow;
  button.ChooseAutomatic();
  EXPECT_EQ(seen, (std::vector<TColor>{clRed, clWhite, clBtnShadow}));
  EXPECT_EQ(button.property("SelectedColor").toInt(), clBtnShadow);
  QStringList texts;
  for (QAction* a : button.DropDown()->actions()) texts << a->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Automatic")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Other Colors...")));
  button.SetShowAutomatic(false);
  button.SetShowOtherColors(false);
  texts.clear();
  for (QAction* a : button.DropDown()->actions()) texts << a->text();
  EXPECT_FALSE(texts.contains(QStringLiteral("Automatic")));
  EXPECT_FALSE(texts.contains(QStringLiteral("Other Colors...")));
}

TEST(OfficeColorButton, EachButtonKeepsItsCustomColoursAndTheApplicationKeepsItsOwn) {
  QColorDialog::setCustomColor(0, QColor(Qt::red));
  TOfficeColorButton first, second;
  first.SetCustomColors(QStringLiteral("ColorA=00FF00"));
  second.SetCustomColors(QStringLiteral("ColorA=0000FF"));
  QStringList given;
  TDialogHandler h;
  h.Color = [&](TColor& Color, String& Custom) {
    given << Custom;
    // A dialog changes the application's custom colours as the user edits them.
    QColorDialog::setCustomColor(0, QColor(Qt::yellow));
    Custom = Custom.replace(QStringLiteral("ColorA="), QStringLiteral("ColorA=1"));
    Color = clAqua;
    return true;
  };
  TScopedDialogHandler scope(h);
  first.SetFullDialogOnClick(true);
  first.click();
  EXPECT_TRUE(second.ExecuteDialog());
  EXPECT_EQ(given, (QStringList{QStringLiteral("ColorA=00FF00"), QStringLiteral("ColorA=0000FF")}));
  EXPECT_EQ(first.CustomColors(), QStringLiteral("ColorA=100FF00"));
  EXPECT_EQ(second.CustomColors(), QStringLiteral("ColorA=10000FF"));
  EXPECT_EQ(first.SelectedColor(), clAqua);
  EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::red));
}

TEST(SplitButton, TheMainPartClicksTheArrowDropsTheMenu) {
  TSplitButton button;
  QMenu menu;
  menu.addAction(QStringLiteral("Full Screen"));
  button.SetDropDownMenu(&menu);
  int clicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  button.click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.DropDownMenu(), &menu);
  EXPECT_EQ(button.popupMode(), QToolButton::MenuButtonPopup);
}

TEST(OkCancelButtons, EnterAcceptsEscapeAndCancelRejectAndAnOkOfItsOwnLeavesTheDialogOpen) {
  {
    QDialog dialog;
    auto* row = new QHBoxLayout(&dialog);
    row->addStretch();
    const TOkCancelButtons b = AddOkCancelButtons(&dialog, row, QStringLiteral("&Ok"));
    EXPECT_EQ(b.Ok->objectName(), QStringLiteral("OkButton"));
    EXPECT_EQ(b.Cancel->objectName(), QStringLiteral("CancelButton"));
    EXPECT_EQ(b.Cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(b.Ok->isDefault());
    // After the caller's stretch, Ok before Cancel.
    EXPECT_EQ(row->indexOf(b.Ok), 1);
    EXPECT_EQ(row->indexOf(b.Cancel), 2);
    for (const auto& [press, expected] : {std::pair{b.Ok, QDialog::Accepted}, std::pair{b.Cancel, QDialog::Rejected}}) {
      dialog.setResult(-1);
      dialog.show();
      press->click();
      EXPECT_EQ(dialog.result(), expected) << press->objectName().toStdString();
      EXPECT_FALSE(dialog.isVisible());
    }
    dialog.setResult(-1);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter does not press the default button";
  }
  QDialog dialog;
  int acted = 0;
  const TOkCancelButtons b =
      AddOkCancelButtons(&dialog, nullptr, QStringLiteral("Print"), QStringLiteral("&Cancel"), "PrintButton", false);
  QObject::connect(b.Ok, &QPushButton::clicked, &dialog, [&acted] { ++acted; });
  EXPECT_EQ(b.Ok->objectName(), QStringLiteral("PrintButton"));
  EXPECT_EQ(b.Cancel->text(), QStringLiteral("&Cancel"));
  dialog.show();
  b.Ok->click();
  EXPECT_EQ(acted, 1);
  EXPECT_TRUE(dialog.isVisible()) << "a button that does its own work closed the dialog";
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ActivityIndicator, TurnsOnlyWhileAnimatedAndVisible) {
  TActivityIndicator indicator;
  indicator.SetFrameDelay(0);
  EXPECT_EQ(indicator.FrameDelay(), 20) << "never a zero-interval timer";
  indicator.SetAnimate(true);
  QTest::qWait(80);
  EXPECT_EQ(indicator.Frame(), 0) << "hidden: no steps";
  indicator.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return indicator.Frame() != 0; }, 2000));
  indicator.SetAnimate(false);
  EXPECT_EQ(indicator.Frame(), 0);
  QTest::qWait(60);
  EXPECT_EQ(indicator.Frame(), 0);
  EXPECT_EQ(indicator.sizeHint(), QSize(32, 32));
}

}  // namespace
