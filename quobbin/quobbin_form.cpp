#include "quobbin/quobbin_form.h"

#include "platform/rtl/safe_save.h"
#include "platform/widgets/base/cursors.h"
#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "platform/widgets/storage/form_storage.h"
#include "quobbin/options_form.h"
#include "suite/about_box.h"
#include "suite/suite_folders.h"
#include "suite/suite_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const String CurrentProfile = QStringLiteral("Current Profile: ");

QPushButton* MakeButton(QWidget* Parent, const String& Name, const char* Caption, const char* Hint) {
  auto* button = new QPushButton(QString::fromLatin1(Caption), Parent);
  button->setObjectName(Name);
  button->setToolTip(QString::fromLatin1(Hint));
  button->setEnabled(false);
  return button;
}

}  // namespace

TQuobbinForm::TQuobbinForm(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("QuobbinForm"));
  setWindowTitle(QuobbinTitle);
  CreateSettingsFolders();
  fStorage = std::make_unique<TAppIniFileStorage>(SettingsFile(QStringLiteral("Quobbin.ini")));
  fStorage->SetDefaultSection(QStringLiteral("Quobbin Options"));
  fStorage->SetEncoding(TEncoding::Unicode);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl1"));
  setCentralWidget(PageControl);
  Pages.resize(ProfilePrograms().size());
  for (size_t i = 0; i < Pages.size(); ++i) {
    Pages[i].Program = &ProfilePrograms()[i];
    BuildPage(Pages[i]);
  }

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), this, &TQuobbinForm::Exit1Click);
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->addAction(QStringLiteral("Options"), this, &TQuobbinForm::Options1Click);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("Check for Updates.."), this, [] { CheckforUpdates1Click(SuiteVersion); });
  help->addSeparator();
  help->addAction(QStringLiteral("Follow us on Facebook"), this, [] { FollowusonFacebook1Click(); });
  help->addAction(QStringLiteral("Follow us on Twitter"), this, [] { FollowusonTwitter1Click(); });
  help->addSeparator();
  QAction* viewerHelp = help->addAction(QStringLiteral("&Viewer Help"), this, [] { ViewerHelp1Click(); });
  viewerHelp->setShortcut(QKeySequence(Qt::Key_F1));
  help->addAction(QStringLiteral("&About"), this, &TQuobbinForm::About1Click);

  fFormStorage = std::make_unique<TFormStorage>(this, fStorage.get());
  fFormStorage->AppStoragePath = QStringLiteral("Quobbin Options");
  for (TPage& page : Pages) {
    fFormStorage->AddStoredProp(page.ComboBox, QStringLiteral("Items"));
    fFormStorage->AddStoredProp(page.GroupBox, QStringLiteral("Caption"));
  }
  resize(560, 300);
}

TQuobbinForm::~TQuobbinForm() = default;

void TQuobbinForm::BuildPage(TPage& Page) {
  const String prefix = Page.Program->Prefix;
  auto* tab = new QWidget(PageControl);
  tab->setObjectName(prefix + QStringLiteral("TabSheet"));
  auto* outer = new QVBoxLayout(tab);
  Page.GroupBox = new QGroupBox(tab);
  Page.GroupBox->setObjectName(prefix + QStringLiteral("GroupBox"));
  outer->addWidget(Page.GroupBox);
  auto* grid = new QGridLayout(Page.GroupBox);
  Page.ComboBox = new TComboBox(Page.GroupBox);
  Page.ComboBox->setObjectName(prefix + QStringLiteral("ComboBox"));
  Page.Edit = new TEdit(Page.GroupBox);
  Page.Edit->setObjectName(prefix + QStringLiteral("Edit"));
  Page.Edit->SetMaxLength(MaxProfileNameLength);
  Page.LoadButton = MakeButton(Page.GroupBox, prefix + QStringLiteral("LoadButton"), "Load Profile", "Loads Selected Profile");
  Page.SaveButton = MakeButton(Page.GroupBox, prefix + QStringLiteral("SaveButton"), "Save Profile", "Saves Profile");
  Page.CurrentConfigResetButton = MakeButton(Page.GroupBox, prefix + QStringLiteral("CurrentConfigResetButton"),
                                             "Reset Config", "Resets Current Configuration");
  Page.DeleteButton = MakeButton(Page.GroupBox, prefix + QStringLiteral("DeleteButton"), "Delete Profile", "Deletes Selected Profile");
  grid->addWidget(new QLabel(QStringLiteral("Saved Profiles:"), Page.GroupBox), 0, 0);
  grid->addWidget(Page.ComboBox, 0, 1);
  grid->addWidget(Page.LoadButton, 0, 2);
  grid->addWidget(Page.DeleteButton, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Profile Name:"), Page.GroupBox), 1, 0);
  grid->addWidget(Page.Edit, 1, 1);
  grid->addWidget(Page.SaveButton, 1, 2);
  grid->addWidget(Page.CurrentConfigResetButton, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  PageControl->addTab(tab, Page.Program->Caption);

  TPage* page = &Page;
  Page.ComboBox->OnChange = [this, page](TObject*) { ComboBoxChange(*page); };
  connect(Page.Edit, &QLineEdit::textChanged, this, [this, page] { EditChange(*page); });
  Page.Edit->OnKeyPress = [](TObject*, QChar& Key) {
    if (String(QStringLiteral("\"*/:<>?\\|")).contains(Key)) Key = QChar(0);
  };
  connect(Page.LoadButton, &QPushButton::clicked, this, [this, page] { LoadButtonClick(*page); });
  connect(Page.SaveButton, &QPushButton::clicked, this, [this, page] { SaveButtonClick(*page); });
  connect(Page.CurrentConfigResetButton, &QPushButton::clicked, this, [this, page] { CurrentConfigResetButtonClick(*page); });
  connect(Page.DeleteButton, &QPushButton::clicked, this, [this, page] { DeleteButtonClick(*page); });
}

void TQuobbinForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!fShown) {
    fShown = true;
    FormShow();
  }
}

void TQuobbinForm::FormShow() {
  for (TPage& page : Pages)
    if (QFileInfo::exists(SettingsFile(page.Program->Files.first()))) page.CurrentConfigResetButton->setEnabled(true);
  PageControl->setCurrentIndex(0);
  // The lists come from Quobbin.ini alone. A file that is there but holds
  // none of the window's settings is damaged: its lists are gone while the
  // profiles are still on disk, so those are offered again.
  const bool damaged = fStorage->FileExists() &&
                       !fStorage->ValueExists(QStringLiteral("Quobbin Options"), objectName() + QStringLiteral("_Width"));
  if (!damaged) return;
  QStringList added;
  for (TPage& page : Pages)
    for (const String& name : ProfilesOnDisk(*page.Program))
      if (page.ComboBox->findText(name, Qt::MatchExactly) < 0) {
        page.ComboBox->addItem(name);
        added << page.Program->Caption + QStringLiteral(": ") + name;
      }
  if (!added.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, ") + fStorage->FileName() +
                   QStringLiteral(" cannot be read as Quobbin's settings (it may be damaged); the profiles found in ") +
                   ProfilesFolder() + QStringLiteral(" are offered again: ") + added.join(QStringLiteral(", ")),
               mtWarning, {mbOK});
}

void TQuobbinForm::closeEvent(QCloseEvent* Event) {
  // The lists and captions are written here, once, so that a failed write
  // can be told to the user while the window is still there.
  fFormStorage->AutoSave = false;
  fStorage->BeginUpdate();
  fFormStorage->Save();
  if (!fStorage->EndUpdate()) {
    // The storage's own text names the file; the save's says why it failed.
    const String& save = LastSafeSaveFailure();
    const String why = save.contains(fStorage->FileName()) ? save : fStorage->LastError();
    MessageDlg(QStringLiteral("\n\rSorry, the profile lists were not saved: ") + why, mtError, {mbOK});
  }
  QMainWindow::closeEvent(Event);
}

void TQuobbinForm::ComboBoxChange(TPage& Page) {
  const String name = Page.ComboBox->Text();
  if (name.isEmpty()) return;
  Page.LoadButton->setEnabled(true);
  Page.DeleteButton->setEnabled(true);
  Page.Edit->SetText(name);
}

void TQuobbinForm::EditChange(TPage& Page) { Page.SaveButton->setEnabled(!Page.Edit->Text().isEmpty()); }

bool TQuobbinForm::RefuseWhileRunning(TPage& Page) {
  setWindowTitle(QStringLiteral("Quobbin"));
  if (!IsProcessRunning(Page.Program->Executable)) return false;
  setWindowTitle(QuobbinTitle);
  MessageDlg(Page.Program->RunningMessage, mtWarning, {mbOK});
  return true;
}

void TQuobbinForm::LoadButtonClick(TPage& Page) {
  if (RefuseWhileRunning(Page)) return;
  const String name = Page.ComboBox->Text();
  String message;
  if (!CheckProfileName(name, message)) {
    setWindowTitle(QuobbinTitle);
    MessageDlg(message, mtWarning, {mbOK});
    return;
  }
  QStringList failures;
  {
    TCursorGuard hourglass;
    const String folder = ProfileFolder(*Page.Program, name);
    if (!QFileInfo(folder).isDir()) {
      Page.LoadButton->setEnabled(false);
      Page.CurrentConfigResetButton->setEnabled(true);
      setWindowTitle(QuobbinTitle);
      MessageDlg(QStringLiteral("\n\rSorry, the profile ") + name + QStringLiteral(" was not loaded: its folder ") + folder +
                     QStringLiteral(" does not exist"),
                 mtWarning, {mbOK});
      return;
    }
    if (!IsInsideProfiles(folder, *Page.Program, name)) {
      setWindowTitle(QuobbinTitle);
      MessageDlg(QStringLiteral("\n\rSorry, the profile folder ") + folder + QStringLiteral(" leads outside the profiles folder"),
                 mtWarning, {mbOK});
      return;
    }
    // Each live file is replaced whole by the profile's copy, or removed when
    // the profile has none; a live file is never removed before its
    // replacement is in place.
    for (const String& file : Page.Program->Files) {
      const String source = folder + u'/' + file;
      const String target = SettingsFile(file);
      String why;
      if (QFileInfo::exists(source)) {
        if (!CopySettingsFile(source, target, &why)) failures << why;
      } else if (QFileInfo::exists(target) && !QFile::remove(target)) {
        why = RemovalFailureReason(target);
        failures << QStringLiteral("cannot remove ") + target + QStringLiteral(": ") +
                        (why.isEmpty() ? QStringLiteral("the system refused") : why);
      }
    }
    if (failures.isEmpty()) Page.GroupBox->setTitle(CurrentProfile + name);
    Page.LoadButton->setEnabled(false);
    Page.CurrentConfigResetButton->setEnabled(true);
  }
  setWindowTitle(QuobbinTitle);
  if (!failures.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, the profile ") + name + QStringLiteral(" was not loaded: ") + failures.join(QStringLiteral("; ")),
               mtError, {mbOK});
}

void TQuobbinForm::SaveButtonClick(TPage& Page) {
  if (RefuseWhileRunning(Page)) return;
  // The settings file keeps names trimmed; a name saved with spaces around it
  // would not find its folder after a restart.
  String name = Page.Edit->Text();
  if (!name.trimmed().isEmpty()) name = name.trimmed();
  String message;
  if (!CheckProfileName(name, message)) {
    setWindowTitle(QuobbinTitle);
    MessageDlg(message, mtWarning, {mbOK});
    return;
  }
  QStringList failures;
  {
    TCursorGuard hourglass;
    const String folder = ProfileFolder(*Page.Program, name);
    const bool existed = QFileInfo(folder).isDir();
    String why;
    if (!MakeProfileFolder(ProfilesFolder(), why) || !MakeProfileFolder(ProgramProfilesFolder(*Page.Program), why) ||
        !MakeProfileFolder(folder, why)) {
      setWindowTitle(QuobbinTitle);
      MessageDlg(QStringLiteral("\n\rSorry, the profile ") + name + QStringLiteral(" was not saved: ") + why, mtError, {mbOK});
      return;
    }
    if (!IsInsideProfiles(folder, *Page.Program, name)) {
      setWindowTitle(QuobbinTitle);
      MessageDlg(QStringLiteral("\n\rSorry, the profile folder ") + folder + QStringLiteral(" cannot be made inside the profiles folder"),
                 mtWarning, {mbOK});
      return;
    }
    if (!existed && Page.ComboBox->findText(name, Qt::MatchExactly) < 0) Page.ComboBox->addItem(name);
    for (const String& file : Page.Program->Files)
      if (QFileInfo::exists(SettingsFile(file)) && !CopySettingsFile(SettingsFile(file), folder + u'/' + file, &why))
        failures << why;
    if (failures.isEmpty()) {
      Page.GroupBox->setTitle(CurrentProfile + name);
      Page.Edit->clear();
      Page.SaveButton->setEnabled(false);
    }
  }
  setWindowTitle(QuobbinTitle);
  if (!failures.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, the profile ") + name + QStringLiteral(" was not saved whole: ") + failures.join(QStringLiteral("; ")),
               mtError, {mbOK});
}

void TQuobbinForm::CurrentConfigResetButtonClick(TPage& Page) {
  if (RefuseWhileRunning(Page)) return;
  if (MessageDlg(QStringLiteral("Are you sure you want to reset current configuration ? "), mtWarning, mbYesNo) == mrYes) {
    TCursorGuard hourglass;
    for (const String& file : Page.Program->ResetFiles) QFile::remove(SettingsFile(file));
    Page.GroupBox->setTitle(String());
    Page.CurrentConfigResetButton->setEnabled(false);
  }
  setWindowTitle(QuobbinTitle);
}

void TQuobbinForm::DeleteButtonClick(TPage& Page) {
  if (MessageDlg(QStringLiteral("Are you sure you want to delete selected profile ? "), mtWarning, mbYesNo) != mrYes) return;
  const String name = Page.ComboBox->Text();
  String message;
  if (!CheckProfileName(name, message)) {
    MessageDlg(message, mtWarning, {mbOK});
    return;
  }
  TCursorGuard hourglass;
  const String folder = ProfileFolder(*Page.Program, name);
  if (QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) {
    if (QFileInfo(folder).isSymLink() || !IsInsideProfiles(folder, *Page.Program, name)) {
      // Only the link itself is ours to remove, never what it leads to.
      QFile::remove(folder);
    } else {
      DeleteFolder(folder);
    }
  }
  Page.LoadButton->setEnabled(false);
  Page.DeleteButton->setEnabled(false);
  if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
    String why = RemovalFailureReason(folder);
    if (why.isEmpty()) why = QStringLiteral("some of its files could not be removed");
    MessageDlg(QStringLiteral("\n\rSorry, the profile ") + name + QStringLiteral(" was not deleted: cannot remove ") + folder +
                   QStringLiteral(": ") + why,
               mtError, {mbOK});
    return;
  }
  Page.ComboBox->removeItem(Page.ComboBox->currentIndex());
}

void TQuobbinForm::Exit1Click() { close(); }

void TQuobbinForm::Options1Click() {
  if (OptionsForm) OptionsForm->exec();
}

void TQuobbinForm::About1Click() {
  if (!fAbout) fAbout = new TSuiteAboutBox(QStringLiteral("Orlenta Quobbin 6.19"), QStringLiteral("Readme_Quobbin.txt"), this);
  fAbout->exec();
}

void TQuobbinForm::SetStyle() {
  if (!OptionsForm) return;
  const int index = OptionsForm->StyleComboBox->ItemIndex();
  if (index >= 0 && index < TStyleManager::StyleNames().size()) TStyleManager::TrySetStyle(TStyleManager::StyleNames()[index]);
}
