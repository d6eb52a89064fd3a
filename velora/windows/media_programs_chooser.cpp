#include "velora/windows/media_programs_chooser.h"

#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"
#include "platform/widgets/dialogs.h"
#include "suite/grid_file.h"
#include "suite/program_grid_controls.h"
#include "suite/suite_folders.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int32_t GridRows = 30;

}  // namespace

const QStringList& DefaultMediaFileTypes() {
  static const QStringList types = {
      ".mpg", ".mpeg", ".m2v", ".avi", ".flac", ".flv", ".mid", ".midi", ".mp1", ".mp2",
      ".mp3", ".mp4", ".ogg", ".wav", ".wma", ".wmv", ".asf", ".pls", ".aac", ".ape",
      ".divx", ".m1v", ".m2v", ".mov", ".mpc", ".xvid", ".zpl", ".m3u", ".xspf"};
  return types;
}

TMultimediaProgramsChooserForm::TMultimediaProgramsChooserForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("MultimediaProgramsChooserForm"));
  setWindowTitle(QStringLiteral("Multimedia Programs Chooser"));
  const TProgramGridControls controls = MakeProgramGridControls(this, GridRows, "Edit1", "Edit2", OnHelp);
  StringGrid1 = controls.Grid;
  Edit1 = controls.PathEdit;
  Edit2 = controls.ParametersEdit;
  BrowseButton = controls.BrowseButton;
  ChangeButton = controls.ChangeButton;
  ChangetoAllButton = MakeTextButton(this, "ChangetoAllButton", QStringLiteral("Change to All"),
                                 QStringLiteral("Apply Program Path and Parameters to All Lines"));
  ApplyButton = MakeTextButton(this, "ApplyButton", QStringLiteral("   A&pply   "), QStringLiteral("Saves Config"));
  controls.ButtonRow->addWidget(ChangetoAllButton);
  controls.ButtonRow->addWidget(ApplyButton);
  resize(1000, 520);

  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int Row, int Col, int, int) { StringGrid1SelectCell(Col, Row); });
  connect(BrowseButton, &QToolButton::clicked, this, &TMultimediaProgramsChooserForm::BrowseButtonClick);
  connect(ChangeButton, &QToolButton::clicked, this, &TMultimediaProgramsChooserForm::ChangeButtonClick);
  connect(ChangetoAllButton, &QToolButton::clicked, this, &TMultimediaProgramsChooserForm::ChangetoAllButtonClick);
  connect(ApplyButton, &QToolButton::clicked, this, &TMultimediaProgramsChooserForm::ApplyButtonClick);
  FormCreate();
}

void TMultimediaProgramsChooserForm::FormCreate() {
  for (int32_t r = 0; r < GridRows; ++r) StringGrid1->SetCells(1, r, String());
  StringGrid1->SetColWidths(0, 150);
  StringGrid1->SetColWidths(1, 500);
  StringGrid1->SetColWidths(2, 300);
  const String file = SettingsFile(VeloraProgramConfigsFileName);
  if (QFileInfo::exists(file)) {
    String error;
    if (!LoadGridFromFile(*StringGrid1, file, &error)) {
      fKeepBrokenFile = true;
      MessageDlg(QStringLiteral("\n\rSorry, %1 cannot be read (%2); the default programs are shown, and the file "
                                "is kept until you save with Apply")
                     .arg(file, error),
                 mtWarning, {mbOK});
    }
    // The playback reads rows 1 to 29.
    GrowProgramGrid(*StringGrid1, GridRows);
  }
  if (!StringGrid1->Cells(0, 0).isEmpty()) return;
  StringGrid1->SetCells(0, 0, QStringLiteral("File Type"));
  StringGrid1->SetCells(1, 0, QStringLiteral("Path"));
  StringGrid1->SetCells(2, 0, QStringLiteral("Parameters"));
  const QStringList& types = DefaultMediaFileTypes();
  for (int32_t r = 1; r < GridRows; ++r) StringGrid1->SetCells(0, r, types[r - 1]);
}

int32_t TMultimediaProgramsChooserForm::RowOf(const String& Extension) const {
  for (int32_t r = 1; r < StringGrid1->RowCount(); ++r)
    if (StringGrid1->Cells(0, r).compare(Extension, Qt::CaseInsensitive) == 0) return r;
  return -1;
}

void TMultimediaProgramsChooserForm::StringGrid1SelectCell(int32_t, int32_t ARow) {
  if (ARow < StringGrid1->FixedRows()) return;
  Edit1->SetText(StringGrid1->Cells(1, ARow));
  Edit2->SetText(StringGrid1->Cells(2, ARow));
}

void TMultimediaProgramsChooserForm::BrowseButtonClick() { BrowseForProgram(*Edit1); }

void TMultimediaProgramsChooserForm::ChangeButtonClick() {
  const int32_t row = StringGrid1->Row();
  if (Edit1->Text().isEmpty() || row < StringGrid1->FixedRows()) return;
  StringGrid1->SetCells(1, row, Edit1->Text());
  StringGrid1->SetCells(2, row, Edit2->Text());
}

void TMultimediaProgramsChooserForm::ChangetoAllButtonClick() {
  for (int32_t r = 1; r < GridRows; ++r) {
    StringGrid1->SetCells(1, r, Edit1->Text());
    StringGrid1->SetCells(2, r, Edit2->Text());
  }
}

void TMultimediaProgramsChooserForm::ApplyButtonClick() {
  fApplied = true;
  close();
}

bool TMultimediaProgramsChooserForm::SaveGrid() {
  CreateSettingsFolders();
  String error;
  if (SaveGridToFile(*StringGrid1, SettingsFile(VeloraProgramConfigsFileName), &error)) {
    fKeepBrokenFile = false;
    return true;
  }
  MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
  return false;
}

void TMultimediaProgramsChooserForm::done(int Result) {
  if (!fKeepBrokenFile || fApplied) SaveGrid();
  fApplied = false;
  QDialog::done(Result);
}

TMultimediaProgramsChooserForm* GetMultimediaProgramsChooserForm(QWidget* Owner) {
  static QPointer<TMultimediaProgramsChooserForm> form;
  if (!form) form = new TMultimediaProgramsChooserForm(Owner);
  return form;
}
