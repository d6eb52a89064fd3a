// The left tool bar's retouch brushes (with the menus that choose each
// brush's mode), the clone tool, the transparency picker with its colour
// read-out, and the brush properties. The tool buttons themselves belong to
// the selection commands' group of tools, one down at a time; these
// commands give a document's view what the brush tools do.
#pragma once

#include "editor/selection_commands.h"
#include "imaging/view/vazuzad_view.h"

#include <QObject>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TMainForm;
class TMDIChild;

class TBrushCommands : public QObject {
  Q_OBJECT
  // The active document's brush as "size,strength,softness", its retouch
  // mode by the menu item's caption, "none" without a document.
  Q_PROPERTY(QString ActiveBrush READ ActiveBrush)
  Q_PROPERTY(QString ActiveRetouchMode READ ActiveRetouchMode)
 public:
  using TTool = TSelectionCommands::TTool;
  explicit TBrushCommands(TMainForm& Main);

  // Runs once the left tool bar holds the tool buttons: the brush buttons
  // get their menus.
  void ToolButtonsBuilt();
  // The tool switch for the brushes, the clone tool and the picker.
  void ApplyTool(TMDIChild* Child, TTool Tool);
  // After every tool switch: the brush properties are offered exactly
  // while the view paints with the retouch or the clone tool alone.
  void UpdatePropertiesItems();
  void BrushPropertiesClick();
  QString ActiveBrush() const;
  QString ActiveRetouchMode() const;

 private:
  struct TModeMenu {
    QAction* Button = nullptr;
    QMenu* Menu = nullptr;
    QActionGroup* Group = nullptr;
    std::vector<std::pair<QAction*, TIERetouchMode>> Items;
  };
  void ModeClick(TModeMenu& Menu, QAction* Item);
  TIERetouchMode CheckedMode(const TModeMenu& Menu) const;
  TModeMenu* MenuOf(TTool Tool);
  // Hooks the picker's read-out and the stroke's follow-up to Child's view
  // (once for each document).
  void Watch(TMDIChild* Child);
  TVazuzAdView* ActiveView() const;

  TMainForm& fMain;
  TModeMenu fBlur, fSharpen, fSmudge;
  // Whether the left button is down on a view while the picker shows.
  bool fPicking = false;
};
