// The batch rename window: the selected files with their current and new
// full paths, the mask built from a menu of tokens, an example name, and
// one run that renames them all. The new names are checked as a whole
// before anything is renamed, and Go is enabled only after the list shows
// the names the run will use (Enter in an input, or a click in the list).
#pragma once

#include "platform/rtl/rtl_types.h"
#include "viewer/core/rename_mask.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TRenameSelectedForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRenameSelectedForm(QWidget* Parent = nullptr);

  // Readies the window for the files Paths (in list order): the list shown
  // again, the inputs enabled, Go visible (and disabled until a refresh).
  void Prepare(const QStringList& Paths);

  // Recomputes every row and the example; Go is enabled for a non-empty
  // mask whose names can all be used. False with the reason shown when the
  // start number is unusable.
  bool RefreshPreview();
  void GoAndRenameClick();
  // Inserts Token at the mask's cursor (a selection is kept after it).
  void InsertToken(const String& Token);

  const TRenamePreview& Preview() const { return fPreview; }

  QLabel* ExampleFileName = nullptr;
  QLineEdit* MaskEdit1 = nullptr;
  QLineEdit* StartNumberEdit = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QPushButton* InsertButton = nullptr;
  QPushButton* GoAndRename = nullptr;
  QPushButton* CloseButton = nullptr;
  QProgressBar* Progress1 = nullptr;
  QTableWidget* VST1 = nullptr;
  QLabel* ProblemsLabel = nullptr;
  QMenu* InsertPopupMenu = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildTokenMenu();
  void InputChanged();
  void ShowExample();
  TRenameNumbering Numbering() const;

  QStringList fPaths;
  TRenamePreview fPreview;
};

// Finishes or undoes the batch renames a killed Viewer left (their journals
// are in the settings folder) and tells the user what it did. The Viewer
// runs it at start, the window whenever it is readied.
void ReportBatchRenameRecovery();

// The one window of the program, made at the first call; it keeps its mask,
// start number and digit count between uses.
TRenameSelectedForm* GetRenameSelectedForm(QWidget* Parent = nullptr);
