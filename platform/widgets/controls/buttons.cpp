#include "platform/widgets/controls/buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QMenu>
#include <QPushButton>

QToolButton* MakeTextButton(QWidget* Parent, const char* Name, const String& Caption, const String& Hint) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Caption);
  button->setToolTip(Hint);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

TOkCancelButtons AddOkCancelButtons(QDialog* Dialog, QBoxLayout* Row, const String& OkCaption,
                                    const String& CancelCaption, const char* OkName, bool OkAccepts) {
  TOkCancelButtons b;
  b.Ok = new QPushButton(OkCaption, Dialog);
  b.Ok->setObjectName(QString::fromLatin1(OkName));
  b.Ok->setDefault(true);
  b.Cancel = new QPushButton(CancelCaption, Dialog);
  b.Cancel->setObjectName(QStringLiteral("CancelButton"));
  if (OkAccepts) QObject::connect(b.Ok, &QPushButton::clicked, Dialog, &QDialog::accept);
  QObject::connect(b.Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
  if (Row) {
    Row->addWidget(b.Ok);
    Row->addWidget(b.Cancel);
  }
  return b;
}

TSplitButton::TSplitButton(QWidget* Parent) : QToolButton(Parent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}
