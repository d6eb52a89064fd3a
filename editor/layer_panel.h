// The Editor's layer panel on the right of the main window: the current
// layer of the active document shown and edited (crop, aspect lock, border,
// fill and gradient, opacity, blend operation, edge feather, soft shadow,
// anti-aliasing), and the list of the document's layers below.
//
// Filling the panel from a layer never writes back: every change handler
// does nothing while fUpdating is set. Each change the user makes is one
// undo step, "Update Layer Properties", of the layers' own records.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <cstdint>

#include "editor/mdi_child.h"
#include "platform/rtl/rtl_types.h"

class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class TMainForm;
class TOfficeColorButton;
class TVazuzAdView;

class TLayerPanel : public QScrollArea {
  Q_OBJECT
  // The layers of the active document as the list shows them, joined by
  // "|": its caption, then " *" when selected and " <" when current.
  Q_PROPERTY(QString Layers READ LayerTexts)
 public:
  explicit TLayerPanel(TMainForm& Main);

  QLabel *lblSelectedLayer = nullptr, *lblRectangle = nullptr, *lblBorderWidth = nullptr, *lblGradient = nullptr;
  QCheckBox *LayerCropped = nullptr, *LayerAspectRatio = nullptr, *LayerStyleBorder = nullptr,
            *LayerStyleSolidFill = nullptr, *LayerStyleSoftShadow = nullptr, *LayerStyleAntiAlias = nullptr;
  TOfficeColorButton *LayerStyleBorderColor = nullptr, *LayerStyleSolidFillColor = nullptr,
                     *LayerStyleFillColor2 = nullptr;
  // Each edit carries its own up-down arrows.
  QSpinBox *LayerStyleBorderWidth = nullptr, *LayerStyleEdgeFeather = nullptr;
  QComboBox *LayerStyleGradient = nullptr, *LayerStyleOperation = nullptr;
  QSlider* LayerStyleOpacity = nullptr;
  QListWidget* IELayerMView1 = nullptr;
  QPushButton* BrushPropertiesButton = nullptr;

  // The kind of the layer last shown; 255 for none.
  uint8_t fLastLayerKind = 0;
  // Set while the panel is filled from a layer.
  bool fUpdating = false;

  // The active document changed (or none is left): the panel follows it.
  void DocumentActivated(TMDIChild* Child);
  // Fills the panel from the current layer, and the list from the layers.
  void RefreshControls();
  // Writes the panel into the current layer, first as an undo step when
  // SaveUndo.
  void AssignControlValues(bool SaveUndo);
  // The check boxes that switch a style on or off: the dependent controls
  // follow, then the layer.
  void StyleControlChange();
  // Every other control of the panel.
  void LayerControlChange();
  String LayerTexts() const;
  // The panel is shown and hidden with the dock that holds it.
  void setVisible(bool Visible) override;

 private:
  TVazuzAdView* View() const;
  void FillLayerList();
  void LayerListSelectionChange();
  TMainForm& fMain;
  QPointer<TMDIChild> fChild;
  QDockWidget* fDock = nullptr;
};

// The caption of layer Index of Kind in the panel: "Layer 2 (Text)".
String LayerCaption(int32_t Index, int32_t Kind);
