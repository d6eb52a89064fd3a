// The list window: list commands, the list click, command states and the
// pick-up of the hand-over file.
#include "tesselineviewer/tesseline_main.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/string_list.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/about_box.h"
#include "suite/suite_folders.h"
#include "suite/hand_over.h"
#include "tesselineviewer/image_window.h"
#include "tesselineviewer/options_form.h"
#include "tesselineviewer/placement.h"
#include "suite/portable_mode.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

String IniFileName() { return SettingsFile(QStringLiteral("TesselineViewer.ini")); }
String HandOverFileName() { return SettingsFile(TesselineViewerFilesName); }
String Section() { return QString::fromLatin1(TesselineOptionsSection); }

// A missed change notice (the file written before the folder was watched)
// costs at most this long.
constexpr int HandOverPollMs = 2000;
// A hand-over file that no close notice announced is taken once it has lain
// unchanged this long.
constexpr qint64 HandOverSettleMs = 1500;

bool IsVideoPath(const String& Path) {
  const String ext = QFileInfo(Path).suffix().toLower();
  return ext == u"avi" || ext == u"mpg" || ext == u"mpeg" || ext == u"wmv";
}

// The format registry judges by name; a missing file must not enter the list.
bool CanShow(const String& Path) { return QFileInfo(Path).isFile() && IECanReadFile(Path, false); }

class TWaitCursor {
 public:
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

TTesselineMain::TTesselineMain(const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), fArguments(Arguments) {
  setObjectName(QStringLiteral("TesselineMain"));
  setWindowTitle(TesselineTitle);
  setAcceptDrops(true);
  JvListBox1 = new TListBox(this);
  JvListBox1->setObjectName(QStringLiteral("JvListBox1"));
  JvListBox1->SetMultiSelect(true);
  JvListBox1->SetExtendedSelect(true);
  JvListBox1->SetItemHeight(15);
  JvListBox1->OnClick = [this](TObject*) { JvListBox1Click(); };
  JvListBox1->OnAddString = [this](TObject*, const String& Item) {
    if (!IsVideoPath(Item)) return;
    for (int i = JvListBox1->Count() - 1; i >= 0; --i)
      if (JvListBox1->Items()->Get(i) == Item) {
        JvListBox1->Items()->Delete(i);
        break;
      }
  };
  JvListBox1->OnKeyDown = [this](TObject*, int& Key, Qt::KeyboardModifiers Shift) {
    const bool ctrlAlone = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    if (Key == Qt::Key_Delete) {
      ClearSelectionButton1Click();
      Key = 0;
    } else if (ctrlAlone && Key == Qt::Key_A) {
      SelectAll1Click();
      Key = 0;
    } else if (ctrlAlone && Key == Qt::Key_F) {
      ImageWindowstoFullScreen1->setChecked(!ImageWindowstoFullScreen1->isChecked());
      ImageWindowstoFullScreen1Click();
      Key = 0;
    } else if ((Key == Qt::Key_Left || Key == Qt::Key_Right) && !JvListBox1->HasHorizontalScrollBar()) {
      Key = 0;
    }
  };
  BuildBrowseAllView();
  BuildMenus();
  // Wide enough for every toolbar button: one behind the overflow is lost
  // to a user who does not know it is there.
  int widest = 420;
  for (QToolBar* bar : findChildren<QToolBar*>()) widest = std::max(widest, bar->sizeHint().width());
  resize(widest, 600);
  // The settings folder first: everything after reads or writes it.
  CreateSettingsFolders();
  const TPortableFolders folders{ProgramFolder(), SettingsFolder()};
  const bool startedPortable = !fArguments.isEmpty() && fArguments[0] == QStringLiteral("/portable");
  String error;
  if (!PortableCopyIn(folders, startedPortable, OtherSuiteProgramRunning(), &error) && !error.isEmpty())
    MessageDlg(error, mtWarning, {mbOK});
  WatchHandOverFolder();
  fHandOverTimer = new QTimer(this);
  fHandOverTimer->setInterval(HandOverPollMs);
  connect(fHandOverTimer, &QTimer::timeout, this, [this] { LoadHandOverList(); });
  UpdateListControls();
}

TTesselineMain::~TTesselineMain() {
  FormDestroy();
  if (fNotifyFd >= 0) ::close(fNotifyFd);
  for (TScreenForm*& f : fScreens) {
    delete f;
    f = nullptr;
  }
}

void TTesselineMain::BuildMenus() {
  auto act = [this](const char* Name, const QString& Text, const QString& Hint = {}) {
    auto* a = new QAction(Text, this);
    a->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty()) a->setToolTip(Hint);
    return a;
  };
  RotateCWButton = act("RotateCWButton", QStringLiteral("Rotate CW"), QStringLiteral("Rotate Clockwise"));
  RotateCCWButton = act("RotateCCWButton", QStringLiteral("Rotate CCW"), QStringLiteral("Rotate Counter Clockwise"));
  ZoomInButton = act("ZoomInButton", QStringLiteral("Zoom In"), QStringLiteral("Zoom In"));
  ZoomOutButton = act("ZoomOutButton", QStringLiteral("Zoom Out"), QStringLiteral("Zoom Out"));
  ZoomComboBox = new QComboBox(this);
  ZoomComboBox->setObjectName(QStringLiteral("ZoomComboBox"));
  ZoomComboBox->setToolTip(QStringLiteral("Zoom"));
  for (const char* z : {"Fit", "5", "10", "20", "30", "40", "50", "75", "100", "150", "200", "300", "400", "500", "600",
                        "700", "800", "1600"})
    ZoomComboBox->addItem(QString::fromLatin1(z));
  LoadFavorites1 = act("LoadFavorites1", QStringLiteral("Load Favorites"), QStringLiteral("Load VFL-File"));
  SaveFavorites1 = act("SaveFavorites1", QStringLiteral("Save Favorites"), QStringLiteral("Save VFL-File"));
  AddToFavoritesButton1 =
      act("AddToFavoritesButton1", QStringLiteral("A&dd to List"), QStringLiteral("Add Selected Files in to List"));
  ClearAllButton1 = act("ClearAllButton1", QStringLiteral("Clear &All"), QStringLiteral("Clear List"));
  ClearSelectionButton1 = act("ClearSelectionButton1", QStringLiteral("Clear Se&lection"),
                              QStringLiteral("Clear Selected Image from the List"));
  SpeedButton1 = act("SpeedButton1", QStringLiteral("Up"), QStringLiteral("Move Selected Up"));
  SpeedButton2 = act("SpeedButton2", QStringLiteral("Down"), QStringLiteral("Move Selected Down"));
  Editor1 = act("Editor1", QStringLiteral("Editor"), QStringLiteral("Launch Editor"));
  Editor1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  Search1 = act("Search1", QStringLiteral("&Search"), QStringLiteral("Launch Search"));
  BrowseAll1 = act("BrowseAll1", QStringLiteral(" &Browse All"), QStringLiteral("Show Images as Thumbnails"));
  BrowseAll1->setCheckable(true);
  BrowseAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  Reload1 = act("Reload1", QStringLiteral("Reload"), QStringLiteral("Reload Thumbnail(s)"));
  Reload1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  SelectAll1 = act("SelectAll1", QStringLiteral("Select All"));
  ChooseExternalPrograms1 = act("ChooseExternalPrograms1", QStringLiteral("Choose Programs"));
  FileExitItem = act("FileExitItem", QStringLiteral("E&xit"));
  Quobbin1 = act("Quobbin1", QStringLiteral("Quobbin"));
  Options1 = act("Options1", QStringLiteral("Options"));
  About1 = act("About1", QStringLiteral("About"));
  ImageWindowstoFullScreen1 = act("ImageWindowstoFullScreen1", QStringLiteral("Full Screen"));
  ImageWindowstoFullScreen1->setCheckable(true);
  ImageWindowstoFullScreen2 = act("ImageWindowstoFullScreen2", QStringLiteral("Full Screen"));
  RestoreSavedPositions1 = act("RestoreSavedPositions1", QStringLiteral("Saved Positions"));
  RestoreSavedPositions2 = act("RestoreSavedPositions2", QStringLiteral("Saved Positions"));
  RestoreDefaultPositions1 = act("RestoreDefaultPositions1", QStringLiteral("1st Monitor"));
  RestoreDefaultPositions2 = act("RestoreDefaultPositions2", QStringLiteral("1st Monitor"));
  GoTo1 = act("GoTo1", QStringLiteral("Go To"));
  for (int n = 0; n < 9; ++n) {
    OpenWithProgram[size_t(n)] = new QAction(QString::number(n + 1) + u'.', this);
    OpenWithProgram[size_t(n)]->setObjectName(QStringLiteral("OpenWithProgram%1").arg(n + 1));
    OpenWithProgram[size_t(n)]->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + n)));
    OpenWithProgram[size_t(n)]->setEnabled(false);
    connect(OpenWithProgram[size_t(n)], &QAction::triggered, this, [this, n] { OpenWithProgramClick(n + 1); });
  }

  // The toolbars show the desktop theme's icons (the style's own where the
  // theme has none) with the texts as tooltips, so that every button fits
  // the narrow list window. Rotate and zoom keep their texts without a theme
  // icon: a style icon would look like another button's.
  const auto glyph = [](QAction* Action, const char* Theme, QStyle::StandardPixmap Fallback) {
    Action->setIcon(ThemeIcon(Theme, Fallback));
    if (Action->toolTip().isEmpty() || Action->toolTip() == Action->text()) Action->setToolTip(Action->iconText());
  };
  glyph(RotateCWButton, "object-rotate-right", QStyle::SP_CustomBase);
  glyph(RotateCCWButton, "object-rotate-left", QStyle::SP_CustomBase);
  glyph(ZoomInButton, "zoom-in", QStyle::SP_CustomBase);
  glyph(ZoomOutButton, "zoom-out", QStyle::SP_CustomBase);
  glyph(LoadFavorites1, "document-open", QStyle::SP_DialogOpenButton);
  glyph(SaveFavorites1, "document-save", QStyle::SP_DialogSaveButton);
  glyph(AddToFavoritesButton1, "list-add", QStyle::SP_FileDialogNewFolder);
  glyph(ClearAllButton1, "edit-clear-all", QStyle::SP_DialogResetButton);
  glyph(ClearSelectionButton1, "list-remove", QStyle::SP_DialogDiscardButton);
  glyph(SpeedButton1, "go-up", QStyle::SP_ArrowUp);
  glyph(SpeedButton2, "go-down", QStyle::SP_ArrowDown);
  glyph(Editor1, "accessories-text-editor", QStyle::SP_FileDialogDetailedView);
  glyph(Search1, "edit-find", QStyle::SP_FileDialogContentsView);
  glyph(BrowseAll1, "view-list-icons", QStyle::SP_FileDialogListView);
  glyph(Reload1, "view-refresh", QStyle::SP_BrowserReload);

  auto* top = addToolBar(QStringLiteral("ToolBar3"));
  top->addAction(RotateCWButton);
  top->addAction(RotateCCWButton);
  top->addWidget(ZoomComboBox);
  top->addAction(ZoomInButton);
  top->addAction(ZoomOutButton);
  GoToButton1 = new QToolButton(this);
  GoToButton1->setObjectName(QStringLiteral("GoToButton1"));
  GoToButton1->setText(QStringLiteral("Go To"));
  GoToButton1->setToolTip(QStringLiteral("Image Windows to Full Screen / Normal View"));
  GoToButton1->setIcon(ThemeIcon("view-fullscreen", QStyle::SP_TitleBarMaxButton));
  GoToButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  top->addWidget(GoToButton1);
  addToolBarBreak();
  auto* second = addToolBar(QStringLiteral("ToolBar1"));
  for (QAction* a : {LoadFavorites1, SaveFavorites1, AddToFavoritesButton1, ClearAllButton1, ClearSelectionButton1,
                     SpeedButton1, SpeedButton2})
    second->addAction(a);
  addToolBarBreak();
  auto* bottom = addToolBar(QStringLiteral("ToolBar2"));
  for (QAction* a : {Editor1, Search1, BrowseAll1, Reload1}) bottom->addAction(a);
  for (QToolBar* bar : {top, second, bottom}) {
    bar->setObjectName(bar->windowTitle());
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(LoadFavorites1);
  file->addAction(SaveFavorites1);
  QMenu* openWith = file->addMenu(QStringLiteral("Open With"));
  for (QAction* a : OpenWithProgram) openWith->addAction(a);
  openWith->addAction(ChooseExternalPrograms1);
  file->addAction(FileExitItem);
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  for (QAction* a : {Editor1, Search1, Quobbin1, Options1}) tools->addAction(a);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("Check for Updates.."), [] { CheckforUpdates1Click(SuiteVersion); });
  help->addAction(QStringLiteral("Follow us on Facebook"), [] { FollowusonFacebook1Click(); });
  help->addAction(QStringLiteral("Follow us on Twitter"), [] { FollowusonTwitter1Click(); });
  help->addAction(QStringLiteral("Viewer Help"), QKeySequence(Qt::Key_F1), [] { ViewerHelp1Click(); });
  help->addAction(About1);

  PopupMenu1 = new QMenu(this);
  QMenu* goTo = PopupMenu1->addMenu(QStringLiteral("Go To"));
  GoTo1 = goTo->menuAction();
  GoTo1->setObjectName(QStringLiteral("GoTo1"));
  goTo->addAction(ImageWindowstoFullScreen1);
  goTo->addAction(RestoreSavedPositions1);
  goTo->addAction(RestoreDefaultPositions1);
  PopupMenu1->addAction(BrowseAll1);
  PopupMenu1->addAction(Reload1);
  PopupMenu1->addAction(SelectAll1);
  JvListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(JvListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(JvListBox1->mapToGlobal(p)); });
  PopupMenu2 = new QMenu(this);
  PopupMenu2->addAction(ImageWindowstoFullScreen2);
  PopupMenu2->addAction(RestoreSavedPositions2);
  PopupMenu2->addAction(RestoreDefaultPositions2);
  connect(GoToButton1, &QToolButton::clicked, this, [this] { PopupMenu2->popup(QCursor::pos()); });
  addAction(ImageWindowstoFullScreen1);
  ImageWindowstoFullScreen1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  ImageWindowstoFullScreen1->setShortcutContext(Qt::WidgetShortcut);

  auto on = [this](QAction* a, void (TTesselineMain::*Slot)()) {
    connect(a, &QAction::triggered, this, [this, Slot] { (this->*Slot)(); });
  };
  on(RotateCWButton, &TTesselineMain::RotateCWButtonClick);
  on(RotateCCWButton, &TTesselineMain::RotateCCWButtonClick);
  on(ZoomInButton, &TTesselineMain::ZoomInButtonClick);
  on(ZoomOutButton, &TTesselineMain::ZoomOutButtonClick);
  connect(ZoomComboBox, &QComboBox::textActivated, this, [this] { ZoomComboBoxChange(); });
  on(LoadFavorites1, &TTesselineMain::LoadFavorites1Click);
  on(SaveFavorites1, &TTesselineMain::SaveFavorites1Click);
  on(AddToFavoritesButton1, &TTesselineMain::AddToFavoritesButton1Click);
  on(ClearAllButton1, &TTesselineMain::ClearAllButton1Click);
  on(ClearSelectionButton1, &TTesselineMain::ClearSelectionButton1Click);
  connect(SpeedButton1, &QAction::triggered, this, [this] {
    if (JvListBox1->SelCount() > 0) JvListBox1->MoveSelectedUp();
    UpdateCaption();
  });
  connect(SpeedButton2, &QAction::triggered, this, [this] {
    if (JvListBox1->SelCount() > 0) JvListBox1->MoveSelectedDown();
    UpdateCaption();
  });
  on(Editor1, &TTesselineMain::Editor1Click);
  on(Search1, &TTesselineMain::Search1Click);
  // The check is the state before the click: the action's own toggle is undone
  // and the command sets it.
  connect(BrowseAll1, &QAction::triggered, this, [this] {
    BrowseAll1->setChecked(!BrowseAll1->isChecked());
    BrowseAll1Click();
  });
  on(Reload1, &TTesselineMain::Reload1Click);
  on(SelectAll1, &TTesselineMain::SelectAll1Click);
  on(ChooseExternalPrograms1, &TTesselineMain::ChooseExternalPrograms1Click);
  connect(FileExitItem, &QAction::triggered, this, [this] { close(); });
  connect(Quobbin1, &QAction::triggered, this,
          [this] { Quobbin1Click(QStringLiteral("Tesseline Viewer"), [this] { close(); }); });
  connect(Options1, &QAction::triggered, this, [this] {
    if (OptionsForm) OptionsForm->exec();
  });
  connect(About1, &QAction::triggered, this, [this] {
    // The suite's readme covers this program too; it has none of its own.
    TSuiteAboutBox box(QStringLiteral("Orlenta Tesseline Viewer 6.19"), QStringLiteral("Readme_Viewer.txt"), this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.exec();
  });
  on(ImageWindowstoFullScreen1, &TTesselineMain::ImageWindowstoFullScreen1Click);
  connect(ImageWindowstoFullScreen2, &QAction::triggered, this, [this] {
    ImageWindowstoFullScreen1->setChecked(!ImageWindowstoFullScreen1->isChecked());
    ImageWindowstoFullScreen1Click();
  });
  on(RestoreSavedPositions1, &TTesselineMain::RestoreSavedPositions1Click);
  on(RestoreSavedPositions2, &TTesselineMain::RestoreSavedPositions1Click);
  on(RestoreDefaultPositions1, &TTesselineMain::RestoreDefaultPositions1Click);
  on(RestoreDefaultPositions2, &TTesselineMain::RestoreDefaultPositions1Click);

  // At start only what needs no list and no image window is live.
  for (QAction* a : {SaveFavorites1, ClearAllButton1, ClearSelectionButton1, SpeedButton1, SpeedButton2, Editor1,
                     Search1, BrowseAll1, Reload1, SelectAll1})
    a->setEnabled(false);
  EnableWindowCommands(false);
}

// ---- Image windows ------------------------------------------------------------

TScreenLayout TTesselineMain::Screens() const {
  if (ScreenSource) return ScreenSource();
  TScreenLayout layout;
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  for (int i = 0; i < screens.size(); ++i) {
    layout.Screens.push_back(screens[i]->geometry());
    if (screens[i] == primary) layout.Primary = i;
  }
  return layout;
}

TScreenForm* TTesselineMain::GetScreenForm(int32_t N) {
  TScreenForm*& f = fScreens[size_t(N - 1)];
  if (!f) f = new TScreenForm(N, this);
  return f;
}

void TTesselineMain::ForShowing(const std::function<void(TScreenForm&)>& Step) {
  for (TScreenForm* f : fScreens)
    if (f && f->isVisible()) Step(*f);
}

void TTesselineMain::EnableWindowCommands(bool Enabled) {
  for (QAction* a : {ImageWindowstoFullScreen1, ImageWindowstoFullScreen2, RestoreSavedPositions1,
                     RestoreSavedPositions2, RestoreDefaultPositions1, RestoreDefaultPositions2, GoTo1, ZoomInButton,
                     ZoomOutButton, RotateCWButton, RotateCCWButton})
    a->setEnabled(Enabled);
  GoToButton1->setEnabled(Enabled);
  ZoomComboBox->setEnabled(Enabled);
}

String TTesselineMain::EntryPath(const String& Entry) {
  const qsizetype bar = Entry.indexOf(u'|');
  return bar < 0 ? Entry : Entry.left(bar);
}

QStringList TTesselineMain::Entries() const { return JvListBox1->ItemsList(); }

void TTesselineMain::AddEntries(const QStringList& Paths) {
  JvListBox1->BeginUpdate();
  for (const String& p : Paths) JvListBox1->Items()->Add(p);
  JvListBox1->EndUpdate();
}

void TTesselineMain::JvListBox1Click() {
  TWaitCursor wait;
  UpdateSelectionControls();
  const int index = JvListBox1->ItemIndex();
  if (index >= 0 && JvListBox1->SelCount() == 1) {
    const String path = EntryPath(JvListBox1->Items()->Get(index));
    const int32_t shown = ImageWindowsShown(int32_t(Screens().Screens.size()));
    for (int32_t n = 1; n <= shown; ++n) GetScreenForm(n)->ShowFile(path);
  }
  bool any = false;
  ForShowing([&](TScreenForm&) { any = true; });
  if (any) EnableWindowCommands(true);
}

// ---- Caption and command states ------------------------------------------------

void TTesselineMain::UpdateCaption() {
  if (JvListBox1->Count() == 0) return;
  setWindowTitle(TesselineTitle + QStringLiteral(" - ") + QString::number(JvListBox1->ItemIndex() + 1) +
                 QStringLiteral(" / ") + QString::number(JvListBox1->Count()));
}

void TTesselineMain::UpdateSelectionControls() {
  const int selected = JvListBox1->SelCount();
  const bool some = selected > 0;
  setWindowTitle(TesselineTitle + QStringLiteral(" - ") + QString::number(some ? JvListBox1->ItemIndex() + 1 : 0) +
                 QStringLiteral(" / ") + QString::number(JvListBox1->Count()));
  for (QAction* a : {ClearSelectionButton1, SpeedButton1, SpeedButton2, Editor1}) a->setEnabled(some);
  Reload1->setEnabled(some && BrowseAll1->isChecked());
  Search1->setEnabled(selected == 1);
}

void TTesselineMain::UpdateListControls() {
  const bool empty = JvListBox1->Count() == 0;
  if (empty) {
    if (BrowseAll1->isChecked() || (VirtualExplorerEasyListview1 && VirtualExplorerEasyListview1->isVisible()))
      BrowseAllOff();
    setWindowTitle(TesselineTitle);
    for (QAction* a : {ClearSelectionButton1, SpeedButton1, SpeedButton2, ClearAllButton1, SelectAll1, BrowseAll1,
                       Reload1, SaveFavorites1, Editor1, Search1})
      a->setEnabled(false);
  } else {
    for (QAction* a : {ClearAllButton1, SelectAll1, SaveFavorites1, BrowseAll1}) a->setEnabled(true);
  }
  BrowseAll1->setChecked(false);
  if (JvListBox1->SelCount() == 1) Search1->setEnabled(true);
}

void TTesselineMain::SortDialogFiles(QStringList& Files) {
  if (Files.size() == 1) return;
  QStringList lower;
  for (const String& f : Files) lower << f.toLower();
  for (qsizetype i = 0; i < Files.size(); ++i)
    for (qsizetype j = i + 1; j < Files.size(); ++j)
      if (QString::compare(lower[j], lower[i], Qt::CaseSensitive) < 0) {
        lower.swapItemsAt(i, j);
        Files.swapItemsAt(i, j);
      }
}

// ---- List commands -------------------------------------------------------------

namespace {

String AddDialogFilter() {
  static const char* const all =
      "*.TIF;*.TIFF;*.FAX;*.G3N;*.G3F;*.XIF;*.GIF;*.JPG;*.JPEG;*.JPE;*.JIF;*.PCX;*.BMP;*.DIB;*.RLE;*.ICO;*.CUR;*.PNG;"
      "*.DCM;*.DIC;*.DICOM;*.V2;*.WMF;*.EMF;*.TGA;*.TARGA;*.VDA;*.ICB;*.VST;*.PIX;*.PXM;*.PPM;*.PGM;*.PBM;*.WBMP;*.JP2;"
      "*.J2K;*.JPC;*.J2C;*.DCX;*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;"
      "*.SR2;*.ARW;*.KDC;*.MEF;*.3FR;*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;"
      "*.RW2;*.RWL;*.IIQ;*.SRW;*.PSD;*.PSB;*.SVG;*.WDP;*.WEBP;*.HDP;*.JXR;*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS";
  static const char* const formats[][2] = {
      {"Tiff (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
      {"CompuServe Bitmap (*.gif)", "*.gif"},
      {"JPEG (*.jpg;*.jpeg;*.jpe;*.jif)", "*.jpg;*.jpeg;*.jpe;*.jif"},
      {"PaintBrush (*.pcx)", "*.pcx"},
      {"Multipage PCX (*.dcx)", "*.dcx"},
      {"Windows Bitmap (*.bmp;*.dib;*.rle)", "*.bmp;*.dib;*.rle"},
      {"Windows Icon (*.ico)", "*.ico"},
      {"Windows Cursor (*.cur)", "*.cur"},
      {"Portable Network Graphics (*.png)", "*.png"},
      {"Windows Metafile (*.wmf)", "*.wmf"},
      {"Enhanced Windows Metafile (*.emf)", "*.emf"},
      {"Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
      {"Photoshop (*.psd;*.psb)", "*.psd;*.psb"},
      {"Scalable Vector Graphics (*.svg)", "*.svg"},
      {"Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)", "*.pxm;*.ppm;*.pgm;*.pbm"},
      {"Wireless Bitmap (*.wbmp)", "*.wbmp"},
      {"JPEG2000 (*.jp2;*.j2k;*.jpc;*.j2c)", "*.jp2;*.j2k;*.jpc;*.j2c"},
      {"DICOM Bitmap (*.dcm;*.dic;*.dicom)", "*.dcm;*.dic;*.dicom"},
      {"Microsoft HD Photo and JPEG XR (*.wdp;*.hdp;*.jxr)", "*.wdp;*.hdp;*.jxr"},
      {"WebP (*.webp)", "*.webp"},
      {"WIC (*.dds;*.heic;*.heif;*.heics;*.avcs;*.heifs)", "*.dds;*.heic;*.heif;*.heics;*.avcs;*.heifs"},
      {"Camera RAW (*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f..)",
       "*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f;*.orf;*.srf;*.mrw;*.dcr;*.bay;*.pef;*.sr2;*.arw;*.kdc;*.mef;"
       "*.3fr;*.k25;*.erf;*.cam;*.cs1;*.dc2;*.dcs;*.fff;*.mdc;*.mos;*.nrw;*.ptx;*.pxn;*.rdc;*.rw2;*.rwl;*.iiq;*.srw"}};
  String filter = QStringLiteral("All Known Image Formats|") + QString::fromLatin1(all);
  for (const auto& f : formats) filter += u'|' + QString::fromLatin1(f[0]) + u'|' + QString::fromLatin1(f[1]);
  return filter;
}

}  // namespace

void TTesselineMain::AddToFavoritesButton1Click() {
  TFileDialogOptions options;
  options.Title = QStringLiteral("Add Selected Files in to List");
  options.Filter = AddDialogFilter();
  options.AllowMultiSelect = true;
  QStringList files;
  if (ExecuteOpenDialog(options, files) && !files.isEmpty()) {
    TWaitCursor wait;
    SortDialogFiles(files);
    AddEntries(files);
    ClearAllButton1->setEnabled(true);
  }
  UpdateCaption();
  UpdateListControls();
}

void TTesselineMain::LoadFavorites1Click() {
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Favorites (*.VFL)|*.VFL");
  options.DefaultExt = QStringLiteral("*.VFL");
  QStringList files;
  if (ExecuteOpenDialog(options, files) && !files.isEmpty()) {
    TWaitCursor wait;
    QStringList lines;
    String error;
    if (ReadHandOverFile(files.first(), lines, &error))
      AddEntries(lines);
    else
      MessageDlg(error, mtError, {mbOK});
  }
  UpdateCaption();
  UpdateListControls();
}

void TTesselineMain::SaveFavorites1Click() {
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Favorites (*.VFL)|*.VFL");
  options.DefaultExt = QStringLiteral("*.VFL");
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  String error;
  if (!WriteHandOverFile(options.FileName, Entries(), &error)) MessageDlg(error, mtError, {mbOK});
}

void TTesselineMain::ClearAllButton1Click() {
  JvListBox1->Items()->Clear();
  UpdateListControls();
}

void TTesselineMain::ClearSelectionButton1Click() {
  JvListBox1->DeleteSelected();
  if (JvListBox1->Count() > 0) {
    const int index = std::clamp(JvListBox1->ItemIndex(), 0, JvListBox1->Count() - 1);
    JvListBox1->SetSelected(index, true);
  }
  UpdateCaption();
  UpdateListControls();
}

void TTesselineMain::SelectAll1Click() {
  JvListBox1->SelectAll();
  UpdateSelectionControls();
  UpdateCaption();
}

// ---- Browse All ---------------------------------------------------------------

void TTesselineMain::BuildBrowseAllView() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(JvListBox1);
  VirtualExplorerEasyListview1 = new TVirtualExplorerEasyListview(Splitter1);
  auto* v = VirtualExplorerEasyListview1;
  v->setObjectName(QStringLiteral("VirtualExplorerEasyListview1"));
  Splitter1->addWidget(v);
  Splitter1->setStretchFactor(0, 1);
  v->hide();
  v->resize(248, v->height());
  // A picker only: nothing in it renames, deletes, pastes, opens or reads a
  // folder again.
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->OnShellNotify = [](TVirtualExplorerEasyListview*, bool& Handled) { Handled = true; };
  v->OnItemSelectionChanged = [this](TVirtualExplorerEasyListview*) { VirtualExplorerEasyListview1ItemSelectionChanged(); };
  v->OnKeyAction = [this](TVirtualExplorerEasyListview*, int Key, Qt::KeyboardModifiers Shift, bool& Handled) {
    const bool ctrlAlone = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (Key) {
      case Qt::Key_F2:
      case Qt::Key_F5:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Delete:
      case Qt::Key_Backspace:
        Handled = true;
        return;
      default:
        break;
    }
    if (ctrlAlone && (Key == Qt::Key_C || Key == Qt::Key_X || Key == Qt::Key_V)) {
      Handled = true;
    } else if (ctrlAlone && Key == Qt::Key_F) {
      ImageWindowstoFullScreen1->setChecked(!ImageWindowstoFullScreen1->isChecked());
      ImageWindowstoFullScreen1Click();
      Handled = true;
    }
    // Moving keys change the selection, which shows the image (below).
  };
  setCentralWidget(Splitter1);
}

void TTesselineMain::FillBrowseAllView() {
  TWaitCursor wait;
  QStringList paths;
  for (int i = 0; i < JvListBox1->Count(); ++i)
    if (JvListBox1->Selected(i)) paths << EntryPath(JvListBox1->Items()->Get(i));
  // Paths that no longer lead to a file are left out without a word.
  VirtualExplorerEasyListview1->SetCustomItems(paths);
  VirtualExplorerEasyListview1->SetView(elsThumbnail);
}

void TTesselineMain::BrowseAll1Click() {
  if (BrowseAll1->isChecked()) {
    BrowseAllOff();
    return;
  }
  SelectAll1Click();
  TesselineMainOrgWidth = width();
  TesselineMainOrgHeight = height();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available height is the screen's without the panels (taskbars).
    const QRect area = screen->availableGeometry();
    resize(screen->geometry().width(), area.height());
  }
  VirtualExplorerEasyListview1->show();
  Splitter1->setSizes({width() - width() / 2, width() / 2});
  repaint();
  FillBrowseAllView();
  BrowseAll1->setChecked(true);
  Reload1->setEnabled(true);
}

void TTesselineMain::BrowseAllOff() {
  if (TesselineMainOrgWidth > 0 && TesselineMainOrgHeight > 0) resize(TesselineMainOrgWidth, TesselineMainOrgHeight);
  VirtualExplorerEasyListview1->hide();
  BrowseAll1->setChecked(false);
  Reload1->setEnabled(false);
}

void TTesselineMain::Reload1Click() {
  if (!BrowseAll1->isChecked() || JvListBox1->SelCount() == 0) return;
  SelectAll1Click();
  FillBrowseAllView();
}

void TTesselineMain::VirtualExplorerEasyListview1ItemSelectionChanged() {
  const String path = VirtualExplorerEasyListview1->SelectedPath();
  if (path.isEmpty() || !IECanReadFile(path, false)) return;
  int found = -1;
  for (int i = 0; i < JvListBox1->Count() && found < 0; ++i)
    if (JvListBox1->Items()->Get(i).startsWith(path, Qt::CaseSensitive)) found = i;
  // No entry spelled like the thumbnail's path: the list keeps its selection.
  if (found < 0) return;
  JvListBox1->ClearSelection();
  JvListBox1->SetItemIndex(found);
  JvListBox1->SetSelected(found, true);
  JvListBox1Click();
  JvListBox1->SetTopIndex(found);
}

// ---- Hand-over -----------------------------------------------------------------

void TTesselineMain::OpenArguments(const QStringList& Arguments) {
  QStringList paths;
  for (const String& a : Arguments)
    if (a != QStringLiteral("/portable") && CanShow(a)) paths << QFileInfo(a).absoluteFilePath();
  AddEntries(paths);
  UpdateCaption();
  UpdateListControls();
}

void TTesselineMain::WatchHandOverFolder() {
  // A writer may create the file and fill it later: only its close after
  // writing (or its rename into place) says that it is whole.
  fNotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fNotifyFd < 0) return;
  if (::inotify_add_watch(fNotifyFd, QFile::encodeName(SettingsFolder()).constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    ::close(fNotifyFd);
    fNotifyFd = -1;
    return;
  }
  fNotifier = new QSocketNotifier(fNotifyFd, QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, [this] { ReadHandOverNotices(); });
}

void TTesselineMain::ReadHandOverNotices() {
  alignas(inotify_event) char buffer[4096];
  bool ours = false;
  for (;;) {
    const ssize_t n = ::read(fNotifyFd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0 && String::fromLocal8Bit(e->name) == TesselineViewerFilesName) ours = true;
      at += ssize_t(sizeof(inotify_event)) + ssize_t(e->len);
    }
  }
  if (ours && fShown) LoadHandOverList(true);
}

void TTesselineMain::LoadHandOverList(bool Closed) {
  const String name = HandOverFileName();
  const QFileInfo before(name);
  // Without the system's notice, a file still changing may still be written.
  const bool settled = before.exists() && before.size() > 0 &&
                       (Closed || before.lastModified().msecsTo(QDateTime::currentDateTime()) >= HandOverSettleMs) &&
                       !HandOverFileInUse(name);
  // The file is claimed under a name of its own before it is read, so that a
  // list written meanwhile goes to a new file and is never deleted unread;
  // what could not be read goes back (or, when a new list took the name,
  // stays claimed for the next look).
  const String claimed = HandOverClaimName(name);
  const auto take = [&](const String& File) {
    QStringList lines;
    if (!ReadHandOverFile(File, lines)) return false;
    QFile::remove(File);
    QStringList readable;
    for (const String& l : lines)
      if (CanShow(l)) readable << l;
    AddEntries(readable);
    return true;
  };
  if (QFileInfo::exists(claimed)) take(claimed);
  if (settled && ClaimHandOverFile(name) && !take(claimed))
    RenameNoReplace(claimed, name);
  UpdateCaption();
  UpdateListControls();
}

// ---- Window events -------------------------------------------------------------

void TTesselineMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (fShown) return;
  fShown = true;
  IEGetGlobalSettings()->SetDefMinFileSize(268435456);
  UpdateCaption();
  ZoomComboBox->setCurrentIndex(0);
  if (QFileInfo::exists(IniFileName())) ReadFromAppStorage();
  fHandOverTimer->start();
  // A list left for this program first, then this start's own files, taken
  // directly: they must not depend on a settings folder that can be written.
  LoadHandOverList();
  OpenArguments(fArguments);
  for (int n = 1; n <= ImageWindowCount; ++n) GetScreenForm(n);
}

void TTesselineMain::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
    bool any = false;
    ForShowing([&](TScreenForm&) { any = true; });
    if (any) EnableWindowCommands(true);
  }
}

void TTesselineMain::closeEvent(QCloseEvent* Event) {
  QMainWindow::closeEvent(Event);
  FormDestroy();
}

void TTesselineMain::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TTesselineMain::dropEvent(QDropEvent* Event) {
  QStringList paths;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile() && CanShow(url.toLocalFile())) paths << url.toLocalFile();
  AddEntries(paths);
  UpdateCaption();
  UpdateListControls();
  Event->acceptProposedAction();
}

bool TTesselineMain::eventFilter(QObject* Watched, QEvent* Event) { return QMainWindow::eventFilter(Watched, Event); }

// ---- Settings and the end ----------------------------------------------------------

// Settings are written at the end, when the user is about to lose the window:
// a write that failed is said once, in a box, not on a terminal no one reads.
void TTesselineMain::ReportSettingsNotSaved(const TAppIniFileStorage& Ini) {
  if (fSettingsFailureShown) return;
  fSettingsFailureShown = true;
  // The storage's own text names the file; the save's says why it failed.
  const String& save = LastSafeSaveFailure();
  const String why = save.contains(Ini.FileName()) ? save : Ini.LastError();
  MessageDlg(QStringLiteral("\n\rSorry, the settings were not saved: ") + why, mtError, {mbOK});
}

void TTesselineMain::ReadFromAppStorage() {
  TAppIniFileStorage ini(IniFileName());
  for (int n = 1; n <= 9; ++n) {
    QAction* a = OpenWithProgram[size_t(n - 1)];
    a->setText(ini.ReadString(Section(), QStringLiteral("OpenWithProgram%1_Caption").arg(n), a->text()));
    a->setEnabled(ini.ReadBoolean(Section(), QStringLiteral("OpenWithProgram%1_Enabled").arg(n), a->isEnabled()));
  }
}

void TTesselineMain::WriteToAppStorage() {
  TAppIniFileStorage ini(IniFileName());
  ini.BeginUpdate();
  for (int n = 1; n <= 9; ++n) {
    QAction* a = OpenWithProgram[size_t(n - 1)];
    ini.WriteString(Section(), QStringLiteral("OpenWithProgram%1_Caption").arg(n), a->text());
    ini.WriteBoolean(Section(), QStringLiteral("OpenWithProgram%1_Enabled").arg(n), a->isEnabled());
  }
  if (!ini.EndUpdate()) ReportSettingsNotSaved(ini);
}

void TTesselineMain::ImageWindowsReadFromAppStorage() {
  TAppIniFileStorage ini(IniFileName());
  for (int n = 1; n <= ImageWindowCount; ++n) {
    TImagePlacement& p = Placement[size_t(n - 1)];
    const String f = QStringLiteral("Form%1").arg(n);
    p.Width = ini.ReadInteger(Section(), f + QStringLiteral("Width"), p.Width);
    p.Height = ini.ReadInteger(Section(), f + QStringLiteral("Height"), p.Height);
    p.Left = ini.ReadInteger(Section(), f + QStringLiteral("Left"), p.Left);
    p.Top = ini.ReadInteger(Section(), f + QStringLiteral("Top"), p.Top);
  }
}

void TTesselineMain::ImageWindowsWriteToAppStorage() {
  TAppIniFileStorage ini(IniFileName());
  ini.BeginUpdate();
  for (int n = 1; n <= ImageWindowCount; ++n) {
    const TImagePlacement& p = Placement[size_t(n - 1)];
    const String f = QStringLiteral("Form%1").arg(n);
    ini.WriteInteger(Section(), f + QStringLiteral("Width"), p.Width);
    ini.WriteInteger(Section(), f + QStringLiteral("Height"), p.Height);
    ini.WriteInteger(Section(), f + QStringLiteral("Left"), p.Left);
    ini.WriteInteger(Section(), f + QStringLiteral("Top"), p.Top);
  }
  if (!ini.EndUpdate()) ReportSettingsNotSaved(ini);
}

void TTesselineMain::FormDestroy() {
  if (fDestroyed) return;
  fDestroyed = true;
  if (fHandOverTimer) fHandOverTimer->stop();
  if (BrowseAll1 && BrowseAll1->isChecked()) BrowseAllOff();
  for (TScreenForm* f : fScreens)
    if (f) {
      f->StorePlacement();
      f->hide();
    }
  CreateSettingsFolders();
  ImageWindowsWriteToAppStorage();
  WriteToAppStorage();
  const TPortableFolders folders{ProgramFolder(), SettingsFolder()};
  if (!PortableCopyBackApplies(folders, fArguments)) return;
  String error;
  if (!PortableCopyBack(folders, OtherSuiteProgramRunning(), &error)) MessageDlg(error, mtWarning, {mbOK});
}
