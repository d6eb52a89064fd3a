// The built Quobbin started as a user starts it, on a settings folder of the
// test's own, and used through its windows.
#include "platform/widgets/storage/app_storage.h"
#include "testsupport/settings_files.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Exe = QStringLiteral(QUOBBIN_EXE);

class QuobbinRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(Settings());
  }
  QString Settings() const { return fRun->SettingsFolder(); }
  static void Write(const QString& Path, const QByteArray& Data) { settings_files::Write(Path, Data); }
  static QByteArray Read(const QString& Path) { return settings_files::Read(Path); }
  static QString ContainsAll(const QStringList& Messages, const QStringList& Parts) {
    for (const QString& m : Messages) {
      bool all = true;
      for (const QString& p : Parts) all = all && m.contains(p);
      if (all) return m;
    }
    return QString();
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
};

TEST_F(QuobbinRun, StoredStyleIsAppliedAtStart) {
  {
    TAppIniFileStorage ini(Settings() + QStringLiteral("/Quobbin.ini"));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), 3));
  }
  const QStringList log = fRun->Run(Exe, {}, {QStringLiteral("print\tStyleComboBox\tcurrentText"), QStringLiteral("style"),
                                              QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("StyleComboBox.currentText")), QStringLiteral("Windows10 Dark"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("style")), QStringLiteral("Windows10 Dark"));
}

TEST_F(QuobbinRun, NameOfSpacesOnlyIsRefused) {
  Write(Settings() + QStringLiteral("/Editor.ini"), "E");
  const QStringList log = fRun->Run(Exe, {},
                                    {QStringLiteral("type\tEditorEdit\t   "), QStringLiteral("click\tEditorSaveButton"),
                                     QStringLiteral("print\tEditorComboBox\titems"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << log.join(u'\n').toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("cannot be a profile name: it is blank"))) << messages[0].toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("EditorComboBox.items")), QString());
  EXPECT_TRUE(QDir(Settings() + QStringLiteral("/Profiles/Editor")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(QuobbinRun, DamagedSettingsFileStillOffersTheProfilesOnDisk) {
  Write(Settings() + QStringLiteral("/Editor.ini"), "E");
  fRun->Run(Exe, {}, {QStringLiteral("type\tEditorEdit\tWork"), QStringLiteral("click\tEditorSaveButton"), QStringLiteral("quit")},
            QStringLiteral("save"));
  ASSERT_EQ(Read(Settings() + QStringLiteral("/Profiles/Editor/Work/Editor.ini")), "E");
  // A sound file keeps its own lists: a folder put there by hand is not one.
  QDir().mkpath(Settings() + QStringLiteral("/Profiles/Editor/Extra"));
  const QStringList sound = fRun->Run(Exe, {}, {QStringLiteral("print\tEditorComboBox\titems"), QStringLiteral("quit")},
                                      QStringLiteral("sound"));
  EXPECT_EQ(TProgramRun::Value(sound, QStringLiteral("EditorComboBox.items")), QStringLiteral("Work"));
  EXPECT_TRUE(TProgramRun::Messages(sound).isEmpty()) << sound.join(u'\n').toStdString();

  Write(Settings() + QStringLiteral("/Quobbin.ini"), QByteArray("\xFF\xFE\x00\xD8garbage\x01\x02", 14));
  const QStringList log = fRun->Run(Exe, {}, {QStringLiteral("print\tEditorComboBox\titems"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("EditorComboBox.items")), QStringLiteral("Extra|Work"));
  EXPECT_FALSE(ContainsAll(TProgramRun::Messages(log), {QStringLiteral("Quobbin.ini cannot be read as Quobbin's settings"),
                                                        QStringLiteral("Editor: Extra, Editor: Work")})
                   .isEmpty())
      << log.join(u'\n').toStdString();
}

TEST_F(QuobbinRun, SettingsFolderThatCannotBeWrittenSaysWhatFailedAndWhy) {
  const QString s = Settings();
  Write(s + QStringLiteral("/Editor.ini"), "LIVE");
  fRun->Run(Exe, {},
            {QStringLiteral("type\tEditorEdit\tWork"), QStringLiteral("click\tEditorSaveButton"),
             QStringLiteral("type\tEditorEdit\tHome"), QStringLiteral("click\tEditorSaveButton"), QStringLiteral("quit")},
            QStringLiteral("save"));
  Write(s + QStringLiteral("/Profiles/Editor/Work/Editor.ini"), "SAVED");
  const QByteArray ini = Read(s + QStringLiteral("/Quobbin.ini"));
  ASSERT_NE(ini, "<missing>");
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
  for (const QString& folder : {s, s + QStringLiteral("/Profiles/Editor"), s + QStringLiteral("/Profiles/Editor/Work")})
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly));
  fRun->Unprivileged = true;
  const QStringList log = fRun->Run(
      Exe, {},
      {QStringLiteral("choose\tEditorComboBox\tWork"), QStringLiteral("click\tEditorLoadButton"),
       QStringLiteral("print\tEditorGroupBox\ttitle"), QStringLiteral("answer\tYes"), QStringLiteral("click\tEditorDeleteButton"),
       QStringLiteral("print\tEditorComboBox\titems"), QStringLiteral("type\tEditorEdit\tNew"),  // after the chosen name
       QStringLiteral("click\tEditorSaveButton"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  const QString all = log.join(u'\n');
  if (::geteuid() != 0 && QFileInfo(s).isWritable()) GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_FALSE(ContainsAll(messages, {QStringLiteral("the profile Work was not loaded"), QStringLiteral("permission denied")}).isEmpty())
      << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("EditorGroupBox.title")), QStringLiteral("Current Profile: Home"));
  EXPECT_FALSE(ContainsAll(messages, {QStringLiteral("the profile Work was not deleted"), QStringLiteral("permission denied")}).isEmpty())
      << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("EditorComboBox.items")), QStringLiteral("Work|Home"));
  EXPECT_FALSE(ContainsAll(messages, {QStringLiteral("the profile WorkNew was not saved: cannot make the folder"),
                                      QStringLiteral("permission denied")})
                   .isEmpty())
      << all.toStdString();
  EXPECT_FALSE(ContainsAll(messages, {QStringLiteral("profile lists were not saved"), QStringLiteral("Quobbin.ini"), QStringLiteral("permission denied")}).isEmpty()) << all.toStdString();
  // Nothing on disk changed.
  EXPECT_EQ(Read(s + QStringLiteral("/Editor.ini")), "LIVE");
  EXPECT_EQ(Read(s + QStringLiteral("/Profiles/Editor/Work/Editor.ini")), "SAVED");
  EXPECT_EQ(Read(s + QStringLiteral("/Quobbin.ini")), ini);
  for (const QString& folder : {s, s + QStringLiteral("/Profiles/Editor"), s + QStringLiteral("/Profiles/Editor/Work")})
    QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
}

}  // namespace

namespace {

// A copy a killed save of ours left in the settings folder is gone once the
// program has started.
TEST_F(QuobbinRun, StaleSaveCopiesInTheSettingsFolderAreRemovedAtStart) {
  const QString stale = Settings() + QStringLiteral("/.Quobbin.ini.Xyz789.ie-part");
  Write(stale, "left by a killed save");
  fRun->Run(Exe, {}, {QStringLiteral("quit")});
  EXPECT_FALSE(QFile::exists(stale));
}

}  // namespace
