#include "editor/brush_commands.h"

#include "editor/editor_main.h"
#include "editor/layer_commands.h"
#include "editor/layer_panel.h"
#include "editor/mdi_child.h"
#include "editor/ops_commands.h"
#include "editor/ops_dialogs.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

using enum TIESelectionTool;

namespace {

struct TModeItem {
  const char* Name;
  const char* Caption;
  TIERetouchMode Mode;
};

constexpr TModeItem kBlurModes[] = {{"BlurTool", "Blur", iermBlur},
                                    {"MotionBlurTool", "Motion Blur", iermMotionBlur},
                                    {"UnSharpenTool", "UnSharpen", iermUnsharpen},
                                    {"SmoothTool", "Smooth", iermSmooth}};
constexpr TModeItem kSharpenModes[] = {{"SharpenTool", "Sharpen", iermSharpen},
                                       {"AutoSharpenTool", "Auto-Sharpen", iermAutoSharpen},
                                       {"BrightnessTool", "Brightness", iermBrightness}};
constexpr TModeItem kSmudgeModes[] = {{"SmudgeTool", "Smudge", iermSmudge},
                                      {"PixelizeTool", "Pixelize", iermPixelize},
                                      {"SaturationTool", "Saturation", iermSaturation},
                                      {"WaveTool", "Wave", iermWave}};

bool PaintsAlone(const TVazuzAdView& View) {
  return View.SelectionTool() == iestNone && (View.MouseInteract() == MouseInteractBit(miRetouchTool) ||
                                              View.MouseInteract() == MouseInteractBit(miCloneTool));
}

}  // namespace

TBrushCommands::TBrushCommands(TMainForm& Main) : QObject(&Main), fMain(Main) {
  setObjectName(QStringLiteral("BrushCommands"));
}

TVazuzAdView* TBrushCommands::ActiveView() const {
  TMDIChild* child = fMain.ActiveChild();
  return child && !child->VazuzAdView1->IsEmpty() ? child->VazuzAdView1 : nullptr;
}

void TBrushCommands::ToolButtonsBuilt() {
  QToolBar* bar = fMain.LeftToolBar1;
  const auto build = [this, bar](TModeMenu& Menu, const char* ButtonName, const auto& Items) {
    Menu.Button = fMain.findChild<QAction*>(QString::fromLatin1(ButtonName));
    if (!Menu.Button) return;
    Menu.Menu = new QMenu(&fMain);
    Menu.Menu->setObjectName(QString::fromLatin1(ButtonName) + QStringLiteral("Menu"));
    Menu.Group = new QActionGroup(Menu.Menu);
    for (const TModeItem& i : Items) {
      QAction* a = Menu.Menu->addAction(QString::fromLatin1(i.Caption));
      a->setObjectName(QString::fromLatin1(i.Name));
      a->setToolTip(a->text());
      a->setCheckable(true);
      Menu.Group->addAction(a);
      Menu.Items.emplace_back(a, i.Mode);
      connect(a, &QAction::triggered, this, [this, &Menu, a] { ModeClick(Menu, a); });
    }
    Menu.Items.front().first->setChecked(true);
    // The menu opens on a right click of the button.
    if (QWidget* button = bar->widgetForAction(Menu.Button)) {
      button->setContextMenuPolicy(Qt::CustomContextMenu);
      QMenu* menu = Menu.Menu;
      connect(button, &QWidget::customContextMenuRequested, menu,
              [menu, button](const QPoint& At) { menu->popup(button->mapToGlobal(At)); });
    }
  };
  build(fBlur, "BlurButton", kBlurModes);
  build(fSharpen, "SharpenButton", kSharpenModes);
  build(fSmudge, "SmudgeButton", kSmudgeModes);
  if (fMain.LayerPanel)
    connect(fMain.LayerPanel->BrushPropertiesButton, &QPushButton::clicked, this, [this] { BrushPropertiesClick(); });
}

TBrushCommands::TModeMenu* TBrushCommands::MenuOf(TTool Tool) {
  switch (Tool) {
    case TTool::Blur: return &fBlur;
    case TTool::Sharpen: return &fSharpen;
    case TTool::Smudge: return &fSmudge;
    default: return nullptr;
  }
}

TIERetouchMode TBrushCommands::CheckedMode(const TModeMenu& Menu) const {
  for (const auto& [item, mode] : Menu.Items)
    if (item->isChecked()) return mode;
  return Menu.Items.empty() ? iermBlur : Menu.Items.front().second;
}

void TBrushCommands::ModeClick(TModeMenu& Menu, QAction* Item) {
  Item->setChecked(true);
  Menu.Button->setText(Item->text());
  Menu.Button->setToolTip(Item->toolTip());
  TVazuzAdView* view = ActiveView();
  if (!view) return;
  if (&Menu == &fSmudge) {
    // A smudge mode takes the mouse at once, whichever tool is down.
    view->SetRetouchMode(CheckedMode(Menu));
    view->SetSelectionTool(iestNone);
    view->SetMouseInteract(MouseInteractBit(miRetouchTool));
    view->setCursor(Qt::CrossCursor);
    view->update();
    if (TMDIChild* child = fMain.ActiveChild()) Watch(child);
    UpdatePropertiesItems();
  } else if (Menu.Button->isChecked()) {
    // Another group's mode waits for its own button: the tool switch sets it.
    view->SetRetouchMode(CheckedMode(Menu));
  }
}

void TBrushCommands::ApplyTool(TMDIChild* Child, TTool Tool) {
  TVazuzAdView* view = Child->VazuzAdView1;
  Watch(Child);
  const bool picker = Tool == TTool::PickTransparency;
  // The brushes paint the current layer: one that is no picture becomes one
  // first (as Convert to Image Layer does, its own undo step).
  if (!picker && view->LayersCurrent() > 0 && view->CurrentLayer() && view->CurrentLayer()->Kind() != ielkImage)
    LayerCommands::ConvertToImageLayer(fMain);
  for (int32_t i = 0; i < view->LayersCount(); ++i)
    if (TIELayer* l = view->GetLayer(i)) l->SetSelected(false);
  view->Deselect();
  view->SetSelectionTool(iestNone);
  view->setCursor(Qt::CrossCursor);
  if (fMain.LayerPanel) fMain.LayerPanel->setVisible(!picker && !fMain.FullScreenwithMenu1->isChecked());
  if (picker) {
    view->SetMouseInteract(MouseInteractBit(miScroll));
    TPickDialog& picker = PickDialog(fMain);
    picker.show();
    picker.raise();
    return;
  }
  if (QAction* nav = fMain.findChild<QAction*>(QStringLiteral("Navigator1"))) nav->setEnabled(false);
  if (Tool == TTool::Clone) {
    view->CancelCloneSource();
    view->SetMouseInteract(MouseInteractBit(miCloneTool));
  } else if (TModeMenu* menu = MenuOf(Tool); menu && !menu->Items.empty()) {
    view->SetRetouchMode(CheckedMode(*menu));
    view->SetMouseInteract(MouseInteractBit(miRetouchTool));
  }
  view->update();
}

void TBrushCommands::UpdatePropertiesItems() {
  const TVazuzAdView* view = ActiveView();
  const bool alone = view && PaintsAlone(*view);
  if (fMain.LayerPanel) fMain.LayerPanel->BrushPropertiesButton->setEnabled(alone);
  if (QAction* item = fMain.findChild<QAction*>(QStringLiteral("BrushProperties"))) item->setEnabled(alone);
}

void TBrushCommands::BrushPropertiesClick() {
  if (TVazuzAdView* view = ActiveView(); view && PaintsAlone(*view)) view->BrushShowPropertiesDialog();
}

void TBrushCommands::Watch(TMDIChild* Child) {
  if (Child->property("brushWatched").toBool()) return;
  Child->setProperty("brushWatched", true);
  TVazuzAdView* view = Child->VazuzAdView1;
  view->OnBrushStroke = [this, Child](TObject*) {
    Child->Changed = true;
    Child->VazuzAdView1->Proc()->ClearAllRedo();
    fMain.UpdateMenu();
  };
  // The picker's read-out follows the mouse over the image; with the left
  // button down the colour under it becomes transparent, once for each
  // colour the button passes over.
  auto pick = [this, view](int32_t X, int32_t Y, bool Pressed) {
    auto* picker = fMain.findChild<TPickDialog*>(QStringLiteral("PickDialog"), Qt::FindDirectChildrenOnly);
    if (!picker || !picker->isVisible() || view->IsEmpty()) return;
    TIEBitmap* bitmap = view->IEBitmap();
    const int32_t x = view->XScr2Bmp(X), y = view->YScr2Bmp(Y);
    if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height()) return;
    const TColor colour = RGBToTColor(bitmap->GetPixels(x, y));
    const bool again = !Pressed && picker->Color() == colour;
    picker->SetColor(colour);
    if (fPicking && !again) TImageOps::SetTransparent(fMain, colour);
  };
  const TIEMouseEvent down = view->OnMouseDown;
  view->OnMouseDown = [this, down, pick](TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                         int32_t X, int32_t Y) {
    if (down) down(Sender, Button, Shift, X, Y);
    if (Button != Qt::LeftButton) return;
    fPicking = true;
    pick(X, Y, true);
  };
  const TIEMouseEvent up = view->OnMouseUp;
  view->OnMouseUp = [this, up](TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X,
                               int32_t Y) {
    if (up) up(Sender, Button, Shift, X, Y);
    if (Button == Qt::LeftButton) fPicking = false;
  };
  const TIEMouseMoveEvent move = view->OnMouseMove;
  view->OnMouseMove = [move, pick](TObject* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
    if (move) move(Sender, Shift, X, Y);
    pick(X, Y, false);
  };
}

QString TBrushCommands::ActiveBrush() const {
  const TVazuzAdView* view = ActiveView();
  if (!view) return QStringLiteral("none");
  const TIEBrushSettings b = view->BrushSettings();
  return QStringLiteral("%1,%2,%3").arg(b.Size).arg(b.Strength).arg(b.Softness);
}

QString TBrushCommands::ActiveRetouchMode() const {
  const TVazuzAdView* view = ActiveView();
  if (!view) return QStringLiteral("none");
  for (const TModeMenu* m : {&fBlur, &fSharpen, &fSmudge})
    for (const auto& [item, mode] : m->Items)
      if (mode == view->RetouchMode()) return item->text();
  return QStringLiteral("none");
}
