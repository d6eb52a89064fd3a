#include "platform/widgets/controls/range_controls.h"

#include <QLineEdit>
#include <QWheelEvent>

TGaugeBar::TGaugeBar(QWidget* Parent) : QScrollBar(Qt::Horizontal, Parent) {
  // Qt's scroll bars turn the arrow keys round; on a gauge Right means more.
  setInvertedControls(false);
  connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
    if (OnChange) OnChange(this);
  });
}

void TGaugeBar::wheelEvent(QWheelEvent* Event) {
  const int32_t steps = fWheel.Add(*Event);
  // Wheel up moves toward the maximum, as on a horizontal scroll bar.
  if (steps != 0) SetPosition(Position() + steps * SmallChange());
  Event->accept();
}

TTrackBar::TTrackBar(QWidget* Parent) : QSlider(Qt::Horizontal, Parent) {
  setTickPosition(QSlider::TicksBelow);
  connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
    if (OnChange) OnChange(this);
  });
}

void TTrackBar::wheelEvent(QWheelEvent* Event) {
  const int32_t steps = fWheel.Add(*Event);
  if (steps != 0) SetPosition(Position() + steps * singleStep());
  Event->accept();
}

TSpinEdit::TSpinEdit(QWidget* Parent) : QSpinBox(Parent) {
  setRange(0, 100);
  connect(this, &QSpinBox::valueChanged, this, [this](int) {
    if (OnChange) OnChange(this);
  });
}

int32_t TSpinEdit::TextAsInteger() const {
  bool ok = false;
  const int32_t v = lineEdit()->text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

void TSpinEdit::wheelEvent(QWheelEvent* Event) {
  const int32_t steps = fWheel.Add(*Event);
  if (steps != 0) SetValue(Value() + steps * Increment());
  Event->accept();
}
