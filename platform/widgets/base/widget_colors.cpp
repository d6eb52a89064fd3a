#include "platform/widgets/base/widget_colors.h"

#include "platform/graphics/colors.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Views and edits paint their inside with Base and their text with Text.
bool UsesBase(const QWidget* Widget) {
  return qobject_cast<const QAbstractItemView*>(Widget) || qobject_cast<const QLineEdit*>(Widget) ||
         qobject_cast<const QAbstractSpinBox*>(Widget) || qobject_cast<const QTextEdit*>(Widget) ||
         qobject_cast<const QPlainTextEdit*>(Widget) || qobject_cast<const QComboBox*>(Widget);
}

}  // namespace

TColor ControlColor(const QWidget* Widget) {
  if (Widget == nullptr) return clNone;
  return QColorToTColor(Widget->palette().color(UsesBase(Widget) ? QPalette::Base : QPalette::Window));
}

void SetControlColor(QWidget* Widget, TColor Color) {
  if (Widget == nullptr) return;
  QPalette p = Widget->palette();
  const QColor c = TColorToQColor(Color);
  p.setColor(UsesBase(Widget) ? QPalette::Base : QPalette::Window, c);
  Widget->setPalette(p);
  if (!UsesBase(Widget)) Widget->setAutoFillBackground(true);
}

TColor ControlFontColor(const QWidget* Widget) {
  if (Widget == nullptr) return clNone;
  return QColorToTColor(Widget->palette().color(UsesBase(Widget) ? QPalette::Text : QPalette::WindowText));
}

void SetControlFontColor(QWidget* Widget, TColor Color) {
  if (Widget == nullptr) return;
  QPalette p = Widget->palette();
  const QColor c = TColorToQColor(Color);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  Widget->setPalette(p);
}
