#include "editor/selection_custom_area.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

const std::vector<QSize>& TCustomSelectedAreaForm1::PresetSizes() {
  static const std::vector<QSize> sizes = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 1024},
                                           {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1536}};
  return sizes;
}

TCustomSelectedAreaForm1::TCustomSelectedAreaForm1(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("CustomSelectedAreaForm1"));
  setWindowTitle(QStringLiteral("Choose Selected Area"));
  auto* layout = new QVBoxLayout(this);

  auto* presets = new QGroupBox(QStringLiteral("Predefined Sizes"), this);
  auto* presetLayout = new QVBoxLayout(presets);
  PredefinedSizesRadioGroup = new QButtonGroup(this);
  PredefinedSizesRadioGroup->setObjectName(QStringLiteral("PredefinedSizesRadioGroup"));
  for (size_t i = 0; i < PresetSizes().size(); ++i) {
    const QSize s = PresetSizes()[i];
    auto* b = new QRadioButton(QStringLiteral("%1 x %2 pixels").arg(s.width()).arg(s.height()), presets);
    b->setObjectName(QStringLiteral("PredefinedSize%1").arg(i));
    PredefinedSizesRadioGroup->addButton(b, int(i));
    presetLayout->addWidget(b);
    // Choosing a size empties the position and size fields.
    connect(b, &QRadioButton::clicked, this, [this] {
      for (QLineEdit* e : {XPosEdit, YPosEdit, WidthEdit, HeightEdit}) e->clear();
    });
  }
  layout->addWidget(presets);

  auto* area = new QGroupBox(QStringLiteral("Select Position && Size"), this);
  auto* form = new QFormLayout(area);
  // Whole numbers, or decimals with either mark for inches and centimetres.
  auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), this);
  const auto edit = [&](QLineEdit*& Edit, const char* Name, const String& Label) {
    Edit = new QLineEdit(area);
    Edit->setObjectName(QString::fromLatin1(Name));
    Edit->setValidator(numbers);
    Edit->installEventFilter(this);
    form->addRow(Label, Edit);
  };
  edit(XPosEdit, "XPosEdit", QStringLiteral("X-Pos :"));
  edit(YPosEdit, "YPosEdit", QStringLiteral("Y-Pos :"));
  edit(WidthEdit, "WidthEdit", QStringLiteral("Width :"));
  edit(HeightEdit, "HeightEdit", QStringLiteral("Height :"));
  auto* units = new QHBoxLayout;
  const auto unit = [&](QRadioButton*& Button, const char* Name, const String& Caption) {
    Button = new QRadioButton(Caption, area);
    Button->setObjectName(QString::fromLatin1(Name));
    connect(Button, &QRadioButton::clicked, this, [this] { ClearPreset(); });
    units->addWidget(Button);
  };
  unit(PixelsRadioButton, "PixelsRadioButton", QStringLiteral("Pixels"));
  unit(InchesRadioButton, "InchesRadioButton", QStringLiteral("Inches"));
  unit(CentimetersRadioButton, "CentimetersRadioButton", QStringLiteral("Centimeters"));
  CentimetersRadioButton->setChecked(true);
  form->addRow(units);
  layout->addWidget(area);

  auto* based = new QGroupBox(QStringLiteral("Based on"), this);
  auto* basedLayout = new QHBoxLayout(based);
  BasedOnRadioGroup = new QButtonGroup(this);
  const char* const basedNames[] = {"ImageDPIRadioButton", "PrintDPIRadioButton", "ScreenDPIRadioButton"};
  const char* const basedCaptions[] = {"Image DPI", "Print DPI", "Screen DPI"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(basedCaptions[i]), based);
    b->setObjectName(QString::fromLatin1(basedNames[i]));
    BasedOnRadioGroup->addButton(b, i);
    basedLayout->addWidget(b);
  }
  BasedOnRadioGroup->button(1)->setChecked(true);
  layout->addWidget(based);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OkButton"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int32_t TCustomSelectedAreaForm1::PresetIndex() const { return PredefinedSizesRadioGroup->checkedId(); }

int32_t TCustomSelectedAreaForm1::Unit() const {
  if (PixelsRadioButton->isChecked()) return 0;
  return InchesRadioButton->isChecked() ? 1 : 2;
}

int32_t TCustomSelectedAreaForm1::BasedOn() const { return std::max(0, BasedOnRadioGroup->checkedId()); }

bool TCustomSelectedAreaForm1::eventFilter(QObject* Watched, QEvent* Event) {
  // Going into a position or size field gives up the predefined size.
  if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::MouseButtonPress) ClearPreset();
  return QDialog::eventFilter(Watched, Event);
}

void TCustomSelectedAreaForm1::ClearPreset() {
  if (QAbstractButton* b = PredefinedSizesRadioGroup->checkedButton()) {
    // A group of exclusive buttons lets none be unchecked while it is exclusive.
    PredefinedSizesRadioGroup->setExclusive(false);
    b->setChecked(false);
    PredefinedSizesRadioGroup->setExclusive(true);
  }
}
