#include "editor/ops_dialogs.h"
#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "editor/ops_commands.h"
#include "imaging/view/histogram_box.h"
#include "platform/graphics/colors.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

class TDigitKeys : public QObject {
 public:
  TDigitKeys(QObject* Parent, bool AllowMinus) : QObject(Parent), fAllowMinus(AllowMinus) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const String text = static_cast<QKeyEvent*>(Event)->text();
      // Keys without a printable character (arrows, backspace, shortcuts)
      // keep their ordinary work.
      if (text.size() == 1 && text[0].isPrint()) {
        const QChar c = text[0];
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && !(fAllowMinus && c == u'-')) return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  bool fAllowMinus;
};

QPushButton* Button(QWidget* Parent, const char* Name, const String& Caption) {
  auto* b = new QPushButton(Caption, Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->setAutoDefault(false);
  return b;
}

// The row of the confirming and the cancelling button at the dialog's foot;
// the first is the default one unless told otherwise and accepts the dialog
// unless the caller connects it itself.
QHBoxLayout* ButtonRow(QDialog* Dialog, QPushButton*& Ok, QPushButton*& Cancel, const char* OkName, const String& OkCaption,
                       bool OkAccepts = true, bool OkDefault = true) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  const TOkCancelButtons b = AddOkCancelButtons(Dialog, row, OkCaption, QStringLiteral("Cancel"), OkName, OkAccepts);
  Ok = b.Ok;
  Cancel = b.Cancel;
  Ok->setAutoDefault(false);
  Cancel->setAutoDefault(false);
  Ok->setDefault(OkDefault);
  return row;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, const String& Text) {
  auto* e = new QLineEdit(Text, Parent);
  e->setObjectName(QString::fromLatin1(Name));
  return e;
}

QComboBox* List(QWidget* Parent, const char* Name, const QStringList& Items) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->addItems(Items);
  c->setCurrentIndex(-1);
  return c;
}

// Halves to the even neighbour, as the resize dialog rounds.
int64_t RoundEven(double Value) { return static_cast<int64_t>(std::nearbyint(Value)); }

template <class TDialog, class... TArgs>
TDialog& Instance(TMainForm& Main, const char* Name, TArgs&&... Args) {
  if (auto* d = Main.findChild<TDialog*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly)) return *d;
  auto* d = new TDialog(&Main, std::forward<TArgs>(Args)...);
  d->setObjectName(QString::fromLatin1(Name));
  return *d;
}

}  // namespace

int32_t EditInteger(const QLineEdit* Edit) { return Edit->text().trimmed().toInt(); }

void AcceptOnlyDigits(QLineEdit* Edit, bool AllowMinus) { Edit->installEventFilter(new TDigitKeys(Edit, AllowMinus)); }

TEditUpDown::TEditUpDown(QLineEdit* Edit, int32_t Min, int32_t Max, QWidget* Parent)
    : QWidget(Parent), fEdit(Edit), fMin(Min), fMax(Max) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setObjectName(QStringLiteral("UpButton"));
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setObjectName(QStringLiteral("DownButton"));
  DownButton->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpButton, DownButton}) {
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    layout->addWidget(b);
  }
  connect(UpButton, &QToolButton::clicked, this, [this] { Step(1); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TEditUpDown::Step(int32_t By) {
  fEdit->setText(QString::number(std::clamp(EditInteger(fEdit) + By, fMin, fMax)));
}

// ---- Rotate ----

TfRotate::TfRotate(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Rotate"));
  AngleGroupBox = new QGroupBox(this);
  AngleGroupBox->setObjectName(QStringLiteral("AngleGroupBox"));
  auto* row = new QHBoxLayout(AngleGroupBox);
  row->addWidget(new QLabel(QStringLiteral("Angle:"), AngleGroupBox));
  AngleEdit = Edit(AngleGroupBox, "AngleEdit", QStringLiteral("0"));
  AcceptOnlyDigits(AngleEdit, true);
  row->addWidget(AngleEdit);
  AngleUpDown = new TEditUpDown(AngleEdit, -359, 359, AngleGroupBox);
  AngleUpDown->setObjectName(QStringLiteral("AngleUpDown"));
  row->addWidget(AngleUpDown);
  QHBoxLayout* buttons = ButtonRow(this, OkButton, CancelButton, "OkButton", QStringLiteral("&Ok"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AngleGroupBox);
  layout->addLayout(buttons);
  setFixedSize(245, 132);
}

// ---- Resize ----

TfResize::TfResize(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Resize/resample"));
  const QStringList units{QStringLiteral("percent"), QStringLiteral("pixels")};
  auto* size = new QGroupBox(this);
  auto* sizeForm = new QGridLayout(size);
  WidthEdit = Edit(size, "WidthEdit", QStringLiteral("0"));
  HeightEdit = Edit(size, "HeightEdit", QStringLiteral("0"));
  WidthComboBox = List(size, "WidthComboBox", units);
  HeightComboBox = List(size, "HeightComboBox", units);
  sizeForm->addWidget(new QLabel(QStringLiteral("Width"), size), 0, 0);
  sizeForm->addWidget(WidthEdit, 0, 1);
  sizeForm->addWidget(WidthComboBox, 0, 2);
  sizeForm->addWidget(new QLabel(QStringLiteral("Height"), size), 1, 0);
  sizeForm->addWidget(HeightEdit, 1, 1);
  sizeForm->addWidget(HeightComboBox, 1, 2);
  AspectRatioCheckBox = new QCheckBox(QStringLiteral("Aspect Ratio"), size);
  AspectRatioCheckBox->setObjectName(QStringLiteral("AspectRatioCheckBox"));
  AspectRatioCheckBox->setChecked(true);
  sizeForm->addWidget(AspectRatioCheckBox, 2, 1, 1, 2);

  DPIGroupBox = new QGroupBox(this);
  auto* dpiRow = new QHBoxLayout(DPIGroupBox);
  dpiRow->addWidget(new QLabel(QStringLiteral("DPI"), DPIGroupBox));
  DPIEdit = Edit(DPIGroupBox, "DPIEdit", QStringLiteral("0"));
  dpiRow->addWidget(DPIEdit);

  FilterGroupBox = new QGroupBox(this);
  auto* filterRow = new QHBoxLayout(FilterGroupBox);
  filterRow->addWidget(new QLabel(QStringLiteral("Filter"), FilterGroupBox));
  FilterComboBox = List(FilterGroupBox, "FilterComboBox",
                        {QStringLiteral("None"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
                         QStringLiteral("Bell"), QStringLiteral("Spline"), QStringLiteral("Lanczos3"),
                         QStringLiteral("Mitchell"), QStringLiteral("Nearest"), QStringLiteral("Linear"),
                         QStringLiteral("FastLinear"), QStringLiteral("Bilinear"), QStringLiteral("Bicubic"),
                         QStringLiteral("ProjectBW"), QStringLiteral("ProjectWB")});
  filterRow->addWidget(FilterComboBox);

  TransparentGroupBox = new QGroupBox(this);
  TransparentGroupBox->setObjectName(QStringLiteral("TransparentGroupBox"));
  auto* alignForm = new QFormLayout(TransparentGroupBox);
  HorizontalComboBox = List(TransparentGroupBox, "HorizontalComboBox",
                            {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
  VerticalComboBox = List(TransparentGroupBox, "VerticalComboBox",
                          {QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
  TransparentCheckBox = new QCheckBox(QStringLiteral("Transparent"), TransparentGroupBox);
  TransparentCheckBox->setObjectName(QStringLiteral("TransparentCheckBox"));
  alignForm->addRow(QStringLiteral("Horizontal"), HorizontalComboBox);
  alignForm->addRow(QStringLiteral("Vertical"), VerticalComboBox);
  alignForm->addRow(TransparentCheckBox);

  for (QLineEdit* e : {WidthEdit, HeightEdit, DPIEdit}) AcceptOnlyDigits(e);
  connect(WidthEdit, &QLineEdit::textChanged, this, [this] { WidthEditChange(); });
  connect(HeightEdit, &QLineEdit::textChanged, this, [this] { HeightEditChange(); });

  QHBoxLayout* buttons = ButtonRow(this, OkButton, CancelButton, "OkButton", QStringLiteral("&Ok"), false);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(size);
  layout->addWidget(DPIGroupBox);
  layout->addWidget(FilterGroupBox);
  layout->addWidget(TransparentGroupBox);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(288, 360);
}

void TfResize::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TfResize::FormShow() {
  DontChange = true;
  WidthEdit->setText(QString::number(OrgWidth));
  HeightEdit->setText(QString::number(OrgHeight));
  DPIEdit->setText(QString::number(OrgDPI));
  DontChange = false;
  // Choices made earlier stay; boxes never chosen get their defaults.
  if (FilterComboBox->currentIndex() < 0) FilterComboBox->setCurrentIndex(FilterComboBox->findText(QStringLiteral("Bicubic")));
  if (WidthComboBox->currentIndex() < 0) WidthComboBox->setCurrentIndex(1);
  if (HeightComboBox->currentIndex() < 0) HeightComboBox->setCurrentIndex(1);
  if (HorizontalComboBox->currentIndex() < 0) HorizontalComboBox->setCurrentIndex(0);
  if (VerticalComboBox->currentIndex() < 0) VerticalComboBox->setCurrentIndex(0);
  WidthEdit->setFocus();
}

void TfResize::Follow(bool FromWidth) {
  if (!AspectRatioCheckBox->isChecked() || DontChange) return;
  DontChange = true;
  QLineEdit* from = FromWidth ? WidthEdit : HeightEdit;
  QLineEdit* to = FromWidth ? HeightEdit : WidthEdit;
  const bool fromPercent = (FromWidth ? WidthComboBox : HeightComboBox)->currentIndex() == 0;
  const bool toPercent = (FromWidth ? HeightComboBox : WidthComboBox)->currentIndex() == 0;
  const double v = EditInteger(from);
  const double orgFrom = FromWidth ? OrgWidth : OrgHeight;
  const double orgTo = FromWidth ? OrgHeight : OrgWidth;
  if (fromPercent && toPercent) {
    // The other edit copies the percentage (one less where the division is
    // inexact, as the size in pixels is truncated on the way).
    if (orgTo > 0) to->setText(QString::number(static_cast<int64_t>(std::trunc((orgTo * v / 100) * 100 / orgTo))));
  } else if (fromPercent) {
    to->setText(QString::number(RoundEven(orgTo * v / 100)));
  } else if (orgFrom > 0) {
    to->setText(QString::number(RoundEven(orgTo * v / orgFrom)));
    PixelsW = WidthEdit->text();
    PixelsH = HeightEdit->text();
  }
  DontChange = false;
}

void TfResize::WidthEditChange() { Follow(true); }

void TfResize::HeightEditChange() { Follow(false); }

void TfResize::OkButtonClick() {
  PixelsW = WidthComboBox->currentIndex() == 0 ? QString::number(RoundEven(EditInteger(WidthEdit) * double(OrgWidth) / 100))
                                               : WidthEdit->text();
  PixelsH = HeightComboBox->currentIndex() == 0
                ? QString::number(RoundEven(EditInteger(HeightEdit) * double(OrgHeight) / 100))
                : HeightEdit->text();
  accept();
}

// ---- Merge ----

TfMergeDialog::TfMergeDialog(QWidget* Parent, std::function<QStringList()> DocumentCaptions)
    : QDialog(Parent), fDocumentCaptions(std::move(DocumentCaptions)) {
  setWindowTitle(QStringLiteral("Merge..."));
  auto* source = new QGroupBox(QStringLiteral(" Source image "), this);
  auto* sourceLayout = new QVBoxLayout(source);
  SourceImageListBox = new QListWidget(source);
  SourceImageListBox->setObjectName(QStringLiteral("SourceImageListBox"));
  sourceLayout->addWidget(SourceImageListBox);
  MergeGroupBox = new QGroupBox(QStringLiteral(" Merge 50% "), this);
  MergeGroupBox->setObjectName(QStringLiteral("MergeGroupBox"));
  auto* mergeLayout = new QVBoxLayout(MergeGroupBox);
  MergeTrackBar = new QSlider(Qt::Vertical, MergeGroupBox);
  MergeTrackBar->setObjectName(QStringLiteral("MergeTrackBar"));
  MergeTrackBar->setRange(0, 100);
  MergeTrackBar->setValue(50);
  MergeTrackBar->setTickInterval(5);
  MergeTrackBar->setTickPosition(QSlider::TicksBothSides);
  mergeLayout->addWidget(MergeTrackBar, 0, Qt::AlignHCenter);
  connect(MergeTrackBar, &QSlider::valueChanged, this, [this] { MergeTrackBarChange(); });
  QHBoxLayout* buttons = ButtonRow(this, MergeButton, CancelButton, "MergeButton", QStringLiteral("&Merge"));
  auto* top = new QHBoxLayout;
  top->addWidget(source, 1);
  top->addWidget(MergeGroupBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(297, 289);
}

void TfMergeDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormActivate();
}

void TfMergeDialog::FormActivate() {
  // The file-name part of every caption, size tail included, in window
  // order: line n is document window n.
  SourceImageListBox->clear();
  for (const String& caption : fDocumentCaptions()) SourceImageListBox->addItem(caption.section(u'/', -1));
}

void TfMergeDialog::MergeTrackBarChange() {
  MergeGroupBox->setTitle(QStringLiteral(" Merge ") + QString::number(100 - MergeTrackBar->value()) + u'%');
}

// ---- Histogram ----

TfHistogram::TfHistogram(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Histogram"));
  ChannelComboBox = List(this, "ChannelComboBox",
                         {QStringLiteral("RGB (Gray)"), QStringLiteral("Red"), QStringLiteral("Green"),
                          QStringLiteral("Blue"), QStringLiteral("All")});
  StyleComboBox = List(this, "StyleComboBox",
                       {QStringLiteral("Bars"), QStringLiteral("Lines"), QStringLiteral("Filled Lines")});
  connect(ChannelComboBox, &QComboBox::currentIndexChanged, this, [this] { ChannelComboBoxChange(); });
  connect(StyleComboBox, &QComboBox::currentIndexChanged, this, [this] { StyleComboBoxChange(); });
  HistogramPanel = new QFrame(this);
  HistogramPanel->setObjectName(QStringLiteral("HistogramPanel"));
  static_cast<QFrame*>(HistogramPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panelLayout = new QVBoxLayout(HistogramPanel);
  HistogramBox1 = new THistogramBox(HistogramPanel);
  HistogramBox1->setObjectName(QStringLiteral("HistogramBox1"));
  HistogramBox1->SetBackground(QColor(0xC0, 0xC0, 0xC0));
  panelLayout->addWidget(HistogramBox1);
  CloseButton = Button(this, "CloseButton", QStringLiteral("&Close"));
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Channel:"), this));
  top->addWidget(ChannelComboBox);
  top->addWidget(new QLabel(QStringLiteral("Style:"), this));
  top->addWidget(StyleComboBox);
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(HistogramPanel, 1);
  layout->addLayout(bottom);
  resize(725, 447);
}

void TfHistogram::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TfHistogram::FormShow() {
  if (TStyleManager::ActiveStyleName() != u"Windows") {
    HistogramBox1->SetBackground(TColorToQColor(TStyleManager::StyleColor(scGenericBackground)));
    HistogramBox1->SetFontColor(TColorToQColor(TStyleManager::StyleFontColor(sfTextLabelNormal)));
  }
  // Every showing starts from all the channels as lines.
  const QSignalBlocker channel(ChannelComboBox), style(StyleComboBox);
  ChannelComboBox->setCurrentIndex(4);
  StyleComboBox->setCurrentIndex(1);
  ChannelComboBoxChange();
  StyleComboBoxChange();
  HistogramBox1->update();
}

void TfHistogram::ChannelComboBoxChange() {
  static const THistogramKind kinds[] = {{hkGray}, {hkRed}, {hkGreen}, {hkBlue}, {hkGray, hkRed, hkGreen, hkBlue}};
  const int i = ChannelComboBox->currentIndex();
  if (i >= 0 && i < 5) HistogramBox1->SetHistogramKind(kinds[i]);
}

void TfHistogram::StyleComboBoxChange() {
  static const THistogramBoxStyle styles[] = {hsBars, hsLines, hsFilledLines};
  const int i = StyleComboBox->currentIndex();
  if (i >= 0 && i < 3) HistogramBox1->SetHistogramStyle(styles[i]);
}

// ---- Black and white ----

TfConvBW::TfConvBW(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Convert to Black/White"));
  DitheringRadioGroup = new QGroupBox(QStringLiteral(" Dithering "), this);
  DitheringRadioGroup->setObjectName(QStringLiteral("DitheringRadioGroup"));
  DitheringRadioGroup->setToolTip(QStringLiteral("Dithering "));
  auto* dithering = new QVBoxLayout(DitheringRadioGroup);
  ThresholdRadioButton = new QRadioButton(QStringLiteral("Threshold"), DitheringRadioGroup);
  ThresholdRadioButton->setObjectName(QStringLiteral("ThresholdRadioButton"));
  ThresholdRadioButton->setChecked(true);
  OrderedRadioButton = new QRadioButton(QStringLiteral("Ordered"), DitheringRadioGroup);
  OrderedRadioButton->setObjectName(QStringLiteral("OrderedRadioButton"));
  dithering->addWidget(ThresholdRadioButton);
  dithering->addWidget(OrderedRadioButton);
  connect(ThresholdRadioButton, &QRadioButton::toggled, this, [this] { DitheringRadioGroupClick(); });

  ThresholdParametersGroupBox = new QGroupBox(QStringLiteral(" Threshold parameters "), this);
  ThresholdParametersGroupBox->setObjectName(QStringLiteral("ThresholdParametersGroupBox"));
  auto* params = new QHBoxLayout(ThresholdParametersGroupBox);
  ThresholdValueLabel = new QLabel(QStringLiteral("Threshold value"), ThresholdParametersGroupBox);
  ThresholdValueLabel->setObjectName(QStringLiteral("ThresholdValueLabel"));
  ThresholdvalueEdit = Edit(ThresholdParametersGroupBox, "ThresholdvalueEdit", String());
  AcceptOnlyDigits(ThresholdvalueEdit);
  ThresholdvalueButton = Button(ThresholdParametersGroupBox, "ThresholdvalueButton", QStringLiteral("Auto"));
  ThresholdvalueButton->setCheckable(true);
  ThresholdvalueButton->setToolTip(QStringLiteral("Automatic Threshold Value"));
  connect(ThresholdvalueButton, &QPushButton::toggled, this, [this] { ThresholdvalueButtonClick(); });
  params->addWidget(ThresholdValueLabel);
  params->addWidget(ThresholdvalueEdit);
  params->addWidget(ThresholdvalueButton);

  QHBoxLayout* buttons = ButtonRow(this, OkButton, CancelButton, "OkButton", QStringLiteral("&Ok"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DitheringRadioGroup);
  layout->addWidget(ThresholdParametersGroupBox);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TfConvBW::Dithering() const { return OrderedRadioButton->isChecked() ? 1 : 0; }

void TfConvBW::DitheringRadioGroupClick() { ThresholdParametersGroupBox->setEnabled(Dithering() == 0); }

void TfConvBW::ThresholdvalueButtonClick() {
  const bool up = !ThresholdvalueButton->isChecked();
  ThresholdvalueEdit->setEnabled(up);
  ThresholdValueLabel->setEnabled(up);
}

// ---- Soft shadows ----

TSoftShadowsForm::TSoftShadowsForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Soft Shadows"));
  auto* form = new QGridLayout;
  const auto row = [this, form](int Row, const String& Label, QLineEdit*& Edit_, TEditUpDown*& UpDown, const char* Name,
                                const char* UpDownName, int32_t Min, int32_t Max) {
    Edit_ = Edit(this, Name, QStringLiteral("3"));
    AcceptOnlyDigits(Edit_);
    UpDown = new TEditUpDown(Edit_, Min, Max, this);
    UpDown->setObjectName(QString::fromLatin1(UpDownName));
    form->addWidget(new QLabel(Label, this), Row, 0);
    form->addWidget(Edit_, Row, 1);
    form->addWidget(UpDown, Row, 2);
  };
  row(0, QStringLiteral("Radius:"), RadiusEdit, RadiusUpDown, "RadiusEdit", "RadiusUpDown", 1, 100);
  row(1, QStringLiteral("Horiz Offset:"), HorizOffSetEdit, HorizOffsetUpDown, "HorizOffSetEdit", "HorizOffsetUpDown",
      -30, 30);
  row(2, QStringLiteral("Vert Offset:"), VertOffsetEdit, VertOffsetUpDown, "VertOffsetEdit", "VertOffsetUpDown", -30,
      30);
  ApplyButton = Button(this, "ApplyButton", QStringLiteral("&Apply"));
  ApplyButton->setDefault(true);
  connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch();
  layout->addWidget(ApplyButton, 0, Qt::AlignHCenter);
  setFixedSize(197, 186);
}

// ---- Transparency colour picker ----

TPickDialog::TPickDialog(QWidget* Parent, std::function<void(TColor)> SetTransparent,
                         std::function<void(bool)> MenuEnabled, std::function<void()> Closed)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      fSetTransparent(std::move(SetTransparent)),
      fMenuEnabled(std::move(MenuEnabled)),
      fClosed(std::move(Closed)) {
  setWindowTitle(QStringLiteral("Pick Transparency Color"));
  setModal(false);
  ValueLabel = new QLabel(this);
  ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
  PickColor = Button(this, "PickColor", String());
  PickColor->setFixedSize(40, 24);
  PickColor->setFlat(true);
  PickColor->setAutoFillBackground(true);
  connect(PickColor, &QPushButton::pressed, this, [this] { PickColorMouseDown(); });
  SetButton = Button(this, "SetButton", QStringLiteral("Set"));
  connect(SetButton, &QPushButton::clicked, this, [this] {
    if (fSetTransparent) fSetTransparent(fColor);
  });
  CloseButton = Button(this, "CloseButton", QStringLiteral("&Close"));
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* note = new QLabel(QStringLiteral("Note! Click on color to select one or click on the image \nwith left mouse button."), this);
  note->setObjectName(QStringLiteral("Memo1"));
  note->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Transparent Color:"), this));
  top->addWidget(ValueLabel, 1);
  top->addWidget(PickColor);
  top->addWidget(SetButton);
  top->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note);
  resize(339, 139);
  SetColor(clBlack);
  ValueLabel->clear();
}

void TPickDialog::SetColor(TColor Value) {
  fColor = Value;
  QPalette palette = PickColor->palette();
  palette.setColor(QPalette::Button, TColorToQColor(Value));
  PickColor->setPalette(palette);
  const QColor c = TColorToQColor(Value);
  ValueLabel->setText(QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

void TPickDialog::PickColorMouseDown() {
  TColor c = fColor;
  if (ExecuteColorDialog(c, fCustomColors)) SetColor(c);
}

void TPickDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (fMenuEnabled) fMenuEnabled(false);
}

void TPickDialog::done(int Result) {
  QDialog::done(Result);
  // The menu comes back and the rectangle selection tool is active again.
  if (fMenuEnabled) fMenuEnabled(true);
  if (fClosed) fClosed();
}

// ---- Custom selection area ----

TCustomSelectedAreaForm1::TCustomSelectedAreaForm1(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Choose Selected Area"));
  PredefinedSizesRadioGroup = new QGroupBox(QStringLiteral("Predefined Sizes"), this);
  PredefinedSizesRadioGroup->setObjectName(QStringLiteral("PredefinedSizesRadioGroup"));
  auto* sizes = new QVBoxLayout(PredefinedSizesRadioGroup);
  fSizes = new QButtonGroup(this);
  // Exclusive only while one is chosen, so that "none chosen" can come back.
  fSizes->setExclusive(false);
  static const char* const names[] = {"640 x 480 pixels",   "800 x 600 pixels",   "1024 x 768 pixels",
                                      "1152 x 864 pixels",  "1280 x 1024 pixels", "1600 x 1200 pixels",
                                      "1680 x 1050 pixels", "1920 x 1080 pixels", "1920 x 1200 pixels",
                                      "2048 x 1536 pixels"};
  for (int i = 0; i < 10; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(names[i]), PredefinedSizesRadioGroup);
    r->setObjectName(QStringLiteral("PredefinedSize%1").arg(i));
    fSizes->addButton(r, i);
    sizes->addWidget(r);
    PredefinedSizes.push_back(r);
  }
  connect(fSizes, &QButtonGroup::idClicked, this, [this](int Id) { SetPredefinedSize(Id); });

  auto* area = new QGroupBox(QStringLiteral("Select Position && Size"), this);
  auto* grid = new QGridLayout(area);
  XPosEdit = Edit(area, "XPosEdit", String());
  YPosEdit = Edit(area, "YPosEdit", String());
  WidthEdit = Edit(area, "WidthEdit", String());
  HeightEdit = Edit(area, "HeightEdit", String());
  const std::pair<const char*, QLineEdit*> edits[] = {
      {"X-Pos :", XPosEdit}, {"Y-Pos :", YPosEdit}, {"Width :", WidthEdit}, {"Height :", HeightEdit}};
  int row = 0;
  for (const auto& [label, edit] : edits) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), area), row, 0);
    grid->addWidget(edit, row++, 1);
    edit->installEventFilter(this);
  }
  PixelsRadioButton = new QRadioButton(QStringLiteral("Pixels"), area);
  PixelsRadioButton->setObjectName(QStringLiteral("PixelsRadioButton"));
  InchesRadioButton = new QRadioButton(QStringLiteral("Inches"), area);
  InchesRadioButton->setObjectName(QStringLiteral("InchesRadioButton"));
  CentimetersRadioButton = new QRadioButton(QStringLiteral("Centimeters"), area);
  CentimetersRadioButton->setObjectName(QStringLiteral("CentimetersRadioButton"));
  CentimetersRadioButton->setChecked(true);
  for (QRadioButton* r : {PixelsRadioButton, InchesRadioButton, CentimetersRadioButton}) {
    grid->addWidget(r, row++, 1);
    connect(r, &QRadioButton::clicked, this, [this] { SetPredefinedSize(-1); });
  }

  BasedOnRadioGroup = new QGroupBox(QStringLiteral("Based on"), this);
  BasedOnRadioGroup->setObjectName(QStringLiteral("BasedOnRadioGroup"));
  auto* basedOn = new QVBoxLayout(BasedOnRadioGroup);
  for (const char* name : {"Image DPI", "Print DPI", "Screen DPI"}) {
    auto* r = new QRadioButton(QString::fromLatin1(name), BasedOnRadioGroup);
    basedOn->addWidget(r);
    BasedOn.push_back(r);
  }
  BasedOn[1]->setChecked(true);

  QHBoxLayout* buttons = ButtonRow(this, OkButton, CancelButton, "OkButton", QStringLiteral("Ok"), true, false);
  auto* right = new QVBoxLayout;
  right->addWidget(area);
  right->addWidget(BasedOnRadioGroup);
  auto* top = new QHBoxLayout;
  top->addWidget(PredefinedSizesRadioGroup);
  top->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TCustomSelectedAreaForm1::PredefinedSize() const {
  for (size_t i = 0; i < PredefinedSizes.size(); ++i)
    if (PredefinedSizes[i]->isChecked()) return int(i);
  return -1;
}

void TCustomSelectedAreaForm1::SetPredefinedSize(int Index) {
  for (size_t i = 0; i < PredefinedSizes.size(); ++i) PredefinedSizes[i]->setChecked(int(i) == Index);
  // A predefined size replaces the position and size typed.
  if (Index >= 0)
    for (QLineEdit* e : {XPosEdit, YPosEdit, WidthEdit, HeightEdit}) e->clear();
}

int TCustomSelectedAreaForm1::BasedOnIndex() const {
  for (size_t i = 0; i < BasedOn.size(); ++i)
    if (BasedOn[i]->isChecked()) return int(i);
  return -1;
}

bool TCustomSelectedAreaForm1::eventFilter(QObject* Watched, QEvent* Event) {
  // Clicking into one of the four edits drops the predefined size.
  if (Event->type() == QEvent::MouseButtonPress) SetPredefinedSize(-1);
  return QDialog::eventFilter(Watched, Event);
}

// ---- Accessors ----

TfRotate& fRotate(TMainForm& Main) { return Instance<TfRotate>(Main, "fRotate"); }

TfResize& fResize(TMainForm& Main) { return Instance<TfResize>(Main, "fResize"); }

TfMergeDialog& fMergeDialog(TMainForm& Main) {
  return Instance<TfMergeDialog>(Main, "fMergeDialog", [&Main] {
    QStringList captions;
    for (const TMDIChild* c : Main.Children()) captions << c->windowTitle();
    return captions;
  });
}

TfHistogram& fHistogram(TMainForm& Main) { return Instance<TfHistogram>(Main, "fHistogram"); }

TfConvBW& fConvBW(TMainForm& Main) { return Instance<TfConvBW>(Main, "fConvBW"); }

TSoftShadowsForm& SoftShadowsForm(TMainForm& Main) { return Instance<TSoftShadowsForm>(Main, "SoftShadowsForm"); }

TPickDialog& PickDialog(TMainForm& Main) {
  return Instance<TPickDialog>(
      Main, "PickDialog", [&Main](TColor Color) { TImageOps::SetTransparent(Main, Color); },
      [&Main](bool Enabled) {
        if (Enabled)
          Main.EnableMainMenu();
        else
          Main.DisableMainMenu();
      },
      [&Main] {
        if (QAction* tool = Main.findChild<QAction*>(QStringLiteral("MakeaRectangularSelectionButton"))) tool->trigger();
      });
}

TCustomSelectedAreaForm1& CustomSelectedAreaForm1(TMainForm& Main) {
  return Instance<TCustomSelectedAreaForm1>(Main, "CustomSelectedAreaForm1");
}
