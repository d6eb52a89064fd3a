// Portable start and end on a temporary program folder: what exists after.
#include "suite/portable_mode.h"
#include "platform/widgets/dialogs.h"
#include "suite/program_start.h"

#include "testsupport/settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

namespace {

class PortableMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fRoot.isValid());
    fFolders.ProgramFolder = fRoot.filePath(QStringLiteral("program"));
    fFolders.SettingsFolder = fRoot.filePath(QStringLiteral("config/Orlenta Viewer"));
    QDir().mkpath(fFolders.ProgramFolder);
  }
  static void Write(const QString& Path, const QByteArray& Data) { settings_files::Write(Path, Data); }
  static QByteArray Read(const QString& Path) { return settings_files::Read(Path); }
  QString Prog(const QString& Name) const { return QDir(fFolders.ProgramFolder).filePath(Name); }
  QString Sett(const QString& Name) const { return QDir(fFolders.SettingsFolder).filePath(Name); }
  QStringList Files(const QString& Folder) const { return QDir(Folder).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir fRoot;
  TPortableFolders fFolders;
};

TEST_F(PortableMode, StartAndEndCarryTheSettingsThroughTheProgramFolder) {
  Write(Prog(QStringLiteral("TesselineViewer.ini")), "portable ini");
  Write(Prog(QStringLiteral("Viewer.ini")), "viewer");
  Write(Prog(QStringLiteral("readme.txt")), "not a settings file");
  String error;
  ASSERT_TRUE(PortableCopyIn(fFolders, true, false, &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));
  EXPECT_EQ(Files(fFolders.SettingsFolder), (QStringList{QStringLiteral("TesselineViewer.ini"), QStringLiteral("Viewer.ini")}));

  // The run changes its settings and another program left a file of its own.
  Write(Sett(QStringLiteral("TesselineViewer.ini")), "changed ini");
  Write(Sett(QStringLiteral("ExternalProgramConfigs.ini")), "not one of the nine");
  EXPECT_TRUE(PortableCopyBackApplies(fFolders, {QStringLiteral("/portable")}));
  ASSERT_TRUE(PortableCopyBack(fFolders, false, &error)) << error.toStdString();

  EXPECT_EQ(Read(Prog(QStringLiteral("TesselineViewer.ini"))), "changed ini");
  EXPECT_EQ(Read(Prog(QStringLiteral("Viewer.ini"))), "viewer");
  EXPECT_EQ(Read(Prog(QStringLiteral("readme.txt"))), "not a settings file");
  EXPECT_FALSE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));
  // Only the suite's copied files go; what it did not copy stays.
  EXPECT_EQ(Files(fFolders.SettingsFolder), QStringList{QStringLiteral("ExternalProgramConfigs.ini")});
}

TEST_F(PortableMode, AnotherSuiteProgramRunningKeepsTheFolders) {
  Write(Prog(QStringLiteral("Editor.ini")), "portable editor");
  Write(Sett(QStringLiteral("Editor.ini")), "in use by the running editor");
  String error;
  EXPECT_FALSE(PortableCopyIn(fFolders, true, true, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));
  EXPECT_EQ(Read(Sett(QStringLiteral("Editor.ini"))), "in use by the running editor");
  ASSERT_TRUE(PortableCopyBack(fFolders, true, &error));
  EXPECT_EQ(Read(Prog(QStringLiteral("Editor.ini"))), "in use by the running editor");
  EXPECT_TRUE(QFileInfo::exists(Sett(QStringLiteral("Editor.ini"))));
  EXPECT_TRUE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));
}

TEST_F(PortableMode, PlainStartBesideTheMarkerWorksOnThePortableCopies) {
  Write(Prog(QStringLiteral("Portable.txt")), "Started as portable");
  Write(Prog(QStringLiteral("TesselineViewer.ini")), "portable ini");
  // Settings folder empty, as the last portable run left it.
  String error;
  EXPECT_TRUE(PortableCopyIn(fFolders, false, false, &error)) << error.toStdString();
  EXPECT_EQ(Read(Sett(QStringLiteral("TesselineViewer.ini"))), "portable ini");
  EXPECT_TRUE(PortableCopyBackApplies(fFolders, {}));
  ASSERT_TRUE(PortableCopyBack(fFolders, false, &error));
  EXPECT_EQ(Read(Prog(QStringLiteral("TesselineViewer.ini"))), "portable ini");
}

TEST_F(PortableMode, PlainStartWithoutMarkerDoesNothing) {
  Write(Prog(QStringLiteral("TesselineViewer.ini")), "portable ini");
  String error;
  EXPECT_FALSE(PortableCopyIn(fFolders, false, false, &error));
  EXPECT_FALSE(QFileInfo::exists(Sett(QStringLiteral("TesselineViewer.ini"))));
  EXPECT_FALSE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));
  EXPECT_FALSE(PortableCopyBackApplies(fFolders, {QStringLiteral("/portable"), QStringLiteral("/x.jpg")}));
}

TEST_F(PortableMode, FailedCopyBackRemovesNothing) {
  Write(Prog(QStringLiteral("Portable.txt")), "Started as portable");
  Write(Sett(QStringLiteral("Search.ini")), "search");
  // A folder where the copy must land cannot be replaced by a file.
  QDir().mkpath(Prog(QStringLiteral("Search.ini")));
  String error;
  EXPECT_FALSE(PortableCopyBack(fFolders, false, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("\n\rSorry, failed to copy settings"))) << error.toStdString();
  EXPECT_EQ(Read(Sett(QStringLiteral("Search.ini"))), "search");
  EXPECT_TRUE(QFileInfo::exists(Prog(QStringLiteral("Portable.txt"))));

  // The program's end says it once, in the same words.
  QStringList shown;
  TDialogHandler handler;
  handler.Message = [&](const TMessageRequest& Request) {
    shown << Request.Text;
    return mrOk;
  };
  {
    TScopedDialogHandler scoped(handler);
    EndPortableRun(fFolders, {QStringLiteral("/portable")}, {});
  }
  EXPECT_EQ(shown, QStringList{error});
}

TEST_F(PortableMode, EmptyOrRootFoldersAreRefused) {
  const std::pair<QString, QString> cases[] = {
      {QString(), QStringLiteral("/tmp/x")}, {QStringLiteral("/"), QStringLiteral("/tmp/x")},
      {QStringLiteral("/tmp/x"), QStringLiteral("  ")}, {QStringLiteral("/tmp/x"), QStringLiteral("/")},
      {QStringLiteral("relative"), QStringLiteral("/tmp/x")}, {QStringLiteral("/tmp/x"), QStringLiteral("//")}};
  for (const auto& [program, settings] : cases) {
    String error;
    EXPECT_FALSE(PortableCopyBack({program, settings}, false, &error)) << program.toStdString() << settings.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("\n\rSorry, portable mode refuses the folder"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(PortableCopyIn({program, settings}, true, false, &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
