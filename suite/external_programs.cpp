#include "suite/external_programs.h"

#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"
#include "platform/widgets/dialogs.h"
#include "suite/grid_file.h"
#include "suite/program_grid_controls.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"
#include "suite/suite_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QToolButton>

namespace {

constexpr int32_t GridRows = 10;

String BareLabel(int32_t N) { return String::number(N) + u'.'; }

String WithoutAccessKeys(const String& Caption) {
  String result;
  for (qsizetype i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == u'&') result += u'&', ++i;
      continue;
    }
    result += Caption[i];
  }
  return result;
}

}  // namespace

bool RunExternalProgram(const String& Path, const String& Parameters, const String& FileName, String* Error) {
  if (Path.trimmed().isEmpty()) {
    if (Error) *Error = QStringLiteral("\n\rSorry, no program is set for this entry");
    return false;
  }
  QStringList arguments = QProcess::splitCommand(Parameters);
  arguments << FileName;
  return StartProgram(Path, arguments, Error);
}

TExternalProgramsChooserForm::TExternalProgramsChooserForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ExternalProgramsChooserForm"));
  setWindowTitle(QStringLiteral("External Programs Chooser"));
  const TProgramGridControls controls =
      MakeProgramGridControls(this, GridRows, "ProgramPathEdit", "ProgramParametersEdit", OnHelp);
  StringGrid1 = controls.Grid;
  ProgramPathEdit = controls.PathEdit;
  ProgramParametersEdit = controls.ParametersEdit;
  BrowseButton = controls.BrowseButton;
  ChangeButton = controls.ChangeButton;
  ClearAllButton = MakeTextButton(this, "ClearAllButton", QStringLiteral("Clear All"), String());
  ApplyButton = MakeTextButton(this, "ApplyButton", QStringLiteral("   A&pply   "), QStringLiteral("Saves Config"));
  controls.ButtonRow->addWidget(ClearAllButton);
  controls.ButtonRow->addWidget(ApplyButton);
  resize(1040, 360);

  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int Row, int Col, int, int) { StringGrid1SelectCell(Col, Row); });
  connect(BrowseButton, &QToolButton::clicked, this, &TExternalProgramsChooserForm::BrowseButtonClick);
  connect(ChangeButton, &QToolButton::clicked, this, &TExternalProgramsChooserForm::ChangeButtonClick);
  connect(ClearAllButton, &QToolButton::clicked, this, &TExternalProgramsChooserForm::ClearAllButtonClick);
  connect(ApplyButton, &QToolButton::clicked, this, &TExternalProgramsChooserForm::ApplyButtonClick);
  FormCreate();
}

void TExternalProgramsChooserForm::WriteLabels() {
  StringGrid1->SetCells(0, 0, QStringLiteral("Program Name"));
  StringGrid1->SetCells(1, 0, QStringLiteral("Path"));
  StringGrid1->SetCells(2, 0, QStringLiteral("Parameters"));
  for (int32_t r = 1; r < GridRows; ++r) StringGrid1->SetCells(0, r, BareLabel(r));
}

void TExternalProgramsChooserForm::FormCreate() {
  for (int32_t r = 1; r < GridRows; ++r) StringGrid1->SetCells(1, r, String());
  const String file = SettingsFile(ExternalProgramConfigsFileName);
  if (QFileInfo::exists(file)) {
    String error;
    if (!LoadGridFromFile(*StringGrid1, file, &error))
      MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
    // Hosts read rows 1 to 9.
    GrowProgramGrid(*StringGrid1, GridRows);
  }
  StringGrid1->SetColWidths(0, 200);
  StringGrid1->SetColWidths(1, 500);
  StringGrid1->SetColWidths(2, 300);
  if (StringGrid1->Cells(0, 0).isEmpty()) WriteLabels();
}

void TExternalProgramsChooserForm::StringGrid1SelectCell(int32_t, int32_t ARow) {
  if (ARow < 0) return;
  ProgramPathEdit->SetText(StringGrid1->Cells(1, ARow));
  ProgramParametersEdit->SetText(StringGrid1->Cells(2, ARow));
}

void TExternalProgramsChooserForm::BrowseButtonClick() { BrowseForProgram(*ProgramPathEdit); }

void TExternalProgramsChooserForm::ChangeButtonClick() {
  const String path = ProgramPathEdit->Text();
  const int32_t row = StringGrid1->Row();
  if (path.isEmpty() || row < StringGrid1->FixedRows()) return;
  StringGrid1->SetCells(0, row, FileNameWithoutExt(path));
  StringGrid1->SetCells(1, row, path);
  StringGrid1->SetCells(2, row, ProgramParametersEdit->Text());
}

void TExternalProgramsChooserForm::ClearAllButtonClick() {
  WriteLabels();
  for (int32_t r = 1; r < GridRows; ++r) {
    StringGrid1->SetCells(1, r, String());
    StringGrid1->SetCells(2, r, String());
  }
}

void TExternalProgramsChooserForm::ApplyButtonClick() { close(); }

void TExternalProgramsChooserForm::FormClose() {
  for (int32_t n = 1; n <= 9; ++n) {
    const String caption = StringGrid1->Cells(0, n);
    const bool configured = WithoutAccessKeys(caption) != BareLabel(n);
    for (QAction* entry : {OpenWithProgram[size_t(n - 1)].data(), OpenWithProgramAction[size_t(n - 1)].data()}) {
      if (!entry) continue;
      entry->setText(caption);
      entry->setEnabled(configured);
    }
  }
  CreateSettingsFolders();
  String error;
  if (!SaveGridToFile(*StringGrid1, SettingsFile(ExternalProgramConfigsFileName), &error))
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}

void TExternalProgramsChooserForm::done(int Result) {
  FormClose();
  QDialog::done(Result);
}

bool TExternalProgramsChooserForm::RunEntry(int32_t N, const String& FileName) {
  if (N < 1 || N >= StringGrid1->RowCount()) return false;
  String error;
  if (RunExternalProgram(StringGrid1->Cells(1, N), StringGrid1->Cells(2, N), FileName, &error)) return true;
  MessageDlg(error, mtWarning, {mbOK});
  return false;
}

TExternalProgramsChooserForm* GetExternalProgramsChooserForm(QWidget* Host) {
  static QPointer<TExternalProgramsChooserForm> form;
  if (!form) form = new TExternalProgramsChooserForm(Host);
  return form;
}
