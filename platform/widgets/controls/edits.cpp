#include "platform/widgets/controls/edits.h"

#include <QKeyEvent>

TEdit::TEdit(QWidget* Parent) : QLineEdit(Parent) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
    if (OnChange) OnChange(this);
  });
}

void TEdit::SetMaxLength(int32_t Value) {
  fMaxLength = Value > 0 ? Value : 0;
  // Qt's default limit is its own largest length.
  setMaxLength(fMaxLength > 0 ? fMaxLength : 32767);
}

void TEdit::keyPressEvent(QKeyEvent* Event) {
  const QString text = Event->text();
  if (OnKeyPress && text.size() == 1 && text[0].isPrint() &&
      !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    QChar key = text[0];
    OnKeyPress(this, key);
    if (key.isNull()) {
      Event->accept();
      return;
    }
    if (key != text[0]) {
      // The handler typed another character in its place.
      insert(QString(key));
      Event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(Event);
}

TComboBox::TComboBox(QWidget* Parent) : QComboBox(Parent) {
  connect(this, &QComboBox::activated, this, [this](int) {
    if (OnChange) OnChange(this);
  });
}

void TComboBox::SetItemIndex(int32_t Value) { setCurrentIndex(Value >= 0 && Value < count() ? Value : -1); }

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void TComboBox::SetItems(const QStringList& Value) {
  const QSignalBlocker block(this);
  clear();
  addItems(Value);
}
