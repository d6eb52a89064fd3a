#include "editor/view_popup_menu.h"

#include "editor/brush_commands.h"
#include "editor/capture_commands.h"
#include "editor/editor_main.h"
#include "editor/layer_commands.h"
#include "editor/mdi_child.h"
#include "editor/selection_commands.h"
#include "imaging/view/vazuzad_view.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

void TMainForm::BuildViewPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* popup = PopupMenu1;
  AddItem(popup, "Cut1", QStringLiteral("Cut"), [this] { Capture->CutItemClick(); });
  AddItem(popup, "Copy1", QStringLiteral("Copy"), [this] { Capture->CopyItemClick(); });
  AddItem(popup, "PastetoRect2", QStringLiteral("Paste"), [this] { Capture->PastetoRect1Click(); });
  popup->addSeparator();
  AddItem(popup, "SelectAll1", QStringLiteral("Select &All"), [this] { Selection->SelectAll1Click(); });
  AddItem(popup, "Unselect1", QStringLiteral("&Deselect"), [this] { Selection->Unselect1Click(); });
  AddItem(popup, "InvertSelection1", QStringLiteral("&Invert Selection"), [this] { Selection->InvertSelection1Click(); });
  popup->addSeparator();

  // The zoom tool button's menu; "Actual Pixels" is the 100 % step.
  ZoomPopupMenu1 = new QMenu(this);
  ZoomPopupMenu1->setObjectName(QStringLiteral("ZoomPopupMenu1"));
  AddItem(ZoomPopupMenu1, "ZoomFitonScreen1", QStringLiteral("Fit on Screen"), [this] { FitonScreen1Click(); });
  AddItem(ZoomPopupMenu1, "ZoomActualPixels1", QStringLiteral("Actual Pixels"),
          [this] { ZoomStep(QStringLiteral("100")); });
  ZoomPopupMenu1->addSeparator();
  for (const String& step : ZoomSteps()) {
    const QByteArray name = (QStringLiteral("ZoomPopup") + step + QStringLiteral("Item")).toLatin1();
    AddItem(ZoomPopupMenu1, name.constData(), step, [this, step] { ZoomStep(step); });
  }
  // The view's "Zoom" holds the same items in the same order, each running
  // its twin of the zoom tool's menu.
  QMenu* zoom = popup->addMenu(QStringLiteral("Zoom"));
  zoom->setObjectName(QStringLiteral("PopupZoom1"));
  for (QAction* twin : ZoomPopupMenu1->actions()) {
    if (twin->isSeparator()) {
      zoom->addSeparator();
      continue;
    }
    const QByteArray name = (QStringLiteral("Popup") + twin->objectName()).toLatin1();
    AddItem(zoom, name.constData(), twin->text(), [twin] { twin->trigger(); });
  }

  using namespace LayerCommands;
  QMenu* layer = popup->addMenu(QStringLiteral("Layer"));
  layer->setObjectName(QStringLiteral("PopupLayer1"));
  const auto item = [this](QMenu* Menu, const char* Name, const char* Caption, void (*Command)(TMainForm&)) {
    return AddItem(Menu, Name, QString::fromUtf8(Caption), [this, Command] { Command(*this); });
  };
  item(layer, "CreateLayer2", "Create Layer", CreateLayer);
  AddArrangeMenu(layer, u'2');
  item(layer, "ConverttoImageLayer2", "Convert to Image Layer", ConvertToImageLayer);
  item(layer, "SelectAll3", "Select All", SelectAllLayers);
  item(layer, "DeselectAll3", "Deselect All", DeselectAllLayers);
  item(layer, "Cut3", "Cut", Cut);
  item(layer, "Copy3", "Copy", Copy);
  item(layer, "Paste4", "Paste", Paste);
  item(layer, "DeleteLayer2", "Delete Layer", DeleteLayer);
  item(layer, "Properties2", "Properties...", Properties);

  QMenu* brush = popup->addMenu(QStringLiteral("Brush"));
  brush->setObjectName(QStringLiteral("PopupBrush1"));
  // Enabled with the brush properties button, by the tool switch.
  AddItem(brush, "BrushProperties", QStringLiteral("Properties"), [this] { Brushes->BrushPropertiesClick(); }, false)
      ->setEnabled(false);

  // Opening a menu shows the state of the document as it is then.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { SelectionChanged(ActiveChild()); });
  connect(Layer1, &QMenu::aboutToShow, this, [this] { SelectionChanged(ActiveChild()); });
}

void TMainForm::SelectionChanged(TMDIChild* Child) {
  // Creating a layer needs a selected area: the twins, and their shortcut,
  // are live exactly while the active document has one.
  if (!Child || Child != ActiveChild()) return;
  const bool selected = Child->VazuzAdView1->Selected();
  for (const char* name : {"CreateLayer1", "CreateLayer2"})
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(selected);
}

void AttachViewPopupMenu(TMainForm& Main, TMDIChild& Child) {
  TVazuzAdView* view = Child.VazuzAdView1;
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QPointer<TVazuzAdView> guarded(view);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [&Main, guarded](const QPoint& At) {
    if (!guarded || !Main.PopupMenu1 || !Main.Selection) return;
    using TTool = TSelectionCommands::TTool;
    const TTool tool = Main.Selection->Tool();
    if (tool == TTool::Zoom || tool == TTool::PickTransparency) return;
    Main.PopupMenu1->popup(guarded->mapToGlobal(At));
  });
}
