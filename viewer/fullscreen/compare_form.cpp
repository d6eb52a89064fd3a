// The compare window.
#include "viewer/fullscreen/compare_form.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/histogram_box.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/controls/status_bar.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/file_operations.h"
#include "viewer/core/preview_load.h"
#include "viewer/core/preview_rules.h"
#include "viewer/fullscreen/full_screen_host.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace {

const String kDashes = QStringLiteral("----------");

// "%-4.2f" of the lowest and highest value over the colour channels.
String MinMaxText(double Min, double Max) {
  return QString::asprintf("%-4.2f", Min) + QStringLiteral(" (min) , ") + QString::asprintf("%-4.2f", Max) +
         QStringLiteral(" (max)");
}

// A copy of Source as 24-bit colour, for measures that read only that.
std::unique_ptr<TIEBitmap> As24Bit(TIEBitmap* Source) {
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(Source);
  if (copy->PixelFormat() != ie24RGB) copy->SetPixelFormat(ie24RGB);
  return copy;
}

}  // namespace

TCompareForm1::TCompareForm1(TFullScreenHost* Host, QWidget* Parent) : QDialog(Parent), fHost(Host) {
  setObjectName(QStringLiteral("CompareForm1"));
  setWindowTitle(QStringLiteral("Compare"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(800, 600);
  resize(788, 574);
  fFileOps = new TShellFileOperations(this);
  fFileOps->OnFinished = [this](const TFileOpResult& Result) { FileOperationFinished(Result); };
  BuildWindow();
}

TCompareForm1::~TCompareForm1() = default;

void TCompareForm1::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto act = [this](const char* Name, const String& Caption, const String& Hint) {
    auto* a = new QAction(Caption, this);
    a->setObjectName(QString::fromLatin1(Name));
    a->setToolTip(Hint);
    return a;
  };
  RotateCWButton = act("RotateCWButton", QStringLiteral("Rotate CW"), QStringLiteral("Rotate Clockwise"));
  RotateCCWButton = act("RotateCCWButton", QStringLiteral("Rotate CCW"), QStringLiteral("Rotate Counter Clockwise"));
  connect(RotateCWButton, &QAction::triggered, this, [this] { RotateCWButtonClick(); });
  connect(RotateCCWButton, &QAction::triggered, this, [this] { RotateCCWButtonClick(); });
  ToolBar1->addAction(RotateCWButton);
  ToolBar1->addAction(RotateCCWButton);

  GaugeBar1 = new QScrollBar(Qt::Horizontal, this);
  GaugeBar1->setObjectName(QStringLiteral("GaugeBar1"));
  GaugeBar1->setRange(MinPreviewZoom, MaxPreviewZoom);
  GaugeBar1->setPageStep(20);
  GaugeBar1->setValue(100);
  GaugeBar1->setFixedWidth(135);
  GaugeBar1->setToolTip(QStringLiteral("Zoom"));
  GaugeBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(GaugeBar1, &QScrollBar::valueChanged, this, [this] { GaugeBar1Change(); });
  ZoomPopupMenu1 = new QMenu(this);
  ZoomPopupMenu1->setObjectName(QStringLiteral("ZoomPopupMenu1"));
  for (const int percent : {25, 33, 50, 100, 200, 300, 400, 600, 800, 1200, 1600}) {
    QAction* a = ZoomPopupMenu1->addAction(QString::number(percent));
    a->setObjectName(QStringLiteral("N") + QString::number(percent) + u'1');
    connect(a, &QAction::triggered, this, [this, percent] { SetZoomPreset(percent); });
  }
  connect(GaugeBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ZoomPopupMenu1->popup(GaugeBar1->mapToGlobal(At)); });
  ToolBar1->addWidget(GaugeBar1);

  ViewImage1 = act("ViewImage1", QStringLiteral("1"), QStringLiteral("View Image 1"));
  ViewImage2 = act("ViewImage2", QStringLiteral("2"), QStringLiteral("View Image 2"));
  ViewBothImages = act("ViewBothImages", QStringLiteral("Both"), QStringLiteral("View Both Images"));
  auto* views = new QActionGroup(this);
  for (QAction* a : {ViewImage1, ViewImage2, ViewBothImages}) {
    a->setCheckable(true);
    views->addAction(a);
    ToolBar1->addAction(a);
  }
  connect(ViewImage1, &QAction::triggered, this, [this] { ViewImage1Click(); });
  connect(ViewImage2, &QAction::triggered, this, [this] { ViewImage2Click(); });
  connect(ViewBothImages, &QAction::triggered, this, [this] { ViewBothImagesClick(); });
  ToolBar1->addSeparator();
  ViewHistograms = act("ViewHistograms", QStringLiteral("Histogram"), QStringLiteral("View Histograms"));
  ViewHistograms->setCheckable(true);
  connect(ViewHistograms, &QAction::triggered, this, [this] { ViewHistogramsClick(); });
  ToolBar1->addAction(ViewHistograms);
  ToolBar1->addSeparator();
  CloseButton = act("CloseButton", QStringLiteral("&Close"), {});
  connect(CloseButton, &QAction::triggered, this, [this] { close(); });
  ToolBar1->addAction(CloseButton);
  layout->addWidget(ToolBar1);

  // The copy, move and delete buttons, each over its own image.
  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("Panel3"));
  auto* panel3Layout = new QHBoxLayout(panel3);
  panel3Layout->setContentsMargins(0, 0, 0, 0);
  panel3Layout->setSpacing(0);
  auto fileButton = [this](const char* Name, const String& Hint, QMenu* Menu) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QStringLiteral(" Copy / Move / Delete"));
    b->setToolTip(Hint);
    b->setMenu(Menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(b, &QToolButton::clicked, this, [Menu] { Menu->popup(QCursor::pos()); });
    return b;
  };
  Image1PopupMenu = MakeFileMenu(1);
  Image2PopupMenu = MakeFileMenu(2);
  CopyMoveDeleteButton1 = fileButton("CopyMoveDeleteButton1", QStringLiteral("Copy/ Move / Delete Image 1"), Image1PopupMenu);
  CopyMoveDeleteButton2 = fileButton("CopyMoveDeleteButton2", QStringLiteral("Copy/ Move / Delete Image 2"), Image2PopupMenu);
  panel3Layout->addWidget(CopyMoveDeleteButton1);
  panel3Layout->addStretch(1);
  fToolBar3 = new QWidget(panel3);
  fToolBar3->setObjectName(QStringLiteral("ToolBar3"));
  auto* bar3 = new QHBoxLayout(fToolBar3);
  bar3->setContentsMargins(0, 0, 0, 0);
  bar3->addWidget(CopyMoveDeleteButton2);
  bar3->addStretch(1);
  panel3Layout->addWidget(fToolBar3);
  layout->addWidget(panel3);

  auto* viewsRow = new QHBoxLayout;
  viewsRow->setContentsMargins(0, 0, 0, 0);
  viewsRow->setSpacing(0);
  for (int side : {1, 2}) {
    auto* view = new TVazuzAdView(this);
    view->setObjectName(side == 1 ? QStringLiteral("VazuzAdView1") : QStringLiteral("VazuzAdView2"));
    view->SetZoomFilter(rfFastLinear);
    view->SetDelayZoomFilter(true);
    view->SetMouseInteract(MouseInteractBit(miScroll));
    view->setFocusPolicy(Qt::StrongFocus);
    // The wheel acts on the view under the mouse.
    view->OnMouseEnter = [view](TObject*) { view->setFocus(); };
    view->OnZoomIn = [this, side](TObject*, double& Zoom) { WriteStatus(side, Zoom); };
    view->OnZoomOut = [this, side](TObject*, double& Zoom) { WriteStatus(side, Zoom); };
    viewsRow->addWidget(view, side == 1 ? 1 : 0);
    (side == 1 ? VazuzAdView1 : VazuzAdView2) = view;
  }
  layout->addLayout(viewsRow, 1);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(50, QStringLiteral("Image A"));
  StatusBar1->AddPanel(50, QStringLiteral("Image B"));
  layout->addWidget(StatusBar1);

  // The results, or over them the two histograms.
  fPanel4 = new QStackedWidget(this);
  fPanel4->setObjectName(QStringLiteral("Panel4"));
  fPanel4->setFixedHeight(201);
  auto* results = new QWidget(fPanel4);
  auto* grid = new QGridLayout(results);
  const struct {
    const char* Caption;
    const char* Name;
    QLabel** Value;
  } rows[] = {
      {"Peak signal to noise ratio:", "Label4", &Label4}, {"Mean squared error:", "Label6", &Label6},
      {"Root mean squared error:", "Label8", &Label8},    {"Peak absolute error:", "Label10", &Label10},
      {"Mean absolute error:", "Label12", &Label12},      {"Match:", "Label14", &Label14},
      {"Equality:", "Label16", &Label16},
  };
  int row = 0;
  for (const auto& r : rows) {
    grid->addWidget(new QLabel(QString::fromLatin1(r.Caption), results), row, 0, Qt::AlignRight);
    *r.Value = new QLabel(r.Value == &Label16 ? QStringLiteral("---------") : kDashes, results);
    (*r.Value)->setObjectName(QString::fromLatin1(r.Name));
    (*r.Value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(*r.Value, row++, 1);
  }
  grid->setColumnStretch(1, 1);
  fPanel4->addWidget(results);

  auto* boxes = new QWidget(fPanel4);
  auto* boxesRow = new QHBoxLayout(boxes);
  boxesRow->setContentsMargins(0, 0, 0, 0);
  boxesRow->setSpacing(0);
  HistogramPopupMenu1 = new QMenu(this);
  HistogramPopupMenu1->setObjectName(QStringLiteral("HistogramPopupMenu1"));
  QMenu* channel = HistogramPopupMenu1->addMenu(QStringLiteral("Channel"));
  auto item = [](QMenu* Menu, const char* Name, const String& Caption) {
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QString::fromLatin1(Name));
    a->setCheckable(true);
    return a;
  };
  ChannelRGBGray1 = item(channel, "ChannelRGBGray1", QStringLiteral("RGB (Gray)"));
  ChannelRed1 = item(channel, "ChannelRed1", QStringLiteral("Red"));
  ChannelGreen1 = item(channel, "ChannelGreen1", QStringLiteral("Green"));
  ChannelBlue1 = item(channel, "ChannelBlue1", QStringLiteral("Blue"));
  ChannelAll1 = item(channel, "ChannelAll1", QStringLiteral("All"));
  ChannelAll1->setChecked(true);
  for (QAction* a : {ChannelRGBGray1, ChannelRed1, ChannelGreen1, ChannelBlue1, ChannelAll1})
    connect(a, &QAction::triggered, this, [this, a] { SetChannel(a); });
  QMenu* style = HistogramPopupMenu1->addMenu(QStringLiteral("Style"));
  StyleBars1 = item(style, "StyleBars1", QStringLiteral("Bars"));
  StyleLines1 = item(style, "StyleLines1", QStringLiteral("Lines"));
  StyleLines1->setChecked(true);
  for (QAction* a : {StyleBars1, StyleLines1}) connect(a, &QAction::triggered, this, [this, a] { SetStyle(a); });
  for (int side : {1, 2}) {
    auto* box = new THistogramBox(boxes);
    box->setObjectName(side == 1 ? QStringLiteral("HistogramBox1") : QStringLiteral("HistogramBox2"));
    box->SetHistogramKind({hkRed, hkGreen, hkBlue, hkGray});
    box->SetHistogramStyle(hsLines);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& At) { HistogramPopupMenu1->popup(box->mapToGlobal(At)); });
    box->hide();
    boxesRow->addWidget(box, side == 1 ? 1 : 0);
    (side == 1 ? HistogramBox1 : HistogramBox2) = box;
  }
  fPanel4->addWidget(boxes);
  layout->addWidget(fPanel4);

  auto* help = new QAction(this);
  help->setObjectName(QStringLiteral("Help1"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, [this] { fHost->Help(); });
  addAction(help);
}

QMenu* TCompareForm1::MakeFileMenu(int Side) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("Image%1PopupMenu").arg(Side));
  const struct {
    const char* Name;
    const char* Caption;
    void (TCompareForm1::*Command)(int);
  } items[] = {{"CopyImage", "Copy", &TCompareForm1::CopyImage},
               {"MoveImage", "Move", &TCompareForm1::MoveImage},
               {"DeleteImage", "Delete", &TCompareForm1::DeleteImage}};
  for (const auto& i : items) {
    QAction* a = menu->addAction(QString::fromLatin1(i.Caption));
    a->setObjectName(QString::fromLatin1(i.Name) + QString::number(Side));
    connect(a, &QAction::triggered, this, [this, Side, command = i.Command] { (this->*command)(Side); });
  }
  return menu;
}

bool TCompareForm1::LoadImages(const String& File1, const String& File2, String& Error) {
  TCursorGuard busy;
  TPreviewLoadOptions options;
  options.JpegScaleIndex = 1;
  for (int side : {1, 2}) {
    const String& path = side == 1 ? File1 : File2;
    const String why = LoadPreviewImage(*View(side), path, options);
    if (!why.isEmpty()) {
      VazuzAdView1->Blank();
      VazuzAdView2->Blank();
      fFile1.clear();
      fFile2.clear();
      Error = CannotShowText(path, why);
      return false;
    }
  }
  fFile1 = File1;
  fFile2 = File2;
  StatusBar1->SetPanelText(0, QFileInfo(File1).fileName());
  StatusBar1->SetPanelText(1, QFileInfo(File2).fileName());
  return true;
}

void TCompareForm1::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  const QPalette pal = palette();
  for (THistogramBox* box : {HistogramBox1, HistogramBox2}) {
    box->SetBackground(pal.color(QPalette::Window));
    box->SetFontColor(pal.color(QPalette::WindowText));
  }
  ViewBothImagesClick();
  if (this->layout() != nullptr) this->layout()->activate();
  // The images are fitted into their views at each opening.
  for (TVazuzAdView* view : {VazuzAdView1, VazuzAdView2}) {
    view->SetAutoShrink(true);
    view->Update();
  }
  Button1Click();
  HistogramBox1->AttachBitmap(VazuzAdView1->IEBitmap());
  HistogramBox2->AttachBitmap(VazuzAdView2->IEBitmap());
  for (TVazuzAdView* view : {VazuzAdView1, VazuzAdView2}) {
    view->MouseWheelParams.InverseDirection = true;
    view->SetAutoShrink(false);
  }
  WriteStatus(1, VazuzAdView1->Zoom());
  WriteStatus(2, VazuzAdView2->Zoom());
}

void TCompareForm1::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  ViewBothImagesClick();
}

void TCompareForm1::WriteStatus(int Side, double Zoom) {
  if (File(Side).isEmpty()) return;
  const TIOParams* params = View(Side)->IO()->Params();
  StatusBar1->SetPanelText(Side - 1,
                           PreviewZoomText(QFileInfo(File(Side)).fileName(), params->Width(), params->Height(), 0, Zoom));
}

void TCompareForm1::Button1Click() {
  TIEBitmap* left = VazuzAdView1->IEBitmap();
  TIEBitmap* right = VazuzAdView2->IEBitmap();
  for (QLabel* label : {Label4, Label6, Label8, Label10, Label12, Label14}) label->setText(kDashes);
  Label16->setText(QStringLiteral("---------"));
  if (left->Width() <= 0 || left->Height() <= 0 || right->Width() <= 0 || right->Height() <= 0) return;
  const int w = left->Width(), h = left->Height();
  if (right->Width() != w || right->Height() != h) {
    VazuzAdView2->LockPaint();
    try {
      TVazuzAdProc::CreateFromBitmap(right)->Resample(w, h, rfNone, false);
    } catch (const std::exception&) {
      // Left unmeasured: the labels keep their dashes.
      VazuzAdView2->UnlockPaint();
      return;
    }
    VazuzAdView2->Update();
    VazuzAdView2->UnlockPaint();
  }
  // The measures read 24-bit colour only; grey or paletted images are
  // measured as colour copies rather than left unmeasured.
  std::unique_ptr<TIEBitmap> leftCopy, rightCopy;
  TIEBitmap* a = left;
  TIEBitmap* b = right;
  if (a->PixelFormat() != ie24RGB) a = (leftCopy = As24Bit(left)).get();
  if (b->PixelFormat() != ie24RGB) b = (rightCopy = As24Bit(right)).get();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double psnrMin = nan, psnrMax = nan, mseMin = nan, mseMax = nan, rmseMin = nan, rmseMax = nan, paeMin = nan,
         paeMax = nan, maeMin = nan, maeMax = nan;
  auto proc = TVazuzAdProc::CreateFromBitmap(a);
  const bool match =
      proc->ComputeImageEquality(b, psnrMin, psnrMax, mseMin, mseMax, rmseMin, rmseMax, paeMin, paeMax, maeMin, maeMax);
  if (!std::isnan(psnrMin)) {
    Label4->setText(MinMaxText(psnrMin, psnrMax));
    Label6->setText(MinMaxText(mseMin, mseMax));
    Label8->setText(MinMaxText(rmseMin, rmseMax));
    Label10->setText(FloatToStr(paeMin) + QStringLiteral(" (min) , ") + FloatToStr(paeMax) + QStringLiteral(" (max)"));
    Label12->setText(MinMaxText(maeMin, maeMax));
  }
  Label14->setText(match ? QStringLiteral("Yes") : QStringLiteral("No"));
  const double similarity = proc->CompareWith(b, nullptr, false, 1.0, iecwGrayScale);
  if (similarity >= 0) Label16->setText(QString::asprintf("%-4.1f", similarity * 100) + QStringLiteral(" %"));
}

void TCompareForm1::GaugeBar1Change() {
  for (TVazuzAdView* view : {VazuzAdView1, VazuzAdView2}) {
    view->LockPaint();
    view->SetZoom(GaugeBar1->value());
    view->UnlockPaint();
  }
  WriteStatus(1, VazuzAdView1->Zoom());
  WriteStatus(2, VazuzAdView2->Zoom());
}

void TCompareForm1::SetZoomPreset(int Percent) {
  if (GaugeBar1->value() == Percent) GaugeBar1Change();
  else GaugeBar1->setValue(Percent);
}

void TCompareForm1::RotateCWButtonClick() { RotateBoth(270); }

void TCompareForm1::RotateCCWButtonClick() { RotateBoth(90); }

void TCompareForm1::RotateBoth(double Angle) {
  TCursorGuard busy;
  for (TVazuzAdView* view : {VazuzAdView1, VazuzAdView2}) {
    view->LockPaint();
    TVazuzAdProc::CreateFromBitmap(view->IEBitmap())->Rotate(Angle, ierFast, TColor(-1));
    view->Update();
    view->UnlockPaint();
  }
}

void TCompareForm1::ViewImage1Click() {
  fShown = 1;
  VazuzAdView1->show();
  VazuzAdView2->hide();
  CopyMoveDeleteButton1->show();
  fToolBar3->hide();
  StatusBar1->SetPanelWidth(0, StatusBar1->width());
  StatusBar1->SetPanelWidth(1, 0);
  ViewImage1->setChecked(true);
  ShowHistogramBoxes();
}

void TCompareForm1::ViewImage2Click() {
  fShown = 2;
  VazuzAdView1->hide();
  VazuzAdView2->setMinimumWidth(0);
  VazuzAdView2->setMaximumWidth(QWIDGETSIZE_MAX);
  VazuzAdView2->show();
  CopyMoveDeleteButton1->hide();
  fToolBar3->show();
  StatusBar1->SetPanelWidth(0, 0);
  StatusBar1->SetPanelWidth(1, StatusBar1->width());
  ViewImage2->setChecked(true);
  ShowHistogramBoxes();
}

void TCompareForm1::ViewBothImagesClick() {
  fShown = 0;
  VazuzAdView1->show();
  VazuzAdView2->setFixedWidth(width() / 2);
  VazuzAdView2->show();
  CopyMoveDeleteButton1->show();
  fToolBar3->setFixedWidth(width() / 2);
  fToolBar3->show();
  StatusBar1->SetPanelWidth(0, StatusBar1->width() / 2);
  StatusBar1->SetPanelWidth(1, StatusBar1->width() / 2);
  ViewBothImages->setChecked(true);
  HistogramBox2->setFixedWidth(width() / 2);
  ShowHistogramBoxes();
}

void TCompareForm1::ShowHistogramBoxes() {
  if (!ViewHistograms->isChecked()) {
    HistogramBox1->hide();
    HistogramBox2->hide();
    fPanel4->setCurrentIndex(0);
    return;
  }
  if (fShown == 2) {
    HistogramBox2->setMinimumWidth(0);
    HistogramBox2->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  HistogramBox1->setVisible(fShown != 2);
  HistogramBox2->setVisible(fShown != 1);
  fPanel4->setCurrentIndex(1);
}

void TCompareForm1::ViewHistogramsClick() { ShowHistogramBoxes(); }

void TCompareForm1::SetChannel(QAction* Chosen) {
  THistogramKind kind = HistogramBox1->HistogramKind();
  if (Chosen == ChannelRGBGray1) kind = {hkGray};
  else if (Chosen == ChannelRed1) kind = {hkRed};
  else if (Chosen == ChannelGreen1) kind = {hkGreen};
  else if (Chosen == ChannelBlue1) kind = {hkBlue};
  else kind = {hkRed, hkGreen, hkBlue, hkGray};
  for (QAction* a : {ChannelRGBGray1, ChannelRed1, ChannelGreen1, ChannelBlue1, ChannelAll1}) a->setChecked(a == Chosen);
  HistogramBox1->SetHistogramKind(kind);
  HistogramBox2->SetHistogramKind(kind);
}

void TCompareForm1::SetStyle(QAction* Chosen) {
  const THistogramBoxStyle style = Chosen == StyleBars1 ? hsBars : hsLines;
  StyleBars1->setChecked(Chosen == StyleBars1);
  StyleLines1->setChecked(Chosen == StyleLines1);
  HistogramBox1->SetHistogramStyle(style);
  HistogramBox2->SetHistogramStyle(style);
}

// ---- File commands --------------------------------------------------------------

bool TCompareForm1::Busy() const { return fFileOps->Busy(); }

void TCompareForm1::StartFileOperation(int Side, int Kind, const String& Folder) {
  if (File(Side).isEmpty()) return;
  if (!fFileOps->Start(TFileOpKind(Kind), {File(Side)}, Folder))
    MessageDlg(QStringLiteral("\n\rSorry, another copy, move or delete is still running."), mtWarning, {mbOK});
}

void TCompareForm1::CopyImage(int Side) {
  String folder;
  if (!ExecuteFolderDialog(folder, QStringLiteral("Copy To"))) return;
  StartFileOperation(Side, int(TFileOpKind::Copy), folder);
}

void TCompareForm1::MoveImage(int Side) {
  String folder;
  if (!ExecuteFolderDialog(folder, QStringLiteral("Move To"))) return;
  StartFileOperation(Side, int(TFileOpKind::Move), folder);
}

void TCompareForm1::DeleteImage(int Side) {
  if (MessageDlg(QStringLiteral("Are you sure you want to move this file to the Recycle Bin?"), mtWarning,
                 {mbYes, mbNo}) != mrYes)
    return;
  StartFileOperation(Side, int(TFileOpKind::Trash), {});
}

void TCompareForm1::FileOperationFinished(const TFileOpResult& Result) {
  // The views and both paths stay as they are; only a failure is told.
  if (!Result.Errors.isEmpty())
    MessageDlg(QStringLiteral("\n\r") + Result.Errors.join(QStringLiteral("\n")), mtWarning, {mbOK});
}
