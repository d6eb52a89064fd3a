// The options window: read when created, written whenever it closes.
#include "tesselineviewer/options_form.h"

#include "imaging/settings/ie_global_settings.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/suite_folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

String IniFileName() { return SettingsFile(QStringLiteral("TesselineViewer.ini")); }
String Section() { return QString::fromLatin1(TesselineOptionsSection); }

}  // namespace

const QStringList& TOptionsForm::StyleNames() {
  static const QStringList names{
      QStringLiteral("Windows"),          QStringLiteral("Windows10"),
      QStringLiteral("Windows10 Blue"),   QStringLiteral("Windows10 Dark"),
      QStringLiteral("Windows10 Green"),  QStringLiteral("Windows10 Purple"),
      QStringLiteral("Windows10 SlateGray"), QStringLiteral("Windows11 Modern Dark"),
      QStringLiteral("Windows11 Modern Light"), QStringLiteral("Windows11 Polar Dark"),
      QStringLiteral("Windows11 Polar Light")};
  return names;
}

void TOptionsForm::SetStyle(int Index) {
  if (Index < 0 || Index >= StyleNames().size()) return;
  TStyleManager::TrySetStyle(StyleNames()[Index], true);
}

TOptionsForm::TOptionsForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Options"));
  setFixedSize(306, 149);
  auto* layout = new QVBoxLayout(this);
  StyleGroupBox = new QGroupBox(QStringLiteral("Style"), this);
  auto* styleLayout = new QVBoxLayout(StyleGroupBox);
  StyleComboBox = new QComboBox(StyleGroupBox);
  StyleComboBox->setObjectName(QStringLiteral("StyleComboBox"));
  StyleComboBox->addItems(StyleNames());
  styleLayout->addWidget(StyleComboBox);
  layout->addWidget(StyleGroupBox);
  UseColorManagementSystem = new QCheckBox(QStringLiteral("Use Color Management System (CMS)"), this);
  UseColorManagementSystem->setObjectName(QStringLiteral("UseColorManagementSystem"));
  layout->addWidget(UseColorManagementSystem);
  MouseInteractLabel = new QLabel(QStringLiteral("Mouse Interact for Preview"), this);
  layout->addWidget(MouseInteractLabel);
  MouseInteractForPreview = new QComboBox(this);
  MouseInteractForPreview->setObjectName(QStringLiteral("MouseInteractForPreview"));
  MouseInteractForPreview->setToolTip(QStringLiteral("Mouse Interact for Preview"));
  MouseInteractForPreview->addItems({QStringLiteral("Scroll"), QStringLiteral("Selection Zoom")});
  layout->addWidget(MouseInteractForPreview);
  connect(StyleComboBox, &QComboBox::currentIndexChanged, this, [this] { StyleComboBoxChange(); });
  connect(UseColorManagementSystem, &QCheckBox::clicked, this, [this] { UseColorManagementSystemClick(); });
  FormCreate();
}

void TOptionsForm::FormCreate() {
  fReading = true;
  if (StyleComboBox->currentIndex() < 0) StyleComboBox->setCurrentIndex(0);
  if (MouseInteractForPreview->currentIndex() < 0) MouseInteractForPreview->setCurrentIndex(0);
  if (QFileInfo::exists(IniFileName())) {
    TAppIniFileStorage ini(IniFileName());
    UseColorManagementSystem->setChecked(ini.ReadBoolean(Section(), QStringLiteral("UseColorManagementSystem_Checked"),
                                                         UseColorManagementSystem->isChecked()));
    UseColorManagementSystemClick();
    // An index outside the list selects nothing and leaves the default look.
    StyleComboBox->setCurrentIndex(
        ini.ReadInteger(Section(), QStringLiteral("StyleComboBox_ItemIndex"), StyleComboBox->currentIndex()));
    MouseInteractForPreview->setCurrentIndex(ini.ReadInteger(
        Section(), QStringLiteral("MouseInteractForPreview_ItemIndex"), MouseInteractForPreview->currentIndex()));
    SetStyle(StyleComboBox->currentIndex());
  }
  fReading = false;
}

void TOptionsForm::FormClose() {
  CreateSettingsFolders();
  TAppIniFileStorage ini(IniFileName());
  ini.BeginUpdate();
  ini.WriteBoolean(Section(), QStringLiteral("UseColorManagementSystem_Checked"), UseColorManagementSystem->isChecked());
  ini.WriteInteger(Section(), QStringLiteral("MouseInteractForPreview_ItemIndex"), MouseInteractForPreview->currentIndex());
  ini.WriteInteger(Section(), QStringLiteral("StyleComboBox_ItemIndex"), StyleComboBox->currentIndex());
  if (!ini.EndUpdate())
    MessageDlg(QStringLiteral("\n\rSorry, cannot save the options: ") + ini.LastError(), mtError, {mbOK});
}

void TOptionsForm::done(int Result) {
  FormClose();
  QDialog::done(Result);
}

void TOptionsForm::StyleComboBoxChange() {
  if (fReading) return;
  if (MessageDlg(QStringLiteral("\n\rTesseline Viewer restart required, close Tesseline Viewer now?"), mtConfirmation,
                 mbOKCancel) != mrOk)
    return;
  if (isVisible())
    done(QDialog::Accepted);
  else
    FormClose();
  // Closing the main window runs its end steps before the loop ends.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("TesselineMain")) w->close();
}

void TOptionsForm::UseColorManagementSystemClick() {
  IEGetGlobalSettings()->SetEnableCMS(UseColorManagementSystem->isChecked());
}
