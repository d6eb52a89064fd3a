// TSplitButton: a tool button with a main part that runs OnClick and an
// arrow part that drops its menu down (DropDownMenu).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QToolButton>

class QMenu;
class QWidget;

// A tool button that shows its caption only, named Name, with Hint as its
// tool tip (the command rows of the choosers and editors).
QToolButton* MakeTextButton(QWidget* Parent, const char* Name, const String& Caption, const String& Hint);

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
