// The image commands' dialogs driven with keys and clicks as a user gives
// them: the resize dialog's linked edits and results, the numeric edits' key
// filter, the black-and-white and merge dialogs' control rules.
#include "editor/ops_dialogs.h"
#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

void Retype(QLineEdit* Edit, const char* Text) {
  Edit->selectAll();
  QTest::keyClick(Edit, Qt::Key_Backspace);
  QTest::keyClicks(Edit, QString::fromLatin1(Text));
}

TEST(ResizeDialog, TheOtherEditFollowsInTheChosenUnitsAndOkGivesPixels) {
  struct TCase {
    const char* Name;
    int WidthUnit, HeightUnit;  // 0 percent, 1 pixels
    bool Aspect;
    bool TypeWidth;
    const char* Typed;
    const char* Other;  // the other edit's text afterwards
    const char* PixelsW;
    const char* PixelsH;  // after OK
  };
  const TCase cases[] = {
      {"pixels both", 1, 1, true, true, "400", "300", "400", "300"},
      {"height typed in pixels", 1, 1, true, false, "150", "200", "200", "150"},
      {"width percent, height pixels", 0, 1, true, true, "50", "300", "400", "300"},
      {"both percent, width typed", 0, 0, true, true, "50", "50", "400", "300"},
      {"both percent, height typed", 0, 0, true, false, "50", "50", "400", "300"},
      {"no aspect ratio", 1, 1, false, true, "123", "600", "123", "600"},
      // A half rounds to the even neighbour: 6 x 600 / 800 = 4.5 gives 4.
      {"halves to even", 1, 1, true, true, "6", "4", "6", "4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfResize dialog(nullptr);
    dialog.OrgWidth = 800;
    dialog.OrgHeight = 600;
    dialog.OrgDPI = 72;
    dialog.show();
    EXPECT_EQ(dialog.WidthEdit->text(), QStringLiteral("800"));
    EXPECT_EQ(dialog.DPIEdit->text(), QStringLiteral("72"));
    EXPECT_EQ(dialog.FilterComboBox->currentText(), QStringLiteral("Bicubic"));
    dialog.WidthComboBox->setCurrentIndex(c.WidthUnit);
    dialog.HeightComboBox->setCurrentIndex(c.HeightUnit);
    dialog.AspectRatioCheckBox->setChecked(c.Aspect);
    QLineEdit* typed = c.TypeWidth ? dialog.WidthEdit : dialog.HeightEdit;
    QLineEdit* other = c.TypeWidth ? dialog.HeightEdit : dialog.WidthEdit;
    Retype(typed, c.Typed);
    EXPECT_EQ(other->text(), QString::fromLatin1(c.Other));
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.PixelsW, QString::fromLatin1(c.PixelsW));
    EXPECT_EQ(dialog.PixelsH, QString::fromLatin1(c.PixelsH));
  }
}

TEST(ResizeDialog, ChoicesMadeEarlierStayAndTheEditsRestartFromTheImage) {
  TfResize dialog(nullptr);
  dialog.OrgWidth = 640;
  dialog.OrgHeight = 480;
  dialog.show();
  dialog.FilterComboBox->setCurrentIndex(dialog.FilterComboBox->findText(QStringLiteral("Lanczos3")));
  dialog.HorizontalComboBox->setCurrentIndex(2);
  Retype(dialog.WidthEdit, "100");
  dialog.hide();
  dialog.OrgWidth = 30;
  dialog.OrgHeight = 20;
  dialog.show();
  EXPECT_EQ(dialog.FilterComboBox->currentText(), QStringLiteral("Lanczos3"));
  EXPECT_EQ(dialog.HorizontalComboBox->currentText(), QStringLiteral("Right"));
  EXPECT_EQ(dialog.VerticalComboBox->currentText(), QStringLiteral("Top"));
  EXPECT_EQ(dialog.WidthEdit->text(), QStringLiteral("30"));
  EXPECT_EQ(dialog.HeightEdit->text(), QStringLiteral("20"));
}

TEST(NumericEdits, SwallowEveryPrintableKeyButDigitsAndTheAllowedMinus) {
  struct TCase {
    bool Minus;
    const char* Keys;
    const char* Text;
  };
  const TCase cases[] = {{false, "1a2.3-4 ", "1234"}, {true, "-4x5", "-45"}, {false, "abc", ""}};
  for (const TCase& c : cases) {
    QLineEdit edit;
    AcceptOnlyDigits(&edit, c.Minus);
    QTest::keyClicks(&edit, QString::fromLatin1(c.Keys));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Text)) << c.Keys;
  }
  QLineEdit edit(QStringLiteral("129"));
  AcceptOnlyDigits(&edit);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

TEST(UpDowns, StepWithinTheirRange) {
  QLineEdit edit(QStringLiteral("29"));
  TEditUpDown updown(&edit, -30, 30, nullptr);
  QTest::mouseClick(updown.UpButton, Qt::LeftButton);
  EXPECT_EQ(edit.text(), QStringLiteral("30"));
  QTest::mouseClick(updown.UpButton, Qt::LeftButton);
  EXPECT_EQ(edit.text(), QStringLiteral("30"));
  edit.setText(QStringLiteral("-30"));
  QTest::mouseClick(updown.DownButton, Qt::LeftButton);
  EXPECT_EQ(edit.text(), QStringLiteral("-30"));
}

TEST(BlackAndWhiteDialog, ThresholdControlsFollowTheMethodAndTheAutoButton) {
  TfConvBW dialog(nullptr);
  dialog.show();
  EXPECT_EQ(dialog.Dithering(), 0);
  EXPECT_TRUE(dialog.ThresholdParametersGroupBox->isEnabled());
  QTest::mouseClick(dialog.ThresholdvalueButton, Qt::LeftButton);
  EXPECT_FALSE(dialog.ThresholdvalueEdit->isEnabled());
  EXPECT_FALSE(dialog.ThresholdValueLabel->isEnabled());
  QTest::mouseClick(dialog.ThresholdvalueButton, Qt::LeftButton);
  EXPECT_TRUE(dialog.ThresholdvalueEdit->isEnabled());
  dialog.OrderedRadioButton->click();
  EXPECT_EQ(dialog.Dithering(), 1);
  EXPECT_FALSE(dialog.ThresholdParametersGroupBox->isEnabled());
  dialog.ThresholdRadioButton->click();
  EXPECT_TRUE(dialog.ThresholdParametersGroupBox->isEnabled());
}

TEST(MergeDialog, ListsTheDocumentsByFileNameAndCaptionsTheSourceShare) {
  const QStringList captions{QStringLiteral("/photos/a.jpg - (640 x 428) @ 100 %"), QStringLiteral("New3 - (800 x 600) @ 50 %")};
  TfMergeDialog dialog(nullptr, [&] { return captions; });
  dialog.show();
  ASSERT_EQ(dialog.SourceImageListBox->count(), 2);
  EXPECT_EQ(dialog.SourceImageListBox->item(0)->text(), QStringLiteral("a.jpg - (640 x 428) @ 100 %"));
  EXPECT_EQ(dialog.SourceImageListBox->item(1)->text(), QStringLiteral("New3 - (800 x 600) @ 50 %"));
  for (const auto& [position, title] : {std::pair{70, " Merge 30%"}, {0, " Merge 100%"}, {100, " Merge 0%"}}) {
    dialog.MergeTrackBar->setValue(position);
    EXPECT_EQ(dialog.MergeGroupBox->title(), QString::fromLatin1(title));
  }
}

TEST(PickDialog, ShowsThePickedColourAndHandsItToTheTransparencyCommand) {
  std::vector<bool> menu;
  std::vector<TColor> set;
  int closed = 0;
  TPickDialog dialog(nullptr, [&](TColor C) { set.push_back(C); }, [&](bool On) { menu.push_back(On); },
                     [&] { ++closed; });
  dialog.show();
  EXPECT_EQ(menu, std::vector<bool>{false}) << "the main menu stays usable while the picker shows";
  EXPECT_EQ(dialog.ValueLabel->text(), QString());
  const TColor orange = 0x000080FF;  // blue 0, green 128, red 255
  // The colour dialog answered as a user would: orange, then a cancel.
  const auto answering = [](TColor Given, bool Ok) {
    TDialogHandler h;
    h.Color = [Given, Ok](TColor& C, String&) {
      C = Given;
      return Ok;
    };
    return h;
  };
  {
    TScopedDialogHandler answer(answering(orange, true));
    QTest::mousePress(dialog.PickColor, Qt::LeftButton);
    QTest::mouseRelease(dialog.PickColor, Qt::LeftButton);
  }
  EXPECT_EQ(dialog.ValueLabel->text(), QStringLiteral("255, 128, 0"));
  {
    // A cancelled colour dialog keeps the colour.
    TScopedDialogHandler cancel(answering(0x00FFFFFF, false));
    QTest::mousePress(dialog.PickColor, Qt::LeftButton);
    QTest::mouseRelease(dialog.PickColor, Qt::LeftButton);
  }
  EXPECT_EQ(dialog.ValueLabel->text(), QStringLiteral("255, 128, 0"));
  QTest::mouseClick(dialog.SetButton, Qt::LeftButton);
  EXPECT_EQ(set, std::vector<TColor>{orange});
  QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(menu, (std::vector<bool>{false, true}));
  EXPECT_EQ(closed, 1);
}

TEST(CustomAreaDialog, APredefinedSizeAndTypedValuesExcludeEachOther) {
  TCustomSelectedAreaForm1 dialog(nullptr);
  dialog.show();
  EXPECT_EQ(dialog.PredefinedSize(), -1);
  EXPECT_TRUE(dialog.CentimetersRadioButton->isChecked());
  EXPECT_EQ(dialog.BasedOnIndex(), 1);
  QTest::keyClicks(dialog.XPosEdit, QStringLiteral("12"));
  QTest::keyClicks(dialog.WidthEdit, QStringLiteral("300"));
  dialog.PredefinedSizes[7]->click();
  EXPECT_EQ(dialog.PredefinedSize(), 7);
  EXPECT_EQ(dialog.PredefinedSizes[7]->text(), QStringLiteral("1920 x 1080 pixels"));
  EXPECT_EQ(dialog.XPosEdit->text(), QString());
  EXPECT_EQ(dialog.WidthEdit->text(), QString());
  dialog.PredefinedSizes[2]->click();
  EXPECT_EQ(dialog.PredefinedSize(), 2);
  EXPECT_FALSE(dialog.PredefinedSizes[7]->isChecked()) << "two predefined sizes at once";
  // Clicking into an edit, or on a unit, drops the predefined size.
  QTest::mouseClick(dialog.HeightEdit, Qt::LeftButton);
  EXPECT_EQ(dialog.PredefinedSize(), -1);
  dialog.PredefinedSizes[0]->click();
  dialog.PixelsRadioButton->click();
  EXPECT_EQ(dialog.PredefinedSize(), -1);
  EXPECT_TRUE(dialog.PixelsRadioButton->isChecked());
}

}  // namespace
