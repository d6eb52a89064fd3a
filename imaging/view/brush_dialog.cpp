#include "imaging/view/brush_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* Number(QWidget* Parent, const char* Name, int Min, int Max, int Value, const QString& Suffix) {
  auto* edit = new QSpinBox(Parent);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->setRange(Min, Max);
  edit->setValue(Value);
  edit->setSuffix(Suffix);
  return edit;
}

}  // namespace

TIEBrushDialog::TIEBrushDialog(QWidget* Parent, const TIEBrushSettings& Settings) : QDialog(Parent) {
  setObjectName(QStringLiteral("BrushPropertiesDialog"));
  setWindowTitle(QStringLiteral("Brush Properties"));
  SizeEdit = Number(this, "SizeEdit", 1, kIEBrushMaxSize, Settings.Size, QStringLiteral(" px"));
  StrengthEdit = Number(this, "StrengthEdit", 1, 100, Settings.Strength, QStringLiteral(" %"));
  SoftnessEdit = Number(this, "SoftnessEdit", 0, 100, Settings.Softness, QStringLiteral(" %"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Size:"), SizeEdit);
  form->addRow(QStringLiteral("Strength:"), StrengthEdit);
  form->addRow(QStringLiteral("Softness:"), SoftnessEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkButton = buttons->button(QDialogButtonBox::Ok);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  CancelButton = buttons->button(QDialogButtonBox::Cancel);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

TIEBrushSettings TIEBrushDialog::Settings() const {
  // Text typed but not yet taken by the boxes counts as well.
  for (QSpinBox* edit : {SizeEdit, StrengthEdit, SoftnessEdit}) edit->interpretText();
  return TIEBrushSettings{SizeEdit->value(), StrengthEdit->value(), SoftnessEdit->value()};
}
