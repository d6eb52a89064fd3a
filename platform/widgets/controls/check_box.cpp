#include "platform/widgets/controls/check_box.h"

TTriStateCheckBox::TTriStateCheckBox(QWidget* Parent) : QCheckBox(Parent) {
  // Qt shows the grey state only on a tri-state box; whether clicks reach
  // it is AllowGrayed's business (nextCheckState).
  setTristate(true);
  connect(this, &QCheckBox::stateChanged, this, [this](int) {
    if (OnClick) OnClick(this);
  });
}

TCheckBoxState TTriStateCheckBox::State() const {
  switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TTriStateCheckBox::SetState(TCheckBoxState Value) {
  // Code may show the grey state even where a click cannot reach it.
  setCheckState(Value == cbChecked ? Qt::Checked : Value == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void TTriStateCheckBox::nextCheckState() {
  // Unchecked, checked, grey: the platform's order (Qt goes through grey
  // before checked).
  switch (State()) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed() ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}
