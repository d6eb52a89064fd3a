#include "quobbin/options_form.h"

#include "platform/widgets/base/styles.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/storage/app_storage.h"
#include "quobbin/quobbin_form.h"
#include "suite/suite_folders.h"

#include <gtest/gtest.h>

#include <QDir>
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
    TQuobbinForm form;
    TOptionsForm options(&form);
    form.OptionsForm = &options;
    EXPECT_EQ(options.StyleComboBox->ItemIndex(), 3);
    form.SetStyle();
    EXPECT_EQ(TStyleManager::ActiveStyleName(), QStringLiteral("Windows10 Dark"));
    options.StyleComboBox->SetItemIndex(5);
    options.reject();  // closing writes the index, whatever the button
  }
  TAppIniFileStorage ini(SettingsFile(QStringLiteral("Quobbin.ini")));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Quobbin Options"), QStringLiteral("StyleComboBox_ItemIndex"), -1), 5);
  TStyleManager::TrySetStyle(QStringLiteral("Windows"), false);
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
