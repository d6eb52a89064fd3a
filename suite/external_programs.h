// The external programs chooser: up to nine outside programs, each with its
// parameters, to which a host hands the current file. The grid is kept in
// ExternalProgramConfigs.ini in the settings folder, shared by every host,
// and names the host's nine "Open With" entries.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class TEdit;
class TStringGrid;
class QToolButton;

inline const String ExternalProgramConfigsFileName = QStringLiteral("ExternalProgramConfigs.ini");

// Runs the program of a grid row on one file: the Path cell is the
// executable (started by its own name, never through a shell), the
// Parameters cell is split into arguments as a shell would split words
// (quotes group, nothing is expanded) and the file follows as an argument
// of its own. False, with a message in Error, when the row has no program,
// the program does not exist or cannot be started.
bool RunExternalProgram(const String& Path, const String& Parameters, const String& FileName, String* Error = nullptr);

class TExternalProgramsChooserForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExternalProgramsChooserForm(QWidget* Parent = nullptr);

  // The host's nine entries (and Velora's second set of actions); any may be null.
  std::array<QPointer<QAction>, 9> OpenWithProgram;
  std::array<QPointer<QAction>, 9> OpenWithProgramAction;
  // The host's help command, run by F1.
  std::function<void()> OnHelp;

  TStringGrid* StringGrid1 = nullptr;
  TEdit* ProgramPathEdit = nullptr;
  TEdit* ProgramParametersEdit = nullptr;
  QToolButton* BrowseButton = nullptr;
  QToolButton* ChangeButton = nullptr;
  QToolButton* ClearAllButton = nullptr;
  QToolButton* ApplyButton = nullptr;

  // Runs the program of row N (1 to 9) on FileName; shows why when it cannot.
  bool RunEntry(int32_t N, const String& FileName);

  void FormCreate();
  void StringGrid1SelectCell(int32_t ACol, int32_t ARow);
  void BrowseButtonClick();
  void ChangeButtonClick();
  void ClearAllButtonClick();
  void ApplyButtonClick();
  // Names and enables the host entries and writes the grid file.
  void FormClose();

 protected:
  void done(int Result) override;

 private:
  void WriteLabels();
};

// The chooser of this program, created on first use (which loads the file)
// as a dialog of Host, which owns it.
TExternalProgramsChooserForm* GetExternalProgramsChooserForm(QWidget* Host);
