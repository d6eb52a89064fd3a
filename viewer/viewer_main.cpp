// The Viewer's main window: building, first showing, browsing, the filter,
// the tabs and the end.
#include "viewer/viewer_main.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/text_encoding.h"
#include "platform/widgets/base/forms.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/change_notifier.h"
#include "platform/widgets/shell/file_operations.h"
#include "platform/widgets/shell/shell_address_box.h"
#include "platform/widgets/shell/shell_entry.h"
#include "platform/widgets/shell/shell_toolbar.h"
#include "platform/widgets/shell/shell_views.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/about_box.h"
#include "suite/portable_mode.h"
#include "suite/suite_folders.h"
#include "viewer/column_states.h"
#include "viewer/core/photo_marks.h"
#include "viewer/core/preview_load.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"
#include "viewer/info/rename_selected_form.h"
#include "viewer/core/program_hand_over.h"
#include "viewer/file_filter.h"
#include "viewer/core/preview_rules.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The programs whose settings share the Viewer's folder.
const QStringList& SiblingPrograms() {
  static const QStringList l{"Velora", "Editor", "Search", "TesselineViewer"};
  return l;
}

bool SiblingRunning() { return AnySuiteProgramRunning(SiblingPrograms()); }

TPortableFolders PortableFolders() { return {ProgramFolder(), SettingsFolder()}; }

}  // namespace

bool IsDamagedSettingsFile(const String& FileName) {
  QFile f(FileName);
  if (!f.exists()) return false;
  // Larger than any settings file of ours, or not readable: not one.
  if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = f.readAll();
  if (bytes.contains('\0') && !(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) return true;
  const String text = DecodeText(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  for (const String& raw : text.split(u'\n')) {
    const String line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) continue;
    if (line.contains(u'=') && !line.startsWith(u'=') && !line.contains(QChar(0))) continue;
    return true;
  }
  return false;
}

int PreviewWidthForScreen(int ScreenWidth) {
  static const std::pair<int, int> table[] = {{1024, 500}, {1152, 506}, {1280, 510}, {1400, 510}, {1440, 510},
                                              {1600, 512}, {1680, 508}, {1920, 508}, {2048, 508}, {2560, 508}};
  for (const auto& [width, less] : table)
    if (ScreenWidth == width) return width - less;
  return ScreenWidth / 2;
}

String SelectionStatusText(int Count, int64_t Bytes) {
  return QStringLiteral("Selected: ") + QString::number(Count) + QStringLiteral(" (") + FormatByteSize(Bytes, sfAuto, 2) +
         u')';
}

int CompareNamePrefix(const String& Typed, const String& Name, int Count) {
  return QString::compare(Typed.left(Count), Name.left(Count), Qt::CaseInsensitive);
}

// ---- Folder size --------------------------------------------------------------

TFolderSizer::~TFolderSizer() { Cancel(); }

void TFolderSizer::Cancel() {
  ++fTicket;
  if (fCancel) fCancel->store(true);
  if (fWorker.joinable()) fWorker.join();
  fCancel.reset();
}

void TFolderSizer::Start(const String& Folder) {
  Cancel();
  const uint64_t ticket = fTicket;
  fCancel = std::make_shared<std::atomic<bool>>(false);
  fWorker = std::thread([this, Folder, ticket, cancel = fCancel] {
    int64_t bytes = 0;
    int files = 0;
    String error;
    EnumerateShellFolder(
        Folder, TShellEnumKinds::FoldersAndFiles, *cancel, 512,
        [&](std::vector<TShellEntry>&& Batch) {
          for (const TShellEntry& e : Batch)
            if (!e.IsFolder) {
              bytes += e.Size;
              ++files;
            }
        },
        error);
    if (cancel->load()) return;
    // Cancel joins this thread before the sizer goes, so the queued call
    // never reaches a destroyed object; a stale ticket drops the result.
    QMetaObject::invokeMethod(
        this,
        [this, Folder, bytes, files, ticket] {
          if (ticket == fTicket && Done) Done(Folder, bytes, files);
        },
        Qt::QueuedConnection);
  });
}

// ---- Construction -----------------------------------------------------------------

TMainForm1::TMainForm1(const QStringList& Arguments, QWidget* Parent) : QMainWindow(Parent), fArguments(Arguments) {
  setObjectName(QStringLiteral("MainForm1"));
  setWindowTitle(ViewerTitle);
  // The settings folders, then the portable copies.
  CreateSettingsFolders();
  fPortable = fArguments.size() == 1 && fArguments[0] == QStringLiteral("/portable");
  {
    String error;
    if (!PortableCopyIn(PortableFolders(), fPortable, SiblingRunning(), &error) && !error.isEmpty())
      MessageDlg(error, mtWarning, {mbOK});
  }
  // A Viewer.ini that is not a settings file gives the defaults; it stays
  // as it is until the program saves its options in its place.
  fViewerIniDamaged = IsDamagedSettingsFile(SettingsFile(ViewerIniName));
  fViewerIni = std::make_unique<TAppIniFileStorage>(fViewerIniDamaged ? String() : SettingsFile(ViewerIniName));
  // The same for the column states: a damaged file is not read.
  fColumnStatesDamaged = IsDamagedSettingsFile(SettingsFile(ColumnStatesFileName));
  fColumnStates = std::make_unique<TMemIniFile>(fColumnStatesDamaged ? String() : SettingsFile(ColumnStatesFileName));
  fOperations = new TShellFileOperations(this);
  fOperations->OnFinished = [this](const TFileOpResult& Result) { OperationFinished(Result); };
  fSizer = new TFolderSizer(this);
  fSizer->Done = [this](const String& Folder, int64_t Bytes, int) {
    if (Folder != VirtualExplorerListview1->RootFolder()) return;
    fDirectorySize = FormatByteSize(Bytes, FSizeFormat, 2);
    StatusBar1->SetPanelText(1, QStringLiteral("Total Objects: ") + fObjects + QStringLiteral(" (") + fDirectorySize + u')');
  };
  fMarks = std::make_unique<TPhotoMarksCache>();
  // Images larger than this are kept in a temporary file rather than in
  // memory; ordinary photographs stay in memory. A container takes the
  // threshold when it is made, so it is set before the window makes the
  // preview's.
  IEGetGlobalSettings()->SetDefMinFileSize(ViewerMinFileSize);
  BuildWindow();
  // The options window comes second and reads Viewer.ini, once.
  fOptions = std::make_unique<TViewerOptions>(fViewerIniDamaged ? nullptr : fViewerIni.get(), fPortable, this);
  fOptions->OnExitRequest = [this] { Exit1Click(); };
  fOptions->OnSaved = [this](bool Ok, const String& Error) {
    if (!Ok && !fViewerIniDamaged) ReportSaveError(ViewerIniName, Error);
    ApplyOptionEffects();
  };
  fOptions->OnChanged = [this] { ApplyOptionEffects(); };
  fOptions->OnOkAndSave = [this] {
    String error;
    if (!VirtualShellMRU1.SaveToFile(SettingsFile(ViewerMRUName), error)) ReportSaveError(ViewerMRUName, error);
  };
  ConnectOptionHandlers();
  SetStyle(fOptions->Value(QStringLiteral("StyleComboBox")).toInt());
}

TMainForm1::~TMainForm1() {
  // The companion windows go first: they reach into the lists.
  fCompanions.reset();
  fFullScreenHost.reset();
  // The views must not call back into a window half gone.
  fSizer->Cancel();
  VirtualExplorerListview1->Model().OnEnumFinished = nullptr;
  VirtualExplorerListview1->Model().OnEnumFolder = nullptr;
  VirtualExplorerListview1->OnEdited = nullptr;
  VirtualExplorerListview1->OnRootChanging = nullptr;
  VirtualExplorerListview1->OnSelectionChanged = nullptr;
  VirtualExplorerListview1->OnItemDblClick = nullptr;
  VirtualExplorerTreeview1->OnEdited = nullptr;
  VirtualExplorerTreeview1->OnChange = nullptr;
  VirtualExplorerCombobox1->OnPathChosen = nullptr;
  VirtualExplorerCombobox1->OnFileChosen = nullptr;
  VirtualShellToolbar1->OnCreateButtons = nullptr;
  fOperations->OnFinished = nullptr;
  if (fOptions) fOptions->OnChanged = nullptr;
  VirtualExplorerEasyListview1->OnEnumFinished = nullptr;
  VirtualExplorerEasyListview1->OnItemSelectionChanged = nullptr;
  VirtualExplorerEasyListview1->OnItemDblClick = nullptr;
  VirtualExplorerEasyListview1->OnItemThumbnailDraw = nullptr;
  VirtualExplorerEasyListview1->OnShellNotify = nullptr;
  VirtualExplorerEasyListview1->Model().OnEnumFolder = nullptr;
  VirtualExplorerListview1->removeEventFilter(this);
  Image1->removeEventFilter(this);
  // The views go with the window's children; their signals must not reach
  // a window whose own members are gone.
  disconnect(VirtualExplorerListview1, nullptr, this, nullptr);
  disconnect(TabControl1, nullptr, this, nullptr);
}

namespace {

QAction* MakeAction(QObject* Owner, const char* Name, const String& Caption, const QKeySequence& Keys = {}) {
  auto* a = new QAction(Caption, Owner);
  a->setObjectName(QString::fromLatin1(Name));
  if (!Keys.isEmpty()) a->setShortcut(Keys);
  return a;
}

}  // namespace

void TMainForm1::BuildMenus() {
  auto act = [this](const char* Name, const String& Caption, const QKeySequence& Keys, void (TMainForm1::*Handler)()) {
    QAction* a = MakeAction(this, Name, Caption, Keys);
    connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    addAction(a);  // shortcuts work wherever the focus is in the window
    return a;
  };
  Back1 = act("Back1", QStringLiteral("Back"), QKeySequence(Qt::ALT | Qt::Key_Left), &TMainForm1::Back1Click);
  Forward1 = act("Forward1", QStringLiteral("Forward"), QKeySequence(Qt::ALT | Qt::Key_Right), &TMainForm1::Forward1Click);
  UpFolder1 = act("UpFolder1", QStringLiteral("Up"), QKeySequence(Qt::ALT | Qt::Key_Up), &TMainForm1::UpFolder1Click);
  Options1 = act("Options1", QStringLiteral("Options"), {}, &TMainForm1::Options1Click);
  About1 = act("About1", QStringLiteral("About"), {}, &TMainForm1::About1Click);
  Exit1 = act("Exit1", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_F4), &TMainForm1::Exit1Click);
  Cut1 = act("Cut1", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), &TMainForm1::CutToolButton1Click);
  Copy1 = act("Copy1", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), &TMainForm1::CopyToolButton2Click);
  Paste1 = act("Paste1", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), &TMainForm1::PasteToolButton3Click);
  Delete1 = act("Delete1", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), &TMainForm1::Delete1Click);
  // Shift+Del deletes for good, after its own question.
  QAction* forGood = MakeAction(this, "DeletePermanently1", QStringLiteral("Delete for Good"),
                                QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  connect(forGood, &QAction::triggered, this, [this] { DeleteSelection(true); });
  addAction(forGood);
  Rename1 = act("Rename1", QStringLiteral("Rename"), QKeySequence(Qt::Key_F2), &TMainForm1::Rename1Click);
  SelectAll1 = act("SelectAll1", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm1::SelectAll1Click);
  DeselectAll1 = act("DeselectAll1", QStringLiteral("Deselect All"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D),
                     &TMainForm1::DeselectAll1Click);
  InvertSelection1 = act("InvertSelection1", QStringLiteral("Invert Selection"), QKeySequence(Qt::CTRL | Qt::Key_I),
                         &TMainForm1::InvertSelection1Click);
  Folder1 = act("Folder1", QStringLiteral("Folder"), {}, &TMainForm1::Folder1Click);
  Properties1 = act("Properties1", QStringLiteral("Properties"), {}, &TMainForm1::Properties1Click);
  OpenFileExplorerHere1 = act("OpenFileExplorerHere1", QStringLiteral("Open File Explorer Here"), {},
                              &TMainForm1::OpenFileExplorerHere1Click);
  Refresh1 = act("Refresh1", QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), &TMainForm1::Refresh1Click);
  AddShellToolBarButton = act("AddShellToolBarButton", QStringLiteral("Add &Button"), {},
                              &TMainForm1::AddShellToolBarButtonClick);
  AddShellToolBarButton->setToolTip(QStringLiteral("Add Shell ToolBar Buttons from Selected Folder"));
  RemoveShellToolBarButtons = act("RemoveShellToolBarButtons", QStringLiteral("&Remove Button"), {},
                                  &TMainForm1::RemoveShellToolBarButtonsClick);
  RemoveShellToolBarButtons->setToolTip(QStringLiteral("Remove Shell ToolBar Buttons One by One"));
  RemoveAllButtons1 = act("RemoveAllButtons1", QStringLiteral("&Remove All Buttons"),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), &TMainForm1::RemoveAllButtons1Click);
  ModeSwitch1 = act("ModeSwitch1", QStringLiteral("Switch Mode"), QKeySequence(Qt::Key_F12), &TMainForm1::ModeSwitch1Execute);
  ModeSwitch2 = act("ModeSwitch2", QStringLiteral("Switch Focus"), QKeySequence(Qt::Key_F11), &TMainForm1::ModeSwitch2Execute);
  ExpandedView1 = act("ExpandedView1", QStringLiteral("Expanded View"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_X),
                      &TMainForm1::ExpandedView2Click);
  ExpandedView1->setCheckable(true);
  RotateCW1 = act("RotateCW1", QStringLiteral("Rotate CW"), QKeySequence(Qt::CTRL | Qt::Key_Period),
                  &TMainForm1::RotateCWButtonClick);
  RotateCCW1 = act("RotateCCW1", QStringLiteral("Rotate CCW"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                   &TMainForm1::RotateCCWButtonClick);
  RotatebyEXIFOrientation1 = act("RotatebyEXIFOrientation1", QStringLiteral("Rotate by EXIF Orientation"),
                                 QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N), &TMainForm1::RotatebyEXIFOrientation1Click);
  NextImage1 = MakeAction(this, "NextImage1", QStringLiteral("Next Image"));
  connect(NextImage1, &QAction::triggered, this, [this] { DisplayNextImageButton1Click(); });
  PreviousImage1 = MakeAction(this, "PreviousImage1", QStringLiteral("Previous Image"));
  connect(PreviousImage1, &QAction::triggered, this, [this] { DisplayPreviousImageButton1Click(); });
  FullScreen1 = MakeAction(this, "FullScreen1", QStringLiteral("Full Screen"));
  connect(FullScreen1, &QAction::triggered, this, [this] { Image1DblClick(); });
  ImageInfo1 = act("ImageInfo1", QStringLiteral("Image Info"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I),
                   &TMainForm1::ImageInfo1Click);
  ImageInfo1->setCheckable(true);  // checked while the panel shows
  ImageInfo1->setToolTip(QStringLiteral("Show Image Info"));
  MultipageView1 = act("MultipageView1", QStringLiteral("Multipage View"), QKeySequence(Qt::CTRL | Qt::Key_M),
                       &TMainForm1::MultipageView1Click);
  Video2 = act("Play3", QStringLiteral("Play"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), &TMainForm1::OpenVideo);
  CompareImages1 = act("CompareImages1", QStringLiteral("Compare Images"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                       &TMainForm1::CompareImages1Click);
  EmailSelected1 = act("EmailSelected1", QStringLiteral("Email Selected"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
                       &TMainForm1::EmailSelected1Click);
  SetImageInfo1 = act("SetImageInfo1", QStringLiteral("Set Image Info"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                      &TMainForm1::SetImageInfo1Click);
  RenameSelected1 = act("RenameSelected1", QStringLiteral("Rename Selected"), QKeySequence(Qt::CTRL | Qt::Key_R),
                        &TMainForm1::RenameSelected1Click);
  AddToFavorites1 = act("AddToFavorites1", QStringLiteral("Add"), QKeySequence(Qt::CTRL | Qt::Key_D),
                        &TMainForm1::AddToFavorites1Click);
  Favorites1 = act("Favorites1", QStringLiteral("Favorites"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                   &TMainForm1::Favorites1Click);
  SetWallpaper1 = MakeAction(this, "SetWallpaper1", QStringLiteral("&Set Wallpaper"));
  SetWallpaper1->setToolTip(QStringLiteral("Set Wallpaper Tiled,Centered or Stretched"));
  SetWallpaper1->setMenu(MakeWallpaperMenu("SetWallpaperMenu", "1"));
  // A click on the tool button pops the arrangements up where the mouse is.
  connect(SetWallpaper1, &QAction::triggered, this, [this] { SetWallpaper1->menu()->popup(QCursor::pos()); });
  // The same arrangements from the File menu, for the list the tab shows.
  SetWallpaper2 = MakeAction(this, "SetWallpaper2", QStringLiteral("Set Wallpaper"));
  SetWallpaper2->setMenu(MakeWallpaperMenu("SetWallpaper2Menu", "2"));
  SetWallpaper2->setEnabled(false);
  GenerateImageInfotoCSV1 = act("GenerateImageInfotoCSV1", QStringLiteral("Generate Image Info to CSV"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &TMainForm1::GenerateImageInfotoCSV1Click);
  SaveFileList1 = act("SaveContent1", QStringLiteral("Generate File Listing"), QKeySequence(Qt::CTRL | Qt::Key_G),
                      &TMainForm1::SaveContent1Click);
  BuildHandOverActions();
  // The suite's common commands.
  ViewerHelp1 = act("ViewerHelp1", QStringLiteral("Viewer Help"), QKeySequence(Qt::Key_F1), &TMainForm1::ViewerHelp1Click);
  CheckforUpdates1 = MakeAction(this, "CheckforUpdates1", QStringLiteral("Check for Updates.."));
  connect(CheckforUpdates1, &QAction::triggered, this, [] { CheckforUpdates1Click(SuiteVersion); });
  FollowusonFacebook1 = MakeAction(this, "FollowusonFacebook1", QStringLiteral("Follow us on Facebook"));
  connect(FollowusonFacebook1, &QAction::triggered, this, [] { FollowusonFacebook1Click(); });
  FollowusonTwitter1 = MakeAction(this, "FollowusonTwitter1", QStringLiteral("Follow us on Twitter"));
  connect(FollowusonTwitter1, &QAction::triggered, this, [] { FollowusonTwitter1Click(); });
  Quobbin1 = MakeAction(this, "Quobbin1", QStringLiteral("Quobbin"));
  connect(Quobbin1, &QAction::triggered, this, [this] { Quobbin1Click(QStringLiteral("Viewer"), [this] { Exit1Click(); }); });

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  QMenu* fileNew = file->addMenu(QStringLiteral("New"));
  fileNew->addAction(Folder1);
  file->addActions({ImageInfo1, MultipageView1, Properties1, SaveFileList1, GenerateImageInfotoCSV1, SetWallpaper2});
  // The external programs the user chose, on the selected image.
  QMenu* openWith = file->addMenu(QStringLiteral("Open With"));
  openWith->setObjectName(QStringLiteral("OpenWith1"));
  for (QAction* a : OpenWithProgram) openWith->addAction(a);
  openWith->addSeparator();
  openWith->addAction(ChooseExternalPrograms1);
  file->addSeparator();
  file->addAction(Exit1);
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("Edit1"));
  edit->addActions({Cut1, Copy1, Paste1, Delete1, Rename1});
  edit->addSeparator();
  edit->addActions({SelectAll1, DeselectAll1, InvertSelection1});
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("View1"));
  view->addActions({ExpandedView1, Refresh1, OpenFileExplorerHere1, ModeSwitch1, ModeSwitch2});
  BuildThumbSizeMenu(view->addMenu(QStringLiteral("Thumbnail Size")));
  QMenu* go = menuBar()->addMenu(QStringLiteral("&Go"));
  go->setObjectName(QStringLiteral("Go1"));
  go->addActions({Back1, Forward1, UpFolder1});
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  tools->addActions({CompareImages1, EmailSelected1, SetImageInfo1, RenameSelected1, AddToFavorites1, Favorites1,
                     SetWallpaper1});
  QMenu* video = tools->addMenu(QStringLiteral("Video"));
  video->setObjectName(QStringLiteral("Video2"));
  video->addAction(Video2);
  RatingMenu = tools->addMenu(QStringLiteral("Rating && Color Labels"));
  RatingMenu->setObjectName(QStringLiteral("RatingMenu"));
  // Ratings 5 to 1 and none, then the five labels and none, on the
  // selection of the list the tab shows.
  bool labels = false;
  for (const TPhotoMarkCommand& c : PhotoMarkCommands()) {
    if (c.IsLabel && !std::exchange(labels, true)) RatingMenu->addSeparator();
    QAction* a = MakeAction(this, c.Name, QString::fromLatin1(c.Caption), QKeySequence(QString::fromLatin1(c.Shortcut)));
    addAction(a);  // the keys work wherever the focus is in the window
    if (c.IsLabel) {
      const String word = QString::fromLatin1(c.Label);
      connect(a, &QAction::triggered, this, [this, word] { ShowMarkResult(SetColorLabel(ActiveSelection(), word)); });
    } else {
      const int value = c.Rating;
      connect(a, &QAction::triggered, this, [this, value] { ShowMarkResult(SetRating(ActiveSelection(), value)); });
    }
    RatingMenu->addAction(a);
  }
  RatingMenu->addSeparator();
  ShowRatingColorLabels1 = MakeAction(this, "ShowRatingColorLabels1", QStringLiteral("Show Rating && Color Labels"));
  ShowRatingColorLabels1->setCheckable(true);
  connect(ShowRatingColorLabels1, &QAction::triggered, this, [this] { ShowRatingColorLabels1Click(); });
  RatingMenu->addAction(ShowRatingColorLabels1);
  // The suite's other programs, on the selection or the folder shown.
  tools->addSeparator();
  tools->addActions({Editor1, TesselineViewer1, Velora1, FileSearch1, Quobbin1});
  tools->addSeparator();
  tools->addAction(Options1);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  help->addActions({ViewerHelp1, CheckforUpdates1, FollowusonFacebook1, FollowusonTwitter1});
  help->addSeparator();
  help->addAction(About1);
}

void TMainForm1::BuildThumbSizeMenu(QMenu* Menu) {
  ThumbSizeMenu = Menu;
  ThumbSizeMenu->setObjectName(QStringLiteral("ThumbSizeMenu"));
  QMenu* predefined = ThumbSizeMenu->addMenu(QStringLiteral("Predefined Size"));
  predefined->setObjectName(QStringLiteral("PredefinedSize1"));
  static const std::pair<int, int> pairs[] = {{60, 70},   {90, 90},   {100, 80},  {110, 70},  {120, 100}, {120, 120},
                                              {150, 150}, {200, 200}, {250, 250}, {300, 300}, {350, 350}, {400, 400},
                                              {450, 450}, {500, 500}, {550, 550}, {600, 600}};
  for (const auto& pair : pairs) {
    const int w = pair.first, h = pair.second;
    // The small sizes read "60 X 70", the square ones "150 x 150".
    const QChar by = w < 150 ? QChar(u'X') : QChar(u'x');
    QAction* a = predefined->addAction(QStringLiteral("%1 %2 %3").arg(w).arg(by).arg(h));
    a->setObjectName(QStringLiteral("N%1%2%3").arg(w).arg(by).arg(h) + QStringLiteral("1"));
    connect(a, &QAction::triggered, this, [this, w, h] { SetThumbnailSize(w, h); });
  }
  // Width and height: one entry per ten pixels from 60 to 600, in six
  // sub-menus of a range each.
  for (const bool width : {true, false}) {
    QMenu* menu = ThumbSizeMenu->addMenu(width ? QStringLiteral("Width") : QStringLiteral("Height"));
    menu->setObjectName(width ? QStringLiteral("ThumbWidth1") : QStringLiteral("ThumbHeight1"));
    static const std::pair<int, int> ranges[] = {{60, 100}, {110, 200}, {210, 300}, {310, 400}, {410, 500}, {510, 600}};
    for (const auto& [from, to] : ranges) {
      if (from == 310) menu->addSeparator();
      QMenu* sub = menu->addMenu(QStringLiteral("%1-%2").arg(from).arg(to));
      for (int v = from; v <= to; v += 10) {
        QAction* a = sub->addAction(QString::number(v));
        const bool hundred = v % 100 == 0 && v >= 200;
        a->setObjectName(QStringLiteral("N%1%2").arg(v).arg(width ? (hundred ? 2 : 1) : (hundred ? 3 : 2)));
        connect(a, &QAction::triggered, this, [this, width, v] {
          width ? SetThumbnailSize(v, 0) : SetThumbnailSize(0, v);
        });
      }
    }
  }
}

void TMainForm1::SetThumbnailSize(int Width, int Height) {
  // The options' track bars count tens of pixels; they keep the size, and
  // Viewer.ini gets it with the other options at the close.
  if (Width > 0) fOptions->SetValue(QStringLiteral("ThumbWidth"), Width / 10);
  if (Height > 0) fOptions->SetValue(QStringLiteral("ThumbHeight"), Height / 10);
}

void TMainForm1::BuildFilter() {
  auto* filterBar = addToolBar(QStringLiteral("Filter"));
  filterBar->setObjectName(QStringLiteral("ToolBar3"));
  GroupBoxFilter = new QGroupBox(QStringLiteral("  Use Filter"), filterBar);
  GroupBoxFilter->setObjectName(QStringLiteral("GroupBoxFilter"));
  auto* filterLayout = new QHBoxLayout(GroupBoxFilter);
  filterLayout->setContentsMargins(4, 0, 4, 2);
  EditFilter = new QLineEdit(DefaultCustomFilter, GroupBoxFilter);
  EditFilter->setObjectName(QStringLiteral("EditFilter"));
  EditFilter->setToolTip(QStringLiteral("Enter filter mask. Note: Filter must be started with * or ."));
  filterLayout->addWidget(EditFilter);
  connect(EditFilter, &QLineEdit::returnPressed, this, [this] { EditFilterEnter(); });
  filterBar->addWidget(GroupBoxFilter);
  filterBar->setVisible(false);
  // The preset index: nothing but its index is used.
  FilterComboBox1 = new QComboBox(this);
  FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
  FilterComboBox1->hide();
  FilterPopupMenu = new QMenu(this);
  FilterPopupMenu->setObjectName(QStringLiteral("FilterPopupMenu"));
  QMenu* more = nullptr;
  const auto& presets = FilterPresets();
  for (int i = 0; i < int(presets.size()); ++i) {
    FilterComboBox1->addItem(presets[size_t(i)].Name);
    if (i == 3) {
      FilterPopupMenu->addSeparator();
      more = FilterPopupMenu->addMenu(QStringLiteral("More"));
    }
    QAction* a = MakeAction(this, "", presets[size_t(i)].Name);
    a->setObjectName(QStringLiteral("FilterPopupMenuFilter%1").arg(i + 1));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { ChooseFilterPreset(i); });
    (more != nullptr ? more : FilterPopupMenu)->addAction(a);
    FilterEntries.push_back(a);
  }
  ShowFilterButton = new QToolButton(ToolBar1);
  ShowFilterButton->setObjectName(QStringLiteral("ShowFilterButton"));
  ShowFilterButton->setText(QStringLiteral("Filter"));
  ShowFilterButton->setToolTip(QStringLiteral("Show Filter"));
  ShowFilterButton->setIcon(ThemeIcon("view-filter", QStyle::SP_FileDialogContentsView));
  ShowFilterButton->setCheckable(true);
  ShowFilterButton->setMenu(FilterPopupMenu);
  ShowFilterButton->setPopupMode(QToolButton::MenuButtonPopup);
  connect(ShowFilterButton, &QToolButton::clicked, this, [this] { ShowFilterButtonClick(); });
  ToolBar1->addWidget(ShowFilterButton);
}

void TMainForm1::BuildWindow() {
  BuildMenus();
  ToolBar1 = addToolBar(QStringLiteral("Navigation"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->addActions({Back1, Forward1, UpFolder1});
  VirtualExplorerCombobox1 = new TShellAddressBox(ToolBar1);
  VirtualExplorerCombobox1->setObjectName(QStringLiteral("VirtualExplorerCombobox1"));
  VirtualExplorerCombobox1->setMinimumWidth(300);
  ToolBar1->addWidget(VirtualExplorerCombobox1);
  ToolBar1->addActions({Refresh1, Cut1, Copy1, Paste1});
  // The desktop theme's pictures, the captions as tips: the bar looks as
  // the desktop's own file windows do.
  Back1->setIcon(ThemeIcon("go-previous", QStyle::SP_ArrowBack, QStringLiteral("arrow_left")));
  Forward1->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowForward, QStringLiteral("arrow_right")));
  UpFolder1->setIcon(ThemeIcon("go-up", QStyle::SP_FileDialogToParent));
  Refresh1->setIcon(ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
  Cut1->setIcon(ThemeIcon("edit-cut"));
  Copy1->setIcon(ThemeIcon("edit-copy"));
  Paste1->setIcon(ThemeIcon("edit-paste"));
  Cut1->setToolTip(QStringLiteral("Cut to Clipboard"));
  Copy1->setToolTip(QStringLiteral("Copy to Clipboard"));
  Paste1->setToolTip(QStringLiteral("Paste from Clipboard"));
  ViewStyleComboBox1 = new QComboBox(this);
  ViewStyleComboBox1->setObjectName(QStringLiteral("ViewStyleComboBox1"));
  ViewStyleComboBox1->addItems({"elsIcon", "elsSmallIcon", "elsList", "elsReport", "elsThumbnail", "elsTile",
                                "elsReportThumb", "elsFilmStrip"});
  ViewStyleComboBox1->hide();
  BuildFilter();
  ToolBar1->addActions({AddShellToolBarButton});
  AddShellToolBarButton->setIcon(ThemeIcon("list-add", QStyle::SP_FileDialogNewFolder));
  RemoveShellToolBarButtons->setIcon(ThemeIcon("list-remove", QStyle::SP_DialogDiscardButton));
  auto* remove = new QToolButton(ToolBar1);
  remove->setObjectName(QStringLiteral("RemoveShellToolBarButtonsButton"));
  remove->setDefaultAction(RemoveShellToolBarButtons);
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  for (int i = 0; i < 20; ++i) {
    QAction* a = MakeAction(this, "", QStringLiteral("%1.").arg(i + 1));
    a->setObjectName(QStringLiteral("RemoveShellButton%1").arg(i + 1));
    connect(a, &QAction::triggered, this, [this, i] { RemoveShellToolbarButton(i); });
    PopupMenu2->addAction(a);
    RemoveShellButtons.push_back(a);
  }
  PopupMenu2->addSeparator();
  PopupMenu2->addAction(RemoveAllButtons1);
  connect(PopupMenu2, &QMenu::aboutToShow, this, [this] {
    for (int i = 0; i < 20 && i < VirtualShellToolbar1->Count(); ++i)
      RemoveShellButtons[size_t(i)]->setText(QStringLiteral("%1. ").arg(i + 1) + VirtualShellToolbar1->Caption(i));
  });
  remove->setMenu(PopupMenu2);
  remove->setPopupMode(QToolButton::MenuButtonPopup);
  ToolBar1->addWidget(remove);
  BuildCommandBar();

  auto* folderBar = new QToolBar(QStringLiteral("Folders"), this);
  folderBar->setObjectName(QStringLiteral("ShellToolBar"));
  addToolBar(Qt::BottomToolBarArea, folderBar);
  VirtualShellToolbar1 = new TShellToolbar(folderBar);
  VirtualShellToolbar1->setObjectName(QStringLiteral("VirtualShellToolbar1"));
  VirtualShellToolbar1->setToolTip(QStringLiteral("Drag Here"));
  VirtualShellToolbar1->setMinimumWidth(400);
  folderBar->addWidget(VirtualShellToolbar1);
  VirtualShellToolbar1->OnCreateButtons = [](TShellToolbar* Bar) {
    if (Bar->Count() <= 20) return;
    Bar->BeginUpdate();
    while (Bar->Count() > 20) Bar->Delete(Bar->Count() - 1);
    Bar->EndUpdate();
  };

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  FormMiddleSplitter = new QSplitter(Qt::Horizontal, Panel1);
  FormMiddleSplitter->setObjectName(QStringLiteral("FormMiddleSplitter"));
  FormMiddleSplitter->setHandleWidth(2);
  FormMiddleSplitter->setChildrenCollapsible(false);
  panel1Layout->addWidget(FormMiddleSplitter);
  Panel2 = new QWidget(FormMiddleSplitter);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* panel2Layout = new QVBoxLayout(Panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  FormLeftMiddleSplitter = new QSplitter(Qt::Vertical, Panel2);
  FormLeftMiddleSplitter->setObjectName(QStringLiteral("FormLeftMiddleSplitter"));
  FormLeftMiddleSplitter->setHandleWidth(3);
  FormLeftMiddleSplitter->setChildrenCollapsible(false);
  panel2Layout->addWidget(FormLeftMiddleSplitter);
  VirtualExplorerTreeview1 = new TShellFolderTree(FormLeftMiddleSplitter);
  VirtualExplorerTreeview1->setObjectName(QStringLiteral("VirtualExplorerTreeview1"));
  VirtualExplorerTreeview1->setMinimumHeight(30);
  VirtualExplorerListview1 = new TShellFileList(FormLeftMiddleSplitter);
  VirtualExplorerListview1->setObjectName(QStringLiteral("VirtualExplorerListview1"));
  FormLeftMiddleSplitter->setSizes({224, 400});
  TabControl1 = new QTabWidget(FormMiddleSplitter);
  TabControl1->setObjectName(QStringLiteral("TabControl1"));
  TabControl1->setTabPosition(QTabWidget::South);
  BuildPreview();
  ThumbPage = new QWidget(TabControl1);
  ThumbPage->setObjectName(QStringLiteral("ThumbPage"));
  auto* thumbLayout = new QVBoxLayout(ThumbPage);
  thumbLayout->setContentsMargins(0, 0, 0, 0);
  VirtualExplorerEasyListview1 = new TVirtualExplorerEasyListview(ThumbPage);
  VirtualExplorerEasyListview1->setObjectName(QStringLiteral("VirtualExplorerEasyListview1"));
  VirtualExplorerEasyListview1->SetView(elsThumbnail);
  thumbLayout->addWidget(VirtualExplorerEasyListview1);
  TabControl1->addTab(Panel3, QStringLiteral("Preview"));
  TabControl1->addTab(ThumbPage, QStringLiteral("Thumbview"));
  connect(TabControl1, &QTabWidget::currentChanged, this, [this] { TabControl1Change(); });
  FormMiddleSplitter->setStretchFactor(0, 0);
  FormMiddleSplitter->setStretchFactor(1, 1);
  FormMiddleSplitter->handle(1)->setObjectName(QStringLiteral("FormMiddleSplitterHandle"));
  // Only the user moves the splitter's handle: the width chosen is kept
  // from then on.
  connect(FormMiddleSplitter, &QSplitter::splitterMoved, this,
          [this] { fStartPreviewWidth = {TStartPreviewWidth::Fixed, PreviewWidth()}; });
  setCentralWidget(Panel1);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  for (int width : {200, 200, 148, 300}) StatusBar1->AddPanel(width);
  setStatusBar(StatusBar1);

  VirtualExplorerTreeview1->SetLinkedList(VirtualExplorerListview1);
  VirtualExplorerListview1->SetLinkedTree(VirtualExplorerTreeview1);
  VirtualExplorerCombobox1->SetLinkedTree(VirtualExplorerTreeview1);
  VirtualShellToolbar1->SetLinkedTree(VirtualExplorerTreeview1);
  fNotifier = new TShellChangeNotifier(this);
  fNotifier->OnWatchLimit = [this](const String& Message) { StatusBar1->SetPanelText(1, Message); };
  VirtualExplorerListview1->SetChangeNotifier(fNotifier);
  TShellListModel& model = VirtualExplorerListview1->Model();
  model.OnEnumFolder = [this](const TShellEntry& Entry, bool& Allow) {
    // Runs for every object of a folder: only flags kept aside are read.
    if (Entry.IsFolder) {
      Allow = fShowFolders;
      return;
    }
    Allow = fShowFiles && FilterAllowsFile(fFilterPatterns, fFilterStarForm, Entry.Name);
  };
  model.OnEnumFinished = [this](bool Ok, const String& Error) { FolderListed(Ok, Error); };
  // The thumbnails show what the list shows, by the same filter.
  VirtualExplorerEasyListview1->Model().OnEnumFolder = model.OnEnumFolder;
  VirtualExplorerEasyListview1->OnEnumFinished = [this](TVirtualExplorerEasyListview* Sender) {
    StatusBar1->SetPanelText(1, QStringLiteral("Total Objects: ") + QString::number(Sender->Model().rowCount()) +
                                    QStringLiteral(" (") + fDirectorySize + u')');
    if (!NodeHasFocus.isEmpty()) Sender->SelectPath(std::exchange(NodeHasFocus, {}));
    OpenFullScreenAtStart(1);
  };
  VirtualExplorerEasyListview1->OnItemSelectionChanged = [this](TVirtualExplorerEasyListview* Sender) {
    const QStringList paths = Sender->SelectedPaths();
    int64_t bytes = 0;
    for (const String& p : paths) {
      const int row = Sender->Model().RowOf(p);
      if (row >= 0) bytes += Sender->Model().Entry(row).Size;
    }
    StatusBar1->SetPanelText(0, SelectionStatusText(int(paths.size()), bytes));
    StatusBar1->SetPanelText(3, paths.size() == 1 ? QFileInfo(paths.first()).fileName() : String());
    UpdateSelectionCommands();
    FollowSelectionInImageInfo();
  };
  VirtualExplorerEasyListview1->OnItemDblClick = [this](TVirtualExplorerEasyListview*, const TShellEntry& Item) {
    if (Item.IsFolder) BrowseTo(Item.Path);
    else if (IsVideoFile(Item.Path)) OpenVideo();
    else if (IECanReadFile(Item.Path, false)) OpenFullScreen();
  };
  VirtualExplorerListview1->OnRootChanging = [this](TShellFileList*, const String& Folder) { FolderChanged(Folder); };
  VirtualExplorerListview1->OnSelectionChanged = [this](TShellFileList*) { SelectionChanged(); };
  VirtualExplorerListview1->OnEdited = [this](const String& Path, const String& NewName) { RenameEdited(Path, NewName); };
  VirtualExplorerListview1->OnItemDblClick = [this](TShellFileList*, const TShellEntry&) { Image1DblClick(); };
  connect(VirtualExplorerListview1, &QAbstractItemView::clicked, this, [this] { VirtualExplorerListview1Click(); });
  VirtualExplorerListview1->installEventFilter(this);
  // The type-ahead ends when no key comes within the keyboard interval: a
  // load in the middle of it would take that time and cut the typed name.
  fTypeAheadPreview = new QTimer(this);
  fTypeAheadPreview->setSingleShot(true);
  fTypeAheadPreview->setInterval(QApplication::keyboardInputInterval());
  connect(fTypeAheadPreview, &QTimer::timeout, this, [this] {
    if (VirtualExplorerListview1->SelectedCount() == 1 && SelectedPath() != fPreviewPath) VirtualExplorerListview1Click();
  });
  VirtualExplorerEasyListview1->viewport()->installEventFilter(this);
  VirtualExplorerTreeview1->OnEdited = [this](const String& Path, const String& NewName) { RenameEdited(Path, NewName); };
  VirtualExplorerTreeview1->OnChange = [this](TShellFolderTree*, const String& Path) {
    // The tree catching up with the folder the list shows is no change:
    // the file the list selected there stays in the preview.
    if (Path == VirtualExplorerListview1->RootFolder()) return;
    BlankPreview();
    ShowSelectedFileStatus();
    ImageMenuEnabled();
  };
  VirtualExplorerCombobox1->OnPathChosen = [this](TShellAddressBox*, const String& Path) { BrowseTo(Path); };
  VirtualExplorerCombobox1->OnFileChosen = [this](TShellAddressBox*, const String& Path) { BrowseTo(Path); };
  History.OnChange = [this](int) { UpdateNavigation(); };

  // The lists' context menu, and the tree's with the folders visited.
  PopupMenuNew = new QMenu(this);
  PopupMenuNew->setObjectName(QStringLiteral("PopupMenuNew"));
  PopupMenuNew->addActions({Back1, Forward1, Refresh1});
  PopupMenuNew->addSeparator();
  PopupMenuNew->addActions({Cut1, Copy1, Paste1, Delete1, Rename1});
  PopupMenuNew->addSeparator();
  PopupMenuNew->addActions({SelectAll1, DeselectAll1, InvertSelection1});
  QMenu* newMenu = PopupMenuNew->addMenu(QStringLiteral("New"));
  newMenu->addAction(Folder1);
  PopupMenuNew->addActions({OpenFileExplorerHere1, Properties1});
  VirtualExplorerListview1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VirtualExplorerListview1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenuNew->popup(VirtualExplorerListview1->viewport()->mapToGlobal(P)); });
  PopupMenuMRU = new QMenu(this);
  PopupMenuMRU->setObjectName(QStringLiteral("PopupMenuMRU"));
  connect(PopupMenuMRU, &QMenu::aboutToShow, this, [this] { FillHistoryMenu(); });
  VirtualExplorerTreeview1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VirtualExplorerTreeview1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenuMRU->popup(VirtualExplorerTreeview1->viewport()->mapToGlobal(P)); });
  BuildStyleMenus(findChild<QMenu*>(QStringLiteral("View1")));
  fFilterPatterns = SplitFilterPatterns(EditFilter->text());
  resize(1024, 700);
  UpdateNavigation();
  UpdateSelectionCommands();
  ImageMenuEnabled();
}

String TMainForm1::ReadOption(const String& Key, const String& Default) {
  return fViewerIni->ReadString(ViewerOptionsSection, Key, Default);
}

int TMainForm1::OptionIndex(const String& Name) const { return fOptions->Value(Name).toInt(); }
bool TMainForm1::OptionChecked(const String& Name) const { return fOptions->Checked(Name); }

void TMainForm1::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // The window's own events tell when it reaches the screen.
  if (windowHandle() != nullptr) windowHandle()->installEventFilter(this);
  if (!fShown) {
    fShown = true;
    FormShow();
  }
}

void TMainForm1::FormShow() {
  // Files a killed batch rename left under temporary names get a real name
  // before any folder is listed.
  ReportBatchRenameRecovery();
  // The recent folders and the folder buttons; a file that is not ours is
  // left as it is and the lists start empty.
  String error;
  if (QFileInfo::exists(SettingsFile(ViewerMRUName)) && !VirtualShellMRU1.LoadFromFile(SettingsFile(ViewerMRUName), error))
    VirtualShellMRU1.Clear();
  VirtualExplorerCombobox1->SetRecentFolders(VirtualShellMRU1);
  if (QFileInfo::exists(SettingsFile(ViewerToolBarName)) &&
      !VirtualShellToolbar1->LoadFromFile(SettingsFile(ViewerToolBarName), error))
    VirtualShellToolbar1->Clear();
  ViewStyleComboBox1->setCurrentIndex(4);
  ApplyOptionEffects();
  ReadOpenWithEntries();
  HideMissingPrograms(this);
  const bool withPath = fArguments.size() == 1 && !fPortable;
  if (!withPath) {
    bool ok = false;
    const int preset = ReadOption(QStringLiteral("FilterComboBox_ItemIndex"), QStringLiteral("1")).toInt(&ok);
    FilterComboBox1->setCurrentIndex(ok && preset >= 0 && preset < FilterComboBox1->count() ? preset : 1);
  } else {
    FilterComboBox1->setCurrentIndex(1);
  }
  // The views read their folder once the start folder is known, below.
  {
    const int i = FilterComboBox1->currentIndex();
    fCustomFilter = ReadOption(QStringLiteral("CustomFilter"), DefaultCustomFilter);
    EditFilter->setText(i == 0 ? fCustomFilter : FilterPresets()[size_t(i)].Patterns);
    for (size_t n = 0; n < FilterEntries.size(); ++n) FilterEntries[n]->setChecked(int(n) == i);
    fFilterPatterns = SplitFilterPatterns(EditFilter->text());
    fFilterStarForm = EditFilter->text().toUpper().startsWith(u'*');
  }

  StartLayout();
  LoadColumnStates(*fColumnStates, FileListColumnSection, VirtualExplorerListview1->header());
  LoadColumnStates(*fColumnStates, ThumbListColumnSection, VirtualExplorerEasyListview1->Header());

  if (ReadOption(QStringLiteral("StartinThumbview_Checked"), QStringLiteral("FALSE")) == QStringLiteral("TRUE"))
    TabControl1->setCurrentIndex(1);
  if (ReadOption(QStringLiteral("StartinExpandedView_Checked"), QStringLiteral("FALSE")) == QStringLiteral("TRUE")) {
    ExpandedView1->setChecked(true);
    ExpandedView2Click();
  }

  // Where to start: a path on the command line, else the last visited
  // folder when that option is chosen, else the home folder.
  String start;
  if (withPath) start = QFileInfo(fArguments[0]).absoluteFilePath();
  if (withPath && !QFileInfo::exists(start)) {
    MessageDlg(QStringLiteral("\n\rSorry, \"") + start + QStringLiteral("\" does not exist. The home folder is shown instead."),
               mtWarning, {mbOK});
    start.clear();
  }
  if (start.isEmpty() && !withPath && !VirtualShellMRU1.Items().isEmpty()) start = VirtualShellMRU1.Items().first();
  if (start.isEmpty() || !QFileInfo::exists(start)) start = QDir::homePath();
  // Started on an image with "Full Screen and Exit Viewer": the image
  // opens full screen once its folder is listed, without the main window,
  // and closing it ends the program.
  fFullScreenAtStart = withPath && QFileInfo(start).isFile() &&
                       OptionChecked(QStringLiteral("FullScreenandExitViewerWhenStartingWithImage"));
  if (fFullScreenAtStart) {
    QMetaObject::invokeMethod(this, [this] { if (fFullScreenAtStart) hide(); }, Qt::QueuedConnection);
    if (TabControl1->currentIndex() == 1) NodeHasFocus = start;
  }
  BrowseTo(start);
  if (withPath && !ExpandedView1->isChecked()) VirtualExplorerListview1->setFocus();
}

void TMainForm1::OpenFullScreenAtStart(int Tab) {
  if (!fFullScreenAtStart || TabControl1->currentIndex() != Tab) return;
  fFullScreenAtStart = false;
  if (Tab == 0) Image1DblClick();
  else OpenFullScreen();
  // A file the full-screen window cannot show leaves the main window to
  // the user rather than a program with no window.
  if (!Companions().BigPictureShowing()) {
    show();
    activateWindow();
  }
}

void TMainForm1::StartLayout() {
  // Each test reads its key with the default it tests for, so a missing
  // key passes both tests of a pair and both steps run, in this order. The
  // widths are taken once the window has its final size: a maximised
  // window grows only after it is shown, and the splitter would hand the
  // growth to the preview.
  const auto remembered = [this]() -> TStartPreviewWidth {
    bool ok = false;
    const int w = ReadOption(QStringLiteral("PreviewThumbviewSize_Width"), QString()).toInt(&ok);
    return ok && w > 0 ? TStartPreviewWidth{TStartPreviewWidth::Fixed, w} : TStartPreviewWidth{TStartPreviewWidth::Half, 0};
  };
  const QRect placement = fColumnStates->ReadString(WindowStateSection, QStringLiteral("MainForm1_Width"), {}).isEmpty()
                              ? QRect()
                              : QRect(fColumnStates->ReadInteger(WindowStateSection, QStringLiteral("MainForm1_Left"), x()),
                                      fColumnStates->ReadInteger(WindowStateSection, QStringLiteral("MainForm1_Top"), y()),
                                      fColumnStates->ReadInteger(WindowStateSection, QStringLiteral("MainForm1_Width"), width()),
                                      fColumnStates->ReadInteger(WindowStateSection, QStringLiteral("MainForm1_Height"), height()));
  // A stored size no screen could show is not taken.
  if (placement.width() >= 200 && placement.height() >= 150 && placement.width() <= 20000 && placement.height() <= 20000)
    setGeometry(placement);
  TStartPreviewWidth preview{TStartPreviewWidth::Half, 0};
  if (ReadOption(QStringLiteral("LaunchAsMaximized_Checked"), QStringLiteral("FALSE")) == QStringLiteral("FALSE")) {
    SetWindowState(this, wsNormal);
    if (ReadOption(QStringLiteral("RememberPreviewThumbviewSize_Checked"), QStringLiteral("FALSE")) == QStringLiteral("FALSE"))
      preview = {TStartPreviewWidth::Half, 0};
    if (ReadOption(QStringLiteral("RememberPreviewThumbviewSize_Checked"), QStringLiteral("TRUE")) == QStringLiteral("TRUE"))
      preview = remembered();
  }
  if (ReadOption(QStringLiteral("LaunchAsMaximized_Checked"), QStringLiteral("TRUE")) == QStringLiteral("TRUE")) {
    SetWindowState(this, wsMaximized);
    if (ReadOption(QStringLiteral("RememberPreviewThumbviewSize_Checked"), QStringLiteral("FALSE")) == QStringLiteral("FALSE"))
      preview = {TStartPreviewWidth::Screen, 0};
    if (ReadOption(QStringLiteral("RememberPreviewThumbviewSize_Checked"), QStringLiteral("TRUE")) == QStringLiteral("TRUE"))
      preview = remembered();
  }
  fStartPreviewWidth = preview;
  ApplyStartPreviewWidth();
}

void TMainForm1::ApplyStartPreviewWidth() {
  switch (fStartPreviewWidth.Rule) {
    case TStartPreviewWidth::None: return;
    case TStartPreviewWidth::Half: SetPreviewWidth(width() / 2); return;
    case TStartPreviewWidth::Screen:
      SetPreviewWidth(PreviewWidthForScreen(screen() != nullptr ? screen()->geometry().width() : width()));
      return;
    case TStartPreviewWidth::Fixed: SetPreviewWidth(fStartPreviewWidth.Width); return;
  }
}

void TMainForm1::SetPreviewWidth(int Width) {
  const int total = FormMiddleSplitter->width() > 0 ? FormMiddleSplitter->width() : width();
  const int w = std::clamp(Width, 50, std::max(50, total - 50));
  FormMiddleSplitter->setSizes({std::max(0, total - w - FormMiddleSplitter->handleWidth()), w});
  TabControl1->setProperty("PreviewWidth", w);
}

int TMainForm1::PreviewWidth() const {
  if (ExpandedView1 != nullptr && ExpandedView1->isChecked()) return TabWidth;
  const QList<int> sizes = FormMiddleSplitter->sizes();
  return sizes.size() == 2 && sizes[1] > 0 ? sizes[1] : TabControl1->property("PreviewWidth").toInt();
}

void TMainForm1::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (!fShown || ExpandedView1->isChecked()) return;
  // The option's control holds what Viewer.ini holds: no file read here.
  if (!OptionChecked(QStringLiteral("RememberPreviewThumbviewSize"))) {
    if (WindowState(this) == wsNormal) SetPreviewWidth(width() / 2);
  } else {
    // The width the start chose, until the user moves the splitter: the
    // window reaches its size in steps, and each would shift the split.
    ApplyStartPreviewWidth();
  }
  if (VirtualShellToolbar1->Count() < 5) {
    VirtualShellToolbar1->SetAutoSize(false);
    VirtualShellToolbar1->setFixedHeight(28);
    VirtualShellToolbar1->SetAutoSize(true);
  }
}

void TMainForm1::mouseReleaseEvent(QMouseEvent* Event) {
  // The mouse's back and forward buttons: images on the Preview tab, the
  // folder history on the Thumbview tab.
  const bool preview = TabControl1->currentIndex() == 0;
  if (Event->button() == Qt::BackButton)
    preview ? DisplayPreviousImageButton1Click() : Back1Click();
  else if (Event->button() == Qt::ForwardButton)
    preview ? DisplayNextImageButton1Click() : Forward1Click();
  else
    QMainWindow::mouseReleaseEvent(Event);
}

// ---- Browsing -------------------------------------------------------------------

void TMainForm1::BrowseTo(const String& Path) {
  const QFileInfo info(Path);
  if (!info.exists()) {
    MessageDlg(QStringLiteral("\n\rSorry, \"") + Path + QStringLiteral("\" does not exist."), mtWarning, {mbOK});
    return;
  }
  const String folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  if (!QFileInfo(folder).isReadable() || !QFileInfo(folder).isExecutable()) {
    // The views stay where they were.
    MessageDlg(QStringLiteral("\n\rSorry, the folder \"") + folder + QStringLiteral("\" cannot be read."), mtWarning, {mbOK});
    return;
  }
  fPendingSelection = info.isDir() ? String() : info.absoluteFilePath();
  if (VirtualExplorerListview1->RootFolder() == QDir::cleanPath(folder) && !VirtualExplorerListview1->Model().Enumerating()) {
    // Already shown: select at once.
    if (!fPendingSelection.isEmpty()) {
      VirtualExplorerListview1->SelectPaths({std::exchange(fPendingSelection, {})});
      VirtualExplorerListview1Click();
    }
    return;
  }
  VirtualExplorerListview1->BrowseTo(folder);
  if (VirtualExplorerTreeview1->SelectedPath() != QDir::cleanPath(folder)) VirtualExplorerTreeview1->BrowseTo(folder);
}

void TMainForm1::FolderChanged(const String& Folder) {
  // Told before the list takes the folder: its root is still the old one.
  fShownFolder = Folder;
  const bool keep = KeepInFolderLists(Folder);
  if (!fNavigating && keep) History.Add(Folder);
  if (keep) VirtualShellMRU1.Add(Folder);
  VirtualExplorerCombobox1->SetPath(Folder);
  VirtualExplorerCombobox1->SetRecentFolders(VirtualShellMRU1);
  BlankPreview();
  fPreviewWaitsForWindow = false;
  // Nothing of the new folder is chosen yet: no file named, and the
  // commands on the previewed image off.
  StatusBar1->SetPanelText(3, String());
  ImageMenuEnabled();
  if (TabControl1->currentIndex() == 1 && VirtualExplorerEasyListview1->RootFolder() != Folder)
    VirtualExplorerEasyListview1->BrowseTo(Folder);
  fObjects = QStringLiteral("0");
  StatusBar1->SetPanelText(0, SelectionStatusText(0, 0));
  UpdateNavigation();
  fSizer->Start(Folder);
}

void TMainForm1::FolderListed(bool Ok, const String& Error) {
  if (!Ok) {
    StatusBar1->SetPanelText(1, Error);
    return;
  }
  fObjects = QString::number(VirtualExplorerListview1->Model().rowCount());
  StatusBar1->SetPanelText(1, QStringLiteral("Total Objects: ") + fObjects + QStringLiteral(" (") + fDirectorySize + u')');
  AutoFitFileListColumns();
  if (!fPendingSelection.isEmpty()) {
    const String path = std::exchange(fPendingSelection, {});
    VirtualExplorerListview1->SelectPaths({path});
    const int row = VirtualExplorerListview1->Model().RowOf(path);
    // A file the list leaves out (the Viewer does not read its kind) is not
    // selected: say why nothing is shown rather than leave a bare pane.
    if (row < 0 && IsRegularFile(path) && !IECanReadFile(path, false))
      StatusBar1->SetPanelText(3, CannotShowText(path, QStringLiteral("the Viewer does not show files of this type")));
    if (row >= 0) {
      const QModelIndex at = VirtualExplorerListview1->Model().index(row, 0);
      VirtualExplorerListview1->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
      VirtualExplorerListview1->scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    if (AwaitsFirstExpose()) fPreviewWaitsForWindow = true;
    else VirtualExplorerListview1Click();
  }
  OpenFullScreenAtStart(0);
}

bool TMainForm1::AwaitsFirstExpose() const {
  // A window hidden for the full-screen start never reaches the screen:
  // its preview is what the full-screen window opens from.
  return !fWindowExposed && !fFullScreenAtStart && isVisible() && windowHandle() != nullptr &&
         !windowHandle()->isExposed();
}

void TMainForm1::WindowExposed() {
  if (fWindowExposed || windowHandle() == nullptr || !windowHandle()->isExposed()) return;
  fWindowExposed = true;
  if (!fPreviewWaitsForWindow) return;
  // After the layout requests the new size posted.
  QTimer::singleShot(0, this, [this] {
    if (std::exchange(fPreviewWaitsForWindow, false)) VirtualExplorerListview1Click();
  });
}

void TMainForm1::FillHistoryMenu() {
  PopupMenuMRU->clear();
  const QStringList back = History.BackList();
  for (int i = 0; i < back.size(); ++i) {
    // Entry i of the list is i + 1 steps back from the current folder.
    const int index = History.ItemIndex() - 1 - i;
    QAction* a = PopupMenuMRU->addAction(back[i]);
    connect(a, &QAction::triggered, this, [this, index] {
      const String folder = History.GoTo(index);
      if (folder.isEmpty()) return;
      fNavigating = true;
      BrowseTo(folder);
      fNavigating = false;
      UpdateNavigation();
    });
  }
  if (History.Count() == 0) return;
  PopupMenuMRU->addSeparator();
  QAction* clear = PopupMenuMRU->addAction(QStringLiteral("Clear List..."));
  clear->setObjectName(QStringLiteral("ClearHistory1"));
  connect(clear, &QAction::triggered, this, [this] {
    History.Clear();
    UpdateNavigation();
  });
}

void TMainForm1::UpdateNavigation() {
  Back1->setEnabled(History.CanBack());
  Forward1->setEnabled(History.CanForward());
  UpFolder1->setEnabled(!fShownFolder.isEmpty() && !QDir(fShownFolder).isRoot());
}

void TMainForm1::Back1Click() {
  const String folder = History.Back();
  if (folder.isEmpty()) return;
  fNavigating = true;
  BrowseTo(folder);
  fNavigating = false;
  UpdateNavigation();
}

void TMainForm1::Forward1Click() {
  const String folder = History.Forward();
  if (folder.isEmpty()) return;
  fNavigating = true;
  BrowseTo(folder);
  fNavigating = false;
  UpdateNavigation();
}

void TMainForm1::UpFolder1Click() {
  QDir dir(fShownFolder);
  if (dir.isRoot() || !dir.cdUp()) return;
  BrowseTo(dir.absolutePath());
}

void TMainForm1::OpenArguments(const QStringList& Arguments) {
  for (const String& a : Arguments)
    if (a != QStringLiteral("/portable")) {
      BrowseTo(a);
      return;
    }
}

// ---- Filter ---------------------------------------------------------------------

void TMainForm1::ApplyFilter() {
  fFilterPatterns = SplitFilterPatterns(EditFilter->text());
  fFilterStarForm = EditFilter->text().toUpper().startsWith(u'*');
  VirtualExplorerListview1->Refresh();
  if (TabControl1->currentIndex() == 1) VirtualExplorerEasyListview1->RereadAndRefresh();
}

void TMainForm1::FilterComboBox1Change() {
  const int i = FilterComboBox1->currentIndex();
  if (i < 0) return;
  // The custom filter as this run keeps it; Viewer.ini holds it from the
  // start and gets it back at the close.
  if (i == 0)
    EditFilter->setText(fCustomFilter);
  else
    EditFilter->setText(FilterPresets()[size_t(i)].Patterns);
  for (size_t n = 0; n < FilterEntries.size(); ++n) FilterEntries[n]->setChecked(int(n) == i);
  ApplyFilter();
}

void TMainForm1::ChooseFilterPreset(int Index) {
  FilterComboBox1->setCurrentIndex(Index);
  FilterComboBox1Change();
  ShowFilterButton->setChecked(Index == 0);
  ShowFilterButtonClick();
  for (size_t n = 0; n < FilterEntries.size(); ++n) FilterEntries[n]->setChecked(int(n) == Index);
}

void TMainForm1::ShowFilterButtonClick() {
  if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar3"))) bar->setVisible(ShowFilterButton->isChecked());
}

void TMainForm1::EditFilterEnter() {
  // Kept in memory while preset 0 is current; Viewer.ini is written once,
  // at the close.
  if (FilterComboBox1->currentIndex() == 0) fCustomFilter = EditFilter->text();
  ApplyFilter();
}

// ---- Tabs and modes ---------------------------------------------------------------

void TMainForm1::TabControl1Change() {
  if (fSwitching) return;
  fSwitching = true;
  TabControl1->setEnabled(false);
  ModeSwitch1->setEnabled(false);
  if (TabControl1->currentIndex() == 0) {
    // The tree over the file list again, the selection loaded.
    const String chosen = VirtualExplorerEasyListview1->SelectedPath();
    VirtualExplorerListview1->show();
    if (!chosen.isEmpty() && QFileInfo(chosen).absolutePath() == fShownFolder) VirtualExplorerListview1->SelectPaths({chosen});
    if (!ExpandedView1->isChecked()) VirtualExplorerListview1->setFocus();
    VirtualExplorerListview1Click();
  } else {
    // The thumbnails take the list's place; the tree fills the left pane.
    BlankPreview();
    ShowSelectedFileStatus();
    NodeHasFocus = SelectedPath();
    VirtualExplorerListview1->hide();
    ApplyAlbumOptions();
    if (VirtualExplorerEasyListview1->RootFolder() != fShownFolder) {
      VirtualExplorerEasyListview1->BrowseTo(fShownFolder);
    } else if (!NodeHasFocus.isEmpty()) {
      VirtualExplorerEasyListview1->SelectPath(std::exchange(NodeHasFocus, {}));
    }
  }
  TabControl1->setEnabled(true);
  ModeSwitch1->setEnabled(true);
  // Only now: the thumbnails sit in the tab control, which cannot take the
  // focus while it is disabled, and it went on to the address box.
  if (TabControl1->currentIndex() == 1) VirtualExplorerEasyListview1->setFocus();
  ShowStyleMenus(TabControl1->currentIndex() == 1);
  fSwitching = false;
  UpdateSelectionCommands();
}

void TMainForm1::ModeSwitch1Execute() { TabControl1->setCurrentIndex(TabControl1->currentIndex() == 0 ? 1 : 0); }

void TMainForm1::ModeSwitch2Execute() {
  if (ExpandedView1->isChecked() || TabControl1->currentIndex() != 0) return;
  if (VirtualExplorerListview1->hasFocus()) {
    VirtualExplorerTreeview1->setFocus();
  } else if (VirtualExplorerTreeview1->hasFocus()) {
    VirtualExplorerListview1->setFocus();
    if (VirtualExplorerListview1->SelectedCount() == 0 && VirtualExplorerListview1->Model().rowCount() > 0) {
      const QModelIndex first = VirtualExplorerListview1->Model().index(0, 0);
      VirtualExplorerListview1->setCurrentIndex(first);
    }
  }
}

void TMainForm1::ExpandedView2Click() {
  SetImageInfoandMultipageViewDockable();
  if (ExpandedView1->isChecked()) {
    TabWidth = TabControl1->width();
    Panel2->hide();
    if (TabControl1->currentIndex() == 0) Image1->setFocus();
  } else {
    Panel2->show();
    SetPreviewWidth(TabWidth > 0 ? TabWidth : width() / 2);
  }
}

// ---- Options, About, the end --------------------------------------------------------

void TMainForm1::Exit1Click() { close(); }

void TMainForm1::Options1Click() {
  SetImageInfoandMultipageViewDockable();
  // The controls are the options: nothing needs writing before they show.
  fOptions->show();
  fOptions->raise();
}

void TMainForm1::ViewerHelp1Click() { ::ViewerHelp1Click(); }

void TMainForm1::About1Click() {
  TSuiteAboutBox box(ViewerTitle + u' ' + SuiteVersion, QStringLiteral("Readme_Viewer.txt"), this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.exec();
}

void TMainForm1::ShowMarkResult(const TPhotoMarkResult& Result) {
  // Each photo that could not be changed is named, with the reason; the
  // preview shows the new marks of a rewritten photo.
  if (!Result.Messages.isEmpty()) MessageDlg(Result.Messages.join(u'\n'), mtWarning, {mbOK});
  // The thumbnails draw the new marks of the photos written.
  for (const String& path : Result.Changed) fMarks->Forget(path);
  if (!Result.Changed.isEmpty()) VirtualExplorerEasyListview1->viewport()->update();
  RefreshImageInfo(Result.Changed);
  if (!fPreviewPath.isEmpty() && Result.Changed.contains(fPreviewPath)) VirtualExplorerListview1Click();
}

void TMainForm1::ReportSaveError(const String& What, const String& Error) {
  fSaveErrors << What + QStringLiteral(": ") + Error;
}

void TMainForm1::closeEvent(QCloseEvent* Event) {
  CloseImageInfoandMultipageView();
  // Hidden without its own write: SaveState writes Viewer.ini once.
  fOptions->OnSaved = nullptr;
  fOptions->hide();
  SaveState();
  Event->accept();
}

void TMainForm1::SaveState() {
  if (fSaved) return;
  fSaved = true;
  fSaveErrors.clear();
  fSizer->Cancel();
  String error;
  if (OptionChecked(QStringLiteral("LastVisitedFolder")) && !VirtualShellMRU1.SaveToFile(SettingsFile(ViewerMRUName), error))
    ReportSaveError(ViewerMRUName, error);
  if (!VirtualShellToolbar1->SaveToFile(SettingsFile(ViewerToolBarName), error)) ReportSaveError(ViewerToolBarName, error);

  // Viewer.ini: the options and the window's own keys in one write. A
  // damaged file is replaced whole: written beside it, then renamed over.
  const String iniName = SettingsFile(ViewerIniName);
  const String rebuilt = iniName + QStringLiteral(".rebuilt");
  if (fViewerIniDamaged) {
    QFile::remove(rebuilt);
    fViewerIni->SetFileName(rebuilt);
  }
  fViewerIni->BeginUpdate();
  fOptions->WriteToAppStorage(fViewerIni.get(), ViewerOptionsSection);
  fViewerIni->WriteInteger(ViewerOptionsSection, QStringLiteral("FilterComboBox_ItemIndex"), FilterComboBox1->currentIndex());
  if (FilterComboBox1->currentIndex() == 0)
    fViewerIni->WriteString(ViewerOptionsSection, QStringLiteral("CustomFilter"), EditFilter->text());
  if (OptionChecked(QStringLiteral("RememberPreviewThumbviewSize")))
    fViewerIni->WriteInteger(ViewerOptionsSection, QStringLiteral("PreviewThumbviewSize_Width"), PreviewWidth());
  if (!fViewerIni->EndUpdate()) ReportSaveError(ViewerIniName, fViewerIni->LastError());
  else if (fViewerIniDamaged && std::rename(QFile::encodeName(rebuilt).constData(), QFile::encodeName(iniName).constData()) != 0)
    ReportSaveError(ViewerIniName, QString::fromLocal8Bit(std::strerror(errno)));
  if (fViewerIniDamaged) QFile::remove(rebuilt);

  // The window's bounds (normal ones when maximised) and the columns; a
  // damaged file is rebuilt beside it and renamed over it, as above.
  const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
  const String columnsName = SettingsFile(ColumnStatesFileName);
  std::unique_ptr<TMemIniFile> rebuiltColumns;
  if (fColumnStatesDamaged) {
    QFile::remove(columnsName + QStringLiteral(".rebuilt"));
    rebuiltColumns = std::make_unique<TMemIniFile>(columnsName + QStringLiteral(".rebuilt"));
  }
  TMemIniFile& columns = rebuiltColumns ? *rebuiltColumns : *fColumnStates;
  columns.WriteInteger(WindowStateSection, QStringLiteral("MainForm1_Left"), bounds.x());
  columns.WriteInteger(WindowStateSection, QStringLiteral("MainForm1_Top"), bounds.y());
  columns.WriteInteger(WindowStateSection, QStringLiteral("MainForm1_Width"), bounds.width());
  columns.WriteInteger(WindowStateSection, QStringLiteral("MainForm1_Height"), bounds.height());
  SaveColumnStates(columns, FileListColumnSection, VirtualExplorerListview1->header());
  SaveColumnStates(columns, ThumbListColumnSection, VirtualExplorerEasyListview1->Header());
  try {
    columns.UpdateFile();
    if (rebuiltColumns && std::rename(QFile::encodeName(columnsName + QStringLiteral(".rebuilt")).constData(),
                                      QFile::encodeName(columnsName).constData()) != 0)
      ReportSaveError(ColumnStatesFileName, QString::fromLocal8Bit(std::strerror(errno)));
  } catch (const std::exception& e) {
    ReportSaveError(ColumnStatesFileName, QString::fromLocal8Bit(e.what()));
  }
  if (rebuiltColumns) QFile::remove(columnsName + QStringLiteral(".rebuilt"));

  if (PortableCopyBackApplies(PortableFolders(), fArguments)) {
    if (!PortableCopyBack(PortableFolders(), SiblingRunning(), &error)) ReportSaveError(QStringLiteral("portable copies"), error);
  }
  // The window may close whether or not these saves succeeded; the user is
  // told once what was not kept.
  if (!fSaveErrors.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, the settings were not saved: ") + fSaveErrors.join(QStringLiteral("; ")), mtWarning,
               {mbOK});
}
