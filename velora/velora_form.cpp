#include "velora/velora_form.h"

#include "velora/named_widget.h"

#include "platform/graphics/bitmap.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/change_notifier.h"
#include "suite/external_programs.h"
#include "suite/suite_folders.h"
#include "transitions/transition_view.h"
#include "velora/core/custom_show_entry.h"
#include "velora/core/show_list.h"
#include "velora/core/velora_commands.h"
#include "velora/image_info_overlay.h"
#include "velora/slide_view.h"
#include "velora/autostart_entry.h"
#include "velora/velora_layout.h"
#include "velora/velora_rotate_settings.h"
#include "velora/velora_multimedia.h"
#include "velora/velora_wallpaper_mode.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/controls/status_bar.h"
#include "imaging/settings/ie_global_settings.h"
#include "suite/about_box.h"
#include "suite/wallpaper.h"
#include "velora/remote/remote_server.h"
#include "velora/windows/control_box.h"
#include "velora/windows/custom_show_editor.h"
#include "velora/windows/desktop_cover.h"
#include "velora/windows/jump_to.h"
#include "velora/windows/media_programs_chooser.h"
#include "velora/windows/zoom_view.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/base/styles.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/graphics/canvas.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <tuple>

const String VeloraPictureMask = QStringLiteral(
    "*.TIF;*.FAX;*.G3N;*.G3F;*.XIF;*.GIF;*.JPG;*.JPE;*.JIF;*.PCX;*.BMP;*.DIB;*.RLE;*.ICO;*.CUR;*.PNG;*.DCM;*.DIC;*.V2;"
    "*.WMF;*.EMF;*.TGA;*.TARGA;*.VDA;*.ICB;*.VST;*.PIX;*.PXM;*.PPM;*.PGM;*.PBM;*.WBMP;*.JP2;*.J2K;*.JPC;*.J2C;*.DCX;"
    "*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;*.SR2;*.ARW;*.KDC;*.MEF;*.3FR;"
    "*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;*.RW2;*.RWL;*.IIQ;*.SRW;*.PSD;*.PSB;"
    "*.SVG;*.WDP;*.WEBP;*.HDP;*.JXR;*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS");

namespace {

constexpr int32_t kStyleCount = 176;
// The commands that turn the shown image, enabled while a show runs.
constexpr const char* kRotateCommands[] = {"RotateCW1", "RotateCCW1", "N0degrees1", "RotatebyEXIFOrientation1"};

QSpinBox* Spin(const char* Name, int Min, int Max, int Value) {
  auto* s = Named(new QSpinBox, Name);
  s->setRange(Min, Max);
  s->setValue(Value);
  return s;
}

String FileNameOf(const String& Path) { return OneLineText(QFileInfo(Path).fileName()); }

// A titled row of radio buttons, named and captioned in pairs; the first
// is checked unless Checked names another.
QGroupBox* RadioRow(const String& Title, std::initializer_list<std::pair<QRadioButton**, const char*>> Buttons,
                    QRadioButton** Checked) {
  auto* group = new QGroupBox(Title);
  auto* row = new QHBoxLayout(group);
  for (const auto& [button, name] : Buttons) {
    const String caption = String::fromLatin1(name);
    // "TurnChangeSet" is captioned "Turn": the name up to its first
    // capital after the first letter.
    qsizetype cut = 1;
    while (cut < caption.size() && !caption[cut].isUpper()) ++cut;
    *button = Named(new QRadioButton(caption.left(cut)), name);
    row->addWidget(*button);
  }
  // The choices side by side at the left, the box as high as they are.
  row->addStretch();
  group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  (*Checked)->setChecked(true);
  return group;
}

// The options file names a few controls differently from the window.
String ControlNameOfKey(const String& Control) {
  if (Control == u"LaunchAsMaxiMized") return QStringLiteral("LaunchAsMaximized");
  return Control;
}

}  // namespace

TVeloraForm::TVeloraForm(const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), fArguments(Arguments), fTimer(this) {
  setObjectName(QStringLiteral("VeloraForm"));
  setWindowTitle(VeloraCaption);
  resize(1024, 768);
  fRandom.seed(uint64_t(QDateTime::currentMSecsSinceEpoch()));
  fTimer.OnTimer = [this] { AdvanceSlide(); };
  CreateControls();
  CreateActions();
  CreateBrowseMenu(findChild<QToolButton*>(QStringLiteral("ReloadButton")));
  fTray = std::make_unique<TVeloraTray>(*this, *PopupMenu1);
  fTray->Attach(ShowTrayIcon);
  connect(ShowTrayIcon, &QCheckBox::clicked, this, [this] { fTray->ShowTrayIconClick(); });
}

TVeloraForm::~TVeloraForm() {
  fTimer.SetEnabled(false);
  if (fRemote) fRemote->Deactivate();
  fRemote.reset();
  fControlBox.reset();
  fZoomView.reset();
  fDesktop.reset();
  fScreenSaver.SetInhibited(false);
  // The control's frame thread ends before the window's members go.
  if (TransitionView) TransitionView->Stop();
}

QAction* TVeloraForm::Act(const char* Name) const {
  const auto it = fActions.find(String::fromLatin1(Name));
  return it == fActions.end() ? nullptr : it->second;
}

QAction* TVeloraForm::AddAction(const char* Name, const String& Caption, const QKeySequence& Key) {
  auto* a = new QAction(Caption, this);
  a->setObjectName(String::fromLatin1(Name));
  if (!Key.isEmpty()) a->setShortcut(Key);
  a->setShortcutContext(Qt::ApplicationShortcut);
  addAction(a);
  fActions[a->objectName()] = a;
  return a;
}

void TVeloraForm::Report(const String& Message, bool Warning) {
  MessageDlg(Message, Warning ? mtWarning : mtInformation, {mbOK});
}

void TVeloraForm::CreateControls() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  TransitionView = Named(new TTransitionView(central), "TransitionView");
  SetUpSlideView(*TransitionView);
  TransitionView->OnStart = [this](TObject*, TBitmap* Picture, TBitmap* Screen) {
    TransitionViewStart(Picture, Screen);
  };
  TransitionView->OnStop = [this](TObject*) { TransitionViewStop(); };
  TransitionView->installEventFilter(this);
  column->addWidget(TransitionView, 1);

  PageControl1 = Named(new QTabWidget(central), "PageControl1");
  PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  column->addWidget(PageControl1);

  // Browse: the folders of the show.
  auto* browse = new QWidget;
  auto* browseRow = new QHBoxLayout(browse);
  Edit_CurrentFolders = Named(new QComboBox, "Edit_CurrentFolders");
  Edit_CurrentFolders->setEditable(true);
  Edit_CurrentFolders->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  SelectFolderButton = Named(new QPushButton(QStringLiteral("Browse...")), "SelectFolder");
  SubFolders = Named(new QCheckBox(QStringLiteral("Include Subfolders")), "SubFolders");
  SubFolders->setChecked(true);
  AppendToCurrentFolders = Named(new QToolButton, "AppendToCurrentFolders");
  AppendToCurrentFolders->setText(QStringLiteral("+"));
  AppendToCurrentFolders->setToolTip(QStringLiteral("Enable/Disable Append"));
  AppendToCurrentFolders->setCheckable(true);
  SetBrowsingFilter = Named(new QCheckBox(QStringLiteral("Enable Filters")), "SetBrowsingFilter");
  auto* reload = Named(new QToolButton, "ReloadButton");
  reload->setText(QStringLiteral("Reload"));
  reload->setPopupMode(QToolButton::MenuButtonPopup);
  browseRow->addWidget(new QLabel(QStringLiteral("Folders:")));
  browseRow->addWidget(Edit_CurrentFolders);
  browseRow->addWidget(AppendToCurrentFolders);
  browseRow->addWidget(SelectFolderButton);
  browseRow->addWidget(SubFolders);
  browseRow->addWidget(SetBrowsingFilter);
  browseRow->addWidget(reload);
  PageControl1->addTab(browse, QStringLiteral("Browse"));
  connect(SelectFolderButton, &QPushButton::clicked, this, [this] { SelectFolderClick(); });
  connect(reload, &QToolButton::clicked, this, [this] { ReloadFoldersClick(); });
  connect(SetBrowsingFilter, &QCheckBox::clicked, this, [this] { SetBrowsingFilterClick(); });
  connect(Edit_CurrentFolders->lineEdit(), &QLineEdit::returnPressed, this, [this] { ReloadFoldersClick(); });

  // Image Change Settings.
  auto* change = new QWidget;
  auto* changeRow = new QHBoxLayout(change);
  Auto = Named(new QCheckBox(QStringLiteral("Auto Change Image")), "Auto");
  Auto->setChecked(true);
  QGroupBox* order = RadioRow(QStringLiteral("Order"),
                              {{&TurnChangeSet, "TurnChangeSet"},
                               {&RandomChangeSet, "RandomChangeSet"},
                               {&ShuffleChangeSet, "ShuffleChangeSet"},
                               {&ReverseChangeSet, "ReverseChangeSet"}},
                              &TurnChangeSet);
  ShowPause = Spin("ShowPause", 1, 600, 5);
  TimeButton = Named(new QToolButton, "TimeButton");
  TimeButton->setText(QStringLiteral("Seconds"));
  TimeButton->setPopupMode(QToolButton::InstantPopup);
  auto* units = new QMenu(TimeButton);
  for (const char* unit : {"Seconds", "Minutes", "Hours"})
    units->addAction(String::fromLatin1(unit), this, [this, unit] {
      TimeButton->setText(String::fromLatin1(unit));
      ShowPauseChange();
    });
  TimeButton->setMenu(units);
  ClearOldImage = Named(new QCheckBox(QStringLiteral("Clear Previous Image ")), "ClearOldImage");
  NonStop = Named(new QCheckBox(QStringLiteral("Non Stop")), "NonStop");
  NonStop->setChecked(true);
  ResizeImagetoFullScreen =
      Named(new QCheckBox(QStringLiteral("Resize Image to Full Screen")), "ResizeImagetoFullScreen");
  // It needs a second monitor, which the start finds out.
  ResizeImagetoFullScreen->setEnabled(false);
  auto* pauseRow = new QHBoxLayout;
  pauseRow->addWidget(new QLabel(QStringLiteral("Show the next image after")));
  pauseRow->addWidget(ShowPause);
  pauseRow->addWidget(TimeButton);
  pauseRow->addStretch();
  auto* switches = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{Auto, ClearOldImage, NonStop, ResizeImagetoFullScreen})
    switches->addWidget(w);
  auto* changeRight = new QVBoxLayout;
  changeRight->addWidget(order);
  changeRight->addLayout(pauseRow);
  changeRow->addLayout(switches);
  changeRow->addLayout(changeRight, 1);
  PageControl1->addTab(change, QStringLiteral("Image Change Settings"));
  connect(ShowPause, &QSpinBox::valueChanged, this, [this] { ShowPauseChange(); });
  connect(Auto, &QCheckBox::toggled, this, [this] { UpdateTimerState(); });
  connect(ClearOldImage, &QCheckBox::toggled, this, [this] { ClearOldImageClick(); });
  // The shuffled and reversed orders work on a copy of the list as scanned.
  for (QRadioButton* b : {TurnChangeSet, RandomChangeSet, ShuffleChangeSet, ReverseChangeSet})
    connect(b, &QRadioButton::toggled, this, [this, b](bool On) {
      if (!On || fOriginalPicturesOrder.isEmpty()) return;
      fPictures = fOriginalPicturesOrder;
      if (b == ShuffleChangeSet) ShuffleList(fPictures, fRandom);
      if (b == ReverseChangeSet) ReverseList(fPictures);
      // Random plays without an end.
      NonStop->setEnabled(b != RandomChangeSet);
      if (b == RandomChangeSet) NonStop->setChecked(true);
    });

  // Image Transition Settings.
  auto* transition = new QWidget;
  auto* transitionRow = new QHBoxLayout(transition);
  SetTransitionMode = Named(new QCheckBox(QStringLiteral("Enable")), "SetTransitionMode");
  SetTransitionMode->setChecked(true);
  Style = Spin("Style", 0, kStyleCount, 0);
  QGroupBox* rule = RadioRow(QStringLiteral("Style"),
                             {{&ManualStyle, "ManualStyle"},
                              {&TurnStyle, "TurnStyle"},
                              {&RandomStyle, "RandomStyle"},
                              {&CustomStyle, "CustomStyle"}},
                             &RandomStyle);
  Step = Spin("Step", 1, 200, 8);
  Delay = Spin("Delay", 1, 200, 30);
  ExactTiming = Named(new QCheckBox(QStringLiteral("Exact Timing")), "ExactTiming");
  ExactTiming->setChecked(true);
  ReverseStyle = Named(new QCheckBox(QStringLiteral("Reverse")), "ReverseStyle");
  ReverseStyle->setToolTip(QStringLiteral("Reverse Transition"));
  auto* numbers = new QHBoxLayout;
  numbers->addWidget(new QLabel(QStringLiteral("Style:")));
  numbers->addWidget(Style);
  numbers->addWidget(new QLabel(QStringLiteral("Step:")));
  numbers->addWidget(Step);
  numbers->addWidget(new QLabel(QStringLiteral("Delay (ms):")));
  numbers->addWidget(Delay);
  numbers->addWidget(ExactTiming);
  numbers->addWidget(ReverseStyle);
  numbers->addStretch();
  ImageTransitionSettingsPanel = Named(new QWidget, "ImageTransitionSettingsPanel");
  auto* transitionColumn = new QVBoxLayout(ImageTransitionSettingsPanel);
  transitionColumn->setContentsMargins(0, 0, 0, 0);
  transitionColumn->addLayout(numbers);
  transitionColumn->addWidget(rule);
  transitionRow->addWidget(ImageTransitionSettingsPanel, 1);
  transitionRow->addWidget(SetTransitionMode, 0, Qt::AlignRight | Qt::AlignTop);
  connect(SetTransitionMode, &QCheckBox::toggled, ImageTransitionSettingsPanel, &QWidget::setVisible);
  connect(SetTransitionMode, &QCheckBox::clicked, this, [this] { SetTransitionModeClick(); });
  PageControl1->addTab(transition, QStringLiteral("Image Transition Settings"));
  connect(Style, &QSpinBox::valueChanged, this, [this](int v) {
    TransitionView->SetStyle(TShowStyle(v));
    Style->setToolTip(TransitionView->StyleName());
  });
  connect(Step, &QSpinBox::valueChanged, this, [this](int v) { TransitionView->SetStep(uint16_t(v)); });
  connect(Delay, &QSpinBox::valueChanged, this, [this](int v) { TransitionView->SetDelay(uint16_t(v)); });
  connect(ExactTiming, &QCheckBox::toggled, this, [this](bool v) { TransitionView->SetExactTiming(v); });
  connect(ReverseStyle, &QCheckBox::toggled, this, [this](bool v) {
    TransitionView->SetReverse(v);
    // A reversed transition runs from the new picture back over the old
    // one, which only reads on a cleared ground.
    if (v) ClearOldImage->setChecked(true);
  });

  // Custom Show.
  auto* custom = new QWidget;
  auto* customColumn = new QVBoxLayout(custom);
  CustomShowListBox1 = Named(new QListWidget, "CustomShowListBox1");
  CreateCustomButton1 = Named(new QPushButton(QStringLiteral("&Apply")), "CreateCustomButton1");
  customColumn->addWidget(CustomShowListBox1);
  customColumn->addWidget(CreateCustomButton1, 0, Qt::AlignLeft);
  PageControl1->addTab(custom, QStringLiteral("Custom Show"));
  connect(CreateCustomButton1, &QPushButton::clicked, this, [this] { ApplyCustomShow(); });

  CreateImageInfoTab();

  // Remote control.
  auto* remote = new QWidget;
  RemoteGroupBox = Named(new QGroupBox, "RemoteGroupBox");
  auto* remoteRow = new QHBoxLayout(RemoteGroupBox);
  RemoteActiveCheckBox = Named(new QCheckBox(QStringLiteral("Active")), "RemoteActiveCheckBox");
  RemoteShareDetails =
      Named(new QCheckBox(QStringLiteral("Send folders, paths and GPS positions to the remote control")),
            "RemoteShareDetails");
  ClientStatusLabel = Named(new QLabel, "ClientStatusLabel");
  ServerStatusLabel = Named(new QLabel, "ServerStatusLabel");
  remoteRow->addWidget(RemoteActiveCheckBox);
  remoteRow->addWidget(RemoteShareDetails);
  remoteRow->addWidget(ServerStatusLabel);
  remoteRow->addWidget(ClientStatusLabel, 1);
  // Hidden until the tab's "Enable" switch is on, as on the other feature tabs.
  SetRemoteMode = Named(new QCheckBox(QStringLiteral("Enable")), "SetRemoteMode");
  RemoteGroupBox->setVisible(false);
  auto* remoteTab = new QHBoxLayout(remote);
  remoteTab->addWidget(RemoteGroupBox, 1);
  remoteTab->addWidget(SetRemoteMode, 0, Qt::AlignRight | Qt::AlignTop);
  connect(SetRemoteMode, &QCheckBox::toggled, this, [this] { SetRemoteModeClick(); });
  PageControl1->addTab(remote, QStringLiteral("Remote"));
  connect(RemoteActiveCheckBox, &QCheckBox::clicked, this, [this] { RemoteActiveCheckBoxClick(); });
  connect(RemoteShareDetails, &QCheckBox::toggled, this, [this](bool On) {
    if (fRemote) fRemote->SetShareDetails(On);
  });

  // Options.
  auto* options = new QWidget;
  auto* optionsGrid = new QGridLayout(options);
  RotatebyEXIFOrientation =
      Named(new QCheckBox(QStringLiteral("Rotate by EXIF Orientation")), "RotatebyEXIFOrientation");
  RotatebyEXIFOrientation->setChecked(true);
  AutoFitSmallImage = Named(new QCheckBox(QStringLiteral("Auto Fit Small Image")), "AutoFitSmallImage");
  AutoFillSmallImage = Named(new QCheckBox(QStringLiteral("Auto Fill Small Image")), "AutoFillSmallImage");
  AutoStartShowBox = Named(new QCheckBox(QStringLiteral("Auto Start Show")), "AutoStartShow");
  StartfromLastImage = Named(new QCheckBox(QStringLiteral("Start from Last Image")), "StartfromLastImage");
  SuppressNoImagesFound = Named(new QCheckBox(QStringLiteral("Suppress No Images Found")), "SuppressNoImagesFound");
  SuppressImageLoadingWarnings =
      Named(new QCheckBox(QStringLiteral("Suppress Image Loading Warnings")), "SuppressImageLoadingWarnings");
  LaunchAsMaximized = Named(new QCheckBox(QStringLiteral("Launch as Maximized")), "LaunchAsMaximized");
  LaunchAsMaximized->setChecked(true);
  LaunchInFullScreenView = Named(new QCheckBox(QStringLiteral("Launch to Full Screen View")), "LaunchInFullScreenView");
  LaunchInBorderOnlyView =
      Named(new QCheckBox(QStringLiteral("Launch to Border Only View")), "LaunchInBorderOnlyView");
  LaunchInBorderOnlyView->setEnabled(false);
  // The three launch views exclude one another: border-only stands alone.
  const auto launchRules = [this] {
    const bool other = LaunchAsMaximized->isChecked() || LaunchInFullScreenView->isChecked();
    if (other) LaunchInBorderOnlyView->setChecked(false);
    LaunchInBorderOnlyView->setEnabled(!other);
    const bool border = LaunchInBorderOnlyView->isChecked();
    LaunchAsMaximized->setEnabled(!border);
    LaunchInFullScreenView->setEnabled(!border);
  };
  for (QCheckBox* b : {LaunchAsMaximized, LaunchInFullScreenView, LaunchInBorderOnlyView})
    connect(b, &QCheckBox::toggled, this, launchRules);
  AutoRunwhenWindowsStarts =
      Named(new QCheckBox(QStringLiteral("Auto Run when Windows Starts")), "AutoRunwhenWindowsStarts");
  StopVeloraIfInActive = Named(new QCheckBox(QStringLiteral("Stop Velora if Inactive")), "StopVeloraIfInActive");
  ShowTrayIcon = Named(new QCheckBox(QStringLiteral("Show Tray Icon")), "ShowTrayIcon");
  HideCursorInFullScreenView =
      Named(new QCheckBox(QStringLiteral("Hide Cursor in Full Screen View")), "HideCursorInFullScreenView");
  HideDesktopInFullScreenView =
      Named(new QCheckBox(QStringLiteral("Hide Desktop in Full Screen View")), "HideDesktopInFullScreenView");
  auto* colorManagement =
      Named(new QCheckBox(QStringLiteral("Use Color Management System")), "UseColorManagementSystem");
  connect(colorManagement, &QCheckBox::toggled, this, [](bool On) { IEGetGlobalSettings()->SetEnableCMS(On); });
  StyleComboBox = Named(new QComboBox, "StyleComboBox");
  StyleComboBox->addItems(TStyleManager::StyleNames());
  StyleComboBox->setCurrentIndex(0);
  // The look of the windows, named so that the list is not a bare "Windows".
  auto* styleRow = new QWidget;
  auto* styleLayout = new QHBoxLayout(styleRow);
  styleLayout->setContentsMargins(0, 0, 0, 0);
  styleLayout->addWidget(new QLabel(QStringLiteral("Window Style:")));
  styleLayout->addWidget(StyleComboBox, 1);
  auto* save = Named(new QPushButton(QStringLiteral("Save Options")), "SaveOptions");
  int at = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{RotatebyEXIFOrientation, AutoFitSmallImage, AutoFillSmallImage,
                                                    AutoStartShowBox, StartfromLastImage, SuppressNoImagesFound,
                                                    SuppressImageLoadingWarnings, LaunchAsMaximized,
                                                    LaunchInFullScreenView, LaunchInBorderOnlyView,
                                                    AutoRunwhenWindowsStarts,
                                                    StopVeloraIfInActive, ShowTrayIcon,
                                                    HideCursorInFullScreenView, HideDesktopInFullScreenView,
                                                    colorManagement, styleRow, save}) {
    optionsGrid->addWidget(w, at % 4, at / 4);
    ++at;
  }
  PageControl1->addTab(options, QStringLiteral("Options"));
  connect(save, &QPushButton::clicked, this, [this] { SaveOptionsClick(); });
  connect(AutoRunwhenWindowsStarts, &QCheckBox::clicked, this, [this] { AutoRunwhenWindowsStartsClick(); });
  connect(StyleComboBox, &QComboBox::activated, this, [this] { StyleComboBoxChange(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
    UpdateScreenSaver();
    if (State != Qt::ApplicationActive && StopVeloraIfInActive->isChecked() && Act("StopShow1")->isEnabled())
      StopShow1Click(this);
  });
  // At most one of the two small-image rules is on.
  connect(AutoFitSmallImage, &QCheckBox::toggled, this, [this](bool v) { AutoFillSmallImage->setEnabled(!v); });
  connect(AutoFillSmallImage, &QCheckBox::toggled, this, [this](bool v) { AutoFitSmallImage->setEnabled(!v); });

  CreateFeatureTabs();
  setCentralWidget(central);

  StatusPanel0 = Named(new QLabel, "StatusPanel0");
  StatusPanel1 = Named(new QLabel, "StatusPanel1");
  SkippedPanel = Named(new QLabel, "SkippedPanel");
  // File names are text, never markup.
  for (QLabel* panel : {StatusPanel0, StatusPanel1, SkippedPanel}) panel->setTextFormat(Qt::PlainText);
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->addWidget(StatusPanel0, 1);
  statusBar()->addWidget(StatusPanel1, 1);
  statusBar()->addPermanentWidget(SkippedPanel);
}

void TVeloraForm::CreateImageInfoTab() {
  auto* info = new QWidget;
  auto* row = new QHBoxLayout(info);
  ImageInfoMask = Named(new QLineEdit, "ImageInfoMask");
  ImageInfoMask->setToolTip(QStringLiteral("Example. <File Name> - <Size> = Pic001 - 800 KB"));
  InsertButton = Named(new QPushButton(QStringLiteral("Insert")), "InsertButton");
  FontSize = Spin("FontSize", 9, 72, 12);
  ImageInfoPosition = Named(new QComboBox, "ImageInfoPosition");
  ImageInfoPosition->addItems({QStringLiteral("Top Left"), QStringLiteral("Bottom Left")});
  FontTransparent = Named(new QCheckBox(QStringLiteral("Transparent")), "FontTransparent");
  HideImageInfo = Named(new QCheckBox(QStringLiteral("Hide")), "HideImageInfo");
  SetImageInfo = Named(new QCheckBox(QStringLiteral("Enable")), "SetImageInfo");
  FontColor = Named(new TOfficeColorButton, "FontColor");
  FontColor->DefaultColor = clRed;
  FontColor->SetSelectedColor(clRed);
  FontColor->setToolTip(QStringLiteral("Font Color"));
  ImageInfoPanel = Named(new QWidget, "ImageInfoPanel");
  auto* panel = new QHBoxLayout(ImageInfoPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(ImageInfoMask, 1);
  panel->addWidget(InsertButton);
  panel->addWidget(new QLabel(QStringLiteral("Size:")));
  panel->addWidget(FontSize);
  panel->addWidget(FontColor);
  panel->addWidget(ImageInfoPosition);
  panel->addWidget(FontTransparent);
  panel->addWidget(HideImageInfo);
  ImageInfoPanel->setVisible(false);
  row->addWidget(ImageInfoPanel, 1);
  row->addWidget(SetImageInfo, 0, Qt::AlignRight | Qt::AlignTop);
  connect(SetImageInfo, &QCheckBox::toggled, ImageInfoPanel, &QWidget::setVisible);
  PageControl1->addTab(info, QStringLiteral("Image Info"));

  // The token menu: each item puts its text in at the caret, replacing no
  // selection.
  ImageInfoPopupMenu = new QMenu(this);
  ImageInfoPopupMenu->setObjectName(QStringLiteral("ImageInfoPopupMenu"));
  const auto insert = [this](const String& Text) {
    ImageInfoMask->deselect();
    ImageInfoMask->insert(Text);
  };
  QMenu* formatting = ImageInfoPopupMenu->addMenu(QStringLiteral("Formatting"));
  for (const TImageInfoSeparator& sep : ImageInfoSeparators()) {
    QAction* a = formatting->addAction(String::fromLatin1(sep.Caption));
    a->setObjectName(String::fromLatin1(sep.ItemName));
    const String text = String::fromLatin1(sep.Text);
    connect(a, &QAction::triggered, this, [insert, text] { insert(text); });
  }
  ImageInfoPopupMenu->addSeparator();
  std::map<String, QMenu*> menus;
  for (const TImageInfoToken& t : ImageInfoTokens()) {
    const String menuName = String::fromLatin1(t.Menu);
    QMenu* menu = ImageInfoPopupMenu;
    if (!menuName.isEmpty()) {
      if (!menus.count(menuName)) {
        if (menus.empty()) ImageInfoPopupMenu->addSeparator();
        menus[menuName] = ImageInfoPopupMenu->addMenu(menuName);
      }
      menu = menus[menuName];
    }
    QAction* a = menu->addAction(String::fromLatin1(t.Caption));
    a->setObjectName(String::fromLatin1(t.ItemName));
    const String token = String::fromLatin1(t.Token);
    connect(a, &QAction::triggered, this, [insert, token] { insert(token); });
  }
  connect(InsertButton, &QPushButton::clicked, this,
          [this] { ImageInfoPopupMenu->popup(QCursor::pos()); });
}

void TVeloraForm::DrawImageInfo(TBitmap* Picture) {
  const String mask = ImageInfoMask->text();
  if (!fInfoIO) fInfoIO = std::make_unique<TVazuzAdIO>();
  bool read = false;
  if (!mask.isEmpty() && QFileInfo::exists(fShownImage)) {
    try {
      read = fInfoIO->ParamsFromFile(fShownImage, false);
    } catch (const std::exception&) {
      read = false;
    }
  }
  TImageInfoSource source;
  source.Path = fShownImage;
  source.PositionInfo = fShownPositionInfo;
  source.Params = read ? fInfoIO->Params() : nullptr;
  fInfoParams = source.Params;
  fImageInfoText = ExpandImageInfoMask(mask, source);
  setProperty("ImageInfoText", fImageInfoText);
  if (HideImageInfo->isChecked() || Picture == nullptr || Picture->Empty()) return;
  TCanvas* canvas = Picture->Canvas();
  canvas->Font()->SetSize(FontSize->value());
  const TColor font = FontColor->SelectedColor();
  canvas->Font()->Color = font == clDefault ? FontColor->DefaultColor : font;
  canvas->Brush()->Style = FontTransparent->isChecked() ? bsClear : bsSolid;
  int32_t y = 5;
  if (ImageInfoPosition->currentIndex() == 1) {
    // The picture's own bottom when it is smaller than the display area.
    const int32_t bottom = read ? std::min(fInfoIO->Params()->Height(), Picture->Height()) : Picture->Height();
    y = bottom - canvas->TextHeight(fImageInfoText) - 5;
  }
  canvas->TextOut(5, y, fImageInfoText);
}

void TVeloraForm::CreateActions() {
  AddAction("StartShow1", QStringLiteral("&Start Show"), QKeySequence(QStringLiteral("Ctrl+S")));
  AddAction("StopShow1", QStringLiteral("S&top Show"));
  // Esc: the first stops the show, a second returns to the normal view.
  AddAction("StopShowAction", QStringLiteral("Stop Show"), QKeySequence(Qt::Key_Escape));
  AddAction("PreviousImage1", QStringLiteral("&Previous Image"), QKeySequence(Qt::Key_Left));
  AddAction("NextImage1", QStringLiteral("&Next Image"), QKeySequence(Qt::Key_Right));
  AddAction("CurrentImage1", QStringLiteral("Current Image:"));
  AddAction("BackToStart1", QStringLiteral("&Back to Start"), QKeySequence(Qt::Key_Home));
  AddAction("FullScreenView1", QStringLiteral("&Full Screen View"), QKeySequence(QStringLiteral("Ctrl+F")));
  AddAction("NormalView1", QStringLiteral("N&ormal View"));
  AddAction("ReloadFolders1", QStringLiteral("&Reload Folders"), QKeySequence(Qt::Key_F5));
  // The toolbar keeps short words; the menu items carry the file names.
  Act("PreviousImage1")->setIconText(QStringLiteral("Previous"));
  Act("NextImage1")->setIconText(QStringLiteral("Next"));
  Act("StopShow1")->setEnabled(false);
  Act("CurrentImage1")->setEnabled(false);
  Act("NormalView1")->setEnabled(false);
  Act("NormalView1")->setVisible(false);
  connect(Act("StartShow1"), &QAction::triggered, this, [this] { StartShow1Click(Act("StartShow1")); });
  connect(Act("StopShow1"), &QAction::triggered, this, [this] { StopShow1Click(Act("StopShow1")); });
  connect(Act("StopShowAction"), &QAction::triggered, this, [this] { StopShowActionExecute(); });
  connect(Act("PreviousImage1"), &QAction::triggered, this, [this] { ChangeNextImage(false); });
  connect(Act("NextImage1"), &QAction::triggered, this, [this] { ChangeNextImage(true); });
  connect(Act("BackToStart1"), &QAction::triggered, this, [this] { BackToStart1Click(); });
  connect(Act("FullScreenView1"), &QAction::triggered, this, [this] { FullScreenView1Click(); });
  connect(Act("NormalView1"), &QAction::triggered, this, [this] { NormalView1Click(); });
  connect(Act("ReloadFolders1"), &QAction::triggered, this, [this] { ReloadFoldersClick(); });

  CreateWindowCommands();

  // The commands that open the secondary windows.
  AddAction("ControlBox1", QStringLiteral("Control Box"), QKeySequence(QStringLiteral("Ctrl+B")));
  AddAction("JumpToSpecificImage1", QStringLiteral("Jump To Specific Image"), QKeySequence(QStringLiteral("Ctrl+J")));
  AddAction("ZoomView1", QStringLiteral("Zoom View"), QKeySequence(QStringLiteral("Ctrl+L")));
  AddAction("ListEditor1", QStringLiteral("Custom Show List Editor"));
  AddAction("LoadCustomShow1", QStringLiteral("Load Custom Show"));
  AddAction("MarkImage1", QStringLiteral("&Mark Image"));
  AddAction("HideDesktop1", QStringLiteral("Hide Desktop"));
  AddAction("ShowDesktop1", QStringLiteral("Show Desktop"));
  AddAction("HideCursor1", QStringLiteral("Hide Cursor"));
  AddAction("ShowCursor1", QStringLiteral("Show Cursor"));
  AddAction("ChooseProgramsButton", QStringLiteral("Choose Programs"));
  AddAction("RotateCW1", QStringLiteral("Rotate &CW"), QKeySequence(QStringLiteral("Ctrl+.")));
  AddAction("RotateCCW1", QStringLiteral("Rotate CC&W"), QKeySequence(QStringLiteral("Ctrl+,")));
  AddAction("N0degrees1", QStringLiteral("Rotate Back to &Original"), QKeySequence(QStringLiteral("Ctrl+O")));
  AddAction("RotatebyEXIFOrientation1", QStringLiteral("Rotate by EXIF Orientation"),
            QKeySequence(QStringLiteral("Ctrl+N")));
  for (const char* name : kRotateCommands) Act(name)->setEnabled(false);
  connect(Act("RotatebyEXIFOrientation1"), &QAction::triggered, this, [this] { RotatebyEXIFOrientation1Click(); });
  connect(Act("RotateCW1"), &QAction::triggered, this, [this] { RotateShown(1); });
  connect(Act("RotateCCW1"), &QAction::triggered, this, [this] { RotateShown(-1); });
  connect(Act("N0degrees1"), &QAction::triggered, this, [this] {
    if (fRotatedCW || fRotatedCCW) RotateShown(0);
  });
  // The desktop and the cursor show until hidden.
  Act("ShowDesktop1")->setEnabled(false);
  Act("ShowCursor1")->setEnabled(false);
  connect(Act("ControlBox1"), &QAction::triggered, this, [this] { ControlBox1Click(); });
  connect(Act("JumpToSpecificImage1"), &QAction::triggered, this, [this] { JumpToSpecificImage1Click(); });
  connect(Act("ZoomView1"), &QAction::triggered, this, [this] { ZoomView1Click(); });
  connect(Act("ListEditor1"), &QAction::triggered, this, [this] { ListEditor1Click(); });
  connect(Act("LoadCustomShow1"), &QAction::triggered, this, [this] { LoadCustomShow(); });
  connect(Act("MarkImage1"), &QAction::triggered, this, [this] { MarkImage1Click(); });
  connect(Act("HideDesktop1"), &QAction::triggered, this, [this] { HideDesktop(); });
  connect(Act("ShowDesktop1"), &QAction::triggered, this, [this] { ShowDesktop(); });
  connect(Act("HideCursor1"), &QAction::triggered, this, [this] { HideCursor(); });
  connect(Act("ShowCursor1"), &QAction::triggered, this, [this] { ShowCursor(); });
  connect(Act("ChooseProgramsButton"), &QAction::triggered, this, [this] { ChooseProgramsButtonClick(); });
  // The checkable twins of the tab's switches, for the control box and
  // the remote control.
  struct TTwin {
    const char* Name;
    QAbstractButton* Button;
  };
  for (const TTwin& t : {TTwin{"Auto2", Auto}, TTwin{"TurnChangeSet2", TurnChangeSet},
                         TTwin{"RandomChangeSet2", RandomChangeSet}, TTwin{"ShuffleChangeSet2", ShuffleChangeSet},
                         TTwin{"ReverseChangeSet2", ReverseChangeSet}}) {
    QAction* a = AddAction(t.Name, t.Button->text());
    a->setCheckable(true);
    a->setChecked(t.Button->isChecked());
    QAbstractButton* button = t.Button;
    connect(button, &QAbstractButton::toggled, a, &QAction::setChecked);
    connect(a, &QAction::triggered, this, [button](bool On) {
      // A radio button is only ever switched on.
      if (qobject_cast<QRadioButton*>(button) && !On) return;
      button->setChecked(On);
    });
  }

  // The Editor and Search on the shown image, and its rating and label.
  AddAction("Editor1", QStringLiteral("Editor"));
  AddAction("Search1", QStringLiteral("Search"));
  connect(Act("Editor1"), &QAction::triggered, this, [this] { EditorOrSearch(true); });
  connect(Act("Search1"), &QAction::triggered, this, [this] { EditorOrSearch(false); });
  fMarksMenu = new QMenu(QStringLiteral("Rating && Color Labels"), this);
  fMarksMenu->menuAction()->setObjectName(QStringLiteral("RatingColorLabels1"));
  for (const TVeloraMarkCommand& m : VeloraMarkCommands()) {
    QAction* a = AddAction(m.Action, String::fromLatin1(m.Caption), QKeySequence(String::fromLatin1(m.Shortcut)));
    fMarksMenu->addAction(a);
    if (m.Rating == -1 && !m.IsLabel) fMarksMenu->addSeparator();
    const TVeloraMarkCommand* command = &m;
    connect(a, &QAction::triggered, this, [this, command] {
      if (fShownImage.isEmpty() || !ShownImageInActiveSource(CreateCustomButton1->isEnabled(),
                                                              CustomShowListBox1->count()))
        return;
      const TPhotoMarkResult result = RunMarkCommand(*command, fShownImage);
      if (!result.Messages.isEmpty()) Report(result.Messages.join(QStringLiteral("\n\r")));
    });
  }

  // "Open With": the nine programs of the suite's external programs grid.
  fOpenWithMenu = new QMenu(QStringLiteral("Open With"), this);
  fOpenWithMenu->menuAction()->setObjectName(QStringLiteral("OpenWith1"));
  fPrograms = new TExternalProgramsChooserForm(this);
  for (int n = 1; n <= 9; ++n) {
    QAction* a = AddAction(QStringLiteral("OpenWithProgram%1").arg(n).toLatin1().constData(),
                           QStringLiteral("%1.").arg(n));
    a->setEnabled(false);
    fOpenWithMenu->addAction(a);
    fPrograms->OpenWithProgram[size_t(n - 1)] = a;
    connect(a, &QAction::triggered, this, [this, n] {
      if (fShownImage.isEmpty() ||
          !ShownImageInActiveSource(CreateCustomButton1->isEnabled(), CustomShowListBox1->count()))
        return;
      fPrograms->RunEntry(n, fShownImage);
    });
  }
  fOpenWithMenu->addSeparator();
  QAction* choose = AddAction("ExternalPrograms1", QStringLiteral("Choose Programs..."));
  fOpenWithMenu->addAction(choose);
  connect(choose, &QAction::triggered, this, [this] { fPrograms->exec(); });

  // Skips pass over one or four images, forward or back; the Next and
  // Previous buttons offer them as drop-downs, the context menu as "Skip".
  struct TSkip {
    const char* Name;
    const char* Caption;
    int32_t Count;
  };
  for (const TSkip& k : {TSkip{"Skip22", "Skip 1 Image", 1}, TSkip{"Skip52", "Skip 4 Images", 4},
                         TSkip{"Skip21", "Skip 1 Image", -1}, TSkip{"Skip51", "Skip 4 Images", -4}}) {
    QAction* a = AddAction(k.Name, String::fromLatin1(k.Caption));
    const int32_t count = k.Count;
    connect(a, &QAction::triggered, this, [this, count] { SkipImages(count); });
  }
  NextImagePopupMenu = new QMenu(this);
  NextImagePopupMenu->setObjectName(QStringLiteral("NextImagePopupMenu"));
  PreviousImagePopupMenu = new QMenu(this);
  PreviousImagePopupMenu->setObjectName(QStringLiteral("PreviousImagePopupMenu"));
  for (auto [menu, one, four] : {std::tuple{NextImagePopupMenu, "Skip22", "Skip52"},
                                 std::tuple{PreviousImagePopupMenu, "Skip21", "Skip51"}}) {
    menu->addAction(Act(one));
    menu->addAction(Act(four));
    menu->addSeparator();
    menu->addAction(Act("JumpToSpecificImage1"));
  }

  ToolBar1 = new QToolBar(QStringLiteral("Show"), this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // The desktop theme's pictures with the captions as tips, as on the
  // Viewer's first bar.
  struct TButtonIcon {
    const char* Name;
    const char* Theme;
    QStyle::StandardPixmap Standard;
    const char* Drawn;
  };
  for (const TButtonIcon& b : {TButtonIcon{"StartShow1", "media-playback-start", QStyle::SP_MediaPlay, ""},
                               TButtonIcon{"StopShow1", "media-playback-stop", QStyle::SP_MediaStop, ""},
                               TButtonIcon{"PreviousImage1", "go-previous", QStyle::SP_ArrowBack, "arrow_left"},
                               TButtonIcon{"NextImage1", "go-next", QStyle::SP_ArrowForward, "arrow_right"},
                               TButtonIcon{"BackToStart1", "go-first", QStyle::SP_MediaSkipBackward, ""},
                               TButtonIcon{"FullScreenView1", "view-fullscreen", QStyle::SP_TitleBarMaxButton, ""},
                               TButtonIcon{"ReloadFolders1", "view-refresh", QStyle::SP_BrowserReload, ""}}) {
    Act(b.Name)->setIcon(ThemeIcon(b.Theme, b.Standard, String::fromLatin1(b.Drawn)));
    ToolBar1->addAction(Act(b.Name));
  }
  for (auto [name, menu] : {std::pair{"PreviousImage1", PreviousImagePopupMenu}, std::pair{"NextImage1", NextImagePopupMenu}})
    if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(Act(name)))) {
      button->setObjectName(String::fromLatin1(name) + QStringLiteral("Button"));
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  auto* goTo = new QToolButton(ToolBar1);
  goTo->setObjectName(QStringLiteral("GoToButton"));
  goTo->setText(QStringLiteral("Go To"));
  goTo->setIcon(ThemeIcon("video-display", QStyle::SP_ComputerIcon));
  goTo->setToolTip(QStringLiteral("Switch Between Two Monitors"));
  goTo->setMenu(fGoToMenu);
  goTo->setPopupMode(QToolButton::InstantPopup);
  ToolBar1->addWidget(goTo);
  addToolBar(Qt::BottomToolBarArea, ToolBar1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  for (const char* name : {"StartShow1", "StopShow1", "", "PreviousImage1", "CurrentImage1", "NextImage1",
                           "BackToStart1", "JumpToSpecificImage1", "", "FullScreenView1", "NormalView1",
                           "BorderOnlyView1", "GoTo1", "", "RotateCW1", "RotateCCW1", "N0degrees1",
                           "RotatebyEXIFOrientation1", "ZoomView1", "", "MarkImage1", "ListEditor1",
                           "LoadCustomShow1", "", "SetWallpaper1", "Editor1", "Search1", "", "ControlBox1",
                           "ReloadFolders1", "OpenHelp", "About1"}) {
    if (*name == 0)
      PopupMenu1->addSeparator();
    else
      PopupMenu1->addAction(Act(name));
  }
  QMenu* skip = new QMenu(QStringLiteral("Skip"), PopupMenu1);
  skip->setObjectName(QStringLiteral("Skip1"));
  for (auto [caption, one, four] : {std::tuple{"Next Image", "Skip22", "Skip52"},
                                    std::tuple{"Previous Image", "Skip21", "Skip51"}}) {
    QMenu* way = skip->addMenu(String::fromLatin1(caption));
    way->addAction(Act(one));
    way->addAction(Act(four));
  }
  PopupMenu1->insertMenu(Act("BackToStart1"), skip);
  // Shown only in the full-screen view, where the window covers the desktop.
  Cursor1 = new QMenu(QStringLiteral("Cursor"), PopupMenu1);
  Cursor1->menuAction()->setObjectName(QStringLiteral("Cursor1"));
  Cursor1->addAction(Act("HideCursor1"));
  Cursor1->addAction(Act("ShowCursor1"));
  Desktop1 = new QMenu(QStringLiteral("Desktop"), PopupMenu1);
  Desktop1->menuAction()->setObjectName(QStringLiteral("Desktop1"));
  Desktop1->addAction(Act("HideDesktop1"));
  Desktop1->addAction(Act("ShowDesktop1"));
  PopupMenu1->insertMenu(Act("ReloadFolders1"), Cursor1);
  PopupMenu1->insertMenu(Act("ReloadFolders1"), Desktop1);
  Cursor1->menuAction()->setVisible(false);
  Desktop1->menuAction()->setVisible(false);
  PopupMenu1->insertMenu(Act("ControlBox1"), fMarksMenu);
  PopupMenu1->insertMenu(Act("Editor1"), fOpenWithMenu);
}

bool TVeloraForm::eventFilter(QObject* Watched, QEvent* Event) {
  // In the border-only view the picture is the handle the window is
  // dragged by; a click that does not move it still starts or stops.
  const bool mouseEvent = Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseMove ||
                          Event->type() == QEvent::MouseButtonRelease;
  if (Watched == TransitionView && mouseEvent && BorderOnly()) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (Event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      fDrag.Press(global);
      return true;
    }
    if (Event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
      fDrag.Move(*this, global);
      return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      if (!fDrag.Moved()) {
        if (Act("StopShow1")->isEnabled())
          StopShowActionExecute();
        else
          TransitionViewClick();
      }
      return true;
    }
  }
  if (Watched == TransitionView && Event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (mouse->button() == Qt::RightButton) {
      fLastPopupAt = mouse->globalPosition().toPoint();
      PopupMenu1->popup(fLastPopupAt);
      return true;
    }
    if (mouse->button() == Qt::LeftButton) {
      // A click on the picture starts a stopped show and stops a running one.
      if (Act("StopShow1")->isEnabled())
        StopShowActionExecute();
      else
        TransitionViewClick();
      return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

// ---- Start-up ---------------------------------------------------------------

void TVeloraForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (fShown) return;
  fShown = true;
  // After the first paint, so that the picture's size is the shown one.
  QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TVeloraForm::FormShow() {
  const String settings = SettingsFolder();
  fOptions.Load(settings + u'/' + VeloraIniName);
  if (!fOptions.LoadProblem().isEmpty())
    Report(QStringLiteral("\n\rSorry, ") + fOptions.LoadProblem() + u'.');
  if (!fOptions.FirstRun()) ReadFromAppStorage();
  fRotate->ChooseFirstItemsWhereNoneChosen();
  // The stored layout takes effect as if each control had been set by hand.
  fLayout->ApplyStored();
  fMultimedia->MediaFile->setText(fOptions.MediaFile());
  fTray->ShowTrayIconClick();
  fStartLastPosition = StartfromLastImage->isChecked();
  if (fOptions.FirstRun()) {
    Style->setValue(TransitionView->Style());
    Step->setValue(TransitionView->Step());
    Delay->setValue(TransitionView->Delay());
    TimeButton->setText(QStringLiteral("Seconds"));
    ClearOldImage->setChecked(true);
    TransitionView->SetExactTiming(ExactTiming->isChecked());
  }
  ClearOldImageClick();
  Style->setMaximum(kStyleCount);
  {
    const int style = StyleComboBox->currentIndex();
    if (style >= 0 && style < TStyleManager::StyleNames().size())
      TStyleManager::TrySetStyle(TStyleManager::StyleNames()[style]);
  }
  if (AutoRunwhenWindowsStarts->isChecked()) AutoRunwhenWindowsStartsClick();
  // A saved "Active" is not enough to open a port: the user says so first.
  if (RemoteActiveCheckBox->isChecked()) {
    RemoteActiveCheckBox->setChecked(false);
    if (MessageDlg(QStringLiteral("\n\rThe remote control was active when Velora ended. Turn it on again?"),
                   mtConfirmation, {mbYes, mbNo}) == mrYes) {
      RemoteActiveCheckBox->setChecked(true);
      RemoteActiveCheckBoxClick();
    }
  }

  const String customShow = settings + u'/' + CustomShowFileName;
  const bool hasCustomShow = QFileInfo::exists(customShow);
  // A single folder on the command line is the show's folder and plays at once.
  String folderArgument;
  if (fArguments.size() == 1 && QFileInfo(fArguments[0]).isDir())
    folderArgument = QDir::cleanPath(QFileInfo(fArguments[0]).absoluteFilePath());
  if (!folderArgument.isEmpty()) {
    // As if chosen in the folder box: stored, and watched when asked.
    Edit_CurrentFolders->setCurrentText(folderArgument);
    String error;
    if (!fOptions.SetFolder(folderArgument, error)) SkippedPanel->setText(error);
    ScanFolders(folderArgument);
  } else if (!fOptions.FirstRun()) {
    Edit_CurrentFolders->setCurrentText(fOptions.Folder());
    if (!hasCustomShow) ScanFolders(fOptions.Folder());
  }
  ShowPauseChange();
  if (hasCustomShow && fArguments.isEmpty()) LoadCustomShowFile(customShow, false);
  // A favourites list as the only parameter, or the second after "/multi"
  // or "/portable", becomes the custom show.
  String list;
  if (fArguments.size() == 1 && fArguments[0].toLower().endsWith(QStringLiteral(".vfl"))) list = fArguments[0];
  if (fArguments.size() == 2 && fArguments[1].toLower().endsWith(QStringLiteral(".vfl"))) list = fArguments[1];
  if (!list.isEmpty()) LoadCustomShowFile(list, true);

  if (Edit_CurrentFolders->currentText().isEmpty() && CustomShowListBox1->count() == 0 &&
      !SuppressNoImagesFound->isChecked())
    MessageDlg(QStringLiteral("No Images Found: Browse to select image directory or load custom show"), mtInformation,
               {mbOK});
  CreateCustomButton1->setVisible(CustomShowListBox1->count() > 0);
  PageControl1->setCurrentIndex(CustomShowListBox1->count() > 0 ? 3 : 1);
  fLoadNextImageOk = true;
  WatchFolderChangesClick();
  // Another program (the Viewer) hands a folder list over through the
  // "Folder" key; it is looked at once a second.
  fIniTime = QFileInfo(fOptions.FileName()).lastModified();
  fHandOverTimer = new QTimer(this);
  fHandOverTimer->setInterval(1000);
  connect(fHandOverTimer, &QTimer::timeout, this, [this] { CheckFolderHandOver(); });
  fHandOverTimer->start();
  if (LaunchAsMaximized->isChecked() && !isMaximized()) {
    // The bounds first: without a window manager a maximise request is
    // not answered.
    if (QScreen* monitor = screen()) setGeometry(monitor->availableGeometry());
    showMaximized();
  }
  if (LaunchInFullScreenView->isChecked()) FullScreenView1Click();
  if (LaunchInBorderOnlyView->isChecked()) BorderOnlyView1Click();
  const bool hasSource = !Edit_CurrentFolders->currentText().isEmpty() || CustomShowListBox1->count() > 0;
  if (hasSource && (AutoStartShowBox->isChecked() || !folderArgument.isEmpty())) {
    // The first slide is fitted to the picture's size as the window shows it.
    QMetaObject::invokeMethod(this, [this] { TransitionViewClick(); }, Qt::QueuedConnection);
  }
}

void TVeloraForm::ForEachOptionControl(const std::function<void(const TVeloraOptionKey&, const String&, QObject*)>& Each) {
  // A key names its control and the property: "NonStop_Checked".
  for (const TVeloraOptionKey& k : VeloraOptionKeys()) {
    const String key = String::fromLatin1(k.Key);
    const qsizetype bar = key.lastIndexOf(u'_');
    if (bar <= 0) continue;
    // A control still to come keeps the value read.
    if (QObject* o = findChild<QObject*>(ControlNameOfKey(key.left(bar)))) Each(k, key.mid(bar + 1), o);
  }
}

void TVeloraForm::ReadFromAppStorage() {
  ForEachOptionControl([this](const TVeloraOptionKey& k, const String& what, QObject* o) {
    if (what == u"Checked") {
      // Setting one radio button unchecks its group, so only the checked
      // ones are set.
      if (auto* radio = qobject_cast<QRadioButton*>(o)) {
        if (fOptions.Bool(k.Key)) radio->setChecked(true);
      } else if (auto* check = qobject_cast<QCheckBox*>(o)) {
        check->setChecked(fOptions.Bool(k.Key));
      } else if (auto* item = qobject_cast<QAction*>(o); item && item->isCheckable()) {
        item->setChecked(fOptions.Bool(k.Key));
      }
    } else if (what == u"Down") {
      if (auto* button = qobject_cast<QAbstractButton*>(o)) button->setChecked(fOptions.Bool(k.Key));
    } else if (what == u"Value" || what == u"SelectedColor") {
      if (auto* spin = qobject_cast<QSpinBox*>(o)) spin->setValue(fOptions.Int(k.Key));
      if (auto* colour = dynamic_cast<TOfficeColorButton*>(o)) colour->SetSelectedColor(fOptions.Color(k.Key));
    } else if (what == u"ColorDlgCustomColors") {
      if (auto* colour = dynamic_cast<TOfficeColorButton*>(o)) colour->SetCustomColors(fOptions.List(k.Key).join(u'\n'));
    } else if (what == u"Hint") {
      if (auto* widget = qobject_cast<QWidget*>(o)) widget->setToolTip(fOptions.Text(k.Key));
    } else if (what == u"Caption") {
      if (auto* button = qobject_cast<QToolButton*>(o)) button->setText(fOptions.Text(k.Key));
      if (auto* item = qobject_cast<QAction*>(o)) item->setText(fOptions.Text(k.Key));
    } else if (what == u"Enabled") {
      if (auto* item = qobject_cast<QAction*>(o)) item->setEnabled(fOptions.Bool(k.Key));
    } else if (what == u"ItemIndex") {
      if (auto* combo = qobject_cast<QComboBox*>(o)) combo->setCurrentIndex(fOptions.Int(k.Key));
      if (auto* group = dynamic_cast<TOrientationGroup*>(o)) group->SetItemIndex(fOptions.Int(k.Key));
    } else if (what == u"Text") {
      if (auto* edit = qobject_cast<QLineEdit*>(o)) edit->setText(fOptions.Text(k.Key));
    } else if (what == u"Items") {
      if (auto* combo = qobject_cast<QComboBox*>(o)) {
        combo->clear();
        combo->addItems(fOptions.List(k.Key));
      }
    }
  });
  if (StartfromLastImage->isChecked()) fIndex = fOptions.Int("Index");
  ListOnlyNewest->setEnabled(SetBrowsingFilter->isChecked());
  ListOnlyLast->setEnabled(SetBrowsingFilter->isChecked());
}

void TVeloraForm::WriteToAppStorage() {
  ForEachOptionControl([this](const TVeloraOptionKey& k, const String& what, QObject* o) {
    if (what == u"Checked" || what == u"Down") {
      if (auto* button = qobject_cast<QAbstractButton*>(o)) fOptions.SetBool(k.Key, button->isChecked());
      if (auto* item = qobject_cast<QAction*>(o); item && item->isCheckable())
        fOptions.SetBool(k.Key, item->isChecked());
    } else if (what == u"Value" || what == u"SelectedColor") {
      if (auto* spin = qobject_cast<QSpinBox*>(o)) fOptions.SetInt(k.Key, spin->value());
      if (auto* colour = dynamic_cast<TOfficeColorButton*>(o)) fOptions.SetColor(k.Key, colour->SelectedColor());
    } else if (what == u"ColorDlgCustomColors") {
      if (auto* colour = dynamic_cast<TOfficeColorButton*>(o))
        fOptions.SetList(k.Key, colour->CustomColors().split(u'\n', Qt::SkipEmptyParts));
    } else if (what == u"Hint") {
      if (auto* widget = qobject_cast<QWidget*>(o)) fOptions.SetText(k.Key, widget->toolTip());
    } else if (what == u"Caption") {
      if (auto* button = qobject_cast<QToolButton*>(o)) fOptions.SetText(k.Key, button->text());
      if (auto* item = qobject_cast<QAction*>(o)) fOptions.SetText(k.Key, item->text());
    } else if (what == u"Enabled") {
      if (auto* item = qobject_cast<QAction*>(o)) fOptions.SetBool(k.Key, item->isEnabled());
    } else if (what == u"ItemIndex") {
      if (auto* combo = qobject_cast<QComboBox*>(o)) fOptions.SetInt(k.Key, combo->currentIndex());
      if (auto* group = dynamic_cast<TOrientationGroup*>(o)) fOptions.SetInt(k.Key, group->ItemIndex());
    } else if (what == u"Text") {
      if (auto* edit = qobject_cast<QLineEdit*>(o)) fOptions.SetText(k.Key, edit->text());
    } else if (what == u"Items") {
      if (auto* combo = qobject_cast<QComboBox*>(o)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        fOptions.SetList(k.Key, items);
      }
    }
  });
  fOptions.SetInt("Index", fIndex - 1);
}

void TVeloraForm::SaveOptionsClick() {
  WriteToAppStorage();
  String error;
  if (!fOptions.Save(error)) Report(QStringLiteral("\n\rSorry, ") + error);
}

void TVeloraForm::closeEvent(QCloseEvent* Event) {
  fTimer.SetEnabled(false);
  TransitionView->Stop();
  // A file that did not parse stays as it is until the user saves.
  fScreenSaver.SetInhibited(false);
  if (fShown && fOptions.LoadProblem().isEmpty() && !fOptions.FileName().isEmpty()) {
    fOptions.SetMediaFile(fMultimedia->MediaFile->text());
    WriteToAppStorage();
    String error;
    if (!fOptions.Save(error)) Report(QStringLiteral("\n\rSorry, ") + error);
  }
  QMainWindow::closeEvent(Event);
}

void TVeloraForm::CheckFolderHandOver() {
  const QDateTime time = QFileInfo(fOptions.FileName()).lastModified();
  if (time == fIniTime) return;
  fIniTime = time;
  TVeloraOptions stored;
  stored.Load(fOptions.FileName());
  if (!stored.LoadProblem().isEmpty() || stored.FirstRun()) return;
  if (stored.Folder() == Edit_CurrentFolders->currentText()) return;
  StopShow1Click(this);
  Edit_CurrentFolders->setCurrentText(stored.Folder());
  ReloadFoldersClick();
  WatchFolderChangesClick();
  fIniTime = QFileInfo(fOptions.FileName()).lastModified();
}

void TVeloraForm::AutoRunwhenWindowsStartsClick() {
  String error;
  bool ok = true;
  if (AutoRunwhenWindowsStarts->isChecked() && !RunAtStartupExists(QStringLiteral("Velora")))
    ok = SetRunAtStartup(QStringLiteral("Velora"), RunningExecutable(), error);
  else if (!AutoRunwhenWindowsStarts->isChecked() && RunAtStartupExists(QStringLiteral("Velora")))
    ok = RemoveRunAtStartup(QStringLiteral("Velora"), error);
  if (!ok) Report(QStringLiteral("\n\rSorry, ") + error);
}

void TVeloraForm::StyleComboBoxChange() {
  // The new style is kept at exit either way and applies at the next start.
  if (MessageDlg(QStringLiteral("\n\rVelora restart required, close Velora now?"), mtConfirmation,
                 {mbOK, mbCancel}) == mrOk)
    close();
}

// ---- Sources ----------------------------------------------------------------

void TVeloraForm::ScanFolders(const String& Folders) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TransitionView->setEnabled(false);
  TFolderScan scan;
  scan.Folders = Folders;
  scan.Masks = VeloraPictureMask;
  scan.SubFolders = SubFolders->isChecked();
  for (QAction* item : fListOnlyItems)
    if (item->isChecked() && SetBrowsingFilter->isChecked()) {
      const bool created = item->objectName().startsWith(QStringLiteral("ListOnlyNewest"));
      scan.Filter = created ? TListOnlyFilter::CreatedToday : TListOnlyFilter::ModifiedToday;
      scan.Minutes = item->data().toInt();
    }
  const TShowList list = ::ScanFolders(scan);
  TransitionView->setEnabled(true);
  QApplication::restoreOverrideCursor();
  fOriginalPicturesOrder = list.Pictures;
  fPictures = list.Pictures;
  if (ShuffleChangeSet->isChecked()) ShuffleList(fPictures, fRandom);
  if (ReverseChangeSet->isChecked()) ReverseList(fPictures);
  fCustomShowApplied = false;
  fPrepared = false;
  if (!list.Problems.isEmpty()) SkippedPanel->setText(list.Problems.join(QStringLiteral("; ")));
  setProperty("PictureCount", int(fPictures.size()));
}

void TVeloraForm::SelectFolderClick() {
  String current = Edit_CurrentFolders->currentText();
  const String start = SplitFolderList(current).Folders.value(0);
  const String folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), start);
  // Cancelled: the folder box and the show stay as they were.
  if (folder.isEmpty()) return;
  // Appended with one ";" between, never an empty entry.
  while (current.endsWith(u';')) current.chop(1);
  const String chosen = QDir::cleanPath(folder);
  Edit_CurrentFolders->setCurrentText(AppendToCurrentFolders->isChecked() && !current.isEmpty()
                                          ? current + u';' + chosen
                                          : chosen);
  ReloadFoldersClick();
  WatchFolderChangesClick();
}

void TVeloraForm::CreateBrowseMenu(QWidget* Browse) {
  ReloadPopupMenu = new QMenu(Browse);
  ReloadPopupMenu->setObjectName(QStringLiteral("ReloadPopupMenu"));
  ReloadPopupMenu->addAction(Act("ReloadFolders1"));
  WatchFolderChanges = ReloadPopupMenu->addAction(QStringLiteral("Watch Folder Changes"));
  WatchFolderChanges->setObjectName(QStringLiteral("WatchFolderChanges"));
  WatchFolderChanges->setCheckable(true);
  AutoStartShowafterFolderChanges = ReloadPopupMenu->addAction(QStringLiteral("Auto Start Show after Folder Changes"));
  AutoStartShowafterFolderChanges->setObjectName(QStringLiteral("AutoStartShowafterFolderChanges"));
  AutoStartShowafterFolderChanges->setCheckable(true);
  AutoStartShowafterFolderChanges->setEnabled(false);
  connect(WatchFolderChanges, &QAction::triggered, this, [this] { WatchFolderChangesClick(); });
  ReloadPopupMenu->addSeparator();
  for (const bool created : {true, false}) {
    QMenu* menu = ReloadPopupMenu->addMenu(created ? QStringLiteral("List Only (Created Today)")
                                                   : QStringLiteral("List Only (Modified Today)"));
    QAction* parent = menu->menuAction();
    parent->setObjectName(created ? QStringLiteral("ListOnlyNewest") : QStringLiteral("ListOnlyLast"));
    parent->setCheckable(true);
    parent->setEnabled(false);
    (created ? ListOnlyNewest : ListOnlyLast) = parent;
    for (const int32_t minutes : ListOnlyMinutes) {
      QAction* item = menu->addAction(QStringLiteral("%1 min").arg(minutes));
      item->setObjectName(parent->objectName() + QString::number(minutes));
      item->setCheckable(true);
      item->setData(minutes);
      fListOnlyItems.push_back(item);
      connect(item, &QAction::triggered, this, [this, created, minutes] { ListOnlyClick(created, minutes); });
    }
  }
  static_cast<QToolButton*>(Browse)->setMenu(ReloadPopupMenu);
}

void TVeloraForm::ClearListOnlyFilters() {
  ListOnlyNewest->setChecked(false);
  ListOnlyLast->setChecked(false);
  for (QAction* item : fListOnlyItems) item->setChecked(false);
}

void TVeloraForm::ListOnlyClick(bool Created, int32_t Minutes) {
  ClearListOnlyFilters();
  (Created ? ListOnlyNewest : ListOnlyLast)->setChecked(true);
  const String name = (Created ? QStringLiteral("ListOnlyNewest") : QStringLiteral("ListOnlyLast")) +
                      QString::number(Minutes);
  for (QAction* item : fListOnlyItems)
    if (item->objectName() == name) item->setChecked(true);
  ReloadFoldersClick();
}

void TVeloraForm::SetBrowsingFilterClick() {
  const bool on = SetBrowsingFilter->isChecked();
  ListOnlyNewest->setEnabled(on);
  ListOnlyLast->setEnabled(on);
  if (on) return;
  ClearListOnlyFilters();
  ReloadFoldersClick();
}

void TVeloraForm::WatchFolderChangesClick() {
  if (!fWatch) {
    fWatch = std::make_unique<TShellChangeNotifier>();
    fWatch->SetDelay(350);
    fWatch->OnChange = [this](const void*, const String&) { FolderChanged(); };
    fWatch->OnWatchLimit = [this](const String& Message) { SkippedPanel->setText(Message); };
  }
  for (const char& key : fWatchKeys) fWatch->NotifyWatchFolder(&key, String());
  fWatchKeys.clear();
  const String text = Edit_CurrentFolders->currentText();
  // Only a single folder is watched.
  if (text.contains(u';')) {
    WatchFolderChanges->setChecked(false);
    AutoStartShowafterFolderChanges->setEnabled(false);
    return;
  }
  AutoStartShowafterFolderChanges->setEnabled(WatchFolderChanges->isChecked());
  // The watched folder is the stored one, never the box's text as typed.
  const String folder = fOptions.Folder();
  if (!WatchFolderChanges->isChecked() || folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  QStringList folders{folder};
  if (SubFolders->isChecked()) {
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) folders << it.next();
  }
  fWatchKeys.resize(size_t(folders.size()));
  for (qsizetype i = 0; i < folders.size(); ++i) fWatch->NotifyWatchFolder(&fWatchKeys[size_t(i)], folders[i]);
}

void TVeloraForm::FolderChanged() {
  ReloadFoldersClick();
  // New subfolders are watched too.
  WatchFolderChangesClick();
  if (AutoStartShowafterFolderChanges->isChecked() && AutoStartShowafterFolderChanges->isEnabled())
    StartShow1Click(this);
}

void TVeloraForm::ReloadFoldersClick() {
  StopShow1Click(this);
  const String folders = Edit_CurrentFolders->currentText();
  ScanFolders(folders);
  fLoadNextImageOk = true;
  String error;
  if (!fOptions.SetFolder(folders, error)) SkippedPanel->setText(error);
  fOptions.AddFolderToHistory(folders);
  CreateCustomButton1->setEnabled(true);
  fChangeDirection = QStringLiteral("Down");
  fIndex = -1;
  // CustomShow.txt is the user's own list: a rescan leaves it alone.
  if (!fPictures.isEmpty()) LoadNextImage();
}

void TVeloraForm::LoadCustomShowFile(const String& FileName, bool Replace) {
  TCustomShowList list;
  String error;
  if (!ReadCustomShowFile(FileName, list, error)) {
    Report(QStringLiteral("\n\rSorry, ") + error);
    return;
  }
  if (!list.Problems.isEmpty()) SkippedPanel->setText(list.Problems.join(QStringLiteral("; ")));
  CustomShowListBox1->clear();
  CustomShowListBox1->addItems(list.Lines);
  if (Replace) {
    String writeError;
    if (!WriteCustomShowFile(SettingsFolder() + u'/' + CustomShowFileName, list.Lines, writeError))
      Report(QStringLiteral("\n\rSorry, ") + writeError);
    fIndex = -1;
  }
  ApplyCustomShow();
}

void TVeloraForm::ApplyCustomShow() {
  if (CustomShowListBox1->count() == 0) return ReloadFoldersClick();
  QStringList lines;
  for (int i = 0; i < CustomShowListBox1->count(); ++i) lines << CustomShowListBox1->item(i)->text();
  fPictures = lines;
  fOriginalPicturesOrder = lines;
  fCustomShowApplied = true;
  CreateCustomButton1->setEnabled(false);
  fIndex = -1;
  fPrepared = false;
}

// ---- The show ---------------------------------------------------------------

void TVeloraForm::SetRunning(bool Running) {
  Act("StartShow1")->setEnabled(!Running);
  Act("StopShow1")->setEnabled(Running);
  Act("CurrentImage1")->setEnabled(Running);
  for (const char* name : kRotateCommands) Act(name)->setEnabled(Running);
  SelectFolderButton->setEnabled(!Running);
  SubFolders->setEnabled(!Running);
  fWallpaperMenu->menuAction()->setEnabled(Running);
  UpdateScreenSaver();
}

void TVeloraForm::UpdateScreenSaver() {
  fScreenSaver.SetInhibited(Act("StopShow1")->isEnabled() &&
                            QGuiApplication::applicationState() == Qt::ApplicationActive);
  setProperty("ScreenSaverInhibited", fScreenSaver.Inhibited());
}

void TVeloraForm::StartShow1Click(QObject* Sender) {
  Q_UNUSED(Sender);
  if (fPictures.isEmpty() && Edit_CurrentFolders->currentText().isEmpty() && CustomShowListBox1->count() == 0) return;
  if (!fPrepared) {
    if (fStartLastPosition) fStartLastPosition = false;
    LoadNextImage();
  }
  if (!fPrepared) return;  // nothing of the list can be shown; said already
  TransitionView->SetManual(false);
  SetRunning(true);
  UpdateTimerState();
  AdvanceSlide();
  fMultimedia->LaunchMediaFile();
}

void TVeloraForm::StopShow1Click(QObject* Sender) {
  Q_UNUSED(Sender);
  TransitionView->SetManual(true);
  fTimer.SetEnabled(false);
  SetRunning(false);
  fMultimedia->ShowStopped();
  if (CustomShowListBox1->count() > 0) CreateCustomButton1->setVisible(true);
}

void TVeloraForm::StopShowActionExecute() {
  if (Act("StopShow1")->isEnabled()) return StopShow1Click(Act("StopShow1"));
  if (Act("NormalView1")->isEnabled()) NormalView1Click();
}

void TVeloraForm::TransitionViewClick() {
  if (Edit_CurrentFolders->currentText().isEmpty() && CustomShowListBox1->count() == 0) return;
  TransitionView->SetManual(true);
  fTimer.SetEnabled(false);
  StartShow1Click(this);
}

void TVeloraForm::UpdateTimerState() {
  // Only a running show waits for its next slide.
  fTimer.SetEnabled(!TransitionView->Busy() && Auto->isChecked() && !fPictures.isEmpty() &&
                    Act("StopShow1")->isEnabled());
}

void TVeloraForm::ShowPauseChange() {
  const String unit = TimeButton->text();
  int64_t factor = 0;
  if (unit.compare(QStringLiteral("Seconds"), Qt::CaseInsensitive) == 0) factor = 1000;
  if (unit.compare(QStringLiteral("Minutes"), Qt::CaseInsensitive) == 0) factor = 60000;
  if (unit.compare(QStringLiteral("Hours"), Qt::CaseInsensitive) == 0) factor = 3600000;
  // 64 bits: 600 hours is more than a 32-bit interval holds.
  if (factor != 0) fTimer.SetInterval(int64_t(ShowPause->value()) * factor);
}

void TVeloraForm::ClearOldImageClick() { TransitionView->SetOverDraw(!ClearOldImage->isChecked()); }

bool TVeloraForm::ApplyCustomEntry(const String& Entry, String& Error) {
  TCustomShowEntry e;
  if (!ParseCustomShowEntry(Entry, e, Error)) return false;
  if (!e.HasSettings) return true;
  if (SetTransitionMode->isChecked()) {
    Style->setValue(e.Style);
    Step->setValue(e.Step);
    Delay->setValue(e.Delay);
  }
  ShowPause->setValue(e.Pause);
  TimeButton->setText(e.PauseUnit);
  ShowPauseChange();
  if (e.BackgroundColor != clDefault) TransitionView->SetColor(e.BackgroundColor);
  TransitionView->SetFrameWidth(e.FrameWidth);
  if (e.FrameColor != clDefault) TransitionView->SetFrameColor(e.FrameColor);
  return true;
}

void TVeloraForm::AdvanceSlide() {
  if (fLastImage) {
    StopShow1Click(this);
    if (fLoadNextImageOk && fIndex >= fPictures.size() - 1) fIndex = -1;
    if (!fLoadNextImageOk && fIndex <= 0) fIndex = int32_t(fPictures.size()) - 1;
    fLastImage = false;
    return;
  }
  fTimer.SetEnabled(false);
  if (fPictures.isEmpty()) return;
  if (TransitionView->Busy()) TransitionView->Stop();
  if (CustomStyle->isChecked() && fIndex != -1 && fIndex < fPictures.size()) {
    String error;
    // An entry that does not read was skipped when the list was read; one
    // that still fails here is named and the show goes on with its settings.
    if (!ApplyCustomEntry(fPictures[fIndex], error)) SkippedPanel->setText(error);
  }
  if (RandomStyle->isChecked())
    Style->setValue(int(std::uniform_int_distribution<int>(1, kStyleCount)(fRandom)));
  else if (TurnStyle->isChecked())
    Style->setValue(Style->value() >= kStyleCount ? 1 : Style->value() + 1);
  fShownIndex = fIndex;
  SetShown(fLoadedImage);
  TransitionView->SetProportional(!(AutoFillSmallImage->isChecked() && isFullScreen()));
  if (fRotate->Switching()) {
    // The window goes to the monitor the slide's orientation asks for
    // before the slide comes in there.
    // By the slide's own size: a background picture fills the whole box.
    const int32_t monitor =
        fRotate->MonitorFor(fCurrentWidth, fCurrentHeight, int32_t(QGuiApplication::screens().indexOf(screen())));
    if (monitor >= 0) GoToMonitorClick(monitor);
  }
  TransitionView->Execute();
}

void TVeloraForm::SetShown(const String& Path) {
  fShownImage = Path;
  fLayout->ApplySlideColor(fPreparedColor);
  setProperty("ShownImage", Path);
  const QFontMetrics metrics(StatusPanel0->font());
  StatusPanel0->setText(QStringLiteral("Current Image: ") +
                        metrics.elidedText(OneLineText(Path), Qt::ElideMiddle, std::max(80, StatusPanel0->width() - 100)));
  Act("CurrentImage1")->setText(QStringLiteral("Current Image: ") + FileNameOf(Path));
}

void TVeloraForm::TransitionViewStart(TBitmap* Picture, TBitmap* Screen) {
  UpdateTimerState();
  if (!fCurrentImageReloaded) {
    int32_t position = fIndex + 1;
    if (ShuffleChangeSet->isChecked() || ReverseChangeSet->isChecked()) {
      position = 0;
      for (qsizetype i = 0; i < fOriginalPicturesOrder.size(); ++i)
        if (fOriginalPicturesOrder[i].compare(fFullImageNameBeforeSplit, Qt::CaseInsensitive) == 0) {
          position = int32_t(i) + 1;
          break;
        }
    }
    fShownWidth = fCurrentWidth;
    fShownHeight = fCurrentHeight;
    fShownPositionInfo = QStringLiteral("%1 / %2").arg(position).arg(fPictures.size());
    fShownImageBasicInfo =
        QStringLiteral("(%1 x %2) - (%3)").arg(fCurrentWidth).arg(fCurrentHeight).arg(fShownPositionInfo);
    setWindowTitle(VeloraCaption + QStringLiteral(" - ") + fShownImageBasicInfo);
    fCurrentCaption = windowTitle();
    ShowInControlBox();
  }
  if (SetImageInfo->isChecked()) DrawImageInfo(Picture);
  if (TransitionView->Reverse() && Screen && Screen->Width() == Picture->Width() &&
      Screen->Height() == Picture->Height()) {
    // A reversed transition runs back to the picture it starts from, which
    // would leave the screen empty once the slide is in: the two change
    // places, so the effect runs backward from the screen as it was and
    // ends on the new slide.
    TBitmap slide;
    slide.Assign(Picture);
    Picture->Assign(Screen);
    Screen->Assign(&slide);
  }
  if (fCurrentImageReloaded) {
    // The turned picture took the prepared one's place: prepare that one
    // again rather than passing over it.
    String error;
    if (!fPictures.isEmpty() && fIndex >= 0 && fIndex < fPictures.size()) fPrepared = PrepareEntry(fIndex, error);
    PublishRemote();
    return;
  }
  // A list of one is prepared again from its start each time.
  if (fPictures.size() == 1) fIndex = -1;
  LoadNextImage();
  // After the preparation, so that the next image named is the one that
  // comes next, not the one now shown.
  PublishRemote();
}

void TVeloraForm::PublishRemote() {
  if (!RemoteActiveCheckBox->isChecked() || !fRemote) return;
  fRemote->PublishImageList();
  fRemote->PublishShowSettings();
  setProperty("RemoteImageList", fRemote->ImageListValue());
}

void TVeloraForm::TransitionViewStop() {
  if (!fCurrentCaption.isEmpty()) setWindowTitle(fCurrentCaption);
  // Once the slide is in, so that the desktop's tools never hold up a
  // transition.
  if (!fCurrentImageReloaded && fWallpaper->Active()) {
    fWallpaper->ApplyDesktopMode(fShownImage, ShownInActiveSource(), !TransitionView->Empty(), fShownWidth,
                                 fShownHeight);
  }
  fCurrentImageReloaded = false;
  // A step while stopped is over: the control waits for a hand again.
  if (!Act("StopShow1")->isEnabled()) TransitionView->SetManual(true);
  setProperty("ShownCount", property("ShownCount").toInt() + 1);
  UpdateTimerState();
}

TSlideRequest TVeloraForm::SlideRequest(const String& Path) const {
  TSlideRequest request;
  request.Path = Path;
  request.BoxWidth = TransitionView->width();
  request.BoxHeight = TransitionView->height();
  request.TurnUpright = RotatebyEXIFOrientation->isChecked();
  request.Small = AutoFitSmallImage->isChecked()    ? TSmallImageFit::Fit
                  : AutoFillSmallImage->isChecked() ? TSmallImageFit::Fill
                                                    : TSmallImageFit::Keep;
  request.Background = fLayout->BackgroundRule();
  return request;
}

bool TVeloraForm::PrepareEntry(int32_t At, String& Error) {
  fFullImageNameBeforeSplit = fPictures[At];
  const String path = CustomShowEntryPath(fFullImageNameBeforeSplit);
  TSlideRequest request = SlideRequest(path);
  // Only a new slide follows the tab's rule; the rotation commands turn the
  // shown one from its file.
  request.PortraitTurns = fRotate->QuarterTurnsFor(false);
  request.LandscapeTurns = fRotate->QuarterTurnsFor(true);
  TPreparedSlide slide = PrepareSlide(request);
  if (slide.Ok && ResizeImagetoFullScreen->isChecked()) {
    // The whole monitor the slide is meant for; which one that is shows
    // only once the slide is read.
    QList<QRect> monitors;
    for (const QScreen* s : QGuiApplication::screens()) monitors << s->geometry();
    const QSize box = fRotate->DisplayBox(monitors, slide.Width >= slide.Height,
                                          QSize(TransitionView->width(), TransitionView->height()));
    if (box != QSize(request.BoxWidth, request.BoxHeight)) {
      request.BoxWidth = box.width();
      request.BoxHeight = box.height();
      slide = PrepareSlide(request);
    }
  }
  if (!slide.Ok) {
    Error = slide.Error;
    return false;
  }
  fLoadedImage = path;
  fCurrentWidth = slide.Width;
  fCurrentHeight = slide.Height;
  fPreparedColor = slide.BackgroundColor;
  HandSlideTo(*TransitionView, slide);
  return true;
}

void TVeloraForm::LoadNextImage() {
  fLoadedImage.clear();
  fPrepared = false;
  const int32_t count = int32_t(fPictures.size());
  // A file that cannot be shown is skipped with its name in the status bar;
  // the show goes on with the next one. Each entry is tried once at most.
  String lastError;
  int32_t skipped = 0;
  for (int32_t attempt = 0; attempt < count; ++attempt) {
    if (RandomChangeSet->isChecked()) {
      fIndex = RandomShowIndex(count, fRandom);
    } else if (fLoadNextImageOk) {
      if (fIndex < count - 1) {
        fIndex = std::max(fIndex + 1, 0);
      } else {
        fIndex = 0;
        if (!NonStop->isChecked()) fLastImage = true;
      }
    } else {
      if (fIndex <= 0 || fIndex > count - 1) {
        fIndex = count - 1;
        if (!NonStop->isChecked()) fLastImage = true;
      } else {
        --fIndex;
      }
    }
    String error;
    if (PrepareEntry(fIndex, error)) {
      fPrepared = true;
      break;
    }
    lastError = error;
    ++skipped;
    SkippedPanel->setText(error);
    setProperty("SkippedImage", CustomShowEntryPath(fPictures[fIndex]));
  }
  SetStatusForDirection();
  if (count > 0 && !fPrepared) {
    StopShow1Click(this);
    if (!SuppressImageLoadingWarnings->isChecked())
      Report(QStringLiteral("\n\rSorry, no image of the list can be shown: ") + lastError);
  }
}

void TVeloraForm::SetStatusForDirection() {
  const bool forward = fLoadNextImageOk || RandomChangeSet->isChecked();
  const String word = forward ? QStringLiteral("Next Image: ") : QStringLiteral("Previous Image: ");
  const QFontMetrics metrics(StatusPanel1->font());
  StatusPanel1->setText(word + metrics.elidedText(OneLineText(fLoadedImage), Qt::ElideMiddle,
                                                std::max(80, StatusPanel1->width() - 100)));
  Act("NextImage1")->setText(forward ? QStringLiteral("Next Image: ") + FileNameOf(fLoadedImage)
                                     : QStringLiteral("Next Image"));
  Act("PreviousImage1")->setText(forward ? QStringLiteral("Previous Image")
                                         : QStringLiteral("Previous Image: ") + FileNameOf(fLoadedImage));
  const String hint = QStringLiteral("Current Image: ") + FileNameOf(fShownImage) + QStringLiteral("\r\n") + word +
                      FileNameOf(fLoadedImage);
  statusBar()->setToolTip(hint);
  fTray->SetHint(hint);
  if (fControlBox) fControlBox->StatusBar1->setToolTip(hint);
}

void TVeloraForm::ChangeNextImage(bool Forward) {
  if (fPictures.isEmpty()) return;
  fChangeDirection = Forward ? QStringLiteral("Down") : QStringLiteral("Up");
  if (TransitionView->Busy()) TransitionView->Stop();
  if (Forward != fLoadNextImageOk) {
    // The prepared image lies the other way: step back over the shown one.
    fLoadNextImageOk = Forward;
    if (fPrepared) LoadNextImage();
    LoadNextImage();
  } else if (!fPrepared) {
    LoadNextImage();
  }
  ShowPrepared();
}

void TVeloraForm::ShowPrepared() {
  if (!fPrepared) return;
  fTimer.SetEnabled(false);
  // A step while stopped plays its transition to the end (the end puts the
  // control back into manual stepping); the show stays stopped.
  TransitionView->SetManual(false);
  fShownIndex = fIndex;
  SetShown(fLoadedImage);
  TransitionView->Execute();
}

void TVeloraForm::SkipImages(int32_t Count) {
  const int32_t count = int32_t(fPictures.size());
  if (count == 0 || Count == 0) return;
  const bool forward = Count > 0;
  // The skipped ones lie beyond the image on screen in the chosen
  // direction; before any is shown the list starts at its first.
  const int32_t shown = fShownImage.isEmpty() ? -1 : fShownIndex;
  const int32_t target = shown + Count + (forward ? 1 : -1);
  if (target < 0 || target >= count) return BackToStart1Click();
  if (TransitionView->Busy()) TransitionView->Stop();
  fLoadNextImageOk = forward;
  fChangeDirection = forward ? QStringLiteral("Down") : QStringLiteral("Up");
  // The preparation moves one on in the direction and passes over files
  // that cannot be shown.
  fIndex = target + (forward ? -1 : 1);
  LoadNextImage();
  ShowPrepared();
}

void TVeloraForm::BackToStart1Click() {
  if (fPictures.isEmpty()) return;
  StopShow1Click(this);
  // The first image, or the last when the show runs backward.
  fIndex = fLoadNextImageOk ? -1 : int32_t(fPictures.size());
  LoadNextImage();
  // Arriving at the start is not reaching the end of a show that stops.
  fLastImage = false;
}

// ---- Views ------------------------------------------------------------------

void TVeloraForm::FullScreenView1Click() {
  fFormState = windowState() & ~Qt::WindowFullScreen;
  fFormBounds = geometry();
  PageControl1->hide();
  statusBar()->hide();
  ToolBar1->hide();
  Act("FullScreenView1")->setEnabled(false);
  Act("FullScreenView1")->setVisible(false);
  Act("NormalView1")->setEnabled(true);
  Act("NormalView1")->setVisible(true);
  Act("NormalView1")->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  Act("FullScreenView1")->setShortcut(QKeySequence());
  // The border-only view has no meaning over a whole monitor.
  Act("BorderOnlyView1")->setEnabled(false);
  Act("BorderOnlyView1")->setChecked(false);
  Act("BorderOnlyView1")->setVisible(false);
  showFullScreen();
  Cursor1->menuAction()->setVisible(true);
  Desktop1->menuAction()->setVisible(true);
  if (HideCursorInFullScreenView->isChecked()) HideCursor();
  if (HideDesktopInFullScreenView->isChecked()) HideDesktop();
}

void TVeloraForm::NormalView1Click() {
  if (BorderOnly()) {
    // The caption bar comes back; Ctrl+D goes back to the border-only view.
    setWindowFlags(fFlagsBeforeBorderOnly);
    Act("BorderOnlyView1")->setChecked(false);
    Act("BorderOnlyView1")->setVisible(true);
    Act("BorderOnlyView1")->setEnabled(true);
    Act("NormalView1")->setShortcut(QKeySequence());
    Act("BorderOnlyView1")->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    show();
  }
  if (isFullScreen()) {
    // What the full-screen view hid comes back with the normal view.
    ShowCursor();
    ShowDesktop();
    Cursor1->menuAction()->setVisible(false);
    Desktop1->menuAction()->setVisible(false);
    Act("BorderOnlyView1")->setEnabled(true);
    Act("BorderOnlyView1")->setVisible(true);
  }
  showNormal();
  if (fFormState & Qt::WindowMaximized) showMaximized();
  else if (fFormBounds.isValid()) setGeometry(fFormBounds);
  PageControl1->show();
  statusBar()->show();
  ToolBar1->show();
  Act("NormalView1")->setEnabled(false);
  Act("NormalView1")->setVisible(false);
  Act("NormalView1")->setShortcut(QKeySequence());
  Act("FullScreenView1")->setEnabled(true);
  Act("FullScreenView1")->setVisible(true);
  Act("FullScreenView1")->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
}

bool TVeloraForm::BorderOnly() const { return Act("BorderOnlyView1")->isChecked(); }

void TVeloraForm::BorderOnlyView1Click() {
  if (BorderOnly() || isFullScreen()) return;
  if (isMaximized()) showNormal();
  fTray->ShowApplication();
  PageControl1->hide();
  ToolBar1->hide();
  statusBar()->hide();
  // A thin border without the caption bar; the picture keeps its size.
  const QRect bounds = geometry();
  fFlagsBeforeBorderOnly = windowFlags();
  setWindowFlags((fFlagsBeforeBorderOnly & ~Qt::WindowTitleHint & ~Qt::WindowSystemMenuHint &
                  ~Qt::WindowMinMaxButtonsHint & ~Qt::WindowCloseButtonHint) |
                 Qt::CustomizeWindowHint);
  setGeometry(bounds);
  show();
  Act("FullScreenView1")->setEnabled(false);
  Act("FullScreenView1")->setVisible(false);
  Act("NormalView1")->setEnabled(true);
  Act("NormalView1")->setVisible(true);
  Act("BorderOnlyView1")->setChecked(true);
  Act("BorderOnlyView1")->setVisible(false);
  Act("BorderOnlyView1")->setEnabled(false);
  // The same key leads back.
  Act("BorderOnlyView1")->setShortcut(QKeySequence());
  Act("NormalView1")->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
}

void TVeloraForm::GoToMonitorClick(int32_t Monitor) {
  if (!GoToMonitor(*this, Monitor)) return;
  fFormState = windowState() & ~Qt::WindowFullScreen;
  fFormBounds = geometry();
  fTray->ShowApplication();
}

void TVeloraForm::SetTransitionModeClick() {
  if (SetTransitionMode->isChecked()) return;
  // Off: the slides change without a transition, under the rule that keeps
  // a custom show's own settings.
  (CreateCustomButton1->isEnabled() ? ManualStyle : CustomStyle)->setChecked(true);
  Style->setValue(0);
}

bool TVeloraForm::ShownInActiveSource() const {
  return ShownImageInActiveSource(CreateCustomButton1->isEnabled(), CustomShowListBox1->count());
}

bool TVeloraForm::SaveWallpaperPicture(const String& Source, int32_t Width, int32_t Height, String& Error) {
  // Reduced to the screen when asked, never enlarged, upright, and turned
  // as the slide is.
  TSlideRequest request;
  request.Path = Source;
  request.BoxWidth = Width;
  request.BoxHeight = Height;
  request.PortraitTurns = fRotate->QuarterTurnsFor(false);
  request.LandscapeTurns = fRotate->QuarterTurnsFor(true);
  const TPreparedSlide picture = PrepareSlide(request);
  if (!picture.Ok) {
    Error = picture.Error;
    return false;
  }
  return SaveWallpaperImage(picture.Image, &Error);
}

void TVeloraForm::CreateFeatureTabs() {
  fLayout = std::make_unique<TVeloraLayout>(*TransitionView);
  fLayout->OnProblem = [this](const String& Message) { Report(Message); };
  PageControl1->addTab(fLayout->Page(), QStringLiteral("Image Layout Settings"));
  fRotate = std::make_unique<TVeloraRotateSettings>(*ResizeImagetoFullScreen);
  fRotate->IsMaximised = [this] { return isMaximized(); };
  fRotate->OnSwitchChosen = [this] { ClearOldImage->setChecked(true); };
  PageControl1->addTab(fRotate->Page(), QStringLiteral("Rotate Settings"));
  const auto monitors = [this] { fRotate->UpdateMonitorControls(int32_t(QGuiApplication::screens().size())); };
  monitors();
  connect(qApp, &QGuiApplication::screenAdded, this, monitors);
  connect(qApp, &QGuiApplication::screenRemoved, this, monitors);
  fWallpaper = std::make_unique<TVeloraWallpaperMode>(*this);
  fWallpaper->OnSwitch = [this] { StopShow1Click(this); };
  fWallpaper->OnProblem = [this](const String& Message) { Report(Message); };
  fWallpaper->OnSavePicture = [this](const String& Source, int32_t Width, int32_t Height, String& Error) {
    return SaveWallpaperPicture(Source, Width, Height, Error);
  };
  PageControl1->addTab(fWallpaper->Page(), QStringLiteral("Desktop Mode"));
  fMultimedia = std::make_unique<TVeloraMultimedia>();
  fMultimedia->OnChoosePrograms = [this] { ChooseProgramsButtonClick(); };
  fMultimedia->OnProblem = [this](const String& Message) { SkippedPanel->setText(Message); };
  PageControl1->addTab(fMultimedia->Page(), QStringLiteral("Multimedia"));
}

void TVeloraForm::CreateWindowCommands() {
  AddAction("BorderOnlyView1", QStringLiteral("Border Only View"), QKeySequence(QStringLiteral("Ctrl+D")));
  Act("BorderOnlyView1")->setCheckable(true);
  connect(Act("BorderOnlyView1"), &QAction::triggered, this, [this] {
    // A trigger flips the check mark before the view is changed.
    Act("BorderOnlyView1")->setChecked(false);
    BorderOnlyView1Click();
  });

  fGoToMenu = new QMenu(QStringLiteral("Go To"), this);
  fGoToMenu->menuAction()->setObjectName(QStringLiteral("GoTo1"));
  fActions[QStringLiteral("GoTo1")] = fGoToMenu->menuAction();
  for (int32_t monitor : {0, 1}) {
    QAction* a = AddAction(monitor == 0 ? "GoTo1stMonitor1" : "GoTo2ndMonitor1",
                           monitor == 0 ? QStringLiteral("&1st Monitor") : QStringLiteral("&2nd Monitor"),
                           QKeySequence(monitor == 0 ? QStringLiteral("Ctrl+1") : QStringLiteral("Ctrl+2")));
    fGoToMenu->addAction(a);
    connect(a, &QAction::triggered, this, [this, monitor] { GoToMonitorClick(monitor); });
  }

  fWallpaperMenu = new QMenu(QStringLiteral("Set &Wallpaper"), this);
  fWallpaperMenu->menuAction()->setObjectName(QStringLiteral("SetWallpaper1"));
  fWallpaperMenu->menuAction()->setEnabled(false);
  fActions[QStringLiteral("SetWallpaper1")] = fWallpaperMenu->menuAction();
  struct TMode {
    const char* Name;
    const char* Caption;
    const char* Mode;
  };
  for (const TMode& m : {TMode{"Tiled1", "&Tiled", "Tiled"}, TMode{"Centered1", "&Centered", "Centered"},
                         TMode{"Stretched1", "&Stretched", "Stretched"}, TMode{"Fitted1", "&Fitted", "Fitted"},
                         TMode{"Filled1", "F&illed", "Filled"}}) {
    QAction* a = AddAction(m.Name, QString::fromLatin1(m.Caption));
    fWallpaperMenu->addAction(a);
    const String mode = QString::fromLatin1(m.Mode);
    connect(a, &QAction::triggered, this,
            [this, mode] { fWallpaper->ShowWallpaperWindow(mode, fShownImage, ShownInActiveSource()); });
  }
  fWallpaperMenu->addSeparator();
  QAction* clear = AddAction("ClearWallpaper1", QStringLiteral("&Clear Wallpaper"));
  fWallpaperMenu->addAction(clear);
  connect(clear, &QAction::triggered, this, [this] { fWallpaper->ClearWallpaper(); });

  AddAction("Minimize2", QStringLiteral("Minimize"), QKeySequence(Qt::Key_M));
  connect(Act("Minimize2"), &QAction::triggered, this, [this] { showMinimized(); });
  // The context menu from the keyboard, where it was opened last.
  AddAction("ShowMainPopup", QStringLiteral("Show Popup Menu"), QKeySequence(QStringLiteral("Ctrl+Shift+F10")));
  connect(Act("ShowMainPopup"), &QAction::triggered, this, [this] {
    PopupMenu1->popup(fLastPopupAt.isNull() ? mapToGlobal(rect().center()) : fLastPopupAt);
  });

  AddAction("About1", QStringLiteral("About"));
  connect(Act("About1"), &QAction::triggered, this, [this] {
    // The suite's readme covers Velora too; it has none of its own.
    TSuiteAboutBox box(VeloraCaption + u' ' + SuiteVersion, QStringLiteral("Readme_Viewer.txt"), this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.exec();
  });
  AddAction("OpenHelp", QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
  connect(Act("OpenHelp"), &QAction::triggered, this, [this] { Help(); });
}

// ---- The secondary windows' host ------------------------------------------

bool TVeloraForm::AutoStartShow() const { return AutoStartShowBox->isChecked(); }
bool TVeloraForm::TransitionIsEmpty() const { return TransitionView->Empty(); }
QScreen* TVeloraForm::MainScreen() const { return screen(); }
int32_t TVeloraForm::ZoomViewMouseInteract() const { return fOptions.Int("MouseInteractForZoomView_ItemIndex"); }

QStringList TVeloraForm::CustomShowList() const {
  QStringList lines;
  for (int i = 0; i < CustomShowListBox1->count(); ++i) lines << CustomShowListBox1->item(i)->text();
  return lines;
}

String TVeloraForm::FolderText() const { return Edit_CurrentFolders->currentText(); }
void TVeloraForm::SetCustomApplyVisible(bool Visible) { CreateCustomButton1->setVisible(Visible); }

void TVeloraForm::ApplyCustomShow(const QStringList& Lines) {
  CustomShowListBox1->clear();
  CustomShowListBox1->addItems(Lines);
  CreateCustomButton1->setVisible(true);
  CustomStyle->setChecked(true);
  // The watch would reload the folders over the custom show.
  WatchFolderChanges->setChecked(false);
  WatchFolderChangesClick();
  ApplyCustomShow();
}

void TVeloraForm::ClearCustomShow() {
  CustomShowListBox1->clear();
  CreateCustomButton1->setVisible(false);
  if (fCustomShowApplied) {
    fCustomShowApplied = false;
    fPictures.clear();
    fOriginalPicturesOrder.clear();
    fPrepared = false;
    if (!Edit_CurrentFolders->currentText().isEmpty()) ReloadFoldersClick();
  }
}

String TVeloraForm::BackgroundCustomColors() const { return fLayout->BackgroundColor->CustomColors(); }
String TVeloraForm::FrameCustomColors() const { return fLayout->FrameColor->CustomColors(); }
void TVeloraForm::Help() { ViewerHelp1Click(); }

QAction* TVeloraForm::Action(const String& Name) const {
  // The secondary windows name the actions by their own names.
  static const std::map<String, const char*> aliases = {
      {QStringLiteral("ChangePreviousImage"), "PreviousImage1"},
      {QStringLiteral("ChangeNextImage"), "NextImage1"},
      {QStringLiteral("StartShowAction"), "StartShow1"},
      {QStringLiteral("BackToStart2"), "BackToStart1"},
      {QStringLiteral("FullScreenView"), "FullScreenView1"},
      {QStringLiteral("NormalView"), "NormalView1"},
      {QStringLiteral("BorderOnlyView"), "BorderOnlyView1"},
      {QStringLiteral("ZoomView"), "ZoomView1"},
      {QStringLiteral("MarkImage"), "MarkImage1"},
      {QStringLiteral("RotateCW2"), "RotateCW1"},
      {QStringLiteral("RotateCCW2"), "RotateCCW1"},
      {QStringLiteral("RotateZero"), "N0degrees1"},
      {QStringLiteral("RotatebyEXIFOrientation3"), "RotatebyEXIFOrientation1"},
  };
  const auto alias = aliases.find(Name);
  const auto it = fActions.find(alias == aliases.end() ? Name : String::fromLatin1(alias->second));
  return it == fActions.end() ? nullptr : it->second;
}

QMenu* TVeloraForm::Menu(const String& Name) const {
  if (Name == u"NextImagePopupMenu") return NextImagePopupMenu;
  if (Name == u"PreviousImagePopupMenu") return PreviousImagePopupMenu;
  return nullptr;
}

void TVeloraForm::SetSubFolders(bool Checked) { SubFolders->setChecked(Checked); }
void TVeloraForm::SetAppendToCurrentFolders(bool Down) { AppendToCurrentFolders->setChecked(Down); }

void TVeloraForm::LoadCustomShow() {
  StopShow1Click(this);
  const String file =
      QFileDialog::getOpenFileName(this, QStringLiteral("Load Custom Show"), String(), QStringLiteral("*.VFL *.vfl"));
  if (file.isEmpty()) return;
  LoadCustomShowFile(file, true);
  CustomStyle->setChecked(true);
}

void TVeloraForm::ShowCursor() {
  TransitionView->unsetCursor();
  setProperty("CursorHidden", false);
  Act("HideCursor1")->setEnabled(true);
  Act("ShowCursor1")->setEnabled(false);
}

void TVeloraForm::HideCursor() {
  TransitionView->setCursor(Qt::BlankCursor);
  setProperty("CursorHidden", true);
  Act("HideCursor1")->setEnabled(false);
  Act("ShowCursor1")->setEnabled(true);
}

void TVeloraForm::ShowDesktop() {
  if (fDesktop) fDesktop->CloseCover();
  Act("HideDesktop1")->setEnabled(true);
  Act("ShowDesktop1")->setEnabled(false);
}

void TVeloraForm::HideDesktop() {
  if (!fDesktop) fDesktop = std::make_unique<TVeloraDesktop>();
  fDesktop->ShowCover(screen());
  raise();
  activateWindow();
  Act("HideDesktop1")->setEnabled(false);
  Act("ShowDesktop1")->setEnabled(true);
}

String TVeloraForm::PauseUnit() const { return TimeButton->text(); }
void TVeloraForm::SetShowPause(int32_t Value) { ShowPause->setValue(Value); }

void TVeloraForm::ShowInControlBox() {
  if (!fControlBox || fShownImage.isEmpty()) return;
  fControlBox->StatusBar1->SetPanelText(0, FileNameOf(fShownImage) + u' ' + fShownImageBasicInfo);
}

void TVeloraForm::ControlBox1Click() {
  if (fControlBox && fControlBox->isVisible()) {
    fControlBox->close();
    return;
  }
  if (!fControlBox) {
    fControlBox = std::make_unique<TControlBoxForm>(*this);
    fControlBox->StatusBar1->setToolTip(statusBar()->toolTip());
  }
  ShowInControlBox();
  fControlBox->show();
}

void TVeloraForm::JumpToSpecificImage1Click() {
  TJumpToForm* jump = GetJumpToForm(*this, this);
  if (PrepareJumpTo(*this, *jump)) jump->exec();
}

void TVeloraForm::ZoomView1Click() {
  StopShow1Click(this);
  if (fShownImage.isEmpty()) return;
  if (!fZoomView) fZoomView = std::make_unique<TZoomViewForm>(*this);
  if (!fZoomView->LoadImage(fShownImage)) return;
  if (QScreen* monitor = screen()) fZoomView->setGeometry(monitor->geometry());
  fZoomView->showMaximized();
}

void TVeloraForm::ListEditor1Click() {
  StopShow1Click(this);
  TCustomShowEditor editor(*this, this);
  CreateCustomButton1->setVisible(false);
  editor.exec();
  CreateCustomButton1->setVisible(CustomShowListBox1->count() > 0);
}

void TVeloraForm::ChooseProgramsButtonClick() {
  TMultimediaProgramsChooserForm chooser(this);
  chooser.exec();
}

void TVeloraForm::EditorOrSearch(bool Editor) {
  if (Editor) StopShow1Click(this);
  String error;
  const THandOverResult result = Editor ? EditShownImage(fShownImage, &error) : SearchShownImageFolder(fShownImage, &error);
  if (result == THandOverResult::ProgramMissing)
    Report(QStringLiteral("\n\rSorry, ") + (Editor ? QStringLiteral("the Editor") : QStringLiteral("Search")) +
           QStringLiteral(" is not installed beside Velora"));
  else if (result == THandOverResult::Failed)
    Report(QStringLiteral("\n\rSorry, ") + error);
}

void TVeloraForm::MarkImage1Click() {
  // Only while the show plays folders: a custom show marks nothing.
  if (fCustomShowApplied || fShownImage.isEmpty()) return;
  TCustomShowEntry e;
  e.Path = fShownImage;
  e.HasSettings = true;
  e.Style = Style->value();
  e.Step = Step->value();
  e.Delay = Delay->value();
  e.Pause = ShowPause->value();
  e.PauseUnit = TimeButton->text();
  e.BackgroundColor = TransitionView->Color();
  e.FrameWidth = TransitionView->FrameWidth();
  e.FrameColor = TransitionView->FrameColor();
  CustomShowListBox1->addItem(FormatCustomShowEntry(e));
}

// ---- The remote control's host ----------------------------------------------

void TVeloraForm::RotateCW() { Act("RotateCW1")->trigger(); }
void TVeloraForm::RotateCCW() { Act("RotateCCW1")->trigger(); }
void TVeloraForm::RotateZero() { Act("N0degrees1")->trigger(); }
void TVeloraForm::FullScreenView() {
  if (Act("FullScreenView1")->isEnabled()) FullScreenView1Click();
}
void TVeloraForm::NormalView() {
  if (Act("NormalView1")->isEnabled()) NormalView1Click();
}
void TVeloraForm::Auto2() { Auto->setChecked(!Auto->isChecked()); }
void TVeloraForm::TurnChangeSet2() { TurnChangeSet->setChecked(true); }
void TVeloraForm::RandomChangeSet2() { RandomChangeSet->setChecked(true); }
void TVeloraForm::ShuffleChangeSet2() {
  // Shuffled anew each time.
  if (ShuffleChangeSet->isChecked()) {
    fPictures = fOriginalPicturesOrder;
    ShuffleList(fPictures, fRandom);
  }
  ShuffleChangeSet->setChecked(true);
}
void TVeloraForm::ReverseChangeSet2() { ReverseChangeSet->setChecked(true); }

TVeloraRemoteFlags TVeloraForm::RemoteShowFlags() const {
  TVeloraRemoteFlags f;
  f.AutoChange = Auto->isChecked();
  f.Turn = TurnChangeSet->isChecked();
  f.Random = RandomChangeSet->isChecked();
  f.Shuffle = ShuffleChangeSet->isChecked();
  f.Reverse = ReverseChangeSet->isChecked();
  f.FullScreen = isFullScreen();
  return f;
}

TVeloraRemoteImages TVeloraForm::RemoteImages(bool WithPathsAndGps) const {
  TVeloraRemoteImages images;
  images.ShownImage = fShownImage;
  images.LoadedImage = fLoadedImage;
  images.LoadNextImageOk = fLoadNextImageOk;
  images.OverlayOn = SetImageInfo->isChecked();
  images.MaskEmpty = ImageInfoMask->text().isEmpty();
  if (WithPathsAndGps) {
    images.OverlayText = fImageInfoText;
  } else {
    // Expanded again with the folder, the paths and the position left out.
    String mask = ImageInfoMask->text();
    for (const char* token : {"<Folder>", "<Path>", "<Full Path>", "<GPS Latitude,Longitude>"})
      mask.remove(String::fromLatin1(token));
    TImageInfoSource source;
    source.Path = fShownImage;
    source.PositionInfo = fShownPositionInfo;
    source.Params = fInfoParams;
    images.OverlayText = ExpandImageInfoMask(mask, source);
  }
  return images;
}

void TVeloraForm::RemoteStatusChanged(const String& ClientStatus, const String& ServerStatus) {
  ClientStatusLabel->setText(ClientStatus);
  ServerStatusLabel->setText(ServerStatus);
}

void TVeloraForm::ShowRemotePairingCode(const String& Code) {
  QStringList where;
  if (fRemote)
    for (const QHostAddress& a : fRemote->ListeningAddresses()) where << a.toString();
  MessageDlg(RemotePairingText(Code, where, fRemote ? fRemote->Port() : RemoteDefaultPort, !fRemote || fRemote->UsualPort()),
             mtInformation, {mbOK});
}

void TVeloraForm::RemoteListenProblem(const String& Message) { Report(QStringLiteral("\n\r") + Message, true); }

void TVeloraForm::RemoteFailed(const String& Message) {
  RemoteActiveCheckBox->setChecked(false);
  Report(QStringLiteral("\n\rSorry, ") + Message);
}

void TVeloraForm::SetRemoteModeClick() {
  RemoteActiveCheckBox->setToolTip(
      QStringLiteral("Activate/Deactivate Server.\r\nPlease note, some functions may not work correctly when "
                     "performing actions on Velora and Velora Remote simultaneously."));
  RemoteGroupBox->setVisible(SetRemoteMode->isChecked());
}

void TVeloraForm::RemoteActiveCheckBoxClick() {
  if (!RemoteActiveCheckBox->isChecked()) {
    if (fRemote) fRemote->Deactivate();
    return;
  }
  StopShow1Click(this);
  if (!fRemote) {
    fRemote = std::make_unique<TVeloraRemoteServer>(*this);
    fRemote->SetIdentityFolder(SettingsFolder());
  }
  fRemote->SetShareDetails(RemoteShareDetails->isChecked());
  if (!fRemote->Activate()) RemoteActiveCheckBox->setChecked(false);
}

// ---- Rotation -----------------------------------------------------------------

void TVeloraForm::RotateShown(int32_t QuarterTurns) { TurnShown(QuarterTurns, false); }

void TVeloraForm::RotatebyEXIFOrientation1Click() { TurnShown(0, true); }

void TVeloraForm::TurnShown(int32_t QuarterTurns, bool ByExif) {
  fTimer.SetEnabled(false);
  TransitionView->SetManual(false);
  if (fPictures.isEmpty() || fShownImage.isEmpty()) return;
  if (TransitionView->Busy()) TransitionView->Stop();
  // The file is never changed: the picture is turned in memory, from the
  // file's state each time.
  TSlideRequest request = SlideRequest(fShownImage);
  request.QuarterTurns = QuarterTurns;
  // Upright by the file's orientation tag whatever the option says.
  if (ByExif) request.TurnUpright = true;
  const TPreparedSlide slide = PrepareSlide(request);
  if (!slide.Ok) {
    StopShow1Click(this);
    SkippedPanel->setText(slide.Error);
    if (!SuppressImageLoadingWarnings->isChecked()) Report(QStringLiteral("\n\rSorry, ") + slide.Error);
    return;
  }
  HandSlideTo(*TransitionView, slide);
  fCurrentImageReloaded = true;
  // Turned upright counts as turned clockwise, so that "Rotate Back to
  // Original" undoes it.
  fRotatedCW = QuarterTurns > 0 || ByExif;
  fRotatedCCW = QuarterTurns < 0;
  setProperty("ShownTurns", ByExif ? QStringLiteral("exif") : QString::number(QuarterTurns));
  TransitionView->Execute();
}
