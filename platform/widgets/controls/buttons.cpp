#include "platform/widgets/controls/buttons.h"

#include <QMenu>

TSplitButton::TSplitButton(QWidget* Parent) : QToolButton(Parent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}
