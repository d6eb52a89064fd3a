// TOfficeColorButton: a button showing a colour swatch whose drop-down
// offers a grid of forty standard colours and, when wanted, "Automatic"
// (the default colour) and "Other Colors..." (the full colour dialog).
//
// Each button keeps its own custom colours of the colour dialog, in the
// dialog's "ColorA=BBGGRR" lines. Qt's dialog keeps one set for the whole
// application, so the button puts its set in before the dialog runs and
// gives the application its own set back afterwards.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QToolButton>

#include <array>

class QMenu;

class TOfficeColorButton : public QToolButton, public TObject {
  Q_OBJECT
  Q_PROPERTY(int SelectedColor READ SelectedColor WRITE SetSelectedColor)
 public:
  static const std::array<TColor, 40>& StandardColors();

  explicit TOfficeColorButton(QWidget* Parent = nullptr);

  TColor SelectedColor() const { return fColor; }
  // Fires OnColorChange when the colour changes.
  void SetSelectedColor(TColor Value);
  // The colour "Automatic" stands for.
  TColor DefaultColor = clBlack;
  bool ShowAutomatic() const { return fShowAutomatic; }
  void SetShowAutomatic(bool Value);
  bool ShowOtherColors() const { return fShowOther; }
  void SetShowOtherColors(bool Value);
  // A click opens the full colour dialog instead of the drop-down.
  bool FullDialogOnClick() const { return fFullDialog; }
  void SetFullDialogOnClick(bool Value);

  const String& CustomColors() const { return fCustomColors; }
  void SetCustomColors(const String& Value) { fCustomColors = Value; }

  // Runs the colour dialog as "Other Colors..." does; true on OK.
  bool ExecuteDialog();
  // Chooses the standard colour at Index as a click in the grid does.
  void ChooseStandardColor(int Index);
  void ChooseAutomatic();
  QMenu* DropDown() const { return fMenu; }

  TNotifyEvent OnColorChange;

 private:
  void Rebuild();
  void Clicked();
  void UpdateSwatch();

  TColor fColor = clBlack;
  bool fShowAutomatic = true;
  bool fShowOther = true;
  bool fFullDialog = false;
  String fCustomColors;
  QMenu* fMenu;
};
