#include "suite/program_grid_controls.h"

#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"
#include "platform/widgets/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

TProgramGridControls MakeProgramGridControls(QDialog* Form, int32_t Rows, const char* PathEditName,
                                             const char* ParametersEditName, const std::function<void()>& OnHelp) {
  TProgramGridControls controls;
  auto* layout = new QVBoxLayout(Form);
  controls.Grid = new TStringGrid(Form);
  controls.Grid->setObjectName(QStringLiteral("StringGrid1"));
  controls.Grid->SetColCount(ProgramGridCols);
  controls.Grid->SetRowCount(Rows);
  controls.Grid->SetFixedCols(1);
  controls.Grid->SetFixedRows(1);
  controls.Grid->SetRowSelect(true);
  layout->addWidget(controls.Grid);
  controls.ButtonRow = new QHBoxLayout;
  controls.PathEdit = new TEdit(Form);
  controls.PathEdit->setObjectName(QString::fromLatin1(PathEditName));
  controls.PathEdit->SetReadOnly(true);
  controls.PathEdit->setToolTip(QStringLiteral("Program Path"));
  controls.ParametersEdit = new TEdit(Form);
  controls.ParametersEdit->setObjectName(QString::fromLatin1(ParametersEditName));
  controls.ParametersEdit->setToolTip(QStringLiteral("Parameters for Program"));
  controls.BrowseButton =
      MakeTextButton(Form, "BrowseButton", QStringLiteral("Browse"), QStringLiteral("Browse Program"));
  controls.ChangeButton = MakeTextButton(Form, "ChangeButton", QStringLiteral("Change"),
                                         QStringLiteral("Apply Program Path and Parameters to Selected Line"));
  controls.ButtonRow->addWidget(controls.PathEdit, 3);
  controls.ButtonRow->addWidget(controls.BrowseButton);
  controls.ButtonRow->addWidget(controls.ParametersEdit, 2);
  controls.ButtonRow->addWidget(controls.ChangeButton);
  layout->addLayout(controls.ButtonRow);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), Form);
  QObject::connect(help, &QShortcut::activated, Form, [&OnHelp] {
    if (OnHelp) OnHelp();
  });
  return controls;
}

void GrowProgramGrid(TStringGrid& Grid, int32_t Rows) {
  if (Grid.ColCount() < ProgramGridCols) Grid.SetColCount(ProgramGridCols);
  if (Grid.RowCount() < Rows) Grid.SetRowCount(Rows);
}

void BrowseForProgram(TEdit& PathEdit) {
  TFileDialogOptions options;
  options.Title = QStringLiteral("Browse Program");
  options.Filter = QStringLiteral("Program File (*)|*");
  QStringList names;
  if (ExecuteOpenDialog(options, names) && !names.isEmpty()) PathEdit.SetText(names.first());
}
