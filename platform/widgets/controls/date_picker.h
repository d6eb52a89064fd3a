// TDateTimePicker: a date with a calendar drop-down that can also be blank.
// With ShowCheckbox a check box stands before the date: unchecked, the
// picker is blank (no date shown, Checked false) and the date is kept for
// when it is checked again. OnChange fires when the user changes the date
// or the check, and when code assigns another date.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

class TDateTimePicker : public QWidget, public TObject {
  Q_OBJECT
  Q_PROPERTY(double Date READ Date WRITE SetDate)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
 public:
  explicit TDateTimePicker(QWidget* Parent = nullptr);

  // The whole days of a TDateTime (days since 1899-12-30).
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  QDate DateValue() const;
  void SetDateValue(const QDate& Value);

  bool ShowCheckbox() const { return fShowCheckbox; }
  void SetShowCheckbox(bool Value);
  bool Checked() const { return fChecked; }
  void SetChecked(bool Value);
  // Blank: a check box is shown and unchecked.
  bool IsBlank() const { return fShowCheckbox && !fChecked; }
  // The text the picker shows ("" while blank).
  String DisplayText() const;

  QDateEdit* Editor() const { return fEdit; }
  QCheckBox* CheckBox() const { return fCheck; }

  TNotifyEvent OnChange;

 private:
  void UpdateShown();

  QCheckBox* fCheck;
  QDateEdit* fEdit;
  QDate fDate;
  bool fShowCheckbox = false;
  bool fChecked = true;
  bool fUpdating = false;
};

// TDateTime days of a date and back (the time of day is dropped).
TDateTime DateToDateTime(const QDate& Date);
QDate DateTimeToDate(TDateTime Value);
