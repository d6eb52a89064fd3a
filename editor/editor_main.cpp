#include "editor/editor_main.h"

#include "editor/document_caption.h"
#include "editor/layer_panel.h"
#include "editor/mdi_child.h"
#include "editor/options_form.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "platform/widgets/storage/form_storage.h"
#include "suite/hand_over.h"
#include "suite/portable_mode.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QLayout>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

// Without the system's notice of a finished write, a list that has lain
// unchanged this long is taken as complete.
constexpr int HandOverSettleMs = 2000;
// The slow look that backs the file watch (a watch can miss a folder made
// after it started).
constexpr int HandOverLookMs = 3000;

// The programs that share the settings folder with the Editor.
bool SisterProgramRunning() {
  return AnySuiteProgramRunning(
      {QStringLiteral("Viewer"), QStringLiteral("Velora"), QStringLiteral("Search"), QStringLiteral("TesselineViewer")});
}

String HandOverFileName() { return SettingsFile(EditorFilesName); }

String LowerExtension(const String& Path) { return QFileInfo(Path).suffix().trimmed().toLower(); }

// A name may end in blanks or tabs here ("photo.jpg "): its kind is that of
// its extension without them, as LowerExtension reads it; the file is still
// opened by its whole name.
bool EditorCanReadFile(const String& Path) {
  String name = Path;
  while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t')) name.chop(1);
  return IECanReadFile(name, false);
}

// The save dialog's formats, in the dialog's order.
const char* const SaveFilter =
    "Tiff (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)|*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif|"
    "CompuServe Bitmap (*.gif)|*.gif|"
    "JPEG (*.jpg;*.jpeg;*.jpe;*.jif)|*.jpg;*.jpeg;*.jpe;*.jif|"
    "PaintBrush (*.pcx)|*.pcx|"
    "Multipage PCX (*.dcx)|*.dcx|"
    "Windows Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|"
    "Windows Icon (*.ico)|*.ico|"
    "Portable Network Graphics (*.png)|*.png|"
    "Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)|*.tga;*.targa;*.vda;*.icb;*.vst;*.pix|"
    "Photoshop (*.psd;*.psb)|*.psd;*.psb|"
    "Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)|*.pxm;*.ppm;*.pgm;*.pbm|"
    "Wireless Bitmap (*.wbmp)|*.wbmp|"
    "JPEG2000 (*.jp2)|*.jp2|"
    "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)|*.j2k;*.jpc;*.j2c|"
    "Microsoft HD Photo and JPEG XR (*.wdp;*.hdp;*.jxr)|*.wdp;*.hdp;*.jxr|"
    "VazuzAd Layers (*.ien)|*.ien|"
    "Scalable Vector Graphics (*.svg)|*.svg|"
    "PostScript Level 2 (*.ps;*.eps)|*.ps;*.eps|"
    "Adobe PDF (*.pdf)|*.pdf";

const char* const CameraRaw =
    "*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f;*.orf;*.srf;*.mrw;*.dcr;*.bay;*.pef;*.sr2;*.arw;*.kdc;*.mef;"
    "*.3fr;*.k25;*.erf;*.cam;*.cs1;*.dc2;*.dcs;*.fff;*.mdc;*.mos;*.nrw;*.ptx;*.pxn;*.rdc;*.rw2;*.rwl;*.iiq;*.srw";

String OpenFilter() {
  const QStringList save = String::fromLatin1(SaveFilter).split(u'|');
  const auto entry = [&](int SaveIndex) { return save[2 * (SaveIndex - 1)] + u'|' + save[2 * (SaveIndex - 1) + 1]; };
  QStringList f;
  f << QStringLiteral(
           "All Known Image Formats|*.TIF;*.TIFF;*.FAX;*.G3N;*.G3F;*.XIF;*.GIF;*.JPG;*.JPEG;*.JPE;*.JIF;*.PCX;*.BMP;"
           "*.DIB;*.RLE;*.ICO;*.CUR;*.PNG;*.DCM;*.DIC;*.DICOM;*.V2;*.WMF;*.EMF;*.TGA;*.TARGA;*.VDA;*.ICB;*.VST;*.PIX;"
           "*.PXM;*.PPM;*.PGM;*.PBM;*.WBMP;*.JP2;*.J2K;*.JPC;*.J2C;*.DCX;") +
           String::fromLatin1(CameraRaw).toUpper() +
           QStringLiteral(";*.PSD;*.PSB;*.SVG;*.IEN;*.WDP;*.WEBP;*.HDP;*.JXR;*.DDS;*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS");
  for (int i = 1; i <= 7; ++i) f << entry(i);
  f << QStringLiteral("Windows Cursor (*.cur)|*.cur") << entry(8)
    << QStringLiteral("Windows Metafile (*.wmf)|*.wmf") << QStringLiteral("Enhanced Windows Metafile (*.emf)|*.emf")
    << entry(9) << entry(10) << QStringLiteral("Scalable Vector Graphics (*.svg)|*.svg") << entry(11) << entry(12)
    << QStringLiteral("JPEG2000 (*.jp2;*.j2k;*.jpc;*.j2c)|*.jp2;*.j2k;*.jpc;*.j2c")
    << QStringLiteral("DICOM Bitmap (*.dcm;*.dic;*.dicom)|*.dcm;*.dic;*.dicom")
    << QStringLiteral("Microsoft HD Photo and JPEG XR (*.wdp;*.hdp;*.jxr)|*.wdp;*.hdp;*.jxr")
    << QStringLiteral("WebP (*.webp)|*.webp")
    << QStringLiteral("WIC (*.dds;*.heic;*.heif;*.heics;*.avcs;*.heifs)|*.dds;*.heic;*.heif;*.heics;*.avcs;*.heifs")
    << QStringLiteral("Camera RAW (*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f..)|") + String::fromLatin1(CameraRaw)
    << QStringLiteral("Video (*.avi;*.mpg;*.mpeg;*.wmv)|*.avi;*.mpg;*.mpeg;*.wmv");
  return f.join(u'|');
}

// The save filter a document's own extension preselects; 0 leaves the
// dialog's choice as it was.
int32_t SaveFilterIndexFor(const String& Ext, bool MultiPage) {
  if (MultiPage) return Ext == u"tif" || Ext == u"tiff" ? 1 : Ext == u"gif" ? 2 : 0;
  static const std::vector<std::pair<int32_t, QStringList>> table{
      {1, {"tif", "tiff", "fax", "g3n", "g3f", "xif"}}, {2, {"gif"}}, {3, {"jpg", "jpeg", "jpe", "jif"}},
      {4, {"pcx"}}, {5, {"dcx"}}, {6, {"bmp", "dib", "rle"}}, {7, {"ico"}}, {8, {"png"}},
      {9, {"tga", "targa", "vda", "icb", "vst", "pix"}}, {10, {"psd", "psb"}}, {11, {"pxm", "ppm", "pgm", "pbm"}},
      {12, {"wbmp"}}, {13, {"jp2"}}, {14, {"j2k", "jpc", "j2c"}}, {15, {"wdp", "hdp", "jxr"}}, {16, {"ien"}},
      {17, {"svg"}}, {18, {"ps", "eps"}}, {19, {"pdf"}}};
  for (const auto& [index, exts] : table)
    if (exts.contains(Ext)) return index;
  return 0;
}

}  // namespace

const QStringList& ZoomSteps() {
  static const QStringList steps{QStringLiteral("Fit"), QStringLiteral("25"),   QStringLiteral("33"),
                                 QStringLiteral("50"),  QStringLiteral("100"),  QStringLiteral("200"),
                                 QStringLiteral("300"), QStringLiteral("400"),  QStringLiteral("600"),
                                 QStringLiteral("800"), QStringLiteral("1200"), QStringLiteral("1600")};
  return steps;
}

TMainForm::TMainForm(TOptionsForm& Options, const QStringList& Arguments, QWidget* Parent)
    : QMainWindow(Parent), OptionsForm(Options), fArguments(Arguments) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(EditorTitle);
  setAcceptDrops(true);
  resize(1100, 760);
  CreateSettingsFolders();
  const bool portable = Arguments.size() == 1 && Arguments.first() == u"/portable";
  PortableCopyIn(TPortableFolders{ProgramFolder(), SettingsFolder()}, portable, SisterProgramRunning());

  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FormTabsBar = new QTabBar(centre);
  FormTabsBar->setObjectName(QStringLiteral("FormTabsBar"));
  FormTabsBar->setDocumentMode(true);
  FormTabsBar->setExpanding(false);
  FormTabsBar->hide();
  MdiArea = new QMdiArea(centre);
  MdiArea->setObjectName(QStringLiteral("MdiArea"));
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(FormTabsBar);
  layout->addWidget(MdiArea, 1);
  setCentralWidget(centre);
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Window) {
    if (Window != nullptr && Window == fPendingActive && isActiveWindow()) fPendingActive.clear();
    ActiveFormChange();
  });
  connect(FormTabsBar, &QTabBar::tabBarClicked, this, [this](int Index) {
    const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    if (Index >= 0 && Index < windows.size()) MdiArea->setActiveSubWindow(windows[Index]);
  });

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setFixedWidth(180);
  ProgressBar1->hide();
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(ProgressBar1);

  TrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setToolTip(EditorTitle);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason == QSystemTrayIcon::DoubleClick) {
      showNormal();
      raise();
      activateWindow();
    } else if (Reason == QSystemTrayIcon::Trigger && CapturePopupMenu) {
      raise();
      CapturePopupMenu->popup(QCursor::pos());
    }
  });

  BuildMenus();
  LayerPanel = new TLayerPanel(*this);
  OptionsForm.OnTrayIconChanged = [this](bool Shown) { ShowTray(Shown); };
  OptionsForm.OnRestartRequested = [this] { QTimer::singleShot(0, this, [this] { close(); }); };

  fIni = std::make_unique<TAppIniFileStorage>(TOptionsForm::IniFileName());
  fIni->SetDefaultSection(EditorOptionsSection);
  fFormStorage = new TFormStorage(this, fIni.get(), this);
  fFormStorage->AppStoragePath = EditorOptionsSection;
  fFormStorage->AutoRestore = false;
  fFormStorage->AutoSave = false;

  fHandOverTimer = new QTimer(this);
  fHandOverTimer->setInterval(HandOverLookMs);
  connect(fHandOverTimer, &QTimer::timeout, this, [this] { OpenHandOverList(); });
  ActiveFormChange();
}

TMainForm::~TMainForm() = default;

// ---- Documents -------------------------------------------------------------------

TMDIChild* TMainForm::ActiveChild() const {
  QMdiSubWindow* w = MdiArea->activeSubWindow();
  if (!w) {
    // Between two activations (a window just closed, a modal box) the last
    // window still is the one commands mean.
    const auto windows = MdiArea->subWindowList(QMdiArea::StackingOrder);
    w = windows.isEmpty() ? nullptr : windows.last();
  }
  return w ? qobject_cast<TMDIChild*>(w->widget()) : nullptr;
}

std::vector<TMDIChild*> TMainForm::Children() const {
  std::vector<TMDIChild*> out;
  for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = qobject_cast<TMDIChild*>(w->widget())) out.push_back(c);
  return out;
}

String TMainForm::DocumentCaptions() const {
  QStringList captions;
  for (const TMDIChild* c : Children()) captions << c->windowTitle();
  return captions.join(u'|');
}

TMDIChild* TMainForm::OpenFile(const String& Path, bool New, String* Error) {
  DisableMainMenu();
  auto* child = new TMDIChild(this, OptionsForm);
  child->setWindowTitle(Path);
  TVazuzAdView* view = child->VazuzAdView1;
  int32_t pages = 1;
  String why;
  if (!New) {
    const QFileInfo info(Path);
    if (!info.exists()) {
      why = QStringLiteral("the file does not exist");
    } else if (!info.isFile()) {
      why = QStringLiteral("it is not a file");
    } else {
      pages = IEGetFileImageCount(Path);
      const String ext = LowerExtension(Path);
      view->IO()->Params()->PSD_LoadLayers = ext == u"psd" || ext == u"psb" || ext == u"ien";
      // A photo is shown, edited and saved upright, as its camera meant it:
      // the reader turns the pixels and marks them stored upright, which is
      // what Save As's "Update EXIF Orientation" then writes. The file's own
      // tag is kept for a save that is told to leave the orientation alone.
      {
        TVazuzAdIO header;
        child->StoredOrientation = header.ParamsFromFile(Path, true) ? header.Params()->EXIF_Orientation() : 0;
      }
      view->IO()->Params()->SetEnableAdjustOrientation(true);
      ShowProgress(0);
      bool ok = false;
      view->LockPaint();
      try {
        ok = view->IO()->LoadFromFile(Path, true);
        if (!ok) why = view->IO()->LastError();
      } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
      }
      view->UnlockPaint();
      ShowProgress(-1);
      if (ok && view->IsEmpty()) ok = false;
      if (!ok && why.isEmpty()) why = QStringLiteral("the file holds no image that can be read");
      if (ok) {
        why.clear();
        if ((ext == u"psd" || ext == u"psb") && view->LayersCount() > 0) {
          view->SetLayersCurrent(0);
          if (TIELayer* l = view->GetLayer(0)) l->SetLocked(true);
        }
      }
    }
  }
  if (!why.isEmpty()) {
    delete child;
    if (Error) *Error = why;
    return nullptr;
  }
  if (New) {
    view->IEBitmap()->Allocate(800, 600, clWhite, 255);
    view->Update();
    view->Proc()->ClearAllUndo();
  }
  QMdiSubWindow* sub = MdiArea->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const TIEBitmap* b = view->IEBitmap();
  // The window takes the image's size, within the client area.
  const QSize room = MdiArea->size() - QSize(40, 40);
  QSize want(b->Width(), b->Height());
  if (pages > 1) {
    child->SetPagesShown(true);
    want += QSize(child->VazuzAdMView1->width() + child->RightPanel->width(), 0);
  }
  if (OptionsForm.OpenImagesAsMaximized->isChecked()) {
    sub->showMaximized();
  } else {
    // Sized and placed after the first show, which would otherwise place
    // it by its own rule (and before which its frame is not known): each
    // new window a step down and right of the one before, inside the area.
    sub->show();
    if (sub->layout()) sub->layout()->activate();
    const QSize frame = (sub->size() - child->size()).expandedTo(QSize(0, 0));
    const QSize size = (want + frame).boundedTo(room.expandedTo(QSize(200, 150)));
    sub->resize(size);
    const int step = 24 * int(MdiArea->subWindowList().size() - 1);
    const QSize free = MdiArea->size() - size;
    sub->move(free.width() > 0 ? step % free.width() : 0, free.height() > 0 ? step % free.height() : 0);
  }
  // The view's size decides the zoom: lay the window out now.
  if (child->layout()) child->layout()->activate();
  ApplyZoom(child, view->width() < b->Width() || view->height() < b->Height() ? QStringLiteral("Fit")
                                                                              : QStringLiteral("100"));
  if (pages > 1) {
    TVazuzAdMView* strip = child->VazuzAdMView1;
    strip->LockPaint();
    const bool ok = strip->LoadFromFile(Path);
    strip->UnlockPaint();
    if (ok && strip->ImageCount() > 1) {
      child->RelabelPages();
      child->FrameDelayEdit->setEnabled(LowerExtension(Path) == u"gif");
      child->VazuzAdMView1ImageSelect(0);
    } else {
      child->SetPagesShown(false);
    }
  }
  child->setWindowTitle(New ? Path : DocumentCaption(Path, b->Width(), b->Height(), view->Zoom()));
  ShowProgress(-1);
  child->Changed = false;
  // The new document is the one commands act on. While the Editor waits
  // for the window system to make it active again (just shown after a
  // capture, say) the area takes no activation, and once active it would
  // give it back to the document active before: the new one is then
  // activated as soon as the Editor is.
  fPendingActive = sub;
  MdiArea->setActiveSubWindow(sub);
  SyncTabs();
  return child;
}

void TMainForm::OpenPaths(const QStringList& Paths, bool CheckReadable) {
  if (fOpening) return;
  fOpening = true;
  QStringList failures;
  CancelOpening = false;
  for (const String& path : Paths) {
    if (CancelOpening) break;
    if (CheckReadable && !EditorCanReadFile(path)) {
      failures << path + QStringLiteral(": the Editor cannot read files of this kind");
      continue;
    }
    String why;
    if (!OpenFile(path, false, &why)) failures << path + QStringLiteral(": ") + why;
    // Keeps the window painted and lets Esc through between the files.
    QCoreApplication::processEvents();
  }
  CancelOpening = false;
  if (TMDIChild* c = ActiveChild()) {
    c->VazuzAdView1->Proc()->ClearAllUndo();
    c->VazuzAdView1->Proc()->ClearAllRedo();
  }
  EnableMainMenu();
  fOpening = false;
  if (!failures.isEmpty())
    MessageDlg((failures.size() == 1 ? QStringLiteral("This file could not be opened:\n")
                                     : QStringLiteral("These files could not be opened:\n")) +
                   failures.join(u'\n'),
               mtError, {mbOK});
}

void TMainForm::OpenHandOverList() {
  if (fOpening) return;
  const String name = HandOverFileName();
  const String claimed = HandOverClaimName(name);
  // A claim left by an earlier run that ended before its files were opened
  // is taken first; a new list is taken once its writer is done with it.
  if (!QFileInfo::exists(claimed)) {
    const QFileInfo info(name);
    if (!info.exists() || HandOverFileInUse(name)) return;
    if (info.size() == 0) {
      QFile::remove(name);  // an empty list asks for nothing
      return;
    }
    if (info.lastModified().msecsTo(QDateTime::currentDateTime()) < HandOverSettleMs) {
      QTimer::singleShot(HandOverSettleMs, this, [this] { OpenHandOverList(); });
      return;
    }
    if (!ClaimHandOverFile(name)) return;
  }
  QStringList lines;
  String error;
  if (!ReadHandOverFile(claimed, lines, &error)) {
    // Left where it is: the next look tries again, and the user knows why.
    MessageDlg(QStringLiteral("\n\rSorry, the list of files to open cannot be read: ") + error, mtError, {mbOK});
    return;
  }
  OpenPaths(lines);
  QFile::remove(claimed);
}

void TMainForm::OpenArguments(const QStringList& Arguments) {
  QStringList paths;
  for (const String& a : Arguments)
    if (a != u"/portable") paths << QFileInfo(a).absoluteFilePath();
  if (!paths.isEmpty()) OpenPaths(paths);
}

void TMainForm::FileNewItemClick() {
  const String name = QStringLiteral("New") + QString::number(Children().size() + 1);
  TMDIChild* child = OpenFile(name, true);
  if (child) {
    const TIEBitmap* b = child->VazuzAdView1->IEBitmap();
    child->setWindowTitle(DocumentCaption(name, b->Width(), b->Height(), child->VazuzAdView1->Zoom()));
    child->VazuzAdView1->Proc()->ClearAllUndo();
    child->VazuzAdView1->Proc()->ClearAllRedo();
    child->Changed = false;
    SyncTabs();
  }
  EnableMainMenu();
}

TMDIChild* TMainForm::NewMultiPageDocument(const String& Name) {
  TMDIChild* child = OpenFile(Name, true);
  if (!child) return nullptr;
  child->SetPagesShown(true);
  child->FrameDelayEdit->setEnabled(true);
  if (QMdiSubWindow* sub = MdiArea->activeSubWindow(); sub && !sub->isMaximized())
    sub->resize((sub->size() + QSize(child->VazuzAdMView1->width() + child->RightPanel->width(), 0))
                    .boundedTo(MdiArea->size() - QSize(40, 40)));
  child->AddPageButtonClick();
  child->Changed = false;
  return child;
}

void TMainForm::Multipage1Click() {
  const String name = QStringLiteral("New") + QString::number(Children().size() + 1);
  if (TMDIChild* child = NewMultiPageDocument(name)) {
    const TIEBitmap* b = child->VazuzAdView1->IEBitmap();
    child->setWindowTitle(DocumentCaption(name, b->Width(), b->Height(), child->VazuzAdView1->Zoom()));
    child->VazuzAdView1->Proc()->ClearAllUndo();
    child->VazuzAdView1->Proc()->ClearAllRedo();
    SyncTabs();
  }
  EnableMainMenu();
}

void TMainForm::FileOpenItemClick() {
  SetCaptureMenuEnabled(false);
  TIEFileDialogs* dialogs = IEFileDialogs();
  TIEFileDialogRequest request;
  request.Title = QStringLiteral("Open");
  request.Filter = OpenFilter();
  request.MultiSelect = true;
  TIEFileDialogAnswer answer;
  const bool chosen = dialogs && dialogs->Execute(request, answer);
  SetCaptureMenuEnabled(true);
  if (!dialogs) MessageDlg(QStringLiteral("The open dialog is not available"), mtError, {mbOK});
  // The chosen files are opened at once, not through the hand-over list: a
  // list another program has just written is left for the next look.
  if (chosen) OpenPaths(answer.FileNames, false);
}

bool TMainForm::SaveDocument(TMDIChild* Child) {
  if (!Child) return false;
  TVazuzAdView* view = Child->VazuzAdView1;
  const String name = Child->DocumentName();
  const String ext = LowerExtension(name);
  const bool multi = Child->PagesShown();
  TIEFileDialogs* dialogs = IEFileDialogs();
  if (!dialogs) {
    MessageDlg(QStringLiteral("The save dialog is not available"), mtError, {mbOK});
    return false;
  }
  TIEFileDialogRequest request;
  request.Save = true;
  request.Title = QStringLiteral("Save As");
  request.Filter = String::fromLatin1(SaveFilter);
  request.FilterIndex = std::max(1, SaveFilterIndexFor(ext, multi));
  request.InitialDir = QFileInfo(name).isAbsolute() ? QFileInfo(name).absolutePath() : String();
  TIEFileDialogAnswer answer;
  SetCaptureMenuEnabled(false);
  const bool chosen = dialogs->Execute(request, answer) && !answer.FileNames.isEmpty();
  if (!chosen) {
    SetCaptureMenuEnabled(true);
    return false;
  }
  const String path = answer.FileNames.first();
  ShowProgress(0);
  String why;
  try {
    if (multi) {
      TVazuzAdMIO* mio = Child->VazuzAdMView1->MIO();
      mio->SaveToFile(path);
      if (mio->Aborting()) why = mio->LastError();
    } else {
      // Only the layers file keeps the layers; any other file is written by
      // its extension, whatever filter showed, and gets them merged.
      if (LowerExtension(path) != u"ien" && view->LayersCount() > 1)
        view->LayersMergeAll(true);
      // The saved picture is stored upright, so its orientation tag and its
      // thumbnail are brought in line with it unless the user turned that off.
      TIOParams* params = view->IO()->Params();
      if (UpdateEXIFOrientation1 && UpdateEXIFOrientation1->isChecked())
        params->SetEXIF_Orientation(1);
      else if (Child->StoredOrientation > 0)
        params->SetEXIF_Orientation(Child->StoredOrientation);
      if (UpdateExifThumbnail1 && UpdateExifThumbnail1->isChecked())
        params->UpdateEXIFThumbnail(160, 160, rfTriangle, true);
      view->IO()->SetAborting(false);
      view->IO()->SaveToFile(path);
      if (view->IO()->Aborting()) why = view->IO()->LastError();
    }
  } catch (const std::exception& e) {
    why = QString::fromLocal8Bit(e.what());
  }
  ShowProgress(-1);
  SetCaptureMenuEnabled(true);
  if (!why.isEmpty() || !QFileInfo::exists(path)) {
    if (why.isEmpty()) why = QStringLiteral("nothing was written");
    MessageDlg(QStringLiteral("Cannot save ") + path + QStringLiteral(": ") + why +
                   QStringLiteral("\nThe document keeps its changes."),
               mtError, {mbOK});
    return false;
  }
  Child->Changed = false;
  const TIEBitmap* b = view->IEBitmap();
  Child->setWindowTitle(DocumentCaption(path, b->Width(), b->Height(), view->Zoom()));
  SyncTabs();
  return true;
}

void TMainForm::FileSaveAsItemClick() { SaveDocument(ActiveChild()); }

void TMainForm::FileCloseItemClick() {
  if (QMdiSubWindow* w = MdiArea->activeSubWindow()) w->close();
  ActiveFormChange();
}

void TMainForm::CloseAll1Click() {
  const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
  for (qsizetype i = windows.size() - 1; i >= 0; --i) windows[i]->close();
  ActiveFormChange();
}

void TMainForm::Search1Click() {
  if (!SuiteProgramExists(QStringLiteral("Search"))) return;
  QStringList args;
  if (TMDIChild* c = ActiveChild()) {
    const String folder = QFileInfo(c->DocumentName()).absolutePath();
    if (QFileInfo(c->DocumentName()).isAbsolute()) args << QDir::cleanPath(folder);
  }
  String error;
  if (!StartSuiteProgram(QStringLiteral("Search"), args, &error))
    MessageDlg(QStringLiteral("Search cannot be started: ") + error, mtError, {mbOK});
}

void TMainForm::Options1Click() {
  const int result = OptionsForm.exec();
  TMDIChild* c = ActiveChild();
  if (result != QDialog::Accepted || !OptionsForm.DocumentTabsVisible() || !c) return;
  TVazuzAdView* view = c->VazuzAdView1;
  view->SetZoomFilter(TResampleFilter(OptionsForm.ZoomFilterBox->currentIndex()));
  view->SetDelayZoomFilter(OptionsForm.DelayedFiltering->isChecked());
  view->Update();
}

// ---- Zoom ----------------------------------------------------------------------

bool TMainForm::ApplyZoom(TMDIChild* Child, const String& Item) {
  if (!Child) return false;
  TVazuzAdView* view = Child->VazuzAdView1;
  view->LockPaint();
  if (Item == u"Fit") {
    view->Fit(true);
    // The zoom list's slider holds tenths of a percent: a fitted zoom ends
    // truncated to one decimal.
    const double tenths = std::clamp(std::trunc(view->Zoom() * 10), 5.0, 16000.0);
    view->SetZoom(tenths / 10);
  } else {
    bool ok = false;
    double v = Item.toDouble(&ok);
    if (!ok) v = 100;
    view->SetZoom(std::clamp(std::trunc(v * 10), 5.0, 16000.0) / 10);
  }
  view->UnlockPaint();
  ShowProgress(-1);
  view->Proc()->ClearAllRedo();
  Child->UpdateDocumentCaption();
  return true;
}

void TMainForm::ZoomStep(const String& Item) {
  if (ApplyZoom(ActiveChild(), Item)) SyncTabs();
}

void TMainForm::ZoomIn1Click() {
  TMDIChild* c = ActiveChild();
  if (!c) return;
  c->VazuzAdView1->SetZoom(c->VazuzAdView1->Zoom() * 2);
  c->UpdateDocumentCaption();
  SyncTabs();
}

void TMainForm::ZoomOut1Click() {
  TMDIChild* c = ActiveChild();
  if (!c) return;
  c->VazuzAdView1->SetZoom(c->VazuzAdView1->Zoom() / 2);
  c->UpdateDocumentCaption();
  SyncTabs();
}

void TMainForm::FitonScreen1Click() {
  TMDIChild* c = ActiveChild();
  QMdiSubWindow* sub = MdiArea->activeSubWindow();
  if (!c || !sub) return;
  if (!sub->isMaximized()) {
    sub->move(0, 0);
    sub->resize(MdiArea->viewport()->size() - QSize(4, 4));
  }
  TVazuzAdView* view = c->VazuzAdView1;
  view->LockPaint();
  view->Fit(true);
  view->UnlockPaint();
  const TIEBitmap* b = view->IEBitmap();
  c->setWindowTitle(c->DocumentName() + CaptionNameEnd + QString::number(b->Width()) + QStringLiteral(" x ") +
                    QString::number(b->Height()) + QStringLiteral(") @ ") +
                    QString::number(int64_t(std::trunc(view->Zoom()))) + QStringLiteral(" %"));
  SyncTabs();
}

void TMainForm::FullScreenwithMenu1Click() {
  const bool on = FullScreenwithMenu1->isChecked();
  FullScreenwithTools1->setEnabled(!on);
  TopToolBar1->setVisible(!on);
  LeftToolBar1->setVisible(!on);
  statusBar()->setVisible(!on);
  if (on)
    showFullScreen();
  else
    showMaximized();
}

void TMainForm::FullScreenwithTools1Click() {
  const bool on = FullScreenwithTools1->isChecked();
  FullScreenwithMenu1->setEnabled(!on);
  if (on)
    showFullScreen();
  else
    showMaximized();
}

namespace {

// The guide position the user gives: empty or cancelled is 350, a text that
// is no number 0.
int32_t AskGuidePosition(const String& Prompt) {
  String answer;
  if (!InputQuery(QStringLiteral("Position of Guide"), Prompt, answer) || answer.trimmed().isEmpty()) return 350;
  bool ok = false;
  const int32_t v = answer.trimmed().toInt(&ok);
  return ok ? v : 0;
}

}  // namespace

void TMainForm::HorizontalGuide1Click() {
  if (HorizontalGuide1->isChecked())
    guideposH = AskGuidePosition(QStringLiteral("Insert Position to Guide (default 350 pixels):"));
  // The guides belong to every document window.
  for (TMDIChild* c : Children()) c->VazuzAdView1->Update();
}

void TMainForm::VerticalGuide1Click() {
  if (VerticalGuide1->isChecked())
    guideposV = AskGuidePosition(QStringLiteral("Insert Position of Guide (default 350 pixels):"));
  for (TMDIChild* c : Children()) c->VazuzAdView1->Update();
}

// ---- Menu state -------------------------------------------------------------------

void TMainForm::ActiveFormChange() {
  if (fDestroyed) return;
  const bool open = !Children().empty();
  for (QAction* a : fDocumentActions) a->setEnabled(open);
  for (QMenu* m : fDocumentMenus) m->setEnabled(open);
  for (const char* name : {"RotateCWButton", "RotateCCWButton"})
    if (QAction* b = findChild<QAction*>(QString::fromLatin1(name))) b->setVisible(open);
  FormTabsBar->setVisible(open);
  OptionsForm.SetDocumentTabsVisible(open);
  if (LayerPanel) LayerPanel->DocumentActivated(open ? ActiveChild() : nullptr);
  UpdateMenu();
  SyncTabs();
}

void TMainForm::DisableMainMenu() {
  if (fMenusDisabled) return;
  fMenusDisabled = true;
  for (QMenu* m : fTopMenus) m->setEnabled(false);
  TopToolBar1->setEnabled(false);
  LeftToolBar1->setEnabled(false);
  CancelOpeningAction->setEnabled(true);
}

void TMainForm::EnableMainMenu() {
  if (!fMenusDisabled) return;
  fMenusDisabled = false;
  for (QMenu* m : fTopMenus) m->setEnabled(true);
  TopToolBar1->setEnabled(true);
  LeftToolBar1->setEnabled(true);
  CancelOpeningAction->setEnabled(false);
  ActiveFormChange();
}

void TMainForm::SetCaptureMenuEnabled(bool Enabled) { Capture1->setEnabled(Enabled && !fMenusDisabled); }

void TMainForm::ShowProgress(int32_t Percent) {
  if (Percent < 0) {
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    return;
  }
  ProgressBar1->setValue(std::clamp(Percent, 0, 100));
  ProgressBar1->show();
}

void TMainForm::NotAvailable(const String& Command) {
  MessageDlg(Command + QStringLiteral(" is not available yet"), mtInformation, {mbOK});
}

void TMainForm::SetStyle(int32_t Index) {
  if (Index < 0 || Index >= TOptionsForm::StyleNames().size()) return;
  TStyleManager::TrySetStyle(TOptionsForm::StyleNames()[Index], false);
}

void TMainForm::ShowTray(bool Shown) { TrayIcon1->setVisible(Shown && QSystemTrayIcon::isSystemTrayAvailable()); }

void TMainForm::SyncTabs() {
  const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
  while (FormTabsBar->count() > windows.size()) FormTabsBar->removeTab(FormTabsBar->count() - 1);
  for (qsizetype i = 0; i < windows.size(); ++i) {
    const String title = windows[i]->widget() ? windows[i]->widget()->windowTitle() : String();
    if (i < FormTabsBar->count())
      FormTabsBar->setTabText(int(i), title);
    else
      FormTabsBar->addTab(title);
    if (windows[i] == MdiArea->activeSubWindow()) FormTabsBar->setCurrentIndex(int(i));
  }
}

// ---- Life cycle ----------------------------------------------------------------

void TMainForm::WatchHandOverFile() {
  fWatcher = new QFileSystemWatcher(this);
  fWatcher->addPath(SettingsFolder());
  connect(fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (QFileInfo::exists(HandOverFileName())) QTimer::singleShot(HandOverSettleMs, this, [this] { OpenHandOverList(); });
  });
}

void TMainForm::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() != QEvent::ActivationChange || !isActiveWindow() || !fPendingActive) return;
  // After the area's own handling of the activation, which brings back the
  // document it remembers.
  QTimer::singleShot(0, this, [this] {
    if (fPendingActive && isActiveWindow()) MdiArea->setActiveSubWindow(fPendingActive);
  });
}

void TMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (fShown) return;
  fShown = true;
  IEGetGlobalSettings()->SetDefMinFileSize(268435456);
  if (!OptionsForm.LoadProblem().isEmpty()) {
    const String problem = OptionsForm.LoadProblem();
    QTimer::singleShot(0, this, [problem] { MessageDlg(problem, mtWarning, {mbOK}); });
  } else if (!QFileInfo::exists(TOptionsForm::IniFileName())) {
    OptionsForm.WriteToAppStorage();
  }
  // A settings file that does not parse gives no placement either.
  if (OptionsForm.LoadProblem().isEmpty()) fFormStorage->RestoreFormPlacement();
  SetStyle(OptionsForm.StyleComboBox->currentIndex());
  ShowTray(OptionsForm.ShowTrayIcon->isChecked());
  if (OptionsForm.LaunchAsMaximized->isChecked()) setWindowState(windowState() | Qt::WindowMaximized);
  WatchHandOverFile();
  fHandOverTimer->start();
  // A list left for the Editor first, then this start's own files, opened
  // directly: they must not depend on a settings folder that can be written.
  QTimer::singleShot(0, this, [this] {
    OpenHandOverList();
    OpenArguments(fArguments);
  });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // Every document is asked first; one that stays open keeps the program.
  CloseAll1Click();
  if (!Children().empty()) {
    Event->ignore();
    return;
  }
  Event->accept();
}

void TMainForm::FormDestroy() {
  if (fDestroyed) return;
  fDestroyed = true;
  fHandOverTimer->stop();
  TrayIcon1->hide();
  if (fShown && OptionsForm.LoadProblem().isEmpty()) {
    fFormStorage->SaveFormPlacement();
    if (!fIni->LastError().isEmpty())
      MessageDlg(QStringLiteral("\n\rSorry, the settings were not saved: ") + fIni->LastError(), mtError, {mbOK});
  }
  const QStringList& args = fArguments;
  TPortableFolders folders{ProgramFolder(), SettingsFolder()};
  if (!PortableCopyBackApplies(folders, args)) return;
  String error;
  if (!PortableCopyBack(folders, SisterProgramRunning(), &error))
    MessageDlg(error.isEmpty() ? QStringLiteral("\n\rSorry, failed to copy settings") : error, mtWarning, {mbOK});
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* Event) {
  QStringList paths;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  Event->acceptProposedAction();
  QTimer::singleShot(0, this, [this, paths] { OpenPaths(paths); });
}
