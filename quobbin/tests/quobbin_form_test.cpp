// Quobbin's window driven as a user would, on a settings folder of its own.
#include "quobbin/quobbin_form.h"

#include "platform/widgets/controls/edits.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"
#include "testsupport/settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

class QuobbinProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    qputenv("XDG_CONFIG_HOME", fHome.path().toLocal8Bit());
    QDir().mkpath(SettingsFolder());
    TDialogHandler answers;
    answers.Message = [this](const TMessageRequest& r) {
      fMessages << r.Text;
      return fAnswer;
    };
    fHandler = std::make_unique<TScopedDialogHandler>(answers);
    fForm = std::make_unique<TQuobbinForm>();
  }
  void TearDown() override {
    fForm.reset();
    qunsetenv("XDG_CONFIG_HOME");
  }

  static void Write(const QString& Path, const QByteArray& Data) { settings_files::Write(Path, Data); }
  static QByteArray Read(const QString& Path) { return settings_files::Read(Path); }
  TQuobbinForm::TPage& Page(const char* Prefix) {
    for (auto& p : fForm->Pages)
      if (p.Program->Prefix == QString::fromLatin1(Prefix)) return p;
    throw std::runtime_error("no page");
  }
  void TypeName(TQuobbinForm::TPage& P, const QString& Name) {
    P.Edit->clear();
    QTest::keyClicks(P.Edit, Name);
  }
  void Choose(TQuobbinForm::TPage& P, const QString& Name) {
    P.ComboBox->SetItemIndex(P.ComboBox->findText(Name));
    fForm->ComboBoxChange(P);
  }
  // The settings folder's files below Profiles, as relative path -> content.
  QMap<QString, QByteArray> Tree(const QString& Folder) {
    QMap<QString, QByteArray> tree;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      tree[QDir(Folder).relativeFilePath(path)] = Read(path);
    }
    return tree;
  }

  QTemporaryDir fHome;
  QStringList fMessages;
  TModalResult fAnswer = mrYes;
  std::unique_ptr<TScopedDialogHandler> fHandler;
  std::unique_ptr<TQuobbinForm> fForm;
};

TEST_F(QuobbinProfiles, SaveLoadResetAndDeleteFileByFile) {
  const QString s = SettingsFolder();
  Write(s + "/Viewer.ini", "A1");
  Write(s + "/ViewerMRU.cfg", "A2");
  Write(s + "/ViewerToolBarSettings.cfg", "A3");
  Write(s + "/ViewerWindowColumnStates.ini", "A4");
  fForm->show();
  auto& viewer = Page("Viewer");
  EXPECT_TRUE(viewer.CurrentConfigResetButton->isEnabled());
  EXPECT_FALSE(Page("Velora").CurrentConfigResetButton->isEnabled());

  TypeName(viewer, QStringLiteral("Home"));
  ASSERT_TRUE(viewer.SaveButton->isEnabled());
  QTest::mouseClick(viewer.SaveButton, Qt::LeftButton);
  EXPECT_EQ(viewer.GroupBox->title(), QStringLiteral("Current Profile: Home"));
  EXPECT_TRUE(viewer.Edit->Text().isEmpty());
  EXPECT_FALSE(viewer.SaveButton->isEnabled());
  const QMap<QString, QByteArray> saved{{"Viewer/Home/Viewer.ini", "A1"},
                                        {"Viewer/Home/ViewerMRU.cfg", "A2"},
                                        {"Viewer/Home/ViewerToolBarSettings.cfg", "A3"},
                                        {"Viewer/Home/ViewerWindowColumnStates.ini", "A4"}};
  EXPECT_EQ(Tree(s + "/Profiles"), saved);

  // Saving again under the same name overwrites and adds no second entry.
  Write(s + "/Viewer.ini", "B1");
  TypeName(viewer, QStringLiteral("Home"));
  QTest::mouseClick(viewer.SaveButton, Qt::LeftButton);
  EXPECT_EQ(viewer.ComboBox->count(), 1);
  EXPECT_EQ(Read(s + "/Profiles/Viewer/Home/Viewer.ini"), "B1");

  // Live files change; loading puts the profile's files back, one for one.
  Write(s + "/Viewer.ini", "C1");
  QFile::remove(s + "/ViewerMRU.cfg");
  Choose(viewer, QStringLiteral("Home"));
  ASSERT_TRUE(viewer.LoadButton->isEnabled());
  QTest::mouseClick(viewer.LoadButton, Qt::LeftButton);
  EXPECT_EQ(Read(s + "/Viewer.ini"), "B1");
  EXPECT_EQ(Read(s + "/ViewerMRU.cfg"), "A2");
  EXPECT_FALSE(viewer.LoadButton->isEnabled());
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Orlenta Quobbin"));

  // Reset deletes the live files, answered No first.
  fAnswer = mrNo;
  QTest::mouseClick(viewer.CurrentConfigResetButton, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(s + "/Viewer.ini"));
  fAnswer = mrYes;
  QTest::mouseClick(viewer.CurrentConfigResetButton, Qt::LeftButton);
  for (const char* f : {"/Viewer.ini", "/ViewerMRU.cfg", "/ViewerToolBarSettings.cfg", "/ViewerWindowColumnStates.ini"})
    EXPECT_FALSE(QFile::exists(s + f)) << f;
  EXPECT_TRUE(viewer.GroupBox->title().isEmpty());
  EXPECT_EQ(Tree(s + "/Profiles").size(), 4);

  // Delete removes the profile folder and its entry; the caption stays.
  viewer.GroupBox->setTitle(QStringLiteral("Current Profile: Home"));
  Choose(viewer, QStringLiteral("Home"));
  QTest::mouseClick(viewer.DeleteButton, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(s + "/Profiles/Viewer/Home"));
  EXPECT_EQ(viewer.ComboBox->count(), 0);
  EXPECT_EQ(viewer.GroupBox->title(), QStringLiteral("Current Profile: Home"));
}

TEST_F(QuobbinProfiles, SearchResetAlsoDeletesColumnStatesThatProfilesDoNotHold) {
  const QString s = SettingsFolder();
  Write(s + "/Search.ini", "S");
  Write(s + "/SearchColumnStates.ini", "C");
  fForm->show();
  auto& search = Page("Search");
  TypeName(search, QStringLiteral("Work"));
  QTest::mouseClick(search.SaveButton, Qt::LeftButton);
  EXPECT_EQ(Tree(s + "/Profiles"), (QMap<QString, QByteArray>{{"Search/Work/Search.ini", "S"}}));
  QTest::mouseClick(search.CurrentConfigResetButton, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(s + "/Search.ini"));
  EXPECT_FALSE(QFile::exists(s + "/SearchColumnStates.ini"));
}

TEST_F(QuobbinProfiles, TypedForbiddenCharactersAreDiscarded) {
  fForm->show();
  auto& editor = Page("Editor");
  TypeName(editor, QStringLiteral("a:b\\c/d*e?f"));
  EXPECT_EQ(editor.Edit->Text(), QStringLiteral("abcdef"));
}

TEST_F(QuobbinProfiles, BadNamesAreRefusedAndNothingIsWrittenOutside) {
  const QString s = SettingsFolder();
  Write(s + "/Editor.ini", "E");
  fForm->show();
  auto& editor = Page("Editor");
  struct Case {
    QString Name;
    const char* Reason;
  } cases[] = {{QStringLiteral("../../escape"), "contains / or \\"},
               {QStringLiteral(".."), "begins with a dot"},
               {QStringLiteral(".hidden"), "begins with a dot"},
               {QStringLiteral("a\tb"), "control characters"},
               {QStringLiteral("x\\y"), "contains / or \\"}};
  for (const Case& c : cases) {
    fMessages.clear();
    editor.Edit->setText(c.Name);  // pasting is not filtered
    QTest::mouseClick(editor.SaveButton, Qt::LeftButton);
    ASSERT_EQ(fMessages.size(), 1) << c.Name.toStdString();
    EXPECT_TRUE(fMessages[0].contains(QString::fromLatin1(c.Reason))) << fMessages[0].toStdString();
    EXPECT_EQ(editor.ComboBox->count(), 0);
  }
  EXPECT_FALSE(QFile::exists(s + "/Profiles/Editor") && !QDir(s + "/Profiles/Editor").isEmpty());
  EXPECT_EQ(Tree(fHome.path()), (QMap<QString, QByteArray>{{"Orlenta Viewer/Editor.ini", "E"}}));

  // A name from a tampered Quobbin.ini cannot reach outside either.
  Write(fHome.path() + "/victim/keep.txt", "K");
  editor.ComboBox->addItem(QStringLiteral("../../../victim"));
  Choose(editor, QStringLiteral("../../../victim"));
  fMessages.clear();
  QTest::mouseClick(editor.DeleteButton, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(fHome.path() + "/victim/keep.txt"));
  ASSERT_EQ(fMessages.size(), 2);  // the question, then the refusal
  EXPECT_TRUE(fMessages[1].contains(QStringLiteral("cannot be a profile name")));
}

TEST_F(QuobbinProfiles, LinkPlantedAsProfileFolderIsNotFollowed) {
  const QString s = SettingsFolder();
  Write(s + "/Editor.ini", "E");
  Write(fHome.path() + "/victim/Editor.ini", "V");
  QDir().mkpath(s + "/Profiles/Editor");
  ASSERT_TRUE(QFile::link(fHome.path() + "/victim", s + "/Profiles/Editor/Trap"));
  fForm->show();
  auto& editor = Page("Editor");
  TypeName(editor, QStringLiteral("Trap"));
  QTest::mouseClick(editor.SaveButton, Qt::LeftButton);
  EXPECT_EQ(Read(fHome.path() + "/victim/Editor.ini"), "V");
  ASSERT_FALSE(fMessages.isEmpty());
  EXPECT_TRUE(fMessages.last().contains(QStringLiteral("inside the profiles folder")));
  editor.ComboBox->addItem(QStringLiteral("Trap"));
  Choose(editor, QStringLiteral("Trap"));
  QTest::mouseClick(editor.LoadButton, Qt::LeftButton);
  EXPECT_EQ(Read(s + "/Editor.ini"), "E");
  QTest::mouseClick(editor.DeleteButton, Qt::LeftButton);
  EXPECT_EQ(Read(fHome.path() + "/victim/Editor.ini"), "V");
}

TEST_F(QuobbinProfiles, RefusedWhileTheProgramRuns) {
  const QString s = SettingsFolder();
  Write(s + "/Editor.ini", "E1");
  Write(s + "/Profiles/Editor/Old/Editor.ini", "OLD");
  Write(s + "/Velora.ini", "V1");
  fForm->show();
  auto& editor = Page("Editor");
  editor.ComboBox->addItem(QStringLiteral("Old"));

  // A copy of a harmless program under the Editor's executable name stands in.
  QTemporaryDir bin;
  const QString fake = bin.filePath(QStringLiteral("Editor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fake));
  QProcess running;
  running.start(fake, {QStringLiteral("600")});
  ASSERT_TRUE(running.waitForStarted());

  Choose(editor, QStringLiteral("Old"));
  QTest::mouseClick(editor.LoadButton, Qt::LeftButton);
  QTest::mouseClick(editor.SaveButton, Qt::LeftButton);
  QTest::mouseClick(editor.CurrentConfigResetButton, Qt::LeftButton);
  EXPECT_EQ(fMessages, QStringList(3, QStringLiteral("Close Editor First")));
  EXPECT_EQ(Read(s + "/Editor.ini"), "E1");
  EXPECT_EQ(Read(s + "/Profiles/Editor/Old/Editor.ini"), "OLD");
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Orlenta Quobbin"));

  // Other pages work meanwhile.
  fMessages.clear();
  auto& velora = Page("Velora");
  TypeName(velora, QStringLiteral("Show"));
  QTest::mouseClick(velora.SaveButton, Qt::LeftButton);
  EXPECT_TRUE(fMessages.isEmpty());
  EXPECT_EQ(Read(s + "/Profiles/Velora/Show/Velora.ini"), "V1");

  // Delete is never refused.
  QTest::mouseClick(editor.DeleteButton, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(s + "/Profiles/Editor/Old"));

  running.kill();
  running.waitForFinished();
  fMessages.clear();
  QTest::mouseClick(editor.CurrentConfigResetButton, Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(s + "/Editor.ini"));
}

TEST_F(QuobbinProfiles, ListsAndCaptionsSurviveARestart) {
  Write(SettingsFolder() + "/Velora.ini", "V");
  fForm->show();
  auto& velora = Page("Velora");
  TypeName(velora, QStringLiteral("Party"));
  QTest::mouseClick(velora.SaveButton, Qt::LeftButton);
  fForm->close();
  fForm = std::make_unique<TQuobbinForm>();
  fForm->show();
  EXPECT_EQ(Page("Velora").ComboBox->Items(), QStringList{QStringLiteral("Party")});
  EXPECT_EQ(Page("Velora").GroupBox->title(), QStringLiteral("Current Profile: Party"));
}

}  // namespace
