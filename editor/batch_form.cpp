#include "editor/batch_form.h"

#include "editor/batch_list.h"
#include "editor/editor_main.h"
#include "editor/metadata_commands.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"
#include "suite/favourites_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

const QStringList& BatchActions() {
  static const QStringList actions{QStringLiteral("Rotate CW"),
                                   QStringLiteral("Rotate CCW"),
                                   QStringLiteral("Resize Image"),
                                   QStringLiteral("Brightness/Contrast"),
                                   QStringLiteral("Gamma Correction"),
                                   QStringLiteral("Blur/Sharpen"),
                                   QStringLiteral("HSL"),
                                   QStringLiteral("Grayscale"),
                                   QStringLiteral("Negative"),
                                   QStringLiteral("Sepia"),
                                   QStringLiteral("Change Image Colors"),
                                   QStringLiteral("Auto Luminosity"),
                                   QStringLiteral("Auto Sharpness"),
                                   QStringLiteral("Auto Equalize"),
                                   QStringLiteral("Auto White Balance"),
                                   QStringLiteral("Auto White Balance (Gray World)"),
                                   QStringLiteral("Lossless Transform"),
                                   QStringLiteral("Metadata")};
  return actions;
}

namespace {

// Shown name and mask of each output type, in the box's order.
const char* const OutputTypes =
    "Bitmap files (*.bmp)|*.bmp|JPEG files (*.jpg)|*.jpg|PNG files (*.png)|*.png|TIF Files (*.tif)|*.tif|"
    "GIF Files (*.gif)|*.gif|PCX Files (*.pcx)|*.pcx|TGA Files (*.tga)|*.tga|ICO Files (*.ico)|*.ico|"
    "PDF Files (*.pdf)|*.pdf";

QComboBox* Combo(QWidget* Parent, const char* Name, const QStringList& Items, const String& Chosen,
                 const String& Hint = {}) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->addItems(Items);
  c->setCurrentIndex(Chosen.isEmpty() ? -1 : int(Items.indexOf(Chosen)));
  if (!Hint.isEmpty()) c->setToolTip(Hint);
  return c;
}

QSpinBox* Number(QWidget* Parent, const char* Name, int Min, int Max, int Step, int Value, const String& Hint = {}) {
  auto* s = new QSpinBox(Parent);
  s->setObjectName(QString::fromLatin1(Name));
  s->setRange(Min, Max);
  s->setSingleStep(Step);
  s->setValue(Value);
  if (!Hint.isEmpty()) s->setToolTip(Hint);
  return s;
}

QCheckBox* Check(QWidget* Parent, const char* Name, const String& Caption, bool Checked) {
  auto* c = new QCheckBox(Caption, Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->setChecked(Checked);
  return c;
}

QSlider* Bar(QWidget* Parent, const char* Name, int Min, int Max, int Position) {
  auto* s = new QSlider(Qt::Horizontal, Parent);
  s->setObjectName(QString::fromLatin1(Name));
  s->setRange(Min, Max);
  s->setValue(Position);
  return s;
}

QLineEdit* ReadOnly(QWidget* Parent, const char* Name, const String& Text) {
  auto* e = new QLineEdit(Text, Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setReadOnly(true);
  return e;
}

QStringList Range(int From, int To, int Step = 1) {
  QStringList items;
  for (int i = From; i <= To; i += Step) items << QString::number(i);
  return items;
}

}  // namespace

TBatchRadioGroup::TBatchRadioGroup(const char* Name, const String& Caption, const QStringList& Items,
                                   int32_t Columns, QWidget* Parent)
    : QWidget(Parent) {
  setObjectName(QString::fromLatin1(Name));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Box = new QGroupBox(Caption, this);
  outer->addWidget(Box);
  auto* grid = new QGridLayout(Box);
  Buttons = new QButtonGroup(this);
  for (qsizetype i = 0; i < Items.size(); ++i) {
    // "&&" stands for one ampersand in a caption.
    auto* b = new QRadioButton(Items[i], Box);
    b->setObjectName(QStringLiteral("Item") + QString::number(i));
    Buttons->addButton(b, int(i));
    grid->addWidget(b, int(i) / Columns, int(i) % Columns);
  }
}

int32_t TBatchRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

void TBatchRadioGroup::SetItemIndex(int32_t Index) {
  if (QAbstractButton* b = Buttons->button(Index)) b->setChecked(true);
}

String TBatchRadioGroup::Text() const {
  QAbstractButton* b = Buttons->checkedButton();
  return b ? b->text().replace(QStringLiteral("&&"), QStringLiteral("&")) : String();
}

TBatchForm& TBatchForm::Instance(TMainForm& Main) {
  if (auto* form = Main.findChild<TBatchForm*>(QStringLiteral("BatchForm"), Qt::FindDirectChildrenOnly)) return *form;
  return *new TBatchForm(Main);
}

TBatchForm::TBatchForm(TMainForm& Main) : QDialog(&Main), fMain(Main) {
  setObjectName(QStringLiteral("BatchForm"));
  setWindowTitle(QStringLiteral("Batch"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(748, 671);
  setMaximumWidth(764);
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox1"));
  scroll->verticalScrollBar()->setObjectName(QStringLiteral("ScrollBox1VertScrollBar"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);

  GoWithRadioGroup = new TBatchRadioGroup(
      "GoWithRadioGroup", QStringLiteral("Go With:"),
      {QStringLiteral("Actions"), QStringLiteral("Actions+Converting"), QStringLiteral("Converting")}, 3, content);
  GoWithRadioGroup->setToolTip(QStringLiteral("Batch Type Selection"));
  GoWithRadioGroup->SetItemIndex(gwActions);
  column->addWidget(GoWithRadioGroup);
  BuildSource(column);
  BuildActions(column);
  BuildDestination(column);

  auto* memo = new QPlainTextEdit(content);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setReadOnly(true);
  memo->setStyleSheet(QStringLiteral("background-color: rgb(214, 223, 247)"));
  memo->setPlainText(QStringLiteral("Note! Some conversions may require an update of metadata \n"
                                    "(ex. EXIF Orientation). To update metadata, select Actions\n"
                                    "+Converting and add the Metadata action to the action list \n"
                                    "and check the option Update EXIF \nImage & EXIF Orientation."));
  memo->setMaximumHeight(90);
  column->addWidget(memo);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const TOkCancelButtons okCancel = AddOkCancelButtons(this, buttons, QStringLiteral("&Ok"), QStringLiteral("&Cancel"));
  OkButton = okCancel.Ok;
  CancelButton = okCancel.Cancel;
  OkButton->setEnabled(false);
  outer->addLayout(buttons);
  connect(GoWithRadioGroup->Buttons, &QButtonGroup::idClicked, this, [this] { GoWithRadioGroupClick(); });
  GoWithRadioGroupClick();
  ActionComboBox1Change();
}

void TBatchForm::BuildSource(QVBoxLayout* Column) {
  auto* box = new QGroupBox(QStringLiteral("Source"), Column->parentWidget());
  auto* row = new QHBoxLayout(box);
  SourceComboBox1 = Combo(box, "SourceComboBox1",
                          {QStringLiteral("Opened Files"), QStringLiteral("Folder"), QStringLiteral("Favorites")}, {},
                          QStringLiteral("Source selection"));
  BrowseButton1 = new QToolButton(box);
  BrowseButton1->setObjectName(QStringLiteral("BrowseButton1"));
  BrowseButton1->setText(QStringLiteral("Browse"));
  BrowseButton1->setToolTip(QStringLiteral("Browse for Source Folder"));
  BrowseButton1->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(BrowseButton1);
  ReloadFolder1 = menu->addAction(QStringLiteral("Reload"));
  ReloadFolder1->setObjectName(QStringLiteral("ReloadFolder1"));
  ReloadFolder1->setEnabled(false);
  BrowseButton1->setMenu(menu);
  BrowseButton1->hide();
  SourceEdit = ReadOnly(box, "SourceEdit", {});
  SourceEdit->hide();
  row->addWidget(SourceComboBox1);
  row->addWidget(BrowseButton1);
  row->addWidget(SourceEdit, 1);
  Column->addWidget(box);
  connect(SourceComboBox1, &QComboBox::activated, this, [this] { SourceComboBox1Change(); });
  connect(BrowseButton1, &QToolButton::clicked, this, [this] { BrowseButton1Click(); });
  connect(ReloadFolder1, &QAction::triggered, this, [this] { ReloadFolder1Click(); });
  // A new source starts the numbering of kept names again.
  connect(SourceEdit, &QLineEdit::textChanged, this, [this] { BatchIncNumbering = 0; });
}

void TBatchForm::BuildActions(QVBoxLayout* Column) {
  ActionsGroupBox = new QGroupBox(QStringLiteral("Action(s)"), Column->parentWidget());
  ActionsGroupBox->setObjectName(QStringLiteral("ActionsGroupBox"));
  auto* v = new QVBoxLayout(ActionsGroupBox);
  auto* row = new QHBoxLayout;
  ActionComboBox1 = Combo(ActionsGroupBox, "ActionComboBox1", BatchActions(), {}, QStringLiteral("Action selection"));
  AddToListButton = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), String(), ActionsGroupBox);
  AddToListButton->setObjectName(QStringLiteral("AddToListButton"));
  AddToListButton->setToolTip(QStringLiteral("Add to Action List"));
  row->addWidget(ActionComboBox1, 1);
  row->addWidget(AddToListButton);
  v->addLayout(row);
  auto* panels = new QVBoxLayout;
  BuildPanels(panels);
  v->addLayout(panels);
  auto* listBox = new QGroupBox(QStringLiteral("Action List"), ActionsGroupBox);
  auto* listRow = new QHBoxLayout(listBox);
  ActionListJvListBox = new QListWidget(listBox);
  ActionListJvListBox->setObjectName(QStringLiteral("ActionListJvListBox"));
  ActionListJvListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  RemoveFromListButton = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), String(), listBox);
  RemoveFromListButton->setObjectName(QStringLiteral("RemoveFromListButton"));
  RemoveFromListButton->setToolTip(QStringLiteral("Remove from Action List"));
  listRow->addWidget(ActionListJvListBox, 1);
  listRow->addWidget(RemoveFromListButton, 0, Qt::AlignTop);
  v->addWidget(listBox);
  Column->addWidget(ActionsGroupBox);
  connect(ActionComboBox1, &QComboBox::currentIndexChanged, this, [this] { ActionComboBox1Change(); });
  connect(AddToListButton, &QPushButton::clicked, this, [this] { AddToListButtonClick(); });
  connect(RemoveFromListButton, &QPushButton::clicked, this, [this] { RemoveFromListButtonClick(); });
  connect(ActionListJvListBox, &QListWidget::itemDoubleClicked, this, [this] { ActionListJvListBoxDblClick(); });
}

void TBatchForm::BuildPanels(QVBoxLayout* Panels) {
  QWidget* parent = ActionsGroupBox;
  // Resize.
  ResizeImageGroupBox = new QGroupBox(QStringLiteral("Dimensions"), parent);
  ResizeImageGroupBox->setObjectName(QStringLiteral("ResizeImageGroupBox"));
  ResizeImageGroupBox->setToolTip(QStringLiteral("Destination image dimensions"));
  {
    auto* g = new QGridLayout(ResizeImageGroupBox);
    const QStringList units{QStringLiteral("percent"), QStringLiteral("pixels")};
    edtWidth = Number(ResizeImageGroupBox, "edtWidth", 1, 25000, 2, 800, QStringLiteral("Destination image width"));
    ComboBox2 = Combo(ResizeImageGroupBox, "ComboBox2", units, QStringLiteral("pixels"));
    CheckBoxWidth = Check(ResizeImageGroupBox, "CheckBoxWidth", String(), true);
    edtHeight = Number(ResizeImageGroupBox, "edtHeight", 1, 25000, 2, 600, QStringLiteral("Destination image height"));
    ComboBox3 = Combo(ResizeImageGroupBox, "ComboBox3", units, QStringLiteral("pixels"));
    CheckBoxHeight = Check(ResizeImageGroupBox, "CheckBoxHeight", String(), false);
    cbAspectRatio = Check(ResizeImageGroupBox, "cbAspectRatio", QStringLiteral("Aspect ratio"), true);
    cbAspectRatio->setToolTip(QStringLiteral("Maintain aspect ratio"));
    cmbFilter = Combo(ResizeImageGroupBox, "cmbFilter",
                      {QStringLiteral("None"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
                       QStringLiteral("Bell"), QStringLiteral("Spline"), QStringLiteral("Lanczos3"),
                       QStringLiteral("Mitchell"), QStringLiteral("Nearest"), QStringLiteral("Linear"),
                       QStringLiteral("FastLinear"), QStringLiteral("Bilinear"), QStringLiteral("Bicubic"),
                       QStringLiteral("ProjectBW"), QStringLiteral("ProjectWB")},
                      QStringLiteral("Bicubic"), QStringLiteral("Destination filter"));
    cmbFilter->setMaxVisibleItems(12);
    g->addWidget(new QLabel(QStringLiteral("Width:"), ResizeImageGroupBox), 0, 0);
    g->addWidget(edtWidth, 0, 1);
    g->addWidget(ComboBox2, 0, 2);
    g->addWidget(CheckBoxWidth, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Height:"), ResizeImageGroupBox), 1, 0);
    g->addWidget(edtHeight, 1, 1);
    g->addWidget(ComboBox3, 1, 2);
    g->addWidget(CheckBoxHeight, 1, 3);
    g->addWidget(cbAspectRatio, 2, 0, 1, 2);
    g->addWidget(cmbFilter, 2, 2, 1, 2);
    connect(cbAspectRatio, &QCheckBox::clicked, this, [this] { cbAspectRatioClick(); });
    connect(CheckBoxWidth, &QCheckBox::clicked, this, [this] { CheckBoxWidthClick(); });
    connect(CheckBoxHeight, &QCheckBox::clicked, this, [this] { CheckBoxHeightClick(); });
    CheckBoxWidthClick();
  }
  // Brightness and contrast.
  BrightnessContrastGroupBox = new QGroupBox(parent);
  BrightnessContrastGroupBox->setObjectName(QStringLiteral("BrightnessContrastGroupBox"));
  {
    auto* g = new QGridLayout(BrightnessContrastGroupBox);
    const QStringList choices{QStringLiteral("Increase"), QStringLiteral("Decrease"), QStringLiteral("No Change")};
    BrightnessRadioGroup =
        new TBatchRadioGroup("BrightnessRadioGroup", QStringLiteral("Brightness"), choices, 1, BrightnessContrastGroupBox);
    ContrastRadioGroup =
        new TBatchRadioGroup("ContrastRadioGroup", QStringLiteral("Contrast"), choices, 1, BrightnessContrastGroupBox);
    BrightnessRadioGroup->SetItemIndex(2);
    ContrastRadioGroup->SetItemIndex(2);
    Edit1 = Number(BrightnessContrastGroupBox, "Edit1", 0, 100, 10, 50);
    g->addWidget(BrightnessRadioGroup, 0, 0);
    g->addWidget(ContrastRadioGroup, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Brightness / Contrast Value:"), BrightnessContrastGroupBox), 1, 0);
    g->addWidget(Edit1, 1, 1);
  }
  // Gamma.
  GammaCorrectionGroupBox = new QGroupBox(QStringLiteral("Gamma Correction"), parent);
  GammaCorrectionGroupBox->setObjectName(QStringLiteral("GammaCorrectionGroupBox"));
  {
    auto* g = new QGridLayout(GammaCorrectionGroupBox);
    TrackBar1 = Bar(GammaCorrectionGroupBox, "TrackBar1", 1, 100, 10);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    GammaValue = ReadOnly(GammaCorrectionGroupBox, "GammaValue", QStringLiteral("1"));
    GammaRedChannel = Check(GammaCorrectionGroupBox, "GammaRedChannel", QStringLiteral("Red"), true);
    GammaGreenChannel = Check(GammaCorrectionGroupBox, "GammaGreenChannel", QStringLiteral("Green"), true);
    GammaBlueChannel = Check(GammaCorrectionGroupBox, "GammaBlueChannel", QStringLiteral("Blue"), true);
    auto* channels = new QGroupBox(QStringLiteral("Channels"), GammaCorrectionGroupBox);
    auto* c = new QHBoxLayout(channels);
    for (QCheckBox* b : {GammaRedChannel, GammaGreenChannel, GammaBlueChannel}) {
      b->setParent(channels);
      c->addWidget(b);
      connect(b, &QCheckBox::clicked, this, [this] { GammaChannelClick(); });
    }
    g->addWidget(TrackBar1, 0, 0);
    g->addWidget(GammaValue, 0, 1);
    g->addWidget(channels, 1, 0, 1, 2);
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this](int Position) { GammaValue->setText(QLocale().toString(Position / 10.0)); });
  }
  // Blur and sharpen.
  BlurSharpenGroupBox = new QGroupBox(QStringLiteral("Blur/Sharpen"), parent);
  BlurSharpenGroupBox->setObjectName(QStringLiteral("BlurSharpenGroupBox"));
  {
    auto* g = new QGridLayout(BlurSharpenGroupBox);
    BlurRadioButton = new QRadioButton(QStringLiteral("Blur"), BlurSharpenGroupBox);
    BlurRadioButton->setObjectName(QStringLiteral("BlurRadioButton"));
    BlurRadioButton->setChecked(true);
    SharpenRadioButton = new QRadioButton(QStringLiteral("Sharpen"), BlurSharpenGroupBox);
    SharpenRadioButton->setObjectName(QStringLiteral("SharpenRadioButton"));
    BlurValue = Number(BlurSharpenGroupBox, "BlurValue", 0, 100, 1, 4);
    TrackBar2 = Bar(BlurSharpenGroupBox, "TrackBar2", 1, 50, 1);
    SharpendAmplitudeValue = ReadOnly(BlurSharpenGroupBox, "SharpendAmplitudeValue", QStringLiteral("1"));
    WindowSizeValue = Number(BlurSharpenGroupBox, "WindowSizeValue", 1, 64, 1, 4);
    g->addWidget(BlurRadioButton, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Blur Value:"), BlurSharpenGroupBox), 0, 1);
    g->addWidget(BlurValue, 0, 2);
    g->addWidget(SharpenRadioButton, 1, 0);
    g->addWidget(TrackBar2, 1, 1);
    g->addWidget(SharpendAmplitudeValue, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Window Size:"), BlurSharpenGroupBox), 2, 1);
    g->addWidget(WindowSizeValue, 2, 2);
    connect(TrackBar2, &QSlider::valueChanged, this,
            [this](int Position) { SharpendAmplitudeValue->setText(QString::number(Position)); });
  }
  // HSL.
  HSLGroupBox = new QGroupBox(QStringLiteral("HSL"), parent);
  HSLGroupBox->setObjectName(QStringLiteral("HSLGroupBox"));
  {
    auto* g = new QGridLayout(HSLGroupBox);
    const auto row = [&](int Row, const char* Caption, const char* BarName, int Limit, const char* LabelName,
                         QSlider*& BarOut, QLabel*& LabelOut) {
      BarOut = Bar(HSLGroupBox, BarName, -Limit, Limit, 0);
      LabelOut = new QLabel(QStringLiteral("0"), HSLGroupBox);
      LabelOut->setObjectName(QString::fromLatin1(LabelName));
      g->addWidget(new QLabel(QString::fromLatin1(Caption), HSLGroupBox), Row, 0);
      g->addWidget(BarOut, Row, 1);
      g->addWidget(LabelOut, Row, 2);
      QSlider* bar = BarOut;
      QLabel* label = LabelOut;
      connect(bar, &QSlider::valueChanged, this, [bar, label](int Position) {
        label->setText(QString::number(Position));
        if (bar->isSliderDown())
          QToolTip::showText(bar->mapToGlobal(QPoint(bar->width() / 2, -bar->height())), QString::number(Position), bar);
      });
    };
    row(0, "Hue (H):", "TrackBar3", 180, "HueValue", TrackBar3, HueValue);
    row(1, "Saturation (S):", "TrackBar4", 100, "SaturationValue", TrackBar4, SaturationValue);
    row(2, "Luminosity (L):", "TrackBar5", 100, "LuminosityValue", TrackBar5, LuminosityValue);
  }
  // Colours.
  ImageColorsGroupBox = new QGroupBox(parent);
  ImageColorsGroupBox->setObjectName(QStringLiteral("ImageColorsGroupBox"));
  {
    auto* g = new QHBoxLayout(ImageColorsGroupBox);
    cmbOutputColor = Combo(ImageColorsGroupBox, "cmbOutputColor",
                           {QStringLiteral("Black and White"), QStringLiteral("16 Shades of Gray"),
                            QStringLiteral("256 Shades of Gray"), QStringLiteral("16 Colors"),
                            QStringLiteral("256 Colors"), QStringLiteral("True Color"), QStringLiteral("32 Bit")},
                           QStringLiteral("True Color"), QStringLiteral("Destination file color"));
    g->addWidget(new QLabel(QStringLiteral("Colors:"), ImageColorsGroupBox));
    g->addWidget(cmbOutputColor, 1);
  }
  // Metadata.
  // The clears of Tools > Metadata, then the update the batch does itself.
  QStringList metadataLines;
  for (const TMetadataClearCommand& c : MetadataClearCommands)
    metadataLines << QStringLiteral("Clear ") + QString::fromLatin1(c.Caption);
  metadataLines << QStringLiteral("Update EXIF Thumbnail && EXIF Orientation");
  MetadataRadioGroup = new TBatchRadioGroup("MetadataRadioGroup", String(), metadataLines, 2, parent);
  // Lossless transform.
  LosslessPanel = new QWidget(parent);
  LosslessPanel->setObjectName(QStringLiteral("LosslessPanel"));
  {
    auto* g = new QGridLayout(LosslessPanel);
    TransformationRadioGroup = new TBatchRadioGroup(
        "TransformationRadioGroup", QStringLiteral("Transformation"),
        {QStringLiteral("No transformation."), QStringLiteral("Mirror image horizontally (left-right)."),
         QStringLiteral("Mirror image vertically (top-bottom)."),
         QStringLiteral("Transpose image (across UL-to-LR axis)."),
         QStringLiteral("Transverse transpose (across UR-to-LL axis)."),
         QStringLiteral("Rotate image 90 degrees clockwise."), QStringLiteral("Rotate image 180 degrees."),
         QStringLiteral("Rotate image 270 degrees clockwise (or 90 ccw)."), QStringLiteral("Rotate by EXIF orientation")},
        1, LosslessPanel);
    TransformationRadioGroup->SetItemIndex(6);
    CopyMarkersRadioGroup = new TBatchRadioGroup(
        "CopyMarkersRadioGroup", QStringLiteral("Copy Markers"),
        {QStringLiteral("Copy no extra markers from source file."), QStringLiteral("Copy only comment markers."),
         QStringLiteral("Copy all extra markers.")},
        1, LosslessPanel);
    CopyMarkersRadioGroup->SetItemIndex(2);
    CheckBoxGrayScale = Check(LosslessPanel, "CheckBoxGrayScale", QStringLiteral("Grayscale output"), false);
    CheckBoxUpdateEXIF = Check(LosslessPanel, "CheckBoxUpdateEXIF", QStringLiteral("Update EXIF"), false);
    CheckBoxKeeporiginalimage = Check(LosslessPanel, "CheckBoxKeeporiginalimage", QStringLiteral("Keep original"), true);
    CheckBoxCloseafterTransform =
        Check(LosslessPanel, "CheckBoxCloseafterTransform", QStringLiteral("Close after transform"), false);
    CheckBoxKeepmodifieddatetime =
        Check(LosslessPanel, "CheckBoxKeepmodifieddatetime", QStringLiteral("Keep modified date && time"), false);
    g->addWidget(TransformationRadioGroup, 0, 0, 5, 1);
    g->addWidget(CopyMarkersRadioGroup, 0, 1);
    int row = 1;
    for (QCheckBox* b : {CheckBoxGrayScale, CheckBoxUpdateEXIF, CheckBoxKeeporiginalimage, CheckBoxCloseafterTransform,
                         CheckBoxKeepmodifieddatetime})
      g->addWidget(b, row++, 1);
    connect(TransformationRadioGroup->Buttons, &QButtonGroup::idClicked, this,
            [this] { TransformationRadioGroupClick(); });
  }
  for (QWidget* w : {static_cast<QWidget*>(ResizeImageGroupBox), static_cast<QWidget*>(BrightnessContrastGroupBox),
                     static_cast<QWidget*>(GammaCorrectionGroupBox), static_cast<QWidget*>(BlurSharpenGroupBox),
                     static_cast<QWidget*>(HSLGroupBox), static_cast<QWidget*>(ImageColorsGroupBox),
                     static_cast<QWidget*>(MetadataRadioGroup), LosslessPanel})
    Panels->addWidget(w);
}

void TBatchForm::BuildDestination(QVBoxLayout* Column) {
  DestinationGroupBox = new QGroupBox(QStringLiteral("Destination"), Column->parentWidget());
  DestinationGroupBox->setObjectName(QStringLiteral("DestinationGroupBox"));
  DestinationGroupBox->setEnabled(false);
  auto* g = new QGridLayout(DestinationGroupBox);
  edtOutputFolder = new QLineEdit(DestinationGroupBox);
  edtOutputFolder->setObjectName(QStringLiteral("edtOutputFolder"));
  edtOutputFolder->setToolTip(QStringLiteral("Destination folder"));
  BrowseButton2 = new QToolButton(DestinationGroupBox);
  BrowseButton2->setObjectName(QStringLiteral("BrowseButton2"));
  BrowseButton2->setText(QStringLiteral("Browse"));
  BrowseButton2->setToolTip(QStringLiteral("Browse for Output Folder"));
  BrowseButton2->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(BrowseButton2);
  QAction* same = menu->addAction(QStringLiteral("Same as Source"));
  same->setObjectName(QStringLiteral("SameasSource1"));
  BrowseButton2->setMenu(menu);
  QStringList types;
  const QStringList parts = String::fromLatin1(OutputTypes).split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) types << parts[i];
  cmbOutputTypeFilter = Combo(DestinationGroupBox, "cmbOutputTypeFilter", types, types.first(),
                              QStringLiteral("Destination File Type"));
  KeepOriginalFile = Check(DestinationGroupBox, "KeepOriginalFile", QStringLiteral("Keep Original File"), false);
  KeepOriginalFile->setToolTip(QStringLiteral("Keeps Original Filename with Adding Prefix Number"));
  g->addWidget(new QLabel(QStringLiteral("Destination Folder:"), DestinationGroupBox), 0, 0);
  g->addWidget(edtOutputFolder, 0, 1);
  g->addWidget(BrowseButton2, 0, 2);
  g->addWidget(cmbOutputTypeFilter, 1, 1);
  g->addWidget(KeepOriginalFile, 1, 2);

  auto* compression = new QGroupBox(QStringLiteral("Compression"), DestinationGroupBox);
  auto* c = new QGridLayout(compression);
  cmbTIFF_Compression = Combo(compression, "cmbTIFF_Compression",
                              {QStringLiteral("TIFF_UNCOMPRESSED"), QStringLiteral("TIFF_CCITT1D"),
                               QStringLiteral("TIFF_G3FAX1D"), QStringLiteral("TIFF_G3FAX2D"),
                               QStringLiteral("TIFF_G4FAX"), QStringLiteral("TIFF_LZW"), QStringLiteral("TIFF_PACKBITS")},
                              QStringLiteral("TIFF_LZW"));
  cmbPNG_Compression = Combo(compression, "cmbPNG_Compression", Range(0, 9), QStringLiteral("5"));
  cmbJPEG_Quality = Combo(compression, "cmbJPEG_Quality",
                          QStringList{QStringLiteral("0")} + Range(5, 10) + Range(15, 100, 5), QStringLiteral("90"));
  cmbBMP_Compression = Combo(compression, "cmbBMP_Compression", {QStringLiteral("UNCOMPRESSED"), QStringLiteral("RLE")},
                             QStringLiteral("UNCOMPRESSED"));
  cmbPCX_Compression = Combo(compression, "cmbPCX_Compression", {QStringLiteral("UNCOMPRESSED"), QStringLiteral("RLE")},
                             QStringLiteral("RLE"));
  cmbPDF_Compression = Combo(compression, "cmbPDF_Compression",
                             {QStringLiteral("PDF_UNCOMPRESSED"), QStringLiteral("PDF_RLE"), QStringLiteral("PDF_G4FAX"),
                              QStringLiteral("PDF_G3FAX2D"), QStringLiteral("PDF_JPEG"), QStringLiteral("PDF_LZW")},
                             QStringLiteral("PDF_LZW"));
  const std::pair<const char*, QComboBox*> rows[] = {
      {"TIFF Compression", cmbTIFF_Compression}, {"PNG Compression", cmbPNG_Compression},
      {"JPEG Quality", cmbJPEG_Quality},         {"BMP Compression", cmbBMP_Compression},
      {"PCX Compression", cmbPCX_Compression},   {"PDF Compression", cmbPDF_Compression}};
  int i = 0;
  for (const auto& [caption, box] : rows) {
    c->addWidget(new QLabel(QString::fromLatin1(caption), compression), i / 3 * 2, i % 3);
    c->addWidget(box, i / 3 * 2 + 1, i % 3);
    ++i;
  }
  g->addWidget(compression, 2, 0, 1, 3);
  Column->addWidget(DestinationGroupBox);
  connect(BrowseButton2, &QToolButton::clicked, this, [this] { BrowseButton2Click(); });
  // A folder typed in sets the destination as one chosen with Browse does.
  connect(edtOutputFolder, &QLineEdit::textChanged, this, [this] { OkButtonStatus(); });
  connect(same, &QAction::triggered, this, [this] { SameasSource1Click(); });
}

void TBatchForm::showEvent(QShowEvent* Event) {
  ComboBox2->setCurrentText(QStringLiteral("pixels"));
  ComboBox3->setCurrentText(QStringLiteral("pixels"));
  cmbFilter->setCurrentText(QStringLiteral("Bicubic"));
  // Tall enough for everything the window holds, where the screen has the
  // room: the scroll bar is there for smaller screens, and for the
  // parameters an action adds.
  if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("ScrollBox1")); scroll && scroll->widget()) {
    if (layout()) layout()->activate();
    const int chrome = height() - scroll->viewport()->height();
    const int need = scroll->widget()->sizeHint().height() + chrome;
    const QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    // The window frame's title bar and edges stand outside the client area.
    const int room = on ? on->availableGeometry().height() - 60 : need;
    resize(width(), std::max(std::min(need, room), std::min(671, room)));
  }
  if (parentWidget()) {
    QRect r = rect();
    r.moveCenter(parentWidget()->geometry().center());
    // Kept on the screen: its top edge is where it is moved from.
    if (const QScreen* on = parentWidget()->screen()) r.moveTop(std::max(r.top(), on->availableGeometry().top()));
    move(r.topLeft());
  }
  QDialog::showEvent(Event);
}

void TBatchForm::OkButtonStatus() {
  const int32_t source = SourceComboBox1->currentIndex();
  const int32_t goWith = GoWithRadioGroup->ItemIndex();
  const bool actions = ActionListJvListBox->count() > 0;
  const bool destination = !edtOutputFolder->text().isEmpty();
  bool have = false;
  if (source == sOpenedFiles)
    have = !fMain.Children().empty();
  else if (source == sFolder || source == sFavorites)
    have = !SourceEdit->text().isEmpty();
  else {
    OkButton->setEnabled(false);
    return;
  }
  bool ok = have;
  if (goWith == gwActions) ok = ok && actions;
  if (goWith == gwActionsConverting) ok = ok && actions && destination;
  if (goWith == gwConverting) ok = ok && destination;
  OkButton->setEnabled(ok);
}

void TBatchForm::CreateImageList(const String& Folder) {
  const QStringList files = ListBatchFolder(Folder);
  if (!files.isEmpty()) {
    Pictures = files;
    return;
  }
  MessageDlg(Folder + QStringLiteral("\n\rdoes not contain any supported image file, please select another folder"),
             mtWarning, {mbOK});
}

void TBatchForm::CreateImageList2(const String& FileName) {
  TBatchFavourites list;
  String error;
  if (!ReadBatchFavourites(FileName, list, &error)) {
    MessageDlg(QStringLiteral("The favorites list ") + FileName + QStringLiteral(" cannot be read: ") + error, mtError,
               {mbOK});
    return;
  }
  if (list.IgnoredLines > 0) MessageDlg(IgnoredFavouritesMessage(FileName, list.IgnoredLines), mtWarning, {mbOK});
  if (!list.Files.isEmpty()) Pictures = list.Files;
}

String TBatchForm::OutputExtension() const {
  const QStringList parts = String::fromLatin1(OutputTypes).split(u'|');
  const qsizetype i = 2 * std::max(0, cmbOutputTypeFilter->currentIndex()) + 1;
  return i < parts.size() ? parts[i].mid(1) : QStringLiteral(".bmp");
}

QStringList TBatchForm::ActionList() const {
  QStringList list;
  for (int i = 0; i < ActionListJvListBox->count(); ++i) list << ActionListJvListBox->item(i)->text();
  return list;
}

void TBatchForm::SelectAction(const String& Action) { ActionComboBox1->setCurrentIndex(int(BatchActions().indexOf(Action))); }

void TBatchForm::GoWithRadioGroupClick() {
  const int32_t goWith = GoWithRadioGroup->ItemIndex();
  const bool actions = goWith != gwConverting;
  ActionsGroupBox->setEnabled(actions);
  DestinationGroupBox->setEnabled(goWith != gwActions);
  OkButtonStatus();
}

void TBatchForm::SourceComboBox1Change() {
  const bool opened = SourceComboBox1->currentIndex() == sOpenedFiles;
  BrowseButton1->setVisible(!opened);
  SourceEdit->setVisible(!opened);
  if (opened) {
    CheckBoxCloseafterTransform->setEnabled(true);
  } else {
    CheckBoxCloseafterTransform->setChecked(true);
    CheckBoxCloseafterTransform->setEnabled(false);
  }
  OkButtonStatus();
}

void TBatchForm::BrowseButton1Click() {
  const int32_t source = SourceComboBox1->currentIndex();
  if (source == sFolder) {
    String folder = SourceEdit->text();
    if (!ExecuteFolderDialog(folder, QStringLiteral("Select Source Folder"))) return;
    CreateImageList(folder);
    SourceEdit->setText(folder);
  } else if (source == sFavorites) {
    TFileDialogOptions options;
    options.Title = QStringLiteral("Open");
    options.Filter = FavouritesFileFilter;
    options.DefaultExt = QStringLiteral("*.VFL");
    QStringList names;
    if (!ExecuteOpenDialog(options, names) || names.isEmpty()) return;
    CreateImageList2(names.first());
    SourceEdit->setText(names.first());
  } else {
    return;
  }
  OkButtonStatus();
  ReloadFolder1->setEnabled(true);
}

void TBatchForm::ReloadFolder1Click() {
  const String source = SourceEdit->text();
  if (source.isEmpty()) return;
  if (SourceComboBox1->currentIndex() == sFolder) CreateImageList(source);
  if (SourceComboBox1->currentIndex() == sFavorites) CreateImageList2(source);
  OkButtonStatus();
}

void TBatchForm::BrowseButton2Click() {
  String folder = edtOutputFolder->isReadOnly() ? String() : edtOutputFolder->text();
  if (!ExecuteFolderDialog(folder, QStringLiteral("Select Output Folder"))) return;
  edtOutputFolder->setReadOnly(false);
  edtOutputFolder->setText(folder);
  OkButtonStatus();
}

void TBatchForm::SameasSource1Click() {
  edtOutputFolder->setText(QStringLiteral("Same as Source"));
  edtOutputFolder->setReadOnly(true);
  OkButtonStatus();
}

void TBatchForm::AddToListButtonClick() {
  const String action = ActionComboBox1->currentText();
  if (action.isEmpty()) return;
  if (action == u"Lossless Transform") {
    // A lossless transform rewrites the files themselves: it runs alone.
    ActionListJvListBox->clear();
    AddToListButton->setEnabled(false);
    GoWithRadioGroup->SetItemIndex(gwActions);
    GoWithRadioGroupClick();
    GoWithRadioGroup->setEnabled(false);
  }
  ActionListJvListBox->addItem(action);
  OkButtonStatus();
}

void TBatchForm::RemoveFromListButtonClick() {
  const int row = ActionListJvListBox->currentRow();
  if (row >= 0) delete ActionListJvListBox->takeItem(row);
  if (ActionListJvListBox->count() == 0) {
    AddToListButton->setEnabled(true);
    GoWithRadioGroup->setEnabled(true);
  }
  OkButtonStatus();
}

void TBatchForm::ActionListJvListBoxDblClick() {
  if (QListWidgetItem* item = ActionListJvListBox->currentItem()) SelectAction(item->text());
  ActionComboBox1Change();
}

void TBatchForm::ActionComboBox1Change() {
  const String action = ActionComboBox1->currentText();
  const std::pair<QWidget*, const char*> panels[] = {
      {ResizeImageGroupBox, "Resize Image"},        {BrightnessContrastGroupBox, "Brightness/Contrast"},
      {GammaCorrectionGroupBox, "Gamma Correction"}, {BlurSharpenGroupBox, "Blur/Sharpen"},
      {HSLGroupBox, "HSL"},                          {ImageColorsGroupBox, "Change Image Colors"},
      {LosslessPanel, "Lossless Transform"},         {MetadataRadioGroup, "Metadata"}};
  for (const auto& [panel, name] : panels) panel->setVisible(action == QLatin1String(name));
}

void TBatchForm::cbAspectRatioClick() {
  if (!cbAspectRatio->isChecked()) {
    for (QWidget* w : {static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(ComboBox3),
                       static_cast<QWidget*>(edtWidth), static_cast<QWidget*>(edtHeight)})
      w->setEnabled(true);
    for (QCheckBox* b : {CheckBoxWidth, CheckBoxHeight}) {
      b->setEnabled(false);
      b->setChecked(false);
    }
    return;
  }
  CheckBoxWidth->setEnabled(true);
  CheckBoxHeight->setEnabled(true);
  CheckBoxWidth->setChecked(true);
  CheckBoxWidthClick();
}

void TBatchForm::CheckBoxWidthClick() {
  if (!CheckBoxWidth->isChecked()) return;
  edtWidth->setEnabled(true);
  ComboBox2->setEnabled(true);
  edtHeight->setEnabled(false);
  ComboBox3->setEnabled(false);
  CheckBoxHeight->setChecked(false);
}

void TBatchForm::CheckBoxHeightClick() {
  if (!CheckBoxHeight->isChecked()) return;
  edtHeight->setEnabled(true);
  ComboBox3->setEnabled(true);
  edtWidth->setEnabled(false);
  ComboBox2->setEnabled(false);
  CheckBoxWidth->setChecked(false);
}

void TBatchForm::GammaChannelClick() {
  // Gamma on no channel would change nothing: all three again.
  if (!GammaRedChannel->isChecked() && !GammaGreenChannel->isChecked() && !GammaBlueChannel->isChecked())
    for (QCheckBox* b : {GammaRedChannel, GammaGreenChannel, GammaBlueChannel}) b->setChecked(true);
}

void TBatchForm::TransformationRadioGroupClick() {
  const bool byExif = TransformationRadioGroup->ItemIndex() == 8;
  if (byExif) CheckBoxUpdateEXIF->setChecked(true);
  CheckBoxUpdateEXIF->setEnabled(!byExif);
}
