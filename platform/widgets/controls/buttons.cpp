#include "platform/widgets/controls/buttons.h"

#include <QMenu>

QToolButton* MakeTextButton(QWidget* Parent, const char* Name, const String& Caption, const String& Hint) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Caption);
  button->setToolTip(Hint);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

TSplitButton::TSplitButton(QWidget* Parent) : QToolButton(Parent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}
