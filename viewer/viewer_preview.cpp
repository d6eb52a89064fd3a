// The Viewer's preview: what a selection in the file list loads, the zoom
// gauge and menu, rotation, stepping through the files, and the keys of the
// list and the preview.
#include "viewer/viewer_main.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "viewer/core/preview_load.h"
#include "viewer/core/preview_rules.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QHelpEvent>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>


namespace {

// The largest picture the preview decodes, in pixels after the JPEG
// reduction: anything larger is refused with a message rather than held in
// memory (a 30,000 x 30,000 image alone would take gigabytes).

// Whether a file holds more than one frame (pages, animation frames); a
// file that cannot be counted holds one.
bool HasSeveralFrames(const String& Path) {
  if (!IsRegularFile(Path)) return false;
  try {
    return IEGetFileImageCount(Path) > 1;
  } catch (const std::exception&) {
    return false;
  }
}

// The zoom entries' names, smallest first, as the ladder.
constexpr const char* kZoomEntryNames[] = {"N51",   "N101",  "N203",  "N303",  "N403",  "N503",
                                           "N751",  "N1003", "N1503", "N2001", "N3001", "N4001",
                                           "N5001", "N6001", "N7001", "N8001", "N16001"};
static_assert(std::size(kZoomEntryNames) == ZoomLadder.size());

qint64 Now() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// The hourglass for the length of a scope.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TMainForm1::BuildPreview() {
  Panel3 = new QWidget(TabControl1);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* layout = new QVBoxLayout(Panel3);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar4 = new QToolBar(Panel3);
  ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
  ToolBar4->addAction(PreviousImage1);
  ToolBar4->addAction(NextImage1);
  ToolBar4->addAction(RotateCW1);
  ToolBar4->addAction(RotateCCW1);
  PreviousImage1->setIcon(ThemeIcon("go-previous", QStyle::SP_ArrowBack, QStringLiteral("arrow_left")));
  NextImage1->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowForward, QStringLiteral("arrow_right")));
  RotateCW1->setIcon(ThemeIcon("object-rotate-right", QStyle::SP_CustomBase, QStringLiteral("rotate_right")));
  RotateCCW1->setIcon(ThemeIcon("object-rotate-left", QStyle::SP_CustomBase, QStringLiteral("rotate_left")));
  SetWallpaper1->setIcon(ThemeIcon("preferences-desktop-wallpaper", QStyle::SP_CustomBase, QStringLiteral("window_picture")));
  ImageInfo1->setIcon(ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation, QStringLiteral("picture-info")));
  MultipageView1->setIcon(ThemeIcon("view-paged", QStyle::SP_CustomBase, QStringLiteral("document_flat-picture")));
  MultipageView1->setToolTip(QStringLiteral("Show Multipage View"));
  GaugeBar1 = new QScrollBar(Qt::Horizontal, ToolBar4);
  GaugeBar1->setObjectName(QStringLiteral("GaugeBar1"));
  GaugeBar1->setRange(MinPreviewZoom, MaxPreviewZoom);
  GaugeBar1->setPageStep(20);
  GaugeBar1->setValue(100);
  GaugeBar1->setMinimumWidth(150);
  GaugeBar1->setToolTip(QStringLiteral("Zoom: 100 %"));
  connect(GaugeBar1, &QScrollBar::valueChanged, this, [this] {
    if (!fSettingGauge) GaugeBar1Change();
  });
  ToolBar4->addWidget(GaugeBar1);
  ToolBar4->addActions({SetWallpaper1, ImageInfo1, MultipageView1});
  layout->addWidget(ToolBar4);
  Image1 = new TVazuzAdView(Panel3);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->IEBitmap()->SetLocation(ieFile);
  Image1->MouseWheelParams.Action = iemwNone;
  Image1->Proc()->SetAutoUndo(false);
  Image1->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(Image1, 1);
  Image1->installEventFilter(this);
  Image1->OnDblClick = [this](TObject*) { Image1DblClick(); };
  Image1->OnClick = [this](TObject*) { Image1->setFocus(); };
  Image1->OnMouseWheelDown = [this](TObject*, Qt::KeyboardModifiers, TPoint, bool& Handled) {
    Handled = true;
    if (OptionIndex(QStringLiteral("MouseWheelForPreview")) == 1) DisplayNextImageButton1Click();
    else ZoomStepOut();
  };
  Image1->OnMouseWheelUp = [this](TObject*, Qt::KeyboardModifiers, TPoint, bool& Handled) {
    Handled = true;
    if (OptionIndex(QStringLiteral("MouseWheelForPreview")) == 1) DisplayPreviousImageButton1Click();
    else ZoomStepIn();
  };
  Image1->OnMouseDown = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    if (Button != Qt::LeftButton || PreviewEmpty() || OptionIndex(QStringLiteral("MouseInteractForPreview")) != 1) return;
    PrevZoomLevelForPreview = Image1->Zoom();
    fPreviewFitted = false;
    Image1->SetAutoShrink(false);
    const int level = fOptions->Value(QStringLiteral("QuickZoomLevelForPreview")).toInt();
    const int zoom = level >= 0 && level < int(ZoomLadder.size()) ? ZoomLadder[size_t(level)] : 200;
    Image1->ZoomAt(X, Y, ViewZoomFor(zoom), OptionChecked(QStringLiteral("CenterImagewithQuickZoomForPreview")));
  };
  Image1->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t, int32_t) {
    if (Button != Qt::LeftButton || PrevZoomLevelForPreview == 0) return;
    Image1->SetZoom(PrevZoomLevelForPreview);
    PrevZoomLevelForPreview = 0;
  };
  Image1->OnZoomIn = [this](TObject*, double& Zoom) {
    fPreviewFitted = false;
    SetGauge(int(Zoom * fDecodedScale / fPreviewScale));
  };
  Image1->OnZoomOut = [this](TObject*, double& Zoom) {
    fPreviewFitted = false;
    SetGauge(int(Zoom * fDecodedScale / fPreviewScale));
  };

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(FullScreen1);
  QMenu* display = PopupMenu1->addMenu(QStringLiteral("Display"));
  display->addActions({PreviousImage1, NextImage1});
  QMenu* rotate = PopupMenu1->addMenu(QStringLiteral("Rotate"));
  rotate->setObjectName(QStringLiteral("Rotate1"));
  rotate->addActions({RotateCW1, RotateCCW1, RotatebyEXIFOrientation1});
  Zoom1 = PopupMenu1->addMenu(QStringLiteral("Zoom"));
  Zoom1->setObjectName(QStringLiteral("Zoom1"));
  Fit1 = Zoom1->addAction(QStringLiteral("Fit"));
  Fit1->setObjectName(QStringLiteral("Fit1"));
  connect(Fit1, &QAction::triggered, this, [this] { FitPreview(); });
  Zoom1->addSeparator();
  ZoomEntries.resize(ZoomLadder.size());
  for (size_t i = ZoomLadder.size(); i-- > 0;) {
    const int percent = ZoomLadder[i];
    QAction* a = Zoom1->addAction(QStringLiteral("%1 %").arg(percent));
    a->setObjectName(QString::fromLatin1(kZoomEntryNames[i]));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, percent] {
      if (percent == 100) {
        ResetPreviewZoom();
      } else {
        SetPreviewZoom(percent);
        CheckZoomEntry(percent);
      }
      Image1->setFocus();
    });
    ZoomEntries[i] = a;
  }
  CustomZoom3 = Zoom1->addAction(QStringLiteral("Custom:"));
  CustomZoom3->setObjectName(QStringLiteral("CustomZoom3"));
  CustomZoom3->setCheckable(true);
  connect(CustomZoom3, &QAction::triggered, this, [this] {
    UncheckZoomEntries();
    CustomZoom3->setChecked(true);
    Image1->setFocus();
  });
  CheckZoomEntry(100);
  PopupMenu1->addActions({Video2, SetWallpaper1, ImageInfo1, MultipageView1});
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(Image1->mapToGlobal(p)); });
}

bool TMainForm1::PreviewEmpty() const { return Image1->IsEmpty(); }

QStringList TMainForm1::SelectedPaths() const {
  QModelIndexList rows = VirtualExplorerListview1->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList out;
  for (const QModelIndex& i : rows) out << VirtualExplorerListview1->Model().Entry(i.row()).Path;
  return out;
}

String TMainForm1::SelectedPath() const {
  const QStringList paths = SelectedPaths();
  return paths.isEmpty() ? String() : paths.first();
}

void TMainForm1::BlankPreview() {
  Image1->Blank();
  fPreviewPath.clear();
  StatusBar1->SetPanelText(2, String());
}

void TMainForm1::ShowSelectedFileStatus() {
  StatusBar1->SetPanelText(2, String());
  const QStringList paths = SelectedPaths();
  StatusBar1->SetPanelText(3, paths.size() == 1 ? QFileInfo(paths.first()).fileName() : String());
}

void TMainForm1::SelectionChanged() {
  const QModelIndexList rows = VirtualExplorerListview1->selectionModel()->selectedRows();
  CompleteSelFileSize = 0;
  for (const QModelIndex& i : rows) CompleteSelFileSize += VirtualExplorerListview1->Model().Entry(i.row()).Size;
  StatusBar1->SetPanelText(3, rows.size() == 1 ? VirtualExplorerListview1->Model().Entry(rows.first().row()).Name : String());
  StatusBar1->SetPanelText(0, SelectionStatusText(int(rows.size()), CompleteSelFileSize));
  UpdateSelectionCommands();
  FollowSelectionInImageInfo();
}

void TMainForm1::UpdateSelectionCommands() {
  // The list the tab shows: the file list on the Preview tab, the
  // thumbnails on the Thumbview tab.
  const bool preview = TabControl1->currentIndex() == 0;
  const QStringList paths = ActiveSelection();
  const int n = int(paths.size());
  const String f = n > 0 ? paths.first() : String();
  // A video is no image here, whatever reads a frame of it.
  const bool readable = n > 0 && !IsVideoFile(f) && IECanReadFile(f, false);
  RenameSelected1->setEnabled(readable);
  CompareImages1->setEnabled(n == 2);
  SetImageInfo1->setEnabled(readable);
  GenerateImageInfotoCSV1->setEnabled(readable);
  RatingMenuEnabled(readable);
  Video2->setEnabled(n == 1 && IsVideoFile(f));
  EmailSelected1->setEnabled(n > 0);
  AddToFavorites1->setEnabled(readable);
  SetWallpaper2->setEnabled(readable);
  if (!preview) ThumbviewImageMenuEnabled();
  // The multi-page view is for one file of several frames.
  const String one = n == 1 ? f : String();
  MultipageView1->setEnabled(!one.isEmpty() && readable && SeveralFrames(one));
  UpdateCommandButtons();
}

bool TMainForm1::SeveralFrames(const String& Path, TIOFileType Loaded) {
  // Counting opens the file: once per version of it, and not at all for a
  // format of one image. Its name tells the format until a load has read
  // what the file holds.
  const QFileInfo info(Path);
  const bool same = fFrames.Path == Path && fFrames.Size == info.size() && fFrames.Modified == info.lastModified();
  if (same && (Loaded == ioUnknown || !fFrames.ByName)) return fFrames.Several;
  const TIOFileType type = Loaded != ioUnknown ? Loaded : IEFileTypeFromFileName(Path);
  const bool byName = Loaded == ioUnknown;
  if (!IEFileTypeCountsImages(type)) {
    fFrames = {Path, info.size(), info.lastModified(), false, byName};
  } else if (same && !fFrames.ByName) {
    return fFrames.Several;
  } else {
    fFrames = {Path, info.size(), info.lastModified(), HasSeveralFrames(Path), false};
  }
  return fFrames.Several;
}

void TMainForm1::ThumbviewImageMenuEnabled() {
  // Nothing is previewed on the Thumbview tab: the image commands follow the
  // selected thumbnail.
  const String f = VirtualExplorerEasyListview1->SelectedPath();
  const bool image = !f.isEmpty() && !IsVideoFile(f) && IECanReadFile(f, false);
  for (QAction* a : {ImageInfo1, SetWallpaper1, SetWallpaper2}) a->setEnabled(image);
}

void TMainForm1::RatingMenuEnabled(bool Enabled) {
  RatingMenu->setEnabled(Enabled);
  for (QAction* a : RatingMenu->actions())
    if (!a->isSeparator() && a != ShowRatingColorLabels1) a->setEnabled(Enabled);
}

void TMainForm1::ImageMenuEnabled() {
  const bool image = !PreviewEmpty();
  for (QAction* a : {RotateCW1, RotateCCW1, RotatebyEXIFOrientation1, SetWallpaper1, ImageInfo1, FullScreen1})
    a->setEnabled(image);
  Zoom1->setEnabled(image);
  GaugeBar1->setEnabled(image);
  if (TabControl1->currentIndex() == 1) ThumbviewImageMenuEnabled();
}

// ---- Loading ----------------------------------------------------------------------

void TMainForm1::VirtualExplorerListview1Click() {
  TBusyCursor busy;
  // What the user or a command chose now replaces a start-up load held back.
  fPreviewWaitsForWindow = false;
  BlankPreview();
  const QStringList paths = SelectedPaths();
  if (paths.size() > 1) {
    StatusBar1->SetPanelText(3, String());
    ImageMenuEnabled();
    return;
  }
  if (paths.size() == 1) LoadPreview(paths.first());
  ImageMenuEnabled();
  MultipageView1->setEnabled(paths.size() == 1 &&
                             SeveralFrames(paths.first(), fPreviewPath == paths.first()
                                                              ? Image1->IO()->Params()->FileType
                                                              : ioUnknown));
}

void TMainForm1::LoadPreview(const String& Path) {
  if (!IsRegularFile(Path) || !IECanReadFile(Path, false)) return;
  fLoadStart = Now();
  // The last picture's decode says nothing of this one.
  const bool refined = fDecodedScale != fPreviewScale;
  fPreviewScale = fDecodedScale = 1;
  if (refined || !ZoomEntries[7]->isChecked()) ResetPreviewZoom();
  TPreviewLoadOptions options;
  options.JpegScaleIndex = OptionIndex(QStringLiteral("JpegScaleForPreview"));
  // The reader picks its automatic reduction for the box the picture
  // fills once turned upright.
  options.BoxWidth = std::max(1, Image1->width());
  options.BoxHeight = std::max(1, Image1->height());
  options.BoxFollowsOrientation = true;
  options.Upright = OptionChecked(QStringLiteral("RotatebyEXIFOrientationForPreview"));
  TPreviewLoaded loaded;
  const String why = LoadPreviewImage(*Image1, Path, options, &loaded);
  if (!why.isEmpty()) {
    StatusBar1->SetPanelText(3, CannotShowText(Path, why));
    return;
  }
  const int jpegIndex = options.JpegScaleIndex;
  TIOParams* params = Image1->IO()->Params();
  fPreviewPath = Path;
  // The file's full size, whatever reduction the load used.
  fPreviewWidth = loaded.Width;
  fPreviewHeight = loaded.Height;
  fPreviewScale = UsedPreviewScale(jpegIndex, params->FileType, params->JPEG_Scale_Used);
  fDecodedScale = fPreviewScale;
  Image1->setProperty("DecodedScale", fDecodedScale);

  fPreviewOrientation = loaded.Orientation;
  FitPreview();
  StatusBar1->SetPanelText(2, QStringLiteral("Loaded in: ") + QLocale().toString((Now() - fLoadStart) / 1000.0) +
                                  QStringLiteral(" s"));
}

void TMainForm1::ApplyUpright(int Orientation) { ApplyUprightSteps(*Image1, Orientation); }

// ---- Zoom -------------------------------------------------------------------------

void TMainForm1::UncheckZoomEntries() {
  for (QAction* a : ZoomEntries) a->setChecked(false);
}

void TMainForm1::CheckZoomEntry(int Percent) {
  UncheckZoomEntries();
  CustomZoom3->setChecked(false);
  for (size_t i = 0; i < ZoomLadder.size(); ++i)
    if (ZoomLadder[i] == Percent) ZoomEntries[i]->setChecked(true);
}

void TMainForm1::SetGauge(int Position) {
  // Shows a zoom on the gauge without applying it: a fit below 5 % or above
  // 1600 % stays what it is, the gauge shows its nearest end.
  fSettingGauge = true;
  GaugeBar1->setValue(std::clamp(Position, MinPreviewZoom, MaxPreviewZoom));
  fSettingGauge = false;
  GaugeBar1->setToolTip(QStringLiteral("Zoom: %1 %").arg(Position));
}

void TMainForm1::ResetPreviewZoom() {
  fPreviewFitted = false;
  Image1->LockPaint();
  Image1->SetZoom(ViewZoomFor(100));
  SetGauge(100);
  CheckZoomEntry(100);
  Image1->UnlockPaint();
  UpdateZoomText();
}

void TMainForm1::SetPreviewZoom(int Percent) {
  fPreviewFitted = false;
  Image1->LockPaint();
  Image1->SetAutoShrink(false);
  RefinePreviewDecode(Percent);
  Image1->SetZoom(ViewZoomFor(Percent));
  SetGauge(Percent);
  Image1->UnlockPaint();
  UpdateZoomText();
}

void TMainForm1::GaugeBar1Change() {
  fPreviewFitted = false;
  const int g = GaugeBar1->value();
  Image1->LockPaint();
  Image1->SetAutoShrink(false);
  RefinePreviewDecode(g);
  Image1->SetZoom(ViewZoomFor(g));
  Image1->UnlockPaint();
  GaugeBar1->setToolTip(QStringLiteral("Zoom: %1 %").arg(g));
  CustomZoom3->setText(QStringLiteral("Custom: %1 %").arg(g));
  UncheckZoomEntries();
  CustomZoom3->setChecked(true);
  UpdateZoomText();
}

double TMainForm1::ViewZoomFor(double Zoom) const { return Zoom * fPreviewScale / fDecodedScale; }

double TMainForm1::ShownZoom() const { return Image1->Zoom() * fDecodedScale / fPreviewScale; }

void TMainForm1::RefinePreviewDecode(double Zoom) {
  // Zooming works on the decoded picture; only a JPEG decoded reduced by
  // the automatic choice is decoded again, finer, when the zoom would
  // magnify its pixels. The zoom keeps counting in the picture as it was
  // first decoded, so the presets and the steps mean what they meant.
  if (PreviewEmpty() || fPreviewPath.isEmpty() || fDecodedScale <= 1 || Image1->IO()->Params()->FileType != ioJPEG ||
      OptionIndex(QStringLiteral("JpegScaleForPreview")) != 0)
    return;
  const int finer = FinerPreviewScale(fDecodedScale, ViewZoomFor(Zoom));
  if (finer >= fDecodedScale) return;
  TBusyCursor busy;
  fLoadStart = Now();
  TPreviewLoadOptions options;
  options.JpegScaleIndex = JpegScaleIndexOf(finer);
  options.Upright = OptionChecked(QStringLiteral("RotatebyEXIFOrientationForPreview"));
  const String why = LoadPreviewImage(*Image1, fPreviewPath, options);
  if (!why.isEmpty()) {
    // A picture too large to decode finer (a poster past the working
    // memory) stays as it was decoded, zoomed from its pixels; only when
    // that decode no longer succeeds either is the preview given up.
    options.JpegScaleIndex = JpegScaleIndexOf(fDecodedScale);
    const String again = LoadPreviewImage(*Image1, fPreviewPath, options);
    if (!again.isEmpty()) {
      StatusBar1->SetPanelText(3, CannotShowText(fPreviewPath, again));
      fPreviewPath.clear();
      ImageMenuEnabled();
      return;
    }
    StatusBar1->SetPanelText(2, QStringLiteral("Not decoded finer: ") + why);
    return;
  }
  fDecodedScale = finer;
  Image1->setProperty("DecodedScale", fDecodedScale);
  StatusBar1->SetPanelText(2, QStringLiteral("Loaded in: ") + QLocale().toString((Now() - fLoadStart) / 1000.0) +
                                  QStringLiteral(" s"));
}

void TMainForm1::PreviewResized() {
  // The pane grew or shrank (the window reaching its size after the first
  // load, a splitter, the expanded view): a picture still at its fit is fit
  // again, and one decoded reduced for a smaller pane is decoded again for
  // this one.
  if (PreviewEmpty() || fPreviewPath.isEmpty() || !fPreviewFitted) return;
  TIOParams* params = Image1->IO()->Params();
  if (fDecodedScale > 1 && params->FileType == ioJPEG && OptionIndex(QStringLiteral("JpegScaleForPreview")) == 0) {
    const bool upright = OptionChecked(QStringLiteral("RotatebyEXIFOrientationForPreview"));
    const TPreviewBox box =
        PreviewDecodeBox(std::max(1, Image1->width()), std::max(1, Image1->height()), fPreviewOrientation, upright);
    if (IEJpegAutoScale(fPreviewWidth, fPreviewHeight, box.Width, box.Height) < fDecodedScale) {
      LoadPreview(fPreviewPath);
      return;
    }
  }
  FitPreview();
}

void TMainForm1::FitPreview() {
  if (PreviewEmpty() || fPreviewPath.isEmpty()) return;
  fPreviewFitted = true;
  if (fPreviewWidth < Image1->width() && fPreviewHeight < Image1->height()) {
    Image1->SetAutoShrink(false);
    if (OptionChecked(QStringLiteral("AutoFitSmallImagesForPreview"))) {
      Image1->Fit(true);
      SetGauge(int(std::lrint(ShownZoom())));
      UncheckZoomEntries();
      CustomZoom3->setChecked(true);
    } else {
      SetGauge(100);
      CheckZoomEntry(100);
    }
  } else {
    Image1->SetAutoShrink(true);
    Image1->Update();
    const int z = int(std::lrint(ShownZoom()));
    SetGauge(z);
    CustomZoom3->setText(QStringLiteral("Custom: %1 %").arg(z));
    UncheckZoomEntries();
    CustomZoom3->setChecked(true);
  }
  UpdateZoomText();
}

void TMainForm1::UpdateZoomText() {
  if (PreviewEmpty() || fPreviewPath.isEmpty()) return;
  StatusBar1->SetPanelText(3, PreviewZoomText(QFileInfo(fPreviewPath).fileName(), fPreviewWidth, fPreviewHeight,
                                              fPreviewScale, ShownZoom()));
}

void TMainForm1::ZoomStepIn() {
  for (size_t i = 0; i < ZoomEntries.size(); ++i)
    if (ZoomEntries[i]->isChecked()) {
      const int next = ZoomLadderStep(ZoomLadder[i], true);
      if (next > 0) ZoomEntries[i + 1]->trigger();
      return;
    }
  if (CustomZoom3->isChecked() && GaugeBar1->value() < MaxPreviewZoom) GaugeBar1->setValue(GaugeBar1->value() + 1);
}

void TMainForm1::ZoomStepOut() {
  for (size_t i = 0; i < ZoomEntries.size(); ++i)
    if (ZoomEntries[i]->isChecked()) {
      const int next = ZoomLadderStep(ZoomLadder[i], false);
      if (next > 0) ZoomEntries[i - 1]->trigger();
      return;
    }
  if (CustomZoom3->isChecked() && GaugeBar1->value() > MinPreviewZoom) GaugeBar1->setValue(GaugeBar1->value() - 1);
}

// ---- Rotation and stepping --------------------------------------------------------

void TMainForm1::RotatePreview(double Angle) {
  if (PreviewEmpty()) return;
  fLoadStart = Now();
  TBusyCursor busy;
  Image1->LockPaint();
  try {
    Image1->Proc()->Rotate(Angle, ierFast, TColor(-1));
  } catch (const std::exception& e) {
    StatusBar1->SetPanelText(3, QStringLiteral("Cannot rotate: ") + QString::fromLocal8Bit(e.what()));
  }
  Image1->Update();
  Image1->UnlockPaint();
  StatusBar1->SetPanelText(2, QStringLiteral("Loaded in: ") + QLocale().toString((Now() - fLoadStart) / 1000.0) +
                                  QStringLiteral(" s"));
}

// Positive angles turn counter-clockwise.
void TMainForm1::RotateCWButtonClick() { RotatePreview(270); }
void TMainForm1::RotateCCWButtonClick() { RotatePreview(90); }

void TMainForm1::RotatebyEXIFOrientation1Click() {
  if (TabControl1->currentIndex() != 0 || PreviewEmpty()) return;
  Image1->LockPaint();
  try {
    ApplyUpright(Image1->IO()->Params()->EXIF_Orientation());
  } catch (const std::exception& e) {
    StatusBar1->SetPanelText(3, QStringLiteral("Cannot rotate: ") + QString::fromLocal8Bit(e.what()));
  }
  Image1->UnlockPaint();
}

void TMainForm1::StepPreview(bool Next) {
  TShellListModel& model = VirtualExplorerListview1->Model();
  const int rows = model.rowCount();
  if (rows == 0) return;
  QModelIndexList selected = VirtualExplorerListview1->selectionModel()->selectedRows();
  int target = 0;
  if (!selected.isEmpty()) {
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const int first = selected.first().row();
    if ((Next && first == rows - 1) || (!Next && first == 0)) return;
    target = Next ? first + 1 : first - 1;
  }
  const QModelIndex at = model.index(target, 0);
  VirtualExplorerListview1->selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  VirtualExplorerListview1->scrollTo(at);
  VirtualExplorerListview1Click();
  if (!ExpandedView1->isChecked()) VirtualExplorerListview1->setFocus();
}

void TMainForm1::DisplayNextImageButton1Click() { StepPreview(true); }
void TMainForm1::DisplayPreviousImageButton1Click() { StepPreview(false); }

void TMainForm1::Image1DblClick() {
  const String path = SelectedPath();
  if (!path.isEmpty() && IsVideoFile(path)) {
    OpenVideo();
    return;
  }
  if (PreviewEmpty()) return;
  OpenFullScreen();
}

// ---- Keys -------------------------------------------------------------------------

bool TMainForm1::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ToolTip && Watched == VirtualExplorerEasyListview1->viewport() &&
      ShowThumbnailHint(static_cast<QHelpEvent*>(Event)))
    return true;
  if (Watched == windowHandle() && Event->type() == QEvent::Expose) WindowExposed();
  if (Watched == Image1 && Event->type() == QEvent::Resize && !fPreviewResizePending) {
    // Once the resizes of one layout pass are over.
    fPreviewResizePending = true;
    QTimer::singleShot(0, this, [this] {
      fPreviewResizePending = false;
      PreviewResized();
    });
  }
  const bool press = Event->type() == QEvent::KeyPress;
  const bool release = Event->type() == QEvent::KeyRelease;
  if (!press && !release) return QMainWindow::eventFilter(Watched, Event);
  auto* key = static_cast<QKeyEvent*>(Event);
  const int k = key->key();
  const bool vertical = k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_End || k == Qt::Key_Home ||
                        k == Qt::Key_PageDown || k == Qt::Key_PageUp;
  const bool horizontal = k == Qt::Key_Left || k == Qt::Key_Right;

  if (Watched == VirtualExplorerListview1) {
    // Keys an editor of a name did not take pass through here on their way
    // up: they are the editor's, not the list's.
    if (QApplication::focusWidget() != VirtualExplorerListview1) return false;
    if (press) {
      if (k == Qt::Key_Escape && PreviewEmpty()) return true;
      if ((k == Qt::Key_Return || k == Qt::Key_Enter) && VirtualExplorerListview1->SelectedCount() <= 1) {
        const String path = SelectedPath();
        if (path.isEmpty()) return false;
        const TShellEntry* entry = nullptr;
        const int row = VirtualExplorerListview1->Model().RowOf(path);
        if (row >= 0) entry = &VirtualExplorerListview1->Model().Entry(row);
        if (entry != nullptr && entry->IsFolder) return false;  // the list opens folders itself
        if (IsVideoFile(path)) OpenVideo();
        else if (IECanReadFile(path, false)) OpenFullScreen();
        return true;
      }
      if (vertical && !PreviewEmpty()) {
        BlankPreview();
        ShowSelectedFileStatus();
      }
      return false;
    }
    // Released: the load happens once, when the key comes up, not for
    // every file passed while it is held.
    if (key->isAutoRepeat()) return false;
    if (k == Qt::Key_Escape) {
      BlankPreview();
      ShowSelectedFileStatus();
      ImageMenuEnabled();
      return false;
    }
    // A typed letter moves the selection to the first name it begins.
    const String typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      fTypeAheadPreview->start();
    if (vertical || horizontal) {
      if (VirtualExplorerListview1->SelectedCount() > 1) {
        BlankPreview();
        ShowSelectedFileStatus();
        return false;
      }
      VirtualExplorerListview1Click();
    }
    return false;
  }

  if (Watched == Image1) {
    if (press) {
      const String text = key->text();
      if (text == QStringLiteral("+")) {
        ZoomStepIn();
        return true;
      }
      if (text == QStringLiteral("-")) {
        ZoomStepOut();
        return true;
      }
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        Image1DblClick();
        return true;
      }
      if (k == Qt::Key_Down || k == Qt::Key_Up) {
        k == Qt::Key_Down ? DisplayNextImageButton1Click() : DisplayPreviousImageButton1Click();
        if (ExpandedView1->isChecked()) Image1->setFocus();
        return true;
      }
      return false;
    }
    if (key->isAutoRepeat()) return false;
    if (k == Qt::Key_Escape && !PreviewEmpty()) {
      BlankPreview();
      ShowSelectedFileStatus();
      ImageMenuEnabled();
    }
    if (!ExpandedView1->isChecked()) {
      const bool selectionZoom = OptionIndex(QStringLiteral("MouseInteractForPreview")) == 2;
      const bool paging = k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Home || k == Qt::Key_End;
      if (paging || (!selectionZoom && (horizontal || k == Qt::Key_Up || k == Qt::Key_Down)))
        VirtualExplorerListview1->setFocus();
    }
    return false;
  }
  return QMainWindow::eventFilter(Watched, Event);
}
