#include "platform/widgets/controls/date_picker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

}  // namespace

TDateTime DateToDateTime(const QDate& Date) { return Date.isValid() ? double(kEpoch.daysTo(Date)) : 0.0; }

QDate DateTimeToDate(TDateTime Value) {
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return QDate();
  // The whole part counts the days, also before the epoch (-1.5 is the
  // day before it, at noon).
  return kEpoch.addDays(qint64(std::trunc(Value)));
}

TDateTimePicker::TDateTimePicker(QWidget* Parent) : QWidget(Parent), fDate(QDate::currentDate()) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  fCheck = new QCheckBox(this);
  fCheck->setChecked(true);
  fCheck->hide();
  fEdit = new QDateEdit(this);
  fEdit->setCalendarPopup(true);
  // The lowest date shows as a blank: the picker's empty state.
  fEdit->setMinimumDate(QDate(100, 1, 1));
  fEdit->setSpecialValueText(QStringLiteral(" "));
  layout->addWidget(fCheck);
  layout->addWidget(fEdit, 1);
  setFocusProxy(fEdit);
  connect(fEdit, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (fUpdating || d == fEdit->minimumDate() || d == fDate) return;
    fDate = d;
    if (OnChange) OnChange(this);
  });
  connect(fCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (fUpdating || on == fChecked) return;
    fChecked = on;
    UpdateShown();
    if (OnChange) OnChange(this);
  });
  UpdateShown();
}

TDateTime TDateTimePicker::Date() const { return DateToDateTime(fDate); }

void TDateTimePicker::SetDate(TDateTime Value) {
  const QDate d = DateTimeToDate(Value);
  if (d.isValid()) SetDateValue(d);
}

QDate TDateTimePicker::DateValue() const { return fDate; }

void TDateTimePicker::SetDateValue(const QDate& Value) {
  if (!Value.isValid() || Value <= fEdit->minimumDate() || Value == fDate) return;
  fDate = Value;
  UpdateShown();
  if (OnChange) OnChange(this);
}

void TDateTimePicker::SetShowCheckbox(bool Value) {
  fShowCheckbox = Value;
  fCheck->setVisible(Value);
  UpdateShown();
}

void TDateTimePicker::SetChecked(bool Value) {
  if (Value == fChecked) return;
  fChecked = Value;
  UpdateShown();
}

String TDateTimePicker::DisplayText() const { return IsBlank() ? String() : fEdit->text().trimmed(); }

void TDateTimePicker::UpdateShown() {
  fUpdating = true;
  fCheck->setChecked(fChecked);
  fEdit->setEnabled(!IsBlank());
  fEdit->setDate(IsBlank() ? fEdit->minimumDate() : fDate);
  fUpdating = false;
}
