// The full-screen window.
#include "viewer/fullscreen/big_picture.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/mark_glyphs.h"
#include "viewer/core/photo_marks.h"
#include "viewer/core/preview_load.h"
#include "viewer/core/preview_rules.h"
#include "viewer/core/program_hand_over.h"
#include "viewer/core/wallpaper_commands.h"
#include "viewer/fullscreen/companion_windows.h"
#include "viewer/fullscreen/full_screen_host.h"
#include "viewer/fullscreen/multipage_view.h"
#include "viewer/fullscreen/video_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>


namespace {

// The bars' height that a small image must leave free in a window.
constexpr int kBarsHeight = 52;
constexpr int kGlyphSide = 16;

String ZoomHint(int Percent) { return QStringLiteral("Zoom: ") + QString::number(Percent) + QStringLiteral(" %"); }

// The view's zoom as the gauge takes it: "%4.0f" read back as an integer.
int RoundedZoom(double Zoom) { return int(std::nearbyint(Zoom)); }

}  // namespace

TBigPicture::TBigPicture(TFullScreenHost* Host, TCompanionWindows* Windows, QWidget* Parent)
    : QWidget(Parent, Qt::Window), fHost(Host), fWindows(Windows) {
  setObjectName(QStringLiteral("BigPicture"));
  setWindowTitle(QStringLiteral("Orlenta Viewer"));
  setWindowModality(Qt::ApplicationModal);
  BuildWindow();
  BuildActions();
  BuildMenus();
  ImageMenuEnabled();
}

TBigPicture::~TBigPicture() = default;

QAction* TBigPicture::Act(const char* Name, const String& Caption, const QList<QKeySequence>& Keys,
                          void (TBigPicture::*Handler)()) {
  auto* a = new QAction(Caption, this);
  a->setObjectName(QString::fromLatin1(Name));
  if (!Keys.isEmpty()) a->setShortcuts(Keys);
  a->setShortcutContext(Qt::WindowShortcut);
  if (Handler != nullptr) connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
  addAction(a);
  return a;
}

void TBigPicture::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(ToolBar1);
  Image1 = new TVazuzAdView(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->SetBackground(clBlack);
  Image1->SetZoomFilter(rfFastLinear);
  Image1->SetDelayZoomFilter(true);
  Image1->SetMouseInteract(MouseInteractBit(miScroll));
  Image1->SetSelectionBase(iesbBitmap);
  // The wheel reaches the window's own handlers only.
  Image1->MouseWheelParams.Action = iemwNone;
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);
  Image1->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(Image1, 1);
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(120, QStringLiteral("Position:"));
  StatusBar1->AddPanel(100, QStringLiteral("Zoom: 100%"));
  StatusBar1->AddPanel(300);
  layout->addWidget(StatusBar1);

  GaugeBar2 = new QScrollBar(Qt::Horizontal, this);
  GaugeBar2->setObjectName(QStringLiteral("GaugeBar2"));
  GaugeBar2->setRange(5, 1600);
  GaugeBar2->setPageStep(22);
  GaugeBar2->setSingleStep(1);
  GaugeBar2->setValue(100);
  GaugeBar2->setFixedWidth(135);
  GaugeBar2->setToolTip(QStringLiteral("Zoom"));
  connect(GaugeBar2, &QScrollBar::valueChanged, this, [this] { GaugeBar2Change(); });
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->addItems({QStringLiteral("Shrink To Fit"), QStringLiteral("Original Size"), QStringLiteral("Full Screen View")});
  ComboBox2->setCurrentIndex(0);
  ComboBox2->hide();

  Image1->OnDrawBackBuffer = [this](TObject*) { Image1DrawBackBuffer(); };
  Image1->OnMouseWheelUp = [this](TObject*, Qt::KeyboardModifiers, TPoint, bool& Handled) {
    if (fHost->Option(QStringLiteral("MouseWheelForFullScreen")).toInt() == 1) {
      PreviousImageExecute();
      Handled = true;
    } else {
      ZoomInStep();
    }
  };
  Image1->OnMouseWheelDown = [this](TObject*, Qt::KeyboardModifiers, TPoint, bool& Handled) {
    if (fHost->Option(QStringLiteral("MouseWheelForFullScreen")).toInt() == 1) {
      NextImageExecute();
      Handled = true;
    } else {
      ZoomOutStep();
    }
  };
  Image1->OnMouseMove = [this](TObject*, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    StatusBar1->SetPanelText(0, QStringLiteral("Position - ") + QStringLiteral("%1:%2").arg(X).arg(Y));
  };
  Image1->OnDblClick = [this](TObject*) { close(); };
  Image1->OnMouseEnter = [this](TObject*) {
    if (!fWindows->MultipageViewShowing()) Image1->setFocus();
  };
  Image1->OnKeyPress = [this](TObject*, QChar& Key) {
    if (Key == u'+') ZoomInStep();
    else if (Key == u'-') ZoomOutStep();
  };
  Image1->OnZoomIn = [this](TObject*, double& Zoom) { SetGauge(int(std::trunc(Zoom))); };
  Image1->OnZoomOut = [this](TObject*, double& Zoom) { SetGauge(int(std::trunc(Zoom))); };
  Image1->OnMouseDown = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t X, int32_t Y) {
    Image1MouseDown(Button, X, Y);
  };
  Image1->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int32_t, int32_t) {
    Image1MouseUp(Button);
  };
}

void TBigPicture::BuildActions() {
  using K = QKeySequence;
  Close1 = Act("Close1", QStringLiteral("Close"), {K(Qt::Key_Escape)}, nullptr);
  connect(Close1, &QAction::triggered, this, [this] { close(); });
  BackToMain = Act("BackToMain", QStringLiteral("Back to Main Window"), {K(Qt::Key_Return), K(Qt::Key_Enter)}, nullptr);
  connect(BackToMain, &QAction::triggered, this, [this] { close(); });
  PreviousImage = Act("PreviousImage", QStringLiteral("Previous Image"), {K(Qt::Key_Up), K(Qt::Key_Backspace)},
                      &TBigPicture::PreviousImageExecute);
  NextImage = Act("NextImage", QStringLiteral("Next Image"), {K(Qt::Key_Down), K(Qt::Key_Space)}, &TBigPicture::NextImageExecute);
  RotateCW2 = Act("RotateCW2", QStringLiteral("Rotate CW"), {K(Qt::CTRL | Qt::Key_Period)}, &TBigPicture::RotateCW);
  RotateCCW2 = Act("RotateCCW2", QStringLiteral("Rotate CCW"), {K(Qt::CTRL | Qt::Key_Comma)}, &TBigPicture::RotateCCW);
  RotatebyEXIFOrientation1 = Act("RotatebyEXIFOrientation1", QStringLiteral("Rotate by EXIF Orientation"),
                                 {K(Qt::SHIFT | Qt::CTRL | Qt::Key_N)}, &TBigPicture::RotatebyEXIFOrientation);
  ShrinkToFit = Act("ShrinkToFit", QStringLiteral("&Shrink To Fit"), {K(Qt::CTRL | Qt::Key_S)}, &TBigPicture::ShrinkToFit1Click);
  OriginalSize = Act("OriginalSize", QStringLiteral("&Original Size"), {K(Qt::CTRL | Qt::Key_O)}, &TBigPicture::OriginalSize1Click);
  FullScreenView = Act("FullScreenView", QStringLiteral("Full Screen View"), {K(Qt::CTRL | Qt::Key_F)},
                       &TBigPicture::FullScreenView1Click);
  UnHideBackToNormal = Act("UnHideBackToNormal", QStringLiteral("&Normal View"), {}, &TBigPicture::Unhide1Click);
  UnHideBackToNormal->setEnabled(false);
  GoTo1stMonitor1 = Act("GoTo1stMonitor1", QStringLiteral("1st Monitor"), {K(Qt::CTRL | Qt::Key_1)}, nullptr);
  connect(GoTo1stMonitor1, &QAction::triggered, this, [this] { GoToMonitor(0); });
  GoTo1stMonitor1->setToolTip(QStringLiteral("Switches Window to 1st Monitor"));
  GoTo2ndtMonitor1 = Act("GoTo2ndtMonitor1", QStringLiteral("2nd Monitor"), {K(Qt::CTRL | Qt::Key_2)}, nullptr);
  connect(GoTo2ndtMonitor1, &QAction::triggered, this, [this] { GoToMonitor(1); });
  GoTo2ndtMonitor1->setToolTip(QStringLiteral("Switches Window to 2nd Monitor"));
  ImageInfo3 = Act("ImageInfo3", QStringLiteral("Image Info"), {K(Qt::SHIFT | Qt::CTRL | Qt::Key_I)}, nullptr);
  connect(ImageInfo3, &QAction::triggered, this, [this] { fHost->ShowImageInfo(); });
  ImageInfo3->setEnabled(false);
  MultipageView3 = Act("MultipageView3", QStringLiteral("Multipage View"), {K(Qt::CTRL | Qt::Key_M)},
                       &TBigPicture::MultipageViewClick);
  MultipageView3->setCheckable(true);
  MultipageView3->setEnabled(false);
  AddToFavorites2 = Act("AddToFavorites2", QStringLiteral("Add To Favorites"), {K(Qt::CTRL | Qt::Key_D)}, nullptr);
  connect(AddToFavorites2, &QAction::triggered, this, [this] { fHost->AddToFavorites(); });
  Editor2 = Act("Editor2", QStringLiteral("Editor"), {K(Qt::CTRL | Qt::Key_E)}, &TBigPicture::EditorClick);
  Play2 = Act("Play2", QStringLiteral("Play"), {K(Qt::CTRL | Qt::ALT | Qt::Key_L)}, &TBigPicture::PlayVideo);
  Help1 = Act("Help1", QStringLiteral("Help"), {K(Qt::Key_F1)}, nullptr);
  connect(Help1, &QAction::triggered, this, [this] { fHost->Help(); });
  // Left and Right give the keyboard to the image, where "+" and "-" zoom.
  QAction* focus = Act("FocusToImage", QStringLiteral("Focus to Image"), {K(Qt::Key_Left), K(Qt::Key_Right)}, nullptr);
  connect(focus, &QAction::triggered, this, [this] { Image1->setFocus(); });

  // The same rating and label commands as the main window's menu.
  size_t rating = 0, label = 0;
  for (const TPhotoMarkCommand& c : PhotoMarkCommands()) {
    QList<QKeySequence> keys;
    if (*c.Shortcut != 0) keys << K(QString::fromLatin1(c.Shortcut));
    QAction* a = Act(c.Name, QString::fromLatin1(c.Caption), keys, nullptr);
    if (c.IsLabel) {
      const String word = QString::fromLatin1(c.Label);
      connect(a, &QAction::triggered, this, [this, word] { LabelPhotos(word); });
      LabelActions[label++] = a;
    } else {
      const int value = c.Rating;
      connect(a, &QAction::triggered, this, [this, value] { RatePhotos(value); });
      RatingActions[rating++] = a;
    }
  }
  ShowRatingColorLabels1 = Act("ShowRatingColorLabels1", QStringLiteral("Show Rating && Color Labels"), {},
                               &TBigPicture::ShowRatingColorLabels1Click);
  ShowRatingColorLabels1->setCheckable(true);
}

void TBigPicture::BuildMenus() {
  // The window-mode items of the menus.
  ShrinkToFit1 = new QAction(QStringLiteral("&Shrink To Fit"), this);
  ShrinkToFit1->setObjectName(QStringLiteral("ShrinkToFit1"));
  ShrinkToFit1->setCheckable(true);
  ShrinkToFit1->setChecked(true);
  connect(ShrinkToFit1, &QAction::triggered, this, [this] { ShrinkToFit1Click(); });
  OriginalSize1 = new QAction(QStringLiteral("&Original Size"), this);
  OriginalSize1->setObjectName(QStringLiteral("OriginalSize1"));
  OriginalSize1->setCheckable(true);
  connect(OriginalSize1, &QAction::triggered, this, [this] { OriginalSize1Click(); });
  FullScreenView1 = new QAction(QStringLiteral("Full Screen View"), this);
  FullScreenView1->setObjectName(QStringLiteral("FullScreenView1"));
  connect(FullScreenView1, &QAction::triggered, this, [this] { FullScreenView1Click(); });
  Unhide1 = new QAction(QStringLiteral("&Normal View"), this);
  Unhide1->setObjectName(QStringLiteral("Unhide1"));
  Unhide1->setVisible(false);
  connect(Unhide1, &QAction::triggered, this, [this] { Unhide1Click(); });
  Hide1 = new QAction(QStringLiteral("&Hide All"), this);
  Hide1->setObjectName(QStringLiteral("Hide1"));
  Hide1->setVisible(false);
  connect(Hide1, &QAction::triggered, this, [this] { Hide1Click(); });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(Image1->mapToGlobal(At)); });
  PopupMenu1->addAction(Close1);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(PreviousImage);
  PopupMenu1->addAction(NextImage);
  PopupMenu1->addSeparator();
  Rotate1 = PopupMenu1->addMenu(QStringLiteral("Rotate"));
  Rotate1->setObjectName(QStringLiteral("Rotate1"));
  Rotate1->addAction(RotateCW2);
  Rotate1->addAction(RotateCCW2);
  Rotate1->addAction(RotatebyEXIFOrientation1);
  Zoom1 = PopupMenu1->addMenu(QStringLiteral("Zoom"));
  Zoom1->setObjectName(QStringLiteral("Zoom1"));
  Fit1 = Zoom1->addAction(QStringLiteral("Fit"));
  Fit1->setObjectName(QStringLiteral("Fit1"));
  connect(Fit1, &QAction::triggered, this, [this] { ApplyWindowMode(); });
  Zoom1->addSeparator();
  // The ladder from the top down, as the menu shows it.
  for (auto it = ZoomLadder.rbegin(); it != ZoomLadder.rend(); ++it) {
    const int p = *it;
    QAction* a = Zoom1->addAction(QString::number(p) + QStringLiteral(" %"));
    a->setObjectName(QStringLiteral("N%1").arg(p) + (p == 100 ? QStringLiteral("2") : QStringLiteral("1")));
    a->setCheckable(true);
    if (p == 100) {
      N1002 = a;
      connect(a, &QAction::triggered, this, [this] { BackTo100Size(); });
    } else {
      connect(a, &QAction::triggered, this, [this, a, p] {
        SetZoomPreset(p);
        CheckOnly(a);
      });
    }
    ZoomPresets.push_back(a);
  }
  N1002->setChecked(true);
  CustomZoom1 = Zoom1->addAction(QStringLiteral("Custom:"));
  CustomZoom1->setObjectName(QStringLiteral("CustomZoom1"));
  CustomZoom1->setCheckable(true);
  connect(CustomZoom1, &QAction::triggered, this, [this] { CustomZoom1Click(); });
  Video1 = PopupMenu1->addMenu(QStringLiteral("Video"));
  Video1->setObjectName(QStringLiteral("Video1"));
  Video1->addAction(Play2);
  Video1->setEnabled(false);
  ChangeMode1 = PopupMenu1->addMenu(QStringLiteral("Change Mode"));
  ChangeMode1->setObjectName(QStringLiteral("ChangeMode1"));
  ChangeMode1->addAction(ShrinkToFit1);
  ChangeMode1->addAction(OriginalSize1);
  ChangeMode1->addAction(FullScreenView1);
  ChangeMode1->addAction(Unhide1);
  ChangeMode1->addAction(Hide1);
  Goto1 = PopupMenu1->addMenu(QStringLiteral("Go To"));
  Goto1->setObjectName(QStringLiteral("Goto1"));
  Goto1->addAction(GoTo1stMonitor1);
  Goto1->addAction(GoTo2ndtMonitor1);
  SetWallpaper1 = PopupMenu1->addMenu(QStringLiteral("Set Wallpaper"));
  SetWallpaper1->setObjectName(QStringLiteral("SetWallpaper1"));
  for (const String& mode : WallpaperModes) {
    QAction* a = SetWallpaper1->addAction(mode);
    a->setObjectName(mode + QStringLiteral("1"));
    connect(a, &QAction::triggered, this, [this, mode] { fHost->ShowWallpaperForm(mode); });
  }
  PopupMenu1->addAction(ImageInfo3);
  PopupMenu1->addAction(MultipageView3);
  PopupMenu1->addAction(AddToFavorites2);
  RatingColorLabels1 = PopupMenu1->addMenu(QStringLiteral("Rating && Color Labels"));
  RatingColorLabels1->setObjectName(QStringLiteral("RatingColorLabels1"));
  for (QAction* a : RatingActions) RatingColorLabels1->addAction(a);
  RatingColorLabels1->addSeparator();
  for (QAction* a : LabelActions) RatingColorLabels1->addAction(a);
  RatingColorLabels1->addSeparator();
  RatingColorLabels1->addAction(ShowRatingColorLabels1);
  PopupMenu1->addAction(Editor2);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  for (int i = 0; i < 3; ++i) {
    QAction* a = PopupMenu2->addAction(ComboBox2->itemText(i));
    connect(a, &QAction::triggered, this, [this, i] {
      if (i == 0) ShrinkToFit1Click();
      else if (i == 1) OriginalSize1Click();
      else FullScreenView1Click();
    });
  }
  GoToPopUpMenu = new QMenu(this);
  GoToPopUpMenu->setObjectName(QStringLiteral("GoToPopUpMenu"));
  GoToPopUpMenu->addAction(GoTo1stMonitor1);
  GoToPopUpMenu->addAction(GoTo2ndtMonitor1);

  // The tool bar: the desktop theme's pictures beside the captions.
  Close1->setIcon(ThemeIcon("window-close", QStyle::SP_DialogCloseButton, QStringLiteral("window-delete")));
  PreviousImage->setIcon(ThemeIcon("go-previous", QStyle::SP_ArrowBack, QStringLiteral("arrow_left")));
  NextImage->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowForward, QStringLiteral("arrow_right")));
  RotateCW2->setIcon(ThemeIcon("object-rotate-right", QStyle::SP_CustomBase, QStringLiteral("rotate_right")));
  RotateCCW2->setIcon(ThemeIcon("object-rotate-left", QStyle::SP_CustomBase, QStringLiteral("rotate_left")));
  auto button = [this](QAction* Action, const String& Caption, const String& Hint) {
    ToolBar1->addAction(Action);
    auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(Action));
    if (b != nullptr) {
      b->setText(Caption);
      b->setToolTip(Hint);
    }
    return b;
  };
  button(Close1, QStringLiteral("Close"), QStringLiteral("Esc to Close Window"))->setObjectName(QStringLiteral("CloseButton"));
  ToolBar1->addSeparator();
  button(PreviousImage, QStringLiteral("Previous"), QStringLiteral("Display Previous Image"))
      ->setObjectName(QStringLiteral("PreviousImageButton"));
  button(NextImage, QStringLiteral("Next"), QStringLiteral("Display Next Image"))->setObjectName(QStringLiteral("NextImageButton"));
  ToolBar1->addSeparator();
  button(RotateCW2, QStringLiteral("Rotate CW"), QStringLiteral("Rotate Clockwise"))->setObjectName(QStringLiteral("RotateCWButton"));
  button(RotateCCW2, QStringLiteral("Rotate CCW"), QStringLiteral("Rotate Counter Clockwise"))
      ->setObjectName(QStringLiteral("RotateCCWButton"));
  ToolBar1->addSeparator();
  ToolBar1->addWidget(GaugeBar2);
  ToolBar1->addSeparator();
  ChangeWindowModeButton = new QToolButton(this);
  ChangeWindowModeButton->setObjectName(QStringLiteral("ChangeWindowModeButton"));
  ChangeWindowModeButton->setText(QStringLiteral("Shrink To Fit"));
  ChangeWindowModeButton->setToolTip(QStringLiteral("Change Window Mode"));
  connect(ChangeWindowModeButton, &QToolButton::clicked, this, [this] { PopupMenu2->popup(QCursor::pos()); });
  ToolBar1->addWidget(ChangeWindowModeButton);
  GoToButton = new QToolButton(this);
  GoToButton->setObjectName(QStringLiteral("GoToButton"));
  GoToButton->setText(QStringLiteral("Go To"));
  GoToButton->setToolTip(QStringLiteral("Switch Between Two Monitors"));
  connect(GoToButton, &QToolButton::clicked, this, [this] { GoToPopUpMenu->popup(QCursor::pos()); });
  ToolBar1->addWidget(GoToButton);
  ToolBar1->addSeparator();
  auto* wallpaper = new QToolButton(this);
  wallpaper->setObjectName(QStringLiteral("SetWallpaperButton"));
  wallpaper->setText(QStringLiteral("Set Wallpaper"));
  wallpaper->setToolTip(QStringLiteral("Set Wallpaper Tiled,Centered or Stretched"));
  connect(wallpaper, &QToolButton::clicked, this, [this] { SetWallpaper1->popup(QCursor::pos()); });
  ToolBar1->addWidget(wallpaper);
  button(ImageInfo3, QStringLiteral("Image Info"), QStringLiteral("Show Image Info"))->setObjectName(QStringLiteral("ImageInfo1"));
  button(MultipageView3, QStringLiteral("Multipage View"), QStringLiteral("Show Multipage View"))
      ->setObjectName(QStringLiteral("Multipageview1"));
  ToolBar1->addSeparator();
  button(Editor2, QStringLiteral("Editor"), QStringLiteral("Launch Editor"))->setObjectName(QStringLiteral("EditorButton1"));
}

// ---- Opening and loading --------------------------------------------------------

bool TBigPicture::OpenFile(const String& Path) {
  fClosing = false;
  fCurrentRow = fHost->CurrentRow();
  ShowRatingColorLabels1->setChecked(fHost->Option(QStringLiteral("ShowRatingandColorLabels")).toBool());
  if (!isVisible()) {
    // Centred on the window that opens it, so that it comes up on that
    // window's monitor; then shown, so that the fit and the wanted size see
    // the window's own size there.
    if (const QWidget* opener = fHost->OpenerWindow(); opener != nullptr && opener->isVisible()) {
      winId();
      if (QScreen* on = opener->screen(); on != nullptr && windowHandle() != nullptr) windowHandle()->setScreen(on);
      move(opener->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    show();
    if (!fFrameless) Maximize();
    if (layout() != nullptr) layout()->activate();
  }
  activateWindow();
  AddToFavorites2->setEnabled(!fHost->FavouritesShowing());
  if (!LoadPath(Path)) {
    const String why = StatusBar1->PanelText(2);
    hide();
    MessageDlg(QStringLiteral("\n\rSorry, ") + why, mtWarning, {mbOK});
    return false;
  }
  BackTo100Size();
  ComboBox2Change();
  ImageMenuEnabled();
  if (Hide1->isVisible()) Unhide1->setVisible(false);
  if (Unhide1->isVisible()) Hide1->setVisible(false);
  Image1->setFocus();
  return true;
}

void TBigPicture::BlankWithName(const String& Path, const String& Why) {
  Image1->Blank();
  fShownPath.clear();
  fImageWidth = fImageHeight = 0;
  fFileType = 0;
  const String name = QFileInfo(Path).fileName();
  StatusBar1->SetPanelText(2, Why.isEmpty() ? name : QStringLiteral("cannot show ") + name + QStringLiteral(": ") + Why);
}

bool TBigPicture::LoadPath(const String& Path) {
  TCursorGuard busy;
  ShowVideoMarker(IsVideoFile(Path));
  TPreviewLoadOptions options;
  options.JpegScaleIndex = fHost->Option(QStringLiteral("JpegScaleForFullScreen")).toInt();
  const QSize screenSize = screen() != nullptr ? screen()->size() : QSize(1920, 1080);
  options.BoxWidth = Image1->width() > 1 ? Image1->width() : screenSize.width();
  options.BoxHeight = Image1->height() > 1 ? Image1->height() : screenSize.height();
  options.Upright = fHost->Option(QStringLiteral("RotatebyEXIFOrientationForFullScreen")).toBool();
  // Camera raw files are decoded at half size.
  options.RawHalfSize = true;
  TPreviewLoaded loaded;
  const String why = LoadPreviewImage(*Image1, Path, options, &loaded);
  if (!why.isEmpty()) {
    BlankWithName(Path, why);
    return false;
  }
  const int width = loaded.Width, height = loaded.Height;
  TIOParams* params = Image1->IO()->Params();
  fShownPath = Path;
  fImageWidth = width;
  fImageHeight = height;
  fFileType = params->FileType;
  fJpegScaleUsed = params->JPEG_Scale_Used;
  ImageInfo3->setEnabled(true);
  int frames = 1;
  try {
    frames = IEGetFileImageCount(Path);
  } catch (const std::exception&) {
    frames = 1;
  }
  MultipageView3->setEnabled(frames > 1);
  ApplyWindowMode();
  return true;
}

void TBigPicture::ShowFrame(TIEBitmap* Frame, int Width, int Height) {
  if (Frame == nullptr) return;
  TCursorGuard busy;
  Image1->LockPaint();
  try {
    Image1->IEBitmap()->Assign(Frame);
    Image1->IO()->Params()->SetWidth(Width);
    Image1->IO()->Params()->SetHeight(Height);
  } catch (const std::exception& e) {
    StatusBar1->SetPanelText(2, QStringLiteral("cannot show the frame: ") + QString::fromLocal8Bit(e.what()));
  }
  Image1->UnlockPaint();
  Image1->Update();
  BackTo100Size();
  ComboBox2Change();
  ImageMenuEnabled();
  if (Hide1->isVisible()) Unhide1->setVisible(false);
  if (Unhide1->isVisible()) Hide1->setVisible(false);
}

void TBigPicture::ApplyUpright(int Orientation) { ApplyUprightSteps(*Image1, Orientation); }

// ---- Navigation -------------------------------------------------------------------

void TBigPicture::PreviousImageExecute() { Step(false); }
void TBigPicture::NextImageExecute() { Step(true); }

void TBigPicture::Step(bool Next) {
  if (fWindows->MultipageViewShowing()) StepFrames(Next);
  else StepList(Next);
}

void TBigPicture::StepFrames(bool Next) {
  AddToFavorites2->setEnabled(false);
  fHost->SetStatusText(2, String());
  if (!N1002->isChecked()) BackTo100Size();
  // The frame selected shows itself here (the multi-page view's selection
  // handler), so the step only moves the selection.
  fWindows->GetMultipageviewForm1()->SeekFrame(Next ? 1 : -1);
}

void TBigPicture::StepList(bool Next) {
  AddToFavorites2->setEnabled(!fHost->FavouritesShowing());
  fHost->SetStatusText(2, String());
  const int tab = fHost->ActiveTab();
  if (tab != 0 && tab != 1) return;
  const int count = fHost->EntryCount();
  const int from = fHost->CurrentRow();
  if (from < 0 || count == 0) return;
  if ((Next && from >= count - 1) || (!Next && from <= 0)) return;
  if (!N1002->isChecked()) BackTo100Size();
  int to = Next ? from + 1 : from - 1;
  const TFullScreenEntry entry = fHost->Entry(to);
  const bool zip = entry.Path.toLower().endsWith(QStringLiteral(".zip"));
  if (entry.IsFolder && !zip) {
    // Folders are never stepped onto: the entry shown stays, and is shown again.
    to = from;
  }
  fHost->SelectRow(to);
  // The list and the window stay on the same entry whatever the load gives.
  fCurrentRow = to;
  const TFullScreenEntry shown = fHost->Entry(to);
  if (!IECanReadFile(shown.Path, false) || shown.IsFolder) {
    BlankWithName(shown.Path, String());
    ShowVideoMarker(IsVideoFile(shown.Path));
    ImageInfo3->setEnabled(false);
    MultipageView3->setEnabled(false);
  } else {
    LoadPath(shown.Path);
  }
  ImageMenuEnabled();
  fHost->SetStatusText(3, QFileInfo(shown.Path).fileName());
}

void TBigPicture::ReturnToMainWindow() {
  if (fWindows->MultipageViewShowing()) fWindows->GetMultipageviewForm1()->close();
  Image1->Blank();
  fShownPath.clear();
  fHost->FullScreenClosed(fCurrentRow);
}

void TBigPicture::UpdateFileInfoPanel() {
  if (fShownPath.isEmpty() || !QFileInfo::exists(fShownPath)) return;
  StatusBar1->SetPanelText(2, QFileInfo(fShownPath).fileName() + QStringLiteral(" - ") +
                                  QStringLiteral(" (%1 x %2)").arg(fImageWidth).arg(fImageHeight) + QStringLiteral(" - 1:") +
                                  QString::number(GetUsedScaleForFullScreen()));
}

int TBigPicture::GetUsedScaleForFullScreen() const {
  return UsedPreviewScale(fHost->Option(QStringLiteral("JpegScaleForFullScreen")).toInt(), fFileType, fJpegScaleUsed);
}

// ---- Window modes -----------------------------------------------------------------

int TBigPicture::WindowMode() const { return ComboBox2->currentIndex(); }

void TBigPicture::ShrinkToFit1Click() {
  ComboBox2->setCurrentIndex(0);
  ChangeWindowModeButton->setText(QStringLiteral("Shrink To Fit"));
  ShrinkToFit1->setChecked(true);
  OriginalSize1->setChecked(false);
  ShrinkToFit->setEnabled(true);
  OriginalSize->setEnabled(true);
  ApplyWindowMode();
}

void TBigPicture::OriginalSize1Click() {
  ComboBox2->setCurrentIndex(1);
  ChangeWindowModeButton->setText(QStringLiteral("Original Size"));
  OriginalSize1->setChecked(true);
  ShrinkToFit1->setChecked(false);
  ShrinkToFit->setEnabled(true);
  OriginalSize->setEnabled(true);
  BackTo100Size();
  ApplyWindowMode();
}

void TBigPicture::FullScreenView1Click() {
  Image1->LockPaint();
  ComboBox2->setCurrentIndex(2);
  FullScreenView->setEnabled(false);
  FullScreenView1->setVisible(false);
  if (ShrinkToFit1->isChecked()) BackTo100Size();
  ComboBox2Change();
  Image1->UnlockPaint();
}

void TBigPicture::SetOptionsMode(bool Original, bool WholeScreen) {
  if (isVisible()) {
    Original ? OriginalSize1Click() : ShrinkToFit1Click();
    WholeScreen ? FullScreenView1Click() : Unhide1Click();
    return;
  }
  // OpenFile applies the combo's mode when the window shows.
  ShrinkToFit1->setChecked(!Original);
  OriginalSize1->setChecked(Original);
  ChangeWindowModeButton->setText(Original ? QStringLiteral("Original Size") : QStringLiteral("Shrink To Fit"));
  ComboBox2->setCurrentIndex(WholeScreen ? 2 : Original ? 1 : 0);
  FullScreenView->setEnabled(!WholeScreen);
  FullScreenView1->setVisible(!WholeScreen);
}

void TBigPicture::ComboBox2Change() {
  const int mode = ComboBox2->currentIndex();
  if (mode == 1) BackTo100Size();
  if (mode == 2) FullScreenView1->setVisible(false);
  ApplyWindowMode();
}

int TBigPicture::MonitorIndex() const {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* on = screen();
  if (on == nullptr) {
    // The monitor nearest to the window's middle.
    on = QGuiApplication::screenAt(geometry().center());
  }
  return on != nullptr ? int(screens.indexOf(on)) : -1;
}

void TBigPicture::SetFrameless(bool Frameless) {
  if (Frameless == fFrameless) return;
  fFrameless = Frameless;
  const bool shown = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, Frameless);
  // Changing the frame hides a top-level window; it is shown again at once.
  if (shown) show();
}

void TBigPicture::PlaceOnMonitor() {
  const int index = MonitorIndex();
  if (index != 0 && index != 1) return;
  QScreen* s = QGuiApplication::screens().at(index);
  setGeometry(s->geometry());
}

void TBigPicture::Maximize() {
  if (!isVisible()) return;
  // Placed over the monitor's work area as well: without a window manager
  // nothing maximises a window.
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  showMaximized();
}

void TBigPicture::ApplyWindowMode() {
  Image1->LockPaint();
  try {
    const int mode = ComboBox2->currentIndex();
    if (mode == 0) {
      SetFrameless(false);
      Maximize();
      ScreenMode = 0;
      ShrinkToFit1->setChecked(true);
      OriginalSize1->setChecked(false);
      FitToWindow();
    } else if (mode == 1) {
      SetFrameless(false);
      Maximize();
      ScreenMode = 1;
      OriginalSize1->setChecked(true);
      ShrinkToFit1->setChecked(false);
      Image1->SetAutoShrink(false);
      Image1->Update();
      BackTo100Size();
    } else if (mode == 2) {
      SetFrameless(true);
      PlaceOnMonitor();
      if (isVisible()) showFullScreen();
      Hide1Click();
      if (ScreenMode == 0) {
        ShrinkToFit1->setChecked(true);
        OriginalSize1->setChecked(false);
        FitToScreen();
      } else {
        OriginalSize1->setChecked(true);
        ShrinkToFit1->setChecked(false);
        Image1->SetAutoShrink(false);
        Image1->Update();
        BackTo100Size();
      }
    }
  } catch (const std::exception& e) {
    StatusBar1->SetPanelText(2, QString::fromLocal8Bit(e.what()));
  }
  Image1->UnlockPaint();
  UpdateFileInfoPanel();
}

void TBigPicture::FitSmallOrLarge(bool Small, bool ScreenForm) {
  if (layout() != nullptr) layout()->activate();
  if (Small && fHost->Option(QStringLiteral("AutoFitSmallImagesForFullScreen")).toBool()) {
    Image1->SetAutoShrink(false);
    Image1->Fit(true);
    Image1->Update();
    const int percent = RoundedZoom(Image1->Zoom());
    SetGauge(percent);
    ZoomText();
    if (ScreenForm) {
      CheckOnly(N1002);
    } else {
      UncheckPresets();
      CustomZoom1->setChecked(true);
    }
  } else if (Small) {
    Image1->SetAutoShrink(false);
    Image1->Update();
    SetGauge(100);
    Image1->SetZoom(100);
    ZoomText();
    CheckOnly(N1002);
  } else {
    Image1->SetAutoShrink(true);
    Image1->Update();
    const double fitted = Image1->Zoom();
    const int percent = RoundedZoom(fitted);
    SetGauge(percent);
    // The gauge takes whole percents; the fit keeps its exact zoom.
    Image1->SetAutoShrink(true);
    Image1->Update();
    ZoomText();
    CustomZoom1->setText(QStringLiteral("Custom: ") + QString::number(GaugeBar2->value()) + QStringLiteral(" %"));
    UncheckPresets();
    CustomZoom1->setChecked(true);
  }
}

void TBigPicture::FitToWindow() {
  const int w = Image1->IEBitmap()->Width(), h = Image1->IEBitmap()->Height();
  const bool small = w < width() && h < height() - kBarsHeight;
  FitSmallOrLarge(small, false);
}

void TBigPicture::FitToScreen() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const QSize s = primary != nullptr ? primary->size() : size();
  const int w = Image1->IEBitmap()->Width(), h = Image1->IEBitmap()->Height();
  FitSmallOrLarge(w < s.width() && h < s.height(), true);
}

void TBigPicture::Hide1Click() {
  Unhide1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  UnHideBackToNormal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  FullScreenView->setShortcut(QKeySequence());
  FullScreenView1->setShortcut(QKeySequence());
  ToolBar1->hide();
  StatusBar1->hide();
  Unhide1->setVisible(true);
  FullScreenView->setEnabled(false);
  UnHideBackToNormal->setEnabled(true);
}

void TBigPicture::Unhide1Click() {
  Unhide1->setShortcut(QKeySequence());
  UnHideBackToNormal->setShortcut(QKeySequence());
  FullScreenView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  FullScreenView1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  Image1->LockPaint();
  ToolBar1->show();
  StatusBar1->show();
  Unhide1->setVisible(false);
  UnHideBackToNormal->setEnabled(false);
  FullScreenView->setEnabled(true);
  FullScreenView1->setVisible(true);
  if (ShrinkToFit1->isChecked()) {
    ComboBox2->setCurrentIndex(0);
    ChangeWindowModeButton->setText(QStringLiteral("Shrink To Fit"));
  } else if (OriginalSize1->isChecked()) {
    ComboBox2->setCurrentIndex(1);
    ChangeWindowModeButton->setText(QStringLiteral("Original Size"));
  }
  SetFrameless(false);
  Maximize();
  Image1->UnlockPaint();
}

// ---- Zoom -------------------------------------------------------------------------

void TBigPicture::ZoomText() {
  const String hint = ZoomHint(GaugeBar2->value());
  GaugeBar2->setToolTip(hint);
  StatusBar1->SetPanelText(1, hint);
}

void TBigPicture::SetGauge(int Position) {
  Position = std::clamp(Position, MinPreviewZoom, MaxPreviewZoom);
  if (GaugeBar2->value() == Position) return;
  GaugeBar2->setValue(Position);  // runs GaugeBar2Change
}

void TBigPicture::UncheckPresets() {
  for (QAction* a : ZoomPresets) a->setChecked(false);
}

void TBigPicture::CheckOnly(QAction* Preset) {
  UncheckPresets();
  CustomZoom1->setChecked(false);
  Preset->setChecked(true);
}

void TBigPicture::BackTo100Size() {
  Image1->LockPaint();
  Image1->SetZoom(100);
  SetGauge(100);
  ZoomText();
  CheckOnly(N1002);
  Image1->UnlockPaint();
}

void TBigPicture::SetZoomPreset(int Percent) {
  Image1->LockPaint();
  Image1->SetAutoShrink(false);
  Image1->Update();
  Image1->SetZoom(Percent);
  SetGauge(Percent);
  ZoomText();
  Image1->UnlockPaint();
}

void TBigPicture::GaugeBar2Change() {
  const int p = GaugeBar2->value();
  Image1->LockPaint();
  Image1->SetAutoShrink(false);
  Image1->Update();
  Image1->SetZoom(p);
  ZoomText();
  CustomZoom1->setText(QStringLiteral("Custom: ") + QString::number(p) + QStringLiteral(" %"));
  UncheckPresets();
  CustomZoom1->setChecked(true);
  Image1->UnlockPaint();
}

void TBigPicture::CustomZoom1Click() {
  UncheckPresets();
  CustomZoom1->setChecked(true);
}

void TBigPicture::ZoomInStep() {
  // ZoomPresets lists the ladder from 1600 % down.
  for (size_t i = 0; i < ZoomPresets.size(); ++i) {
    if (!ZoomPresets[i]->isChecked()) continue;
    if (i > 0) ZoomPresets[i - 1]->trigger();
    return;
  }
  if (CustomZoom1->isChecked()) SetGauge(GaugeBar2->value() + 1);
}

void TBigPicture::ZoomOutStep() {
  for (size_t i = 0; i < ZoomPresets.size(); ++i) {
    if (!ZoomPresets[i]->isChecked()) continue;
    if (i + 1 < ZoomPresets.size()) ZoomPresets[i + 1]->trigger();
    return;
  }
  if (CustomZoom1->isChecked()) SetGauge(GaugeBar2->value() - 1);
}

void TBigPicture::Image1MouseDown(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::LeftButton || fHost->Option(QStringLiteral("MouseInteractForFullScreen")).toInt() != 1) return;
  if (Image1->IsEmpty()) return;
  PrevZoomLevelForFullScreen = Image1->Zoom();
  Image1->SetAutoShrink(false);
  // The option is the entry of the ladder the list shows.
  const int level = fHost->Option(QStringLiteral("QuickZoomLevelForFullScreen")).toInt();
  const int quick = level >= 0 && level < int(ZoomLadder.size()) ? ZoomLadder[size_t(level)] : 200;
  Image1->ZoomAt(X, Y, quick, fHost->Option(QStringLiteral("CenterImagewithQuickZoomForFullScreen")).toBool());
}

void TBigPicture::Image1MouseUp(Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || PrevZoomLevelForFullScreen <= 0) return;
  Image1->SetZoom(PrevZoomLevelForFullScreen);
  PrevZoomLevelForFullScreen = 0;
}

// ---- Rotation and monitors --------------------------------------------------------

void TBigPicture::Turn(const std::function<void()>& Operation) {
  if (Image1->IsEmpty()) return;
  TCursorGuard busy;
  Image1->LockPaint();
  try {
    Operation();
  } catch (const std::exception& e) {
    StatusBar1->SetPanelText(2, QStringLiteral("cannot rotate: ") + QString::fromLocal8Bit(e.what()));
  }
  Image1->UnlockPaint();
  Image1->Update();
}

void TBigPicture::RotateCW() {
  Turn([this] { Image1->Proc()->Rotate(270, ierFast, TColor(-1)); });
}

void TBigPicture::RotateCCW() {
  Turn([this] { Image1->Proc()->Rotate(90, ierFast, TColor(-1)); });
}

void TBigPicture::RotatebyEXIFOrientation() {
  Turn([this] { ApplyUpright(Image1->IO()->Params()->EXIF_Orientation()); });
}

void TBigPicture::GoToMonitor(int Index) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (Index < 0 || Index >= screens.size() || MonitorIndex() == Index) return;
  QScreen* target = screens.at(Index);
  if (windowHandle() != nullptr) windowHandle()->setScreen(target);
  showNormal();
  setGeometry(target->availableGeometry());
  if (fFrameless) {
    setGeometry(target->geometry());
    showFullScreen();
  } else {
    Maximize();
  }
  ApplyWindowMode();
}

void TBigPicture::UpdateMonitorCommands() {
  const qsizetype count = QGuiApplication::screens().size();
  if (count != 1 && count != 2) return;
  const bool two = count == 2;
  GoToButton->setEnabled(two);
  GoTo1stMonitor1->setEnabled(two);
  GoTo2ndtMonitor1->setEnabled(two);
  Goto1->setEnabled(two);
}

void TBigPicture::ImageMenuEnabled() {
  const bool has = !Image1->IsEmpty();
  for (QMenu* m : {Rotate1, Zoom1, SetWallpaper1, ChangeMode1, RatingColorLabels1}) m->setEnabled(has);
  for (QWidget* w : std::initializer_list<QWidget*>{GaugeBar2, ChangeWindowModeButton, findChild<QToolButton*>(QStringLiteral("SetWallpaperButton"))})
    if (w != nullptr) w->setEnabled(has);
  for (QAction* a : {ImageInfo3, RotateCW2, RotateCCW2, ShrinkToFit, OriginalSize}) a->setEnabled(has);
  if (!Unhide1->isVisible()) FullScreenView->setEnabled(has);
  if (!has) MultipageView3->setEnabled(false);
}

// ---- Commands on the image --------------------------------------------------------

void TBigPicture::RatePhotos(int Rating) {
  const TPhotoMarkResult result = SetRating(fHost->SelectedPaths(), Rating);
  if (!fShownPath.isEmpty() && result.Changed.contains(fShownPath)) {
    Image1->IO()->Params()->EXIF_XPRating = Rating;
    Image1->update();
  }
  fHost->MarksWritten(result);
}

void TBigPicture::LabelPhotos(const String& Word) {
  const TPhotoMarkResult result = SetColorLabel(fHost->SelectedPaths(), Word);
  if (!fShownPath.isEmpty() && result.Changed.contains(fShownPath)) {
    Image1->IO()->Params()->EXIF_UserComment = Word;
    Image1->update();
  }
  fHost->MarksWritten(result);
}

void TBigPicture::ShowRatingColorLabels1Click() {
  // The marks follow at the next repaint.
  fHost->SetOption(QStringLiteral("ShowRatingandColorLabels"), ShowRatingColorLabels1->isChecked());
}

void TBigPicture::EditorClick() {
  String error;
  if (HandToEditor(fHost->SelectedPaths(), &error) == THandOverResult::Failed)
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
}

void TBigPicture::PlayVideo() {
  const QStringList paths = fHost->SelectedPaths();
  if (paths.isEmpty()) return;
  fWindows->GetVideoForm()->ShowFor(paths.first());
}

void TBigPicture::MultipageViewClick() {
  TMultipageviewForm1* view = fWindows->GetMultipageviewForm1();
  if (fWindows->MultipageViewShowing()) {
    view->close();
    MultipageView3->setChecked(false);
    return;
  }
  const String path = !fShownPath.isEmpty() ? fShownPath : fHost->SelectedPaths().value(0);
  if (path.isEmpty() || !view->LoadFrames(path)) {
    MultipageView3->setChecked(false);
    return;
  }
  MultipageView3->setChecked(true);
  view->show();
  view->raise();
}

void TBigPicture::MultipageViewClosed() { MultipageView3->setChecked(false); }

void TBigPicture::ShowVideoMarker(bool Show) { Video1->setEnabled(Show); }

void TBigPicture::Image1DrawBackBuffer() {
  TBitmap* buffer = Image1->BackBuffer();
  if (buffer == nullptr) return;
  QImage canvas = buffer->AsQImage();
  if (canvas.isNull()) return;
  QPainter p(&canvas);
  if (fHost->Option(QStringLiteral("ShowRatingandColorLabels")).toBool() && !Image1->IsEmpty() && fFileType == 3) {
    const TIOParams* params = Image1->IO()->Params();
    if (params->EXIF_XPRating >= 1 && params->EXIF_XPRating <= 5) DrawMarkGlyph(p, params->EXIF_XPRating - 1, 0, 0, kGlyphSide);
    const int label = ColorLabelIndex(params->EXIF_UserComment);
    if (label >= 0) DrawMarkGlyph(p, label + 5, kGlyphSide, 0, kGlyphSide);
  }
  if (Video1->isEnabled()) {
    // The video marker: a play button.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x6f, 0xd9));
    p.drawEllipse(QRectF(0, 0, kGlyphSide, kGlyphSide));
    QPainterPath play;
    play.moveTo(kGlyphSide * 0.38, kGlyphSide * 0.28);
    play.lineTo(kGlyphSide * 0.75, kGlyphSide * 0.5);
    play.lineTo(kGlyphSide * 0.38, kGlyphSide * 0.72);
    play.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(play);
  }
}

// ---- Window events ----------------------------------------------------------------

void TBigPicture::closeEvent(QCloseEvent* Event) {
  if (!fClosing) {
    fClosing = true;
    try {
      if (fHost->ExitWhenFullScreenCloses()) {
        Event->accept();
        QWidget::closeEvent(Event);
        fHost->ExitProgram();
        return;
      }
      ReturnToMainWindow();
    } catch (const std::exception&) {
      // Nothing keeps the window open.
    }
  }
  Event->accept();
  QWidget::closeEvent(Event);
}

void TBigPicture::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::ActivationChange) UpdateMonitorCommands();
  QWidget::changeEvent(Event);
}
