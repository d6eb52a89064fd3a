#include "editor/options_form.h"

#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/ini_file.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/suite_folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QStringList& ColorNames() {
  static const QStringList names{QStringLiteral("clWhite"),  QStringLiteral("clRed"),    QStringLiteral("clBlack"),
                                 QStringLiteral("clBlue"),   QStringLiteral("clLime"),   QStringLiteral("clYellow"),
                                 QStringLiteral("clAqua"),   QStringLiteral("clFuchsia"), QStringLiteral("clGray"),
                                 QStringLiteral("clSilver"), QStringLiteral("clNavy"),   QStringLiteral("clGreen")};
  return names;
}

QCheckBox* NewCheck(const char* Name, const String& Caption, bool Checked, QWidget* Parent) {
  auto* box = new QCheckBox(Caption, Parent);
  box->setObjectName(QString::fromLatin1(Name));
  box->setChecked(Checked);
  return box;
}

QComboBox* NewList(const char* Name, const QStringList& Items, int Index, QWidget* Parent) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(QString::fromLatin1(Name));
  box->addItems(Items);
  box->setCurrentIndex(Index);
  return box;
}

// A list index read from the file, kept only when the list has that entry.
void ReadIndex(TAppIniFileStorage& Ini, const char* Key, QComboBox* Box) {
  const int32_t i = Ini.ReadInteger(EditorOptionsSection, QString::fromLatin1(Key), Box->currentIndex());
  if (i >= 0 && i < Box->count()) Box->setCurrentIndex(i);
}

void ReadCheck(TAppIniFileStorage& Ini, const char* Key, QCheckBox* Box) {
  Box->setChecked(Ini.ReadBoolean(EditorOptionsSection, QString::fromLatin1(Key), Box->isChecked()));
}

void SelectColor(QComboBox* Box, TColor Color) {
  const String text = ColorToString(Color);
  int i = Box->findText(text);
  if (i < 0) {
    Box->addItem(text);
    i = Box->count() - 1;
  }
  Box->setCurrentIndex(i);
}

void ReadColor(TAppIniFileStorage& Ini, const char* Key, QComboBox* Box) {
  TColor c = TOptionsForm::ColorOf(Box);
  if (TryStringToColor(Ini.ReadString(EditorOptionsSection, QString::fromLatin1(Key), Box->currentText()), c))
    SelectColor(Box, c);
}

}  // namespace

// The style list's index is the style's place in the platform's list.
const QStringList& TOptionsForm::StyleNames() { return TStyleManager::StyleNames(); }

String TOptionsForm::IniFileName() { return SettingsFile(EditorIniName); }

TColor TOptionsForm::ColorOf(const QComboBox* Box) {
  TColor c = clWhite;
  TryStringToColor(Box->currentText(), c);
  return c;
}

QComboBox* TOptionsForm::NewColorBox(const String& Name, TColor Value, QWidget* Parent) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(Name);
  box->addItems(ColorNames());
  SelectColor(box, Value);
  return box;
}

TOptionsForm::TOptionsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  resize(403, 363);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);

  GeneralSheet = new QWidget(PageControl1);
  auto* general = new QVBoxLayout(GeneralSheet);
  LaunchAsMaximized = NewCheck("LaunchAsMaximized", QStringLiteral("Launch as Maximized"), true, GeneralSheet);
  OpenImagesAsMaximized = NewCheck("OpenImagesAsMaximized", QStringLiteral("Open Images as Maximized"), false, GeneralSheet);
  UseColorManagementSystem =
      NewCheck("UseColorManagementSystem", QStringLiteral("Use Color Management System (CMS)"), false, GeneralSheet);
  ShowTrayIcon = NewCheck("ShowTrayIcon", QStringLiteral("Show Tray Icon"), false, GeneralSheet);
  TrayNote = new QLabel(QStringLiteral("This desktop offers no tray for the icon."), GeneralSheet);
  TrayNote->setObjectName(QStringLiteral("TrayNote"));
  // Without a tray the option cannot take effect: it stays off, and says why.
  TrayNote->setVisible(!QSystemTrayIcon::isSystemTrayAvailable());
  ShowTrayIcon->setEnabled(QSystemTrayIcon::isSystemTrayAvailable());
  for (QWidget* w : {static_cast<QWidget*>(LaunchAsMaximized), static_cast<QWidget*>(OpenImagesAsMaximized),
                     static_cast<QWidget*>(UseColorManagementSystem), static_cast<QWidget*>(ShowTrayIcon),
                     static_cast<QWidget*>(TrayNote)})
    general->addWidget(w);
  general->addStretch();

  SelectionSheet = new QWidget(PageControl1);
  auto* selection = new QVBoxLayout(SelectionSheet);
  auto* grip = new QGroupBox(QStringLiteral("Selection Grip"), SelectionSheet);
  auto* gripForm = new QFormLayout(grip);
  GripSize1 = new QLineEdit(QStringLiteral("5"), grip);
  GripSize1->setObjectName(QStringLiteral("GripSize1"));
  UpDownSize = new QSpinBox(grip);
  UpDownSize->setObjectName(QStringLiteral("UpDownSize"));
  UpDownSize->setRange(1, 100);
  UpDownSize->setValue(5);
  gripForm->addRow(QStringLiteral("Size"), GripSize1);
  gripForm->addRow(String(), UpDownSize);
  CheckBoxExtendedSelectionDrawing =
      NewCheck("CheckBoxExtendedSelectionDrawing", QStringLiteral("Extended Selection Drawing"), true, grip);
  gripForm->addRow(CheckBoxExtendedSelectionDrawing);
  ColorBoxColor1 = NewColorBox(QStringLiteral("ColorBoxColor1"), clWhite, grip);
  ColorBoxColor2 = NewColorBox(QStringLiteral("ColorBoxColor2"), clRed, grip);
  gripForm->addRow(QStringLiteral("Color 1"), ColorBoxColor1);
  gripForm->addRow(QStringLiteral("Color 2"), ColorBoxColor2);
  auto* rubber = new QGroupBox(QStringLiteral("Rubberband"), SelectionSheet);
  auto* rubberForm = new QFormLayout(rubber);
  ColorBox1 = NewColorBox(QStringLiteral("ColorBox1"), clWhite, rubber);
  ColorBox2 = NewColorBox(QStringLiteral("ColorBox2"), clRed, rubber);
  rubberForm->addRow(QStringLiteral("Color 1"), ColorBox1);
  rubberForm->addRow(QStringLiteral("Color 2"), ColorBox2);
  auto* selGeneral = new QGroupBox(QStringLiteral("General"), SelectionSheet);
  auto* selGeneralLayout = new QVBoxLayout(selGeneral);
  CheckBoxMarkOuter = NewCheck("CheckBoxMarkOuter", QStringLiteral("Mark Outer"), false, selGeneral);
  selGeneralLayout->addWidget(CheckBoxMarkOuter);
  selection->addWidget(grip);
  selection->addWidget(rubber);
  selection->addWidget(selGeneral);
  connect(GripSize1, &QLineEdit::textChanged, this, [this](const QString& Text) {
    bool ok = false;
    const int v = Text.toInt(&ok);
    if (ok) UpDownSize->setValue(v);
  });

  ZoomSheet = new QWidget(PageControl1);
  auto* zoom = new QFormLayout(ZoomSheet);
  ZoomFilterBox = NewList("ZoomFilterBox",
                          {QStringLiteral("None"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
                           QStringLiteral("Bell"), QStringLiteral("BSpline"), QStringLiteral("Lanczos3"),
                           QStringLiteral("Mitchell"), QStringLiteral("Nearest"), QStringLiteral("Linear"),
                           QStringLiteral("FastLinear"), QStringLiteral("BiLinear"), QStringLiteral("BiCubic"),
                           QStringLiteral("ProjectBW"), QStringLiteral("ProjectWB")},
                          9, ZoomSheet);
  zoom->addRow(QStringLiteral("Zoom Filter"), ZoomFilterBox);
  DelayedFiltering = NewCheck("DelayedFiltering", QStringLiteral("Delayed Filtering"), true, ZoomSheet);
  ZoomwithScrollWheel = NewCheck("ZoomwithScrollWheel", QStringLiteral("Zoom with Scroll Wheel"), true, ZoomSheet);
  HideScrollBars = NewCheck("HideScrollBars", QStringLiteral("Hide ScrollBars"), true, ZoomSheet);
  zoom->addRow(DelayedFiltering);
  zoom->addRow(ZoomwithScrollWheel);
  zoom->addRow(HideScrollBars);
  MouseInteract = NewList("MouseInteract", {QStringLiteral("Scroll"), QStringLiteral("Selection Zoom")}, 0, ZoomSheet);
  zoom->addRow(QStringLiteral("Mouse Interact"), MouseInteract);

  LayerSheet = new QWidget(PageControl1);
  auto* layer = new QFormLayout(LayerSheet);
  LayerDrawBoxaroundLayers =
      NewCheck("LayerDrawBoxaroundLayers", QStringLiteral("Draw Box around Layers"), false, LayerSheet);
  layer->addRow(LayerDrawBoxaroundLayers);
  LayerPreviewQuality = NewList(
      "LayerPreviewQuality", {QStringLiteral("Fast"), QStringLiteral("Best (Delayed)"), QStringLiteral("Best Quality")},
      1, LayerSheet);
  layer->addRow(QStringLiteral("Layer Preview Quality:"), LayerPreviewQuality);

  CaptureSheet = new QWidget(PageControl1);
  auto* capture = new QFormLayout(CaptureSheet);
  CaptureMinimize = NewCheck("CaptureMinimize", QStringLiteral("Minimize"), true, CaptureSheet);
  CaptureAutomatic = NewCheck("CaptureAutomatic", QStringLiteral("Automatic"), true, CaptureSheet);
  CaptureIncludeCursor = NewCheck("CaptureIncludeCursor", QStringLiteral("Include Cursor"), false, CaptureSheet);
  CaptureDelay = NewCheck("CaptureDelay", QStringLiteral("Delay.."), false, CaptureSheet);
  CaptureDelayValue = new QSpinBox(CaptureSheet);
  CaptureDelayValue->setObjectName(QStringLiteral("CaptureDelayValue"));
  CaptureDelayValue->setRange(0, 3600000);
  CaptureDelayValue->setValue(50);
  CaptureShowHint = NewCheck("CaptureShowHint", QStringLiteral("Show Hint"), true, CaptureSheet);
  for (QWidget* w : {static_cast<QWidget*>(CaptureMinimize), static_cast<QWidget*>(CaptureAutomatic),
                     static_cast<QWidget*>(CaptureIncludeCursor), static_cast<QWidget*>(CaptureDelay)})
    capture->addRow(w);
  capture->addRow(QStringLiteral("Delay (ms)"), CaptureDelayValue);
  capture->addRow(CaptureShowHint);

  StyleSheet = new QWidget(PageControl1);
  auto* style = new QVBoxLayout(StyleSheet);
  auto* styleGroup = new QGroupBox(QStringLiteral("Style"), StyleSheet);
  auto* styleGroupLayout = new QVBoxLayout(styleGroup);
  StyleComboBox = NewList("StyleComboBox", StyleNames(), 0, styleGroup);
  styleGroupLayout->addWidget(StyleComboBox);
  style->addWidget(styleGroup);
  style->addStretch();

  PageControl1->addTab(GeneralSheet, QStringLiteral("General"));
  PageControl1->addTab(SelectionSheet, QStringLiteral("Selection"));
  PageControl1->addTab(ZoomSheet, QStringLiteral("Zoom && Scroll"));
  PageControl1->addTab(LayerSheet, QStringLiteral("Layer"));
  PageControl1->addTab(CaptureSheet, QStringLiteral("Capture"));
  PageControl1->addTab(StyleSheet, QStringLiteral("Style"));

  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);

  connect(UseColorManagementSystem, &QCheckBox::toggled, this,
          [](bool On) { IEGetGlobalSettings()->SetEnableCMS(On); });
  connect(ShowTrayIcon, &QCheckBox::clicked, this, [this](bool On) {
    if (OnTrayIconChanged) OnTrayIconChanged(On);
  });
  connect(StyleComboBox, qOverload<int>(&QComboBox::activated), this, [this](int) { StyleComboBoxChange(); });

  // A settings file of the wrong shape is not read: its values could be
  // anything, and the defaults are the user's safer start.
  const String name = IniFileName();
  QFile file(name);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      fLoadProblem = QStringLiteral("%1 cannot be read (%2); the default options are used").arg(name, file.errorString());
    } else {
      const String problem = IniTextProblem(file.readAll());
      if (!problem.isEmpty())
        fLoadProblem = QStringLiteral("%1 does not parse: %2; the default options are used, and the file is kept until "
                                      "you close the options window")
                           .arg(name, problem);
    }
    if (fLoadProblem.isEmpty()) ReadFromAppStorage();
  }
}

void TOptionsForm::ReadFromAppStorage() {
  TAppIniFileStorage ini(IniFileName());
  ini.SetDefaultSection(EditorOptionsSection);
  fReading = true;
  ReadCheck(ini, "LaunchAsMaxiMized_Checked", LaunchAsMaximized);
  ReadCheck(ini, "OpenImagesAsMaximized_Checked", OpenImagesAsMaximized);
  ReadCheck(ini, "UseColorManagementSystem_Checked", UseColorManagementSystem);
  IEGetGlobalSettings()->SetEnableCMS(UseColorManagementSystem->isChecked());
  ReadCheck(ini, "ShowTrayIcon_Checked", ShowTrayIcon);
  GripSize1->setText(ini.ReadString(EditorOptionsSection, QStringLiteral("GripSize1_Text"), GripSize1->text()));
  ReadCheck(ini, "CheckBoxExtendedSelectionDrawing_Checked", CheckBoxExtendedSelectionDrawing);
  ReadColor(ini, "ColorBoxColor1_Selected", ColorBoxColor1);
  ReadColor(ini, "ColorBoxColor2_Selected", ColorBoxColor2);
  ReadColor(ini, "ColorBox1_Selected", ColorBox1);
  ReadColor(ini, "ColorBox2_Selected", ColorBox2);
  ReadCheck(ini, "CheckBoxMarkOuter_Checked", CheckBoxMarkOuter);
  ReadIndex(ini, "ZoomFilterBox_ItemIndex", ZoomFilterBox);
  ReadCheck(ini, "DelayedFiltering_Checked", DelayedFiltering);
  ReadCheck(ini, "ZoomwithScrollWheel_Checked", ZoomwithScrollWheel);
  ReadCheck(ini, "HideScrollBars_Checked", HideScrollBars);
  ReadCheck(ini, "LayerDrawBoxaroundLayers_Checked", LayerDrawBoxaroundLayers);
  ReadIndex(ini, "LayerPreviewQuality_ItemIndex", LayerPreviewQuality);
  ReadCheck(ini, "CaptureMinimize_Checked", CaptureMinimize);
  ReadCheck(ini, "CaptureAutomatic_Checked", CaptureAutomatic);
  ReadCheck(ini, "CaptureIncludeCursor_Checked", CaptureIncludeCursor);
  ReadCheck(ini, "CaptureDelay_Checked", CaptureDelay);
  CaptureDelayValue->setValue(
      ini.ReadInteger(EditorOptionsSection, QStringLiteral("CaptureDelayValue_Value"), CaptureDelayValue->value()));
  ReadCheck(ini, "CaptureShowHint_Checked", CaptureShowHint);
  ReadIndex(ini, "MouseInteract_ItemIndex", MouseInteract);
  ReadIndex(ini, "StyleComboBox_ItemIndex", StyleComboBox);
  fReading = false;
  if (OnStyleRead) OnStyleRead(StyleComboBox->currentIndex());
}

bool TOptionsForm::WriteToAppStorage(String* Error) {
  TAppIniFileStorage ini(IniFileName());
  ini.SetDefaultSection(EditorOptionsSection);
  const String s = EditorOptionsSection;
  ini.BeginUpdate();
  ini.WriteBoolean(s, QStringLiteral("LaunchAsMaxiMized_Checked"), LaunchAsMaximized->isChecked());
  ini.WriteBoolean(s, QStringLiteral("OpenImagesAsMaximized_Checked"), OpenImagesAsMaximized->isChecked());
  ini.WriteBoolean(s, QStringLiteral("UseColorManagementSystem_Checked"), UseColorManagementSystem->isChecked());
  ini.WriteBoolean(s, QStringLiteral("ShowTrayIcon_Checked"), ShowTrayIcon->isChecked());
  ini.WriteString(s, QStringLiteral("GripSize1_Text"), GripSize1->text());
  ini.WriteBoolean(s, QStringLiteral("CheckBoxExtendedSelectionDrawing_Checked"),
                   CheckBoxExtendedSelectionDrawing->isChecked());
  ini.WriteString(s, QStringLiteral("ColorBoxColor1_Selected"), ColorBoxColor1->currentText());
  ini.WriteString(s, QStringLiteral("ColorBoxColor2_Selected"), ColorBoxColor2->currentText());
  ini.WriteString(s, QStringLiteral("ColorBox1_Selected"), ColorBox1->currentText());
  ini.WriteString(s, QStringLiteral("ColorBox2_Selected"), ColorBox2->currentText());
  ini.WriteBoolean(s, QStringLiteral("CheckBoxMarkOuter_Checked"), CheckBoxMarkOuter->isChecked());
  ini.WriteInteger(s, QStringLiteral("ZoomFilterBox_ItemIndex"), ZoomFilterBox->currentIndex());
  ini.WriteBoolean(s, QStringLiteral("DelayedFiltering_Checked"), DelayedFiltering->isChecked());
  ini.WriteBoolean(s, QStringLiteral("ZoomwithScrollWheel_Checked"), ZoomwithScrollWheel->isChecked());
  ini.WriteBoolean(s, QStringLiteral("HideScrollBars_Checked"), HideScrollBars->isChecked());
  ini.WriteBoolean(s, QStringLiteral("LayerDrawBoxaroundLayers_Checked"), LayerDrawBoxaroundLayers->isChecked());
  ini.WriteInteger(s, QStringLiteral("LayerPreviewQuality_ItemIndex"), LayerPreviewQuality->currentIndex());
  ini.WriteBoolean(s, QStringLiteral("CaptureMinimize_Checked"), CaptureMinimize->isChecked());
  ini.WriteBoolean(s, QStringLiteral("CaptureAutomatic_Checked"), CaptureAutomatic->isChecked());
  ini.WriteBoolean(s, QStringLiteral("CaptureIncludeCursor_Checked"), CaptureIncludeCursor->isChecked());
  ini.WriteBoolean(s, QStringLiteral("CaptureDelay_Checked"), CaptureDelay->isChecked());
  ini.WriteInteger(s, QStringLiteral("CaptureDelayValue_Value"), CaptureDelayValue->value());
  ini.WriteBoolean(s, QStringLiteral("CaptureShowHint_Checked"), CaptureShowHint->isChecked());
  ini.WriteInteger(s, QStringLiteral("MouseInteract_ItemIndex"), MouseInteract->currentIndex());
  ini.WriteInteger(s, QStringLiteral("StyleComboBox_ItemIndex"), StyleComboBox->currentIndex());
  if (!ini.EndUpdate()) {
    if (Error) *Error = ini.LastError();
    return false;
  }
  // The file is now the user's own again.
  fLoadProblem.clear();
  return true;
}

void TOptionsForm::SetDocumentTabsVisible(bool Visible) {
  for (QWidget* sheet : {SelectionSheet, ZoomSheet, LayerSheet})
    PageControl1->setTabVisible(PageControl1->indexOf(sheet), Visible);
}

bool TOptionsForm::DocumentTabsVisible() const {
  return PageControl1->isTabVisible(PageControl1->indexOf(SelectionSheet));
}

void TOptionsForm::StyleComboBoxChange() {
  if (fReading) return;
  if (MessageDlg(QStringLiteral("\n\rEditor restart required, close Editor now?"), mtConfirmation, mbOKCancel) != mrOk)
    return;
  done(QDialog::Accepted);
  if (OnRestartRequested) OnRestartRequested();
}

void TOptionsForm::done(int Result) {
  // Every close writes the settings, whichever way the window was closed.
  String error;
  if (!WriteToAppStorage(&error))
    MessageDlg(QStringLiteral("\n\rSorry, the settings were not saved: ") + error, mtError, {mbOK});
  QDialog::done(Result);
}
