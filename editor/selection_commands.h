// The Select menu: select all, deselect, invert, the custom area, the
// selection ratio with its remembered state, the saved selection and the
// magic wand's tolerance. Every command acts on the active document's view.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QObject>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TMainForm;
class TMDIChild;
class TVazuzAdView;

// Reads a decimal number written with a comma or a point as its decimal
// mark, whatever the locale and the program-wide number settings; false
// (Value unchanged) when Text is not one.
bool ReadDecimal(const String& Text, double& Value);

// How the custom area's fields become a rectangle. Unit: 0 pixels,
// 1 inches, 2 centimetres. Width and height in pixels are integers; inches
// and centimetres are decimal numbers scaled by Dpi and rounded. False when
// a field is not a number of its kind.
bool CustomAreaSize(const String& Width, const String& Height, int32_t Unit, double Dpi, int32_t& W, int32_t& H);

class TSelectionCommands : public QObject {
  Q_OBJECT
  // The active document's selection, "X1,Y1-X2,Y2" (second corner
  // exclusive) or "none"; its lock ratio and tolerance.
  Q_PROPERTY(QString ActiveSelection READ ActiveSelection)
  Q_PROPERTY(double LockAspectRatio READ LockAspectRatio)
  Q_PROPERTY(int MagicWandTolerance READ MagicWandTolerance)
  // What the mouse does in the active document: the selection tool's name
  // ("Rectangle", "Polygon", "Ellipse", "Lasso", "Magic Wand"), else
  // "Retouch" or "Clone" while a brush paints, the layer tool's button
  // name ("SelectLayersButton", "NewTextLayerButton" ...) while one is down,
  // else "Scroll" or "Selection Zoom"; "none" without a document.
  Q_PROPERTY(QString ActiveTool READ ActiveTool)
 public:
  // Builds the Select menu of Main's menu bar.
  explicit TSelectionCommands(TMainForm& Main);
  ~TSelectionCommands() override;

  void SelectAll1Click();
  void Unselect1Click();
  void InvertSelection1Click();
  void CustomSelection1Click();
  void SaveSelection1Click();
  void RestoreSelection1Click();
  void SetMagicWandTolerance1Click();
  // The ratio items, by orientation, "Free", "From Image", "Custom" and the
  // fixed ratios (Index into the table of fixed ratios).
  void OrientationClick(bool Portrait);
  void FreeSelectionAspectRatio1Click();
  void SelectionRatioFromImage1Click();
  void CustomSelectionAspectRatio1Click();
  void FixedRatioClick(size_t Index);

  // The mouse tools of the left tool bar, the rectangle first chosen.
  // The brushes, the clone tool and the picker are the brush commands' (brush_commands.*).
  // The layer tools are the layer tools' (layer_tools.*).
  enum class TTool {
    Hand,
    Zoom,
    Polygon,
    Rectangle,
    Ellipse,
    Lasso,
    MagicWand,
    SelectLayers,
    NewPolyline,
    NewLine,
    NewRectangle,
    NewCircle,
    NewText,
    NewAngle,
    Blur,
    Sharpen,
    Smudge,
    Clone,
    PickTransparency
  };
  // Presses Tool's button and gives the active document its behaviour.
  void ToolClick(TTool Tool);
  // The tool whose button is down.
  TTool Tool() const { return fTool; }
  // The Deselect button: the selection goes and the rectangle is chosen.
  void DeselectButtonClick();
  String ActiveSelection() const;
  String ActiveTool() const;
  double LockAspectRatio() const;
  int MagicWandTolerance() const;

  // The last ratio given through "Custom".
  double CustomSelectionAspectRatio = 0;

 private:
  TVazuzAdView* ActiveView() const;
  void CheckOnly(QAction* Item);
  // What the checked ratio item sets, applied to View.
  void ApplyRatio(TVazuzAdView* View);
  // Runs when a document window becomes active.
  void DocumentActivated();
  void ReadRemembered();
  void BuildToolButtons();
  // The chosen tool's behaviour given to Child's view.
  void ApplyTool(TMDIChild* Child);
  void ApplyToolOnly(TMDIChild* Child);
  void WriteRemembered();

  TMainForm& fMain;
  QAction *fLandscape = nullptr, *fPortrait = nullptr, *fFree = nullptr, *fFromImage = nullptr, *fCustom = nullptr,
          *fRemember = nullptr;
  std::vector<QAction*> fFixed;
  TTool fTool = TTool::Rectangle;
  std::vector<std::pair<TTool, QAction*>> fToolButtons;
  QActionGroup* fRatioGroup = nullptr;
  // The ratio item checked last by the commands.
  QAction* fRatioChecked = nullptr;
};
