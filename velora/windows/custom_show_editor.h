// The custom show list editor: the user builds the list of a custom show,
// gives single images their own transition, pause, background and frame,
// loads and saves .VFL lists and applies the list back to the show, which
// also keeps it in CustomShow.txt.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QToolButton;
class TListBox;
class TOfficeColorButton;
class TSpinEdit;
class TSplitButton;
class TVeloraWindowHost;

inline const String CustomShowEditorTitle = QStringLiteral("Custom Show List Editor");
inline const String CustomShowFileFilter = QStringLiteral("Custom Show|*.VFL");

// The filter of the add dialog: every known image format first, then one
// entry per family.
String CustomShowImageFilter();

// Orders the chosen files by their paths with the letters A to Z made
// small (code order, no locale), as the add command does.
void SortAddedFiles(QStringList& Files);

class TCustomShowEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TCustomShowEditor(TVeloraWindowHost& Host, QWidget* Parent = nullptr);

  TListBox* CustomShowEditorListBox1 = nullptr;
  TSpinEdit* StyleEditor = nullptr;
  TSpinEdit* StepEditor = nullptr;
  TSpinEdit* DelayEditor = nullptr;
  TSpinEdit* ShowPauseEditor = nullptr;
  TSplitButton* TimeButtonEditor = nullptr;
  TOfficeColorButton* BackgroundColorEditor = nullptr;
  TSpinEdit* FrameWidthEditor = nullptr;
  TOfficeColorButton* FrameColorEditor = nullptr;
  QToolButton* ChangeButton = nullptr;
  QToolButton* UndoButton = nullptr;
  QToolButton* LoadCustomShowButton2 = nullptr;
  QToolButton* SaveCustomShowButton1 = nullptr;
  QToolButton* AddToFavoritesButton1 = nullptr;
  QToolButton* MoveSelectedUpButton = nullptr;
  QToolButton* MoveSelectedDownButton = nullptr;
  QToolButton* ClearAllButton1 = nullptr;
  QToolButton* ClearSelectionButton1 = nullptr;
  QToolButton* ApplyButton1 = nullptr;
  QMenu* ListMenu = nullptr;
  QAction* RemoveDuplicatesAndSort1 = nullptr;
  QAction* RemoveNonExistentImages1 = nullptr;
  QAction* LoadCustomShow2 = nullptr;
  QAction* SaveCustomShow2 = nullptr;
  QAction* Close1 = nullptr;
  // The folder the add dialog starts in.
  String InitialFolder;

  QStringList Lines() const;

  void ListClick();
  void ChangeButtonClick();
  void UndoButtonClick();
  void LoadCustomShowClick();
  void SaveCustomShowClick();
  void AddToListClick();
  void AddDroppedFiles(const QStringList& Files);
  void MoveSelectedUpClick();
  void MoveSelectedDownClick();
  void ClearSelectionClick();
  void ClearAllClick();
  void RemoveDuplicatesAndSortClick();
  void RemoveNonExistentImagesClick();
  void ApplyClick();
  // The caption with the focused position and the count; an empty list
  // leaves it as it is.
  void UpdateCaption();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void AppendFiles(const QStringList& Files);
  void SetSaveEnabled(bool Enabled);
  void SetListCommandsEnabled(bool Enabled);
  void ApplyEnterKey(TSpinEdit* Editor);
  void SelectOnly(int32_t Row);
  // The line for a file added without settings of its own.
  String AddedLine(const String& Path) const;
  String SettingsLine(const String& Path) const;

  TVeloraWindowHost& fHost;
};

// The main window's "Custom Show List Editor": stops the show, hands its
// custom show to the editor, sets where the add dialog starts, hides its own
// "&Apply" and returns the editor ready to be shown modally.
TCustomShowEditor* PrepareCustomShowEditor(TVeloraWindowHost& Host, TCustomShowEditor& Editor);

// The one editor, created on first use as a window owned by Owner.
TCustomShowEditor* GetCustomShowEditor(TVeloraWindowHost& Host, QWidget* Owner);
