// The layer panel: its controls, filling them from the current layer, and
// writing them back as one undo step.
#include "editor/layer_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/layers/layer.h"
#include "imaging/processing/drawing/picker_images.h"
#include "imaging/processing/engine/undo_store.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/canvas.h"
#include "platform/widgets/controls/color_button.h"

namespace {

const char* const GradientNames[] = {"None",        "Horizontal",  "Vertical",      "Horz Center",    "Vert Center",
                                     "Diagonal ",   "Diagonal 2",  "Diag. Center ", "Diag. Center 2", "Left",
                                     "Right",       "Top",         "Bottom",        "Top Left",       "Top Right",
                                     "Bottom Left", "Bottom Right"};

// The blend operations offered, by ordinal; the stereo modes and the second
// luminosity stay off the list.
const char* const OperationNames[] = {"Normal",
                                      "Add (Additive)",
                                      "Sub (Difference)",
                                      "Div",
                                      "Mul",
                                      "OR",
                                      "AND",
                                      "XOR",
                                      "MAX (Lighten)",
                                      "MIN (Darken)",
                                      "Average",
                                      "Screen",
                                      "Negation",
                                      "Exclusion",
                                      "Overlay",
                                      "Hard Light",
                                      "Soft Light",
                                      "XFader",
                                      "Color Edge",
                                      "Color Burn",
                                      "Inverse Color Dodge",
                                      "Inverse Color Burn",
                                      "Soft Dodge",
                                      "Soft Burn",
                                      "Reflect",
                                      "Glow",
                                      "Freeze",
                                      "Eat",
                                      "Subtractive",
                                      "Interpolation",
                                      "Stamp",
                                      "Red",
                                      "Green",
                                      "Blue",
                                      "Hue",
                                      "Saturation",
                                      "Color",
                                      "Luminosity"};
constexpr int kOperationCount = int(std::size(OperationNames));

const char* const KindWords[] = {"Image", "Shape", "Line", "Polyline", "Text", "Angle"};

// Colours the gradient items show for a colour that is off.
constexpr TColor kGradientFrom = 3488229;
constexpr TColor kGradientTo = 16741954;

// Each gradient item drawn as its swatch from the current layer's fill
// colours, with its name.
class TGradientItemDelegate : public QStyledItemDelegate {
 public:
  TGradientItemDelegate(QComboBox* Box, std::function<TIELayer*()> Layer)
      : QStyledItemDelegate(Box), fBox(Box), fLayer(std::move(Layer)) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QRect r = Option.rect;
    if (r.width() <= 0 || r.height() <= 0) return;
    TColor from = clNone, to = clNone;
    if (TIELayer* l = fLayer()) from = l->FillColor(), to = l->FillColor2();
    if (from == clNone) from = kGradientFrom;
    if (to == clNone) to = kGradientTo;
    QImage item(r.size(), QImage::Format_RGB32);
    item.fill(Option.state & QStyle::State_Selected ? Option.palette.highlight().color()
                                                    : Option.palette.base().color());
    {
      TCanvas canvas(&item);
      DrawGradientComboItem(&canvas, TRect{0, 0, r.width(), r.height()}, fBox->isEnabled(),
                            TIEGDIPlusGradient(Index.row()), from, to, Index.data().toString());
    }
    Painter->drawImage(r.topLeft(), item);
  }

 private:
  QComboBox* fBox;
  std::function<TIELayer*()> fLayer;
};

QCheckBox* NewCheck(QWidget* Parent, const char* Name, const char* Caption) {
  auto* c = new QCheckBox(QString::fromLatin1(Caption), Parent);
  c->setObjectName(QString::fromLatin1(Name));
  return c;
}

TOfficeColorButton* NewColour(QWidget* Parent, const char* Name, const char* Hint) {
  auto* b = new TOfficeColorButton(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->setToolTip(QString::fromLatin1(Hint));
  b->setEnabled(false);
  return b;
}

QSpinBox* NewSpin(QWidget* Parent, const char* Name, const char* Hint, int Max) {
  auto* s = new QSpinBox(Parent);
  s->setObjectName(QString::fromLatin1(Name));
  s->setToolTip(QString::fromLatin1(Hint));
  s->setRange(0, Max);
  return s;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const String& Caption) {
  auto* l = new QLabel(Caption, Parent);
  if (Name) l->setObjectName(QString::fromLatin1(Name));
  return l;
}

}  // namespace

String LayerCaption(int32_t Index, int32_t Kind) {
  if (Kind < 0 || Kind >= int32_t(std::size(KindWords))) return QStringLiteral("ERROR!");
  return QStringLiteral("Layer %1 (%2)").arg(Index).arg(QString::fromLatin1(KindWords[Kind]));
}

TLayerPanel::TLayerPanel(TMainForm& Main) : QScrollArea(&Main), fMain(Main) {
  setObjectName(QStringLiteral("RightScrollBox"));
  setWidgetResizable(true);
  setMinimumWidth(230);
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);

  lblSelectedLayer = NewLabel(content, "lblSelectedLayer", String());
  QFont bold = lblSelectedLayer->font();
  bold.setBold(true);
  lblSelectedLayer->setFont(bold);
  lblRectangle = NewLabel(content, "lblRectangle", QStringLiteral("Rectangle:"));
  column->addWidget(lblSelectedLayer);
  column->addWidget(lblRectangle);

  auto* general = new QGroupBox(QStringLiteral("General"), content);
  auto* generalRows = new QVBoxLayout(general);
  LayerCropped = NewCheck(general, "LayerCropped", "Crop to Background");
  LayerAspectRatio = NewCheck(general, "LayerAspectRatio", "Aspect Ratio Locked");
  generalRows->addWidget(LayerCropped);
  generalRows->addWidget(LayerAspectRatio);
  column->addWidget(general);

  auto* style = new QGroupBox(QStringLiteral("Style"), content);
  auto* grid = new QGridLayout(style);
  int row = 0;
  LayerStyleBorder = NewCheck(style, "LayerStyleBorder", "Border/Line:");
  LayerStyleBorderColor = NewColour(style, "LayerStyleBorderColor", "Click to set the border color");
  grid->addWidget(LayerStyleBorder, row, 0);
  grid->addWidget(LayerStyleBorderColor, row++, 1);
  lblBorderWidth = NewLabel(style, "lblBorderWidth", QStringLiteral("Width:"));
  LayerStyleBorderWidth = NewSpin(style, "LayerStyleBorderWidth", "Layer Border Width", 1000);
  lblBorderWidth->setEnabled(false);
  LayerStyleBorderWidth->setEnabled(false);
  grid->addWidget(lblBorderWidth, row, 0);
  grid->addWidget(LayerStyleBorderWidth, row++, 1);
  LayerStyleSolidFill = NewCheck(style, "LayerStyleSolidFill", "Solid Fill:");
  LayerStyleSolidFillColor = NewColour(style, "LayerStyleSolidFillColor", "Click to set the fill color");
  grid->addWidget(LayerStyleSolidFill, row, 0);
  grid->addWidget(LayerStyleSolidFillColor, row++, 1);
  lblGradient = NewLabel(style, "lblGradient", QStringLiteral("Gradient:"));
  LayerStyleGradient = new QComboBox(style);
  LayerStyleGradient->setObjectName(QStringLiteral("LayerStyleGradient"));
  for (const char* g : GradientNames) LayerStyleGradient->addItem(QString::fromLatin1(g));
  LayerStyleGradient->setItemDelegate(new TGradientItemDelegate(
      LayerStyleGradient, [this]() -> TIELayer* { return View() ? View()->CurrentLayer() : nullptr; }));
  LayerStyleGradient->setEnabled(false);
  lblGradient->setEnabled(false);
  LayerStyleFillColor2 = NewColour(style, "LayerStyleFillColor2", "Click to set the secondary gradient color");
  grid->addWidget(lblGradient, row, 0);
  grid->addWidget(LayerStyleGradient, row++, 1);
  grid->addWidget(LayerStyleFillColor2, row++, 1);
  LayerStyleOpacity = new QSlider(Qt::Horizontal, style);
  LayerStyleOpacity->setObjectName(QStringLiteral("LayerStyleOpacity"));
  LayerStyleOpacity->setToolTip(QStringLiteral("Layer Opacity"));
  LayerStyleOpacity->setRange(0, 100);
  LayerStyleOpacity->setValue(100);
  grid->addWidget(NewLabel(style, nullptr, QStringLiteral("Opacity:")), row, 0);
  grid->addWidget(LayerStyleOpacity, row++, 1);
  LayerStyleOperation = new QComboBox(style);
  LayerStyleOperation->setObjectName(QStringLiteral("LayerStyleOperation"));
  for (const char* o : OperationNames) LayerStyleOperation->addItem(QString::fromLatin1(o));
  grid->addWidget(NewLabel(style, nullptr, QStringLiteral("Operation:")), row, 0);
  grid->addWidget(LayerStyleOperation, row++, 1);
  LayerStyleEdgeFeather = NewSpin(style, "LayerStyleEdgeFeather", "Layer Edge Feather", 1000);
  grid->addWidget(NewLabel(style, nullptr, QStringLiteral("Edge Feather:")), row, 0);
  grid->addWidget(LayerStyleEdgeFeather, row++, 1);
  LayerStyleSoftShadow = NewCheck(style, "LayerStyleSoftShadow", "Soft Shadow");
  LayerStyleAntiAlias = NewCheck(style, "LayerStyleAntiAlias", "Anti-Alias");
  LayerStyleAntiAlias->setChecked(true);
  grid->addWidget(LayerStyleSoftShadow, row++, 0, 1, 2);
  grid->addWidget(LayerStyleAntiAlias, row++, 0, 1, 2);
  column->addWidget(style);

  auto* brush = new QGroupBox(QStringLiteral("Brush"), content);
  auto* brushRow = new QVBoxLayout(brush);
  BrushPropertiesButton = new QPushButton(QStringLiteral("Properties"), brush);
  BrushPropertiesButton->setObjectName(QStringLiteral("BrushPropertiesButton"));
  // Offered and answered by the brush commands.
  BrushPropertiesButton->setEnabled(false);
  brushRow->addWidget(BrushPropertiesButton);
  column->addWidget(brush);

  auto* layers = new QGroupBox(QStringLiteral("Layers"), content);
  auto* layersRow = new QVBoxLayout(layers);
  IELayerMView1 = new QListWidget(layers);
  IELayerMView1->setObjectName(QStringLiteral("IELayerMView1"));
  IELayerMView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(IELayerMView1, &QListWidget::itemSelectionChanged, this, [this] { LayerListSelectionChange(); });
  layersRow->addWidget(IELayerMView1);
  column->addWidget(layers, 1);
  setWidget(content);
  fDock = new QDockWidget(&Main);
  fDock->setObjectName(QStringLiteral("RightDock"));
  fDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  fDock->setTitleBarWidget(new QWidget(fDock));
  fDock->setWidget(this);
  Main.addDockWidget(Qt::RightDockWidgetArea, fDock);

  for (QCheckBox* c : {LayerCropped, LayerAspectRatio, LayerStyleSoftShadow, LayerStyleAntiAlias})
    connect(c, &QCheckBox::toggled, this, [this] { LayerControlChange(); });
  for (QCheckBox* c : {LayerStyleBorder, LayerStyleSolidFill})
    connect(c, &QCheckBox::toggled, this, [this] { StyleControlChange(); });
  connect(LayerStyleGradient, &QComboBox::currentIndexChanged, this, [this] { StyleControlChange(); });
  for (TOfficeColorButton* b : {LayerStyleBorderColor, LayerStyleSolidFillColor, LayerStyleFillColor2})
    b->OnColorChange = [this](TObject*) { LayerControlChange(); };
  for (QSpinBox* s : {LayerStyleBorderWidth, LayerStyleEdgeFeather})
    connect(s, &QSpinBox::valueChanged, this, [this] { LayerControlChange(); });
  connect(LayerStyleOperation, &QComboBox::currentIndexChanged, this, [this] { LayerControlChange(); });
  // A drag is one change, written when the bar is let go.
  connect(LayerStyleOpacity, &QSlider::valueChanged, this, [this] {
    if (!LayerStyleOpacity->isSliderDown()) LayerControlChange();
  });
  connect(LayerStyleOpacity, &QSlider::sliderReleased, this, [this] { LayerControlChange(); });
  hide();
}

void TLayerPanel::setVisible(bool Visible) {
  QScrollArea::setVisible(Visible);
  if (fDock) fDock->setVisible(Visible);
}

TVazuzAdView* TLayerPanel::View() const { return fChild ? fChild->VazuzAdView1 : nullptr; }

void TLayerPanel::DocumentActivated(TMDIChild* Child) {
  fChild = Child;
  if (!Child) {
    // The controls keep their last values while no document is open.
    hide();
    IELayerMView1->clear();
    return;
  }
  TVazuzAdView* view = Child->VazuzAdView1;
  // Several layers may be selected at once, and cutting or pasting layers
  // takes its own undo step.
  view->SetLayerOptions(view->LayerOptions() | LayerOptionBit(loAllowMultiSelect) |
                        LayerOptionBit(loAutoUndoChangesByUser));
  // Hooked once per view, after whatever handler the document window set.
  if (!view->property("LayerPanelHooked").toBool()) {
    view->setProperty("LayerPanelHooked", true);
    QPointer<TMDIChild> child(Child);
    view->OnLayerSelectionChange = [this, child, previous = view->OnLayerSelectionChange](TObject* Sender) {
      if (previous) previous(Sender);
      // The panel's own changes refresh it once they are all made.
      if (!child || child != fChild || fUpdating) return;
      const bool some = child->VazuzAdView1->HasSelectedLayers();
      for (const char* name : {"Cut2", "Copy2", "DeleteLayer1", "Cut3", "Copy3", "DeleteLayer2"})
        if (QAction* a = fMain.findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(some);
      for (const char* name : {"Paste3", "Paste4"})
        if (QAction* a = fMain.findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(!some);
      RefreshControls();
    };
  }
  RefreshControls();
  fLastLayerKind = 255;
}

void TLayerPanel::RefreshControls() {
  TVazuzAdView* view = View();
  TIELayer* l = view ? view->CurrentLayer() : nullptr;
  if (!l) return;
  fUpdating = true;
  fLastLayerKind = uint8_t(l->Kind());
  lblSelectedLayer->setText(LayerCaption(view->LayersCurrent(), l->Kind()));
  LayerCropped->setChecked(l->Cropped());
  LayerAspectRatio->setChecked(l->AspectRatioLocked());
  lblRectangle->setText(
      QStringLiteral("X: %1, Y: %2, W: %3, H: %4").arg(l->PosX()).arg(l->PosY()).arg(l->Width()).arg(l->Height()));

  LayerStyleBorder->setEnabled(l->SupportsFeature(ielfBorder));
  const bool border = l->BorderColor() != clNone && l->BorderWidth() > 0;
  LayerStyleBorder->setChecked(border);
  LayerStyleBorderColor->SetSelectedColor(border ? l->BorderColor() : clBlack);
  LayerStyleBorderWidth->setValue(border ? l->BorderWidth() : 1);

  LayerStyleSolidFill->setEnabled(l->SupportsFeature(ielfFill));
  const bool fill = l->FillColor() != clNone;
  LayerStyleSolidFill->setChecked(fill);
  LayerStyleSolidFillColor->SetSelectedColor(fill ? l->FillColor() : TColor(255));

  if (l->FillColor2() == clNone) {
    LayerStyleFillColor2->SetSelectedColor(TColor(0xFF0000));
    LayerStyleGradient->setCurrentIndex(0);
  } else {
    LayerStyleFillColor2->SetSelectedColor(l->FillColor2());
    LayerStyleGradient->setCurrentIndex(int(l->FillGradient()));
  }
  LayerStyleOpacity->setValue(int(std::trunc(l->Opacity() * 100)));
  LayerStyleSoftShadow->setChecked(l->SoftShadow.Enabled);
  const int op = int(l->Operation());
  LayerStyleOperation->setCurrentIndex(op < kOperationCount ? op : -1);
  LayerStyleEdgeFeather->setValue(l->AlphaEdgeFeathering());
  LayerStyleAntiAlias->setChecked(l->AntiAlias());
  StyleControlChange();

  if (QAction* a = fMain.findChild<QAction*>(QStringLiteral("LayerCenterLayer1")))
    a->setEnabled(view->LayersCurrent() > 0);
  if (QAction* a = fMain.findChild<QAction*>(QStringLiteral("LayerSizetoFit1"))) a->setEnabled(l->Kind() == ielkText);
  FillLayerList();
  fUpdating = false;
}

void TLayerPanel::StyleControlChange() {
  const bool border = LayerStyleBorder->isEnabled() && LayerStyleBorder->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblBorderWidth, LayerStyleBorderColor, LayerStyleBorderWidth})
    w->setEnabled(border);
  const bool fill = LayerStyleSolidFill->isEnabled() && LayerStyleSolidFill->isChecked();
  LayerStyleSolidFillColor->setEnabled(fill);
  TVazuzAdView* view = View();
  TIELayer* l = view ? view->CurrentLayer() : nullptr;
  const bool gradient = fill && l && l->SupportsFeature(ielfGradient);
  lblGradient->setEnabled(gradient);
  LayerStyleGradient->setEnabled(gradient);
  LayerStyleFillColor2->setEnabled(gradient && LayerStyleGradient->currentIndex() > 0);
  if (!fUpdating) AssignControlValues(true);
}

void TLayerPanel::LayerControlChange() {
  if (fUpdating) return;
  // Writing ends with the menus brought up to date, which fills the panel
  // again from what was written.
  AssignControlValues(true);
}

void TLayerPanel::AssignControlValues(bool SaveUndo) {
  if (fUpdating) return;
  TVazuzAdView* view = View();
  TIELayer* l = view ? view->CurrentLayer() : nullptr;
  if (!l) return;
  if (SaveUndo) {
    view->Proc()->SaveUndo(QStringLiteral("Update Layer Properties"), ieuLayer, true, 0);
    fChild->Changed = true;
  }
  l->SetAspectRatioLocked(LayerAspectRatio->isChecked());
  l->SetCropped(LayerCropped->isChecked());
  if (LayerStyleBorder->isChecked()) {
    l->SetBorderColor(LayerStyleBorderColor->SelectedColor());
    l->SetBorderWidth(LayerStyleBorderWidth->value());
  } else {
    l->SetBorderColor(clNone);
  }
  l->SetFillColor(LayerStyleSolidFill->isChecked() ? LayerStyleSolidFillColor->SelectedColor() : clNone);
  if (LayerStyleGradient->currentIndex() > 0) {
    l->SetFillColor2(LayerStyleFillColor2->SelectedColor());
    l->SetFillGradient(TIEGDIPlusGradient(LayerStyleGradient->currentIndex()));
  } else {
    // The gradient's kind stays for when a second colour comes back.
    l->SetFillColor2(clNone);
  }
  if (l->SoftShadow.Enabled != LayerStyleSoftShadow->isChecked()) {
    l->SoftShadow.Enabled = LayerStyleSoftShadow->isChecked();
    // A plain field: the layer is told, so that it is drawn again with it.
    l->LayerChanged(true, true);
  }
  l->SetAlphaEdgeFeathering(LayerStyleEdgeFeather->value());
  l->SetOpacity(LayerStyleOpacity->value() / 100.0);
  if (LayerStyleOperation->currentIndex() >= 0)
    l->SetOperation(TIERenderOperation(LayerStyleOperation->currentIndex()));
  l->SetAntiAlias(LayerStyleAntiAlias->isChecked());
  view->Update();
  fMain.UpdateMenu();
}

void TLayerPanel::FillLayerList() {
  TVazuzAdView* view = View();
  const bool was = fUpdating;
  fUpdating = true;
  QSignalBlocker block(IELayerMView1);
  IELayerMView1->clear();
  if (view) {
    for (int32_t i = 0; i < view->LayersCount(); ++i) {
      TIELayer* l = view->GetLayer(i);
      const String name = l->Name().isEmpty() ? LayerCaption(i, l->Kind()) : l->Name();
      auto* item = new QListWidgetItem(
          name + QStringLiteral("\n%1 x %2 at %3, %4").arg(l->Width()).arg(l->Height()).arg(l->PosX()).arg(l->PosY()),
          IELayerMView1);
      item->setSelected(l->Selected() || i == view->LayersCurrent());
    }
  }
  fUpdating = was;
}

void TLayerPanel::LayerListSelectionChange() {
  TVazuzAdView* view = View();
  if (fUpdating || !view) return;
  // The list's choice is read whole before the layers take it: each layer
  // told it is selected refreshes the panel, which fills the list anew.
  std::vector<bool> chosen;
  for (int32_t i = 0; i < view->LayersCount() && i < IELayerMView1->count(); ++i)
    chosen.push_back(IELayerMView1->item(i)->isSelected());
  const int32_t current = IELayerMView1->currentRow();
  fUpdating = true;
  for (size_t i = 0; i < chosen.size(); ++i) view->GetLayer(int32_t(i))->SetSelected(i > 0 && chosen[i]);
  if (current >= 0) view->SetLayersCurrent(current);
  fUpdating = false;
  view->LayerSelectionChange();
}

String TLayerPanel::LayerTexts() const {
  TVazuzAdView* view = View();
  QStringList texts;
  if (view)
    for (int32_t i = 0; i < view->LayersCount(); ++i) {
      TIELayer* l = view->GetLayer(i);
      String t = LayerCaption(i, l->Kind()) +
                 QStringLiteral(" %1x%2 at %3,%4").arg(l->Width()).arg(l->Height()).arg(l->PosX()).arg(l->PosY());
      if (l->Selected()) t += QStringLiteral(" *");
      if (i == view->LayersCurrent()) t += QStringLiteral(" <");
      texts << t;
    }
  return texts.join(u'|');
}
