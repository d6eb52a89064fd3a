// TSplitButton: a tool button with a main part that runs OnClick and an
// arrow part that drops its menu down (DropDownMenu).
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QToolButton>

class QMenu;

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
