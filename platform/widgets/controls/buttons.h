// TSplitButton: a tool button with a main part that runs OnClick and an
// arrow part that drops its menu down (DropDownMenu); the dialogs' Ok and
// Cancel pair.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QToolButton>

class QBoxLayout;
class QDialog;
class QMenu;
class QPushButton;
class QWidget;

// A tool button that shows its caption only, named Name, with Hint as its
// tool tip (the command rows of the choosers and editors).
QToolButton* MakeTextButton(QWidget* Parent, const char* Name, const String& Caption, const String& Hint);

// A dialog's confirming and cancelling buttons, named OkName and
// "CancelButton" as the test scripts find them, added to Row when one is
// given (after what the caller put there). The first is the default button
// and accepts the dialog unless OkAccepts is false (the caller then
// connects it to its own work); the second rejects it.
struct TOkCancelButtons {
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
};
TOkCancelButtons AddOkCancelButtons(QDialog* Dialog, QBoxLayout* Row, const String& OkCaption,
                                    const String& CancelCaption = QStringLiteral("Cancel"),
                                    const char* OkName = "OkButton", bool OkAccepts = true);

class TSplitButton : public QToolButton, public TObject {
  Q_OBJECT
 public:
  explicit TSplitButton(QWidget* Parent = nullptr);

  String Caption() const { return text(); }
  void SetCaption(const String& Value) { setText(Value); }
  String Hint() const { return toolTip(); }
  void SetHint(const String& Value) { setToolTip(Value); }
  QMenu* DropDownMenu() const { return menu(); }
  void SetDropDownMenu(QMenu* Value) { setMenu(Value); }

  TNotifyEvent OnClick;
};
