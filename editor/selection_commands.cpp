#include "editor/selection_commands.h"

#include "editor/brush_commands.h"
#include "editor/editor_main.h"
#include "editor/layer_commands.h"
#include "editor/layer_panel.h"
#include "editor/layer_tools.h"
#include "editor/mdi_child.h"
#include "editor/options_form.h"
#include "editor/ops_dialogs.h"
#include "editor/tool_bar_icons.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/layers/layer.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/base/pixels.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QComboBox>

#include <cmath>

using enum TIESelectionTool;

namespace {

struct TFixedRatio {
  const char* Name;
  const char* Caption;
  double Landscape;
  double Portrait;
};

// The portrait values are the rounded reciprocals as the menu has always
// set them (0.67, not 2/3).
constexpr TFixedRatio kFixedRatios[] = {
    {"N10111", "1.0 (1:1)", 1.0, 1.0},         {"N20211", "2.0 (2:1)", 2.0, 0.5},
    {"N15321", "1.5 (3:2)", 1.5, 0.67},        {"N133431", "1.33 (4:3)", 1.33, 0.75},
    {"N166531", "1.66 (5:3)", 1.66, 0.6},      {"N125541", "1.25 (5:4)", 1.25, 0.8},
    {"N14751", "1.4 (7:5)", 1.4, 0.71},        {"N128971", "1.28 (9:7)", 1.28, 0.78},
    {"N1212101", "1.2 (12:10)", 1.2, 0.83},    {"N1781691", "1.78 (16:9)", 1.78, 0.56},
    {"N1616101", "1.6 (16:10)", 1.6, 0.625},   {"N141A4A3A21", "1.41 (A4,A3,A2..)", 1.41, 0.707},
    {"N129USLetter1", "1.29 (US Letter)", 1.29, 0.77},
};

// The custom area dialog's predefined sizes, in the order of its list.
const QSize kPresetSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 1024},
                              {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2048, 1536}};

const String kRatioTitle = QStringLiteral("Custom Selection Aspect Ratio");
const String kRatioPrompt = QStringLiteral("Insert aspect ratio (ex. 1,33):");

// The decimal number as the settings file keeps it, with a point.
String DecimalText(double Value) { return QString::number(Value, 'g', 15); }

}  // namespace

bool ReadDecimal(const String& Text, double& Value) {
  // A settings object of our own: the program-wide one stays as it is.
  TFormatSettings settings = TFormatSettings::Invariant();
  for (const QChar mark : {QChar(u','), QChar(u'.')}) {
    settings.DecimalSeparator = mark;
    double v = 0;
    if (TryStrToFloat(Text, v, settings) && std::isfinite(v)) {
      Value = v;
      return true;
    }
  }
  return false;
}

bool CustomAreaSize(const String& Width, const String& Height, int32_t Unit, double Dpi, int32_t& W, int32_t& H) {
  if (Unit == 0) {
    bool okW = false, okH = false;
    const int32_t w = Width.trimmed().toInt(&okW), h = Height.trimmed().toInt(&okH);
    if (!okW || !okH) return false;
    W = w;
    H = h;
    return true;
  }
  double w = 0, h = 0;
  if (!ReadDecimal(Width, w) || !ReadDecimal(Height, h)) return false;
  const double scale = Unit == 1 ? Dpi : Dpi / 2.54;
  const double pw = std::nearbyint(w * scale), ph = std::nearbyint(h * scale);
  // Sizes beyond any bitmap are refused rather than wrapped.
  if (!(std::fabs(pw) < 1e9) || !(std::fabs(ph) < 1e9)) return false;
  W = int32_t(pw);
  H = int32_t(ph);
  return true;
}

TSelectionCommands::TSelectionCommands(TMainForm& Main) : QObject(&Main), fMain(Main) {
  setObjectName(QStringLiteral("SelectionCommands"));
  QMenu* menu = Main.Select1;
  const auto item = [&](const char* Name, const String& Caption, std::function<void()> Slot,
                        const QKeySequence& Key = {}) { return Main.AddItem(menu, Name, Caption, std::move(Slot), true, Key); };
  item("All1", QStringLiteral("&All"), [this] { SelectAll1Click(); }, QKeySequence(Qt::CTRL | Qt::Key_A));
  item("Deselect1", QStringLiteral("&Deselect"), [this] { Unselect1Click(); }, QKeySequence(Qt::CTRL | Qt::Key_D));
  item("Invert1", QStringLiteral("&Invert"), [this] { InvertSelection1Click(); },
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I));
  item("CustomSelection1", QStringLiteral("Custom Area"), [this] { CustomSelection1Click(); },
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U));

  QMenu* ratio = menu->addMenu(QStringLiteral("Selection Ratio"));
  ratio->setObjectName(QStringLiteral("SelectionRatio1"));
  const auto check = [&](const char* Name, const String& Caption, std::function<void()> Slot) {
    QAction* a = Main.AddItem(ratio, Name, Caption, std::move(Slot), false);
    a->setCheckable(true);
    return a;
  };
  fLandscape = check("LandscapeSelectionAspectRatio1", QStringLiteral("Landscape"), [this] { OrientationClick(false); });
  fPortrait = check("PortraitSelectionAspectRatio1", QStringLiteral("Portrait"), [this] { OrientationClick(true); });
  fLandscape->setChecked(true);
  ratio->addSeparator();
  fRatioGroup = new QActionGroup(this);
  fFree = check("FreeSelectionAspectRatio1", QStringLiteral("Free"), [this] { FreeSelectionAspectRatio1Click(); });
  fFromImage = check("SelectionRatioFromImage1", QStringLiteral("From Image"), [this] { SelectionRatioFromImage1Click(); });
  fCustom = check("CustomSelectionAspectRatio1", QStringLiteral("Custom"), [this] { CustomSelectionAspectRatio1Click(); });
  for (size_t i = 0; i < std::size(kFixedRatios); ++i)
    fFixed.push_back(check(kFixedRatios[i].Name, QString::fromLatin1(kFixedRatios[i].Caption), [this, i] { FixedRatioClick(i); }));
  fRatioGroup->addAction(fFree);
  fRatioGroup->addAction(fFromImage);
  fRatioGroup->addAction(fCustom);
  for (QAction* a : fFixed) fRatioGroup->addAction(a);
  CheckOnly(fFree);
  ratio->addSeparator();
  // It checks itself; the state is used on activation and kept at the end.
  fRemember = check("RememberSelectionRatio1", QStringLiteral("Remember Selection Ratio"), [] {});

  menu->addSeparator();
  item("SaveSelection1", QStringLiteral("Save Selection"), [this] { SaveSelection1Click(); });
  item("RestoreSelection1", QStringLiteral("Restore Selection"), [this] { RestoreSelection1Click(); });
  menu->addSeparator();
  item("Rectangle1", QStringLiteral("Rectangle"), [this] { ToolClick(TTool::Rectangle); });
  item("Polygon1", QStringLiteral("Polygon"), [this] { ToolClick(TTool::Polygon); });
  item("Circle1", QStringLiteral("Ellipse"), [this] { ToolClick(TTool::Ellipse); });
  item("Lasso1", QStringLiteral("Lasso"), [this] { ToolClick(TTool::Lasso); });
  item("MagicWand1", QStringLiteral("Magic Wand"), [this] { ToolClick(TTool::MagicWand); });
  item("SetMagicWandTolerance1", QStringLiteral("Magic Wand Tolerance"), [this] { SetMagicWandTolerance1Click(); });

  connect(Main.MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* W) {
    if (W) DocumentActivated();
  });
  // The left tool bar is made after the menus.
  QTimer::singleShot(0, this, [this] { BuildToolButtons(); });
  // Read now, written as the program ends (before its settings are copied
  // back in portable mode).
  ReadRemembered();
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { WriteRemembered(); });
}

TSelectionCommands::~TSelectionCommands() = default;

TVazuzAdView* TSelectionCommands::ActiveView() const {
  TMDIChild* child = fMain.ActiveChild();
  return child && !child->VazuzAdView1->IsEmpty() ? child->VazuzAdView1 : nullptr;
}

String TSelectionCommands::ActiveSelection() const {
  TVazuzAdView* view = ActiveView();
  if (!view || !view->Selected()) return QStringLiteral("none");
  return QStringLiteral("%1,%2-%3,%4").arg(view->SelX1()).arg(view->SelY1()).arg(view->SelX2()).arg(view->SelY2());
}

double TSelectionCommands::LockAspectRatio() const {
  TVazuzAdView* view = ActiveView();
  return view ? view->SelectionLockAspectRatio : -1;
}

int TSelectionCommands::MagicWandTolerance() const {
  TVazuzAdView* view = ActiveView();
  return view ? view->MagicWandTolerance : -1;
}

void TSelectionCommands::SelectAll1Click() {
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  view->LockPaint();
  view->Deselect();
  view->Select(0, 0, view->IEBitmap()->Width(), view->IEBitmap()->Height(), iespReplace);
  view->UnlockPaint();
  for (const char* name : {"CreateLayer1", "CreateLayer2"})
    if (QAction* a = fMain.findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(true);
}

void TSelectionCommands::Unselect1Click() {
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  view->LockPaint();
  view->Deselect();
  view->UnlockPaint();
}

void TSelectionCommands::InvertSelection1Click() {
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  view->LockPaint();
  view->InvertSelection();
  view->UnlockPaint();
}

void TSelectionCommands::CustomSelection1Click() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  if (fTool != TTool::Rectangle) ToolClick(TTool::Rectangle);
  TCustomSelectedAreaForm1& d = CustomSelectedAreaForm1(fMain);
  if (d.exec() != QDialog::Accepted) return;
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  for (const char* name : {"CreateLayer1", "CreateLayer2"})
    if (QAction* a = fMain.findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(true);
  FreeSelectionAspectRatio1Click();
  const int32_t preset = d.PredefinedSize();
  if (preset >= 0 && size_t(preset) < std::size(kPresetSizes)) {
    const QSize s = kPresetSizes[size_t(preset)];
    view->Select(0, 0, s.width(), s.height(), iespReplace);
  }
  if (d.XPosEdit->text().isEmpty() || d.YPosEdit->text().isEmpty() || d.WidthEdit->text().isEmpty() ||
      d.HeightEdit->text().isEmpty())
    return;
  bool okX = false, okY = false;
  const int32_t x = d.XPosEdit->text().toInt(&okX), y = d.YPosEdit->text().toInt(&okY);
  if (!okX || !okY) return;
  double dpi = 300;
  if (d.BasedOnIndex() == 0) {
    dpi = view->IO()->Params()->DpiX();
  } else if (d.BasedOnIndex() == 2) {
    dpi = PixelsPerInch(&fMain);
  }
  int32_t w = 0, h = 0;
  const int32_t unit = d.PixelsRadioButton->isChecked() ? 0 : (d.InchesRadioButton->isChecked() ? 1 : 2);
  if (!CustomAreaSize(d.WidthEdit->text(), d.HeightEdit->text(), unit, dpi, w, h)) return;
  // The area is where the dialog puts it: its corner at the position, then
  // its size from there.
  view->LockPaint();
  view->Select(x, y, x + w, y + h, iespReplace);
  view->UnlockPaint();
}

// ---- Tools ------------------------------------------------------------------------

void TSelectionCommands::BuildToolButtons() {
  QToolBar* bar = fMain.LeftToolBar1;
  if (!bar || !fToolButtons.empty()) return;
  // The tools stand first, the image commands' buttons after them.
  QAction* before = bar->actions().isEmpty() ? nullptr : bar->actions().first();
  const auto add = [bar, before](const String& Caption) {
    auto* a = new QAction(Caption, bar);
    bar->insertAction(before, a);
    return a;
  };
  auto* group = new QActionGroup(this);
  const struct {
    TTool Tool;
    const char* Name;
    const char* Hint;
    const char* Caption;
  } buttons[] = {
      {TTool::Hand, "HandButton", "Hand", "Hand"},
      {TTool::Zoom, "ZoomButton", "Zoom", "Zoom"},
      {TTool::Rectangle, "MakeaRectangularSelectionButton", "Make a Rectangular Selection", "Make a Rectangular Selection"},
      {TTool::Polygon, "MakeaPolygonSelectionButton", "Make a Polygon Selection", "Make a Polygon Selection"},
      {TTool::Ellipse, "MakeaEllipseSelectionButton", "Make a Ellipse Selection", "Make a Ellipse Selection"},
      {TTool::Lasso, "LassoSelectionButton", "Make a Lasso Selection", "Lasso Selection"},
      {TTool::MagicWand, "MagicWandButton", "Magic Wand - Shift-Click to Expand Selection", "Magic Wand"},
      {TTool::SelectLayers, "SelectLayersButton", "Select Layers", "Select Layers"},
      {TTool::NewPolyline, "NewPolylineLayerButton", "New Polyline Layer", "New Polyline Layer"},
      {TTool::NewLine, "NewLineLayerButton", "New Line Layer", "New Line Layer"},
      {TTool::NewRectangle, "NewRectangleLayerButton", "New Rectangle Layer", "New Rectangle Layer"},
      {TTool::NewCircle, "NewCircleLayerButton", "New Circle Layer", "New Circle Layer"},
      {TTool::NewText, "NewTextLayerButton", "New Text Layer", "New Text Layer"},
      {TTool::NewAngle, "NewAngleLayerButton", "New Angle Layer", "New Angle Layer"},
      {TTool::Blur, "BlurButton", "Blur", "Blur"},
      {TTool::Sharpen, "SharpenButton", "Sharpen", "Sharpen"},
      {TTool::Smudge, "SmudgeButton", "Smudge", "Smudge"},
      {TTool::Clone, "CloneButton", "Clone", "Clone"},
      {TTool::PickTransparency, "PickTransparencyColorButton", "Pick Transparency Color", "Pick Transparency Color"},
  };
  // The two command buttons among the tools: each is let go again at once.
  const auto command = [&](const char* Name, const char* Caption, std::function<void()> Run) {
    QAction* c = add(QString::fromLatin1(Caption));
    c->setObjectName(QString::fromLatin1(Name));
    c->setIcon(EditorButtonIcon(Name));
    c->setToolTip(QString::fromLatin1(Caption));
    connect(c, &QAction::triggered, this, std::move(Run));
    fMain.fDocumentActions.push_back(c);
  };
  for (const auto& b : buttons) {
    QAction* a = add(QString::fromLatin1(b.Caption));
    a->setObjectName(QString::fromLatin1(b.Name));
    a->setIcon(EditorButtonIcon(b.Name));
    a->setToolTip(QString::fromLatin1(b.Hint));
    a->setCheckable(true);
    group->addAction(a);
    const TTool tool = b.Tool;
    connect(a, &QAction::triggered, this, [this, tool] { ToolClick(tool); });
    fToolButtons.emplace_back(tool, a);
    fMain.fDocumentActions.push_back(a);
    if (tool == TTool::Zoom) {
      // The zoom steps open on a right click of the button.
      if (QWidget* button = bar->widgetForAction(a); button && fMain.ZoomPopupMenu1) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* menu = fMain.ZoomPopupMenu1;
        connect(button, &QWidget::customContextMenuRequested, menu,
                [menu, button](const QPoint& At) { menu->popup(button->mapToGlobal(At)); });
      }
      // The Deselect button stands between the zoom and the shapes.
      command("DeselectButton", "Deselect", [this] { DeselectButtonClick(); });
    }
    if (tool == TTool::NewAngle)
      command("DeleteLayerButton", "Delete Layer", [this] { LayerCommands::DeleteLayer(fMain); });
  }
  if (before) bar->insertSeparator(before);
  for (auto& [tool, a] : fToolButtons) a->setChecked(tool == fTool);
  if (fMain.Brushes) fMain.Brushes->ToolButtonsBuilt();
  fMain.ActiveFormChange();
}

void TSelectionCommands::ToolClick(TTool Tool) {
  fTool = Tool;
  for (auto& [tool, a] : fToolButtons) a->setChecked(tool == fTool);
  if (TMDIChild* child = fMain.ActiveChild()) ApplyTool(child);
}

void TSelectionCommands::DeselectButtonClick() {
  if (TVazuzAdView* view = ActiveView()) {
    view->LockPaint();
    view->Deselect();
    view->UnlockPaint();
  }
  ToolClick(TTool::Rectangle);
}

void TSelectionCommands::ApplyTool(TMDIChild* Child) {
  ApplyToolOnly(Child);
  if (fMain.Brushes) fMain.Brushes->UpdatePropertiesItems();
}

void TSelectionCommands::ApplyToolOnly(TMDIChild* Child) {
  TVazuzAdView* view = Child->VazuzAdView1;
  if (QAction* nav = fMain.findChild<QAction*>(QStringLiteral("Navigator1"))) nav->setEnabled(true);
  using TMode = TLayerTools::TMode;
  TMode layerMode = TMode::None;
  TIESelectionTool tool = iestNone;
  switch (fTool) {
    case TTool::Polygon: tool = iestPolygon; break;
    case TTool::Rectangle: tool = iestRectangle; break;
    case TTool::Ellipse: tool = iestEllipse; break;
    case TTool::Lasso: tool = iestLasso; break;
    case TTool::MagicWand: tool = iestMagicWand; break;
    case TTool::SelectLayers: layerMode = TMode::Select; break;
    case TTool::NewPolyline: layerMode = TMode::Polyline; break;
    case TTool::NewLine: layerMode = TMode::Line; break;
    case TTool::NewRectangle: layerMode = TMode::Rectangle; break;
    case TTool::NewCircle: layerMode = TMode::Circle; break;
    case TTool::NewText: layerMode = TMode::Text; break;
    case TTool::NewAngle: layerMode = TMode::Angle; break;
    case TTool::Blur:
    case TTool::Sharpen:
    case TTool::Smudge:
    case TTool::Clone:
    case TTool::PickTransparency:
      if (fMain.LayerTools) fMain.LayerTools->Apply(Child, TMode::None);
      if (fMain.Brushes) fMain.Brushes->ApplyTool(Child, fTool);
      return;
    default: break;
  }
  if (fMain.LayerTools) fMain.LayerTools->Apply(Child, layerMode);
  view->SetSelectionTool(tool);
  // The layer panel goes with the tools that work on layers.
  if (fMain.LayerPanel) fMain.LayerPanel->setVisible(layerMode != TMode::None && !fMain.FullScreenwithMenu1->isChecked());
  if (layerMode != TMode::None) {
    // A new layer is drawn over the image, not into it: the mouse is the
    // layer tool's, and the navigator waits until a selection tool is back.
    if (fTool != TTool::SelectLayers)
      if (QAction* nav = fMain.findChild<QAction*>(QStringLiteral("Navigator1"))) nav->setEnabled(false);
    view->Deselect();
    view->LayersSelectAll(false);
    view->SetMouseInteract(MouseInteractBit(miScroll));
    view->setCursor(fTool == TTool::SelectLayers ? Qt::ArrowCursor : Qt::CrossCursor);
    view->Update();
  } else if (tool != iestNone) {
    // A selection is made on the image, not on a layer over it.
    for (int32_t i = 0; i < view->LayersCount(); ++i)
      if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
    view->SetMouseInteract(0);
    view->setCursor(Qt::CrossCursor);
  } else if (fTool == TTool::Zoom && fMain.OptionsForm.MouseInteract->currentIndex() == 1) {
    view->Deselect();
    view->SetMouseInteract(MouseInteractBit(miSelectZoom));
    view->setCursor(Qt::CrossCursor);
  } else {
    view->SetMouseInteract(MouseInteractBit(miScroll));
    view->setCursor(fTool == TTool::Hand ? Qt::OpenHandCursor : Qt::ArrowCursor);
  }
}

String TSelectionCommands::ActiveTool() const {
  TMDIChild* child = fMain.ActiveChild();
  if (!child) return QStringLiteral("none");
  switch (child->VazuzAdView1->SelectionTool()) {
    case iestRectangle: return QStringLiteral("Rectangle");
    case iestPolygon: return QStringLiteral("Polygon");
    case iestEllipse: return QStringLiteral("Ellipse");
    case iestLasso: return QStringLiteral("Lasso");
    case iestMagicWand: return QStringLiteral("Magic Wand");
    default: break;
  }
  if (fMain.LayerTools && fMain.LayerTools->Mode() != TLayerTools::TMode::None)
    for (const auto& [tool, button] : fToolButtons)
      if (tool == fTool) return button->objectName();
  if (child->VazuzAdView1->MouseInteract() == MouseInteractBit(miRetouchTool)) return QStringLiteral("Retouch");
  if (child->VazuzAdView1->MouseInteract() == MouseInteractBit(miCloneTool)) return QStringLiteral("Clone");
  return child->VazuzAdView1->MouseInteract() & MouseInteractBit(miSelectZoom) ? QStringLiteral("Selection Zoom")
                                                                              : QStringLiteral("Scroll");
}

void TSelectionCommands::SaveSelection1Click() {
  if (TVazuzAdView* view = ActiveView()) view->SaveSelection();
}

void TSelectionCommands::RestoreSelection1Click() {
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  // Taken from the store and kept there again at once, so that it can be
  // restored any number of times.
  if (view->RestoreSelection(RestoreSelectionBit(iersMoveToAdapt))) view->SaveSelection();
}

void TSelectionCommands::SetMagicWandTolerance1Click() {
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  fMain.SetCaptureMenuEnabled(false);
  if (fTool != TTool::MagicWand) ToolClick(TTool::MagicWand);
  String answer;
  InputQuery(QStringLiteral("Magic Wand Tolerance"), QStringLiteral("Insert Magic Wand Tolerance (default 15):"), answer);
  if (answer.isEmpty()) {
    view->MagicWandTolerance = 15;
  } else {
    bool ok = false;
    const int32_t value = answer.trimmed().toInt(&ok);
    view->MagicWandTolerance = ok ? value : 0;
  }
  fMain.ShowProgress(-1);
  view->Proc()->ClearAllRedo();
  fMain.UpdateMenu();
  fMain.SetCaptureMenuEnabled(true);
}

// ---- Ratio -------------------------------------------------------------------------

void TSelectionCommands::CheckOnly(QAction* Item) {
  // The group is exclusive: checking one unchecks the rest.
  Item->setChecked(true);
  fRatioChecked = Item;
}

void TSelectionCommands::OrientationClick(bool Portrait) {
  fPortrait->setChecked(Portrait);
  fLandscape->setChecked(!Portrait);
  FreeSelectionAspectRatio1Click();
}

void TSelectionCommands::FreeSelectionAspectRatio1Click() {
  CheckOnly(fFree);
  if (TVazuzAdView* view = ActiveView()) view->SelectionLockAspectRatio = -1;
}

void TSelectionCommands::FixedRatioClick(size_t Index) {
  CheckOnly(fFixed[Index]);
  ApplyRatio(ActiveView());
}

void TSelectionCommands::SelectionRatioFromImage1Click() {
  CheckOnly(fFromImage);
  ApplyRatio(ActiveView());
}

void TSelectionCommands::CustomSelectionAspectRatio1Click() {
  // The item's check follows the answer, not the click.
  QAction* before = fRatioChecked;
  before->setChecked(true);
  String answer;
  double ratio = 0;
  // An answer that is not a positive number changes nothing.
  if (!InputQuery(kRatioTitle, kRatioPrompt, answer) || !ReadDecimal(answer, ratio) || !(ratio > 0)) return;
  CustomSelectionAspectRatio = ratio;
  CheckOnly(fCustom);
  ApplyRatio(ActiveView());
}

void TSelectionCommands::ApplyRatio(TVazuzAdView* View) {
  if (!View) return;
  const bool portrait = fPortrait->isChecked();
  QAction* checked = fRatioGroup->checkedAction();
  double ratio = -1;
  if (checked == fFromImage) {
    const double w = View->IEBitmap()->Width(), h = View->IEBitmap()->Height();
    if (w > 0 && h > 0) ratio = portrait ? h / w : w / h;
  } else if (checked == fCustom) {
    ratio = CustomSelectionAspectRatio > 0 ? CustomSelectionAspectRatio : -1;
  } else {
    for (size_t i = 0; i < fFixed.size(); ++i)
      if (checked == fFixed[i]) ratio = portrait ? kFixedRatios[i].Portrait : kFixedRatios[i].Landscape;
  }
  View->SelectionLockAspectRatio = ratio;
}

void TSelectionCommands::DocumentActivated() {
  TMDIChild* child = fMain.ActiveChild();
  if (!child) return;
  ApplyTool(child);
  if (fRemember->isChecked()) {
    ApplyRatio(child->VazuzAdView1);
  } else {
    CheckOnly(fFree);
    child->VazuzAdView1->SelectionLockAspectRatio = -1;
  }
}

void TSelectionCommands::ReadRemembered() {
  TAppIniFileStorage ini(TOptionsForm::IniFileName());
  if (!ini.FileExists()) return;
  const String s = EditorOptionsSection;
  fRemember->setChecked(ini.ReadBoolean(s, QStringLiteral("RememberSelectionRatio_Checked"), false));
  if (!fRemember->isChecked()) return;
  fLandscape->setChecked(ini.ReadBoolean(s, QStringLiteral("LandscapeSelectionAspectRatio_Checked"), true));
  fPortrait->setChecked(ini.ReadBoolean(s, QStringLiteral("PortraitSelectionAspectRatio_Checked"), false));
  double custom = CustomSelectionAspectRatio;
  if (ReadDecimal(ini.ReadString(s, QStringLiteral("CustomSelectionAspectRatio_Value"), DecimalText(custom)), custom) &&
      custom >= 0)
    CustomSelectionAspectRatio = custom;
  // One item of the exclusive group is checked: the last one the file marks.
  const auto read = [&](QAction* Item, const char* Key, bool Default) {
    if (ini.ReadBoolean(s, QString::fromLatin1(Key), Default)) CheckOnly(Item);
  };
  read(fFree, "FreeSelectionAspectRatio_Checked", true);
  read(fFromImage, "SelectionRatioFromImage_Checked", false);
  read(fCustom, "CustomSelectionAspectRatio_Checked", false);
  for (size_t i = 0; i < fFixed.size(); ++i)
    read(fFixed[i], (QByteArray(kFixedRatios[i].Name) + "_Checked").constData(), false);
}

void TSelectionCommands::WriteRemembered() {
  // A settings file that did not parse is left as the user has it.
  if (!fMain.OptionsForm.LoadProblem().isEmpty()) return;
  TAppIniFileStorage ini(TOptionsForm::IniFileName());
  const String s = EditorOptionsSection;
  ini.BeginUpdate();
  ini.WriteBoolean(s, QStringLiteral("RememberSelectionRatio_Checked"), fRemember->isChecked());
  if (fRemember->isChecked()) {
    ini.WriteBoolean(s, QStringLiteral("LandscapeSelectionAspectRatio_Checked"), fLandscape->isChecked());
    ini.WriteBoolean(s, QStringLiteral("PortraitSelectionAspectRatio_Checked"), fPortrait->isChecked());
    ini.WriteBoolean(s, QStringLiteral("FreeSelectionAspectRatio_Checked"), fFree->isChecked());
    ini.WriteBoolean(s, QStringLiteral("SelectionRatioFromImage_Checked"), fFromImage->isChecked());
    ini.WriteBoolean(s, QStringLiteral("CustomSelectionAspectRatio_Checked"), fCustom->isChecked());
    ini.WriteString(s, QStringLiteral("CustomSelectionAspectRatio_Value"), DecimalText(CustomSelectionAspectRatio));
    for (size_t i = 0; i < fFixed.size(); ++i)
      ini.WriteBoolean(s, QString::fromLatin1(kFixedRatios[i].Name) + QStringLiteral("_Checked"), fFixed[i]->isChecked());
  }
  ini.EndUpdate();
}
