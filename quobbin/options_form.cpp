#include "quobbin/options_form.h"

#include "platform/widgets/base/application.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "quobbin/quobbin_form.h"
#include "suite/suite_folders.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace {
const String Section = QStringLiteral("Quobbin Options");
const String Key = QStringLiteral("StyleComboBox_ItemIndex");
}  // namespace

TOptionsForm::TOptionsForm(TQuobbinForm* Main) : QDialog(Main), fMain(Main) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Style"), this);
  auto* inner = new QVBoxLayout(group);
  StyleComboBox = new TComboBox(group);
  StyleComboBox->setObjectName(QStringLiteral("StyleComboBox"));
  StyleComboBox->SetItems(TStyleManager::StyleNames());
  inner->addWidget(StyleComboBox);
  layout->addWidget(group);
  fStorage = std::make_unique<TAppIniFileStorage>(SettingsFile(QStringLiteral("Quobbin.ini")));
  StyleComboBox->OnChange = [this](TObject*) { StyleComboBoxChange(); };
  // The main window applies the stored style through this window, so it must
  // know it before the stored index is read.
  if (fMain) fMain->OptionsForm = this;
  FormCreate();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FormCreate() {
  if (StyleComboBox->ItemIndex() < 0) StyleComboBox->SetItemIndex(0);
  if (!fStorage->FileExists()) return;
  StyleComboBox->SetItemIndex(fStorage->ReadInteger(Section, Key, StyleComboBox->ItemIndex()));
  if (StyleComboBox->ItemIndex() < 0) StyleComboBox->SetItemIndex(0);
  if (fMain) fMain->SetStyle();
}

void TOptionsForm::FormClose() {
  if (!fStorage->WriteInteger(Section, Key, StyleComboBox->ItemIndex()))
    MessageDlg(QStringLiteral("\n\rSorry, cannot write ") + fStorage->FileName() + QStringLiteral(": ") + fStorage->LastError(),
               mtWarning, {mbOK});
}

void TOptionsForm::done(int Result) {
  FormClose();
  QDialog::done(Result);
}

void TOptionsForm::StyleComboBoxChange() {
  if (MessageDlg(QStringLiteral("\n\rQuobbin restart required, close Quobbin now?"), mtConfirmation, mbOKCancel) != mrOk) return;
  done(QDialog::Accepted);
  TerminateApplication();
}
