// The media programs chooser: for each media file type the program that
// plays it beside the show and its parameters, kept in
// VeloraProgramConfigs.ini (a grid file) in the settings folder.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QToolButton;
class TEdit;
class TStringGrid;

inline const String VeloraProgramConfigsFileName = QStringLiteral("VeloraProgramConfigs.ini");

// The file types of rows 1 to 29, in row order (".m2v" stands twice).
const QStringList& DefaultMediaFileTypes();

class TMultimediaProgramsChooserForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMultimediaProgramsChooserForm(QWidget* Parent = nullptr);

  TStringGrid* StringGrid1 = nullptr;
  TEdit* Edit1 = nullptr;  // program path, filled by browsing or by a row
  TEdit* Edit2 = nullptr;  // its parameters
  QToolButton* BrowseButton = nullptr;
  QToolButton* ChangeButton = nullptr;
  QToolButton* ChangetoAllButton = nullptr;
  QToolButton* ApplyButton = nullptr;
  // The host's help command, run by F1.
  std::function<void()> OnHelp;

  // The first row whose file type is Extension (with its dot, any case),
  // -1 when none.
  int32_t RowOf(const String& Extension) const;

  void StringGrid1SelectCell(int32_t ACol, int32_t ARow);
  void BrowseButtonClick();
  void ChangeButtonClick();
  void ChangetoAllButtonClick();
  void ApplyButtonClick();
  // Writes the grid file; false after telling the user why.
  bool SaveGrid();

 protected:
  void done(int Result) override;

 private:
  void FormCreate();

  // The file could not be read: it is not replaced by the defaults unless
  // the user saves with Apply.
  bool fKeepBrokenFile = false;
  bool fApplied = false;
};

// The one chooser, created on first use (which reads the file) as a dialog
// owned by Owner.
TMultimediaProgramsChooserForm* GetMultimediaProgramsChooserForm(QWidget* Owner);
