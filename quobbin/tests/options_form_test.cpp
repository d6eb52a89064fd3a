#include "quobbin/options_form.h"

#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/storage/app_storage.h"
#include "quobbin/quobbin_form.h"
#include "suite/suite_folders.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include "platform/widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(QuobbinOptions, StoredStyleIsAppliedAtStartAndWrittenOnClose) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  QDir().mkpath(SettingsFolder());
  {
    TAppIniFileStorage ini(SettingsFile(QStringLiteral("Quobbin.ini")));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), 3));
  }
  {
    // The program block's order: the main window, then the options window,
    // whose making applies the stored style.
    TQuobbinForm form;
    TOptionsForm options(&form);
    EXPECT_EQ(form.OptionsForm, &options);
    EXPECT_EQ(options.StyleComboBox->ItemIndex(), 3);
    EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 Dark"));
    options.StyleComboBox->SetItemIndex(5);
    options.reject();  // closing writes the index, whatever the button
  }
  TAppIniFileStorage ini(SettingsFile(QStringLiteral("Quobbin.ini")));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), -1), 5);
  TStyleManager::TrySetStyle(QStringLiteral("Windows"), false);
  qunsetenv("XDG_CONFIG_HOME");
}

TEST(QuobbinOptions, ChangingTheStyleAsksForARestart) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  TMessageRecorder boxes(mrCancel);
  TQuobbinForm form;
  TOptionsForm options(&form);
  const QString ini = SettingsFile(QStringLiteral("Quobbin.ini"));
  options.show();
  const QString before = TStyleManager::ActiveStyleName();
  options.StyleComboBox->SetItemIndex(2);
  options.StyleComboBoxChange();
  EXPECT_EQ(boxes.Messages, QStringList{QStringLiteral("\n\rQuobbin restart required, close Quobbin now?")});
  EXPECT_TRUE(options.isVisible());  // Cancel: nothing else happens
  EXPECT_FALSE(QFile::exists(ini));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), before);  // applies only at the next start
  boxes.Answer = mrOk;
  options.StyleComboBoxChange();
  EXPECT_FALSE(options.isVisible());
  TAppIniFileStorage stored(ini);
  EXPECT_EQ(stored.ReadInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), -1), 2);
  qunsetenv("XDG_CONFIG_HOME");
}

TEST(QuobbinProgram, SecondStartEndsAndLeavesTheFirstRunning) {
  QTemporaryDir home, runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(QUOBBIN_EXE), {});
  ASSERT_TRUE(first.waitForStarted());
  // The socket appears once the first instance holds the guard.
  const QString socket = runtime.filePath(QStringLiteral("{DD6F67A5-BA1B-47C4-BB08-B1AC3A1681A3}+Quobbin_x64.socket"));
  while (!QFile::exists(socket) && first.state() == QProcess::Running) first.waitForFinished(50);
  ASSERT_TRUE(QFile::exists(socket));
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(QUOBBIN_EXE), {});
  ASSERT_TRUE(second.waitForFinished(-1));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  first.waitForFinished(-1);
}

}  // namespace
