// TTriStateCheckBox: a check box with a third, grey state ("some of these").
// OnClick fires whenever the state changes, by the user or by assignment,
// as the platform's check boxes do; an assignment that keeps the state
// fires nothing.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QCheckBox>

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TTriStateCheckBox : public QCheckBox, public TObject {
  Q_OBJECT
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
 public:
  explicit TTriStateCheckBox(QWidget* Parent = nullptr);

  TCheckBoxState State() const;
  void SetState(TCheckBoxState Value);
  // Checked is true only for cbChecked; setting it gives cbChecked or cbUnchecked.
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  // Whether a click may reach the grey state (unchecked, checked, grey in turn).
  bool AllowGrayed() const { return fAllowGrayed; }
  void SetAllowGrayed(bool Value) { fAllowGrayed = Value; }
  String Caption() const { return text(); }
  void SetCaption(const String& Value) { setText(Value); }

  TNotifyEvent OnClick;

 protected:
  void nextCheckState() override;

 private:
  bool fAllowGrayed = false;
};

// The two-state check box of the forms is the same control with the grey
// state left unused.
using TCheckBox = TTriStateCheckBox;
