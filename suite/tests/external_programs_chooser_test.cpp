#include "suite/external_programs.h"

#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ExternalProgramsChooser, FirstUseAndAChosenProgram) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  std::array<std::unique_ptr<QAction>, 9> entries;
  {
    TExternalProgramsChooserForm form;
    for (size_t i = 0; i < 9; ++i) {
      entries[i] = std::make_unique<QAction>(QString::number(i + 1) + u'.');
      form.OpenWithProgram[i] = entries[i].get();
    }
    EXPECT_EQ(form.StringGrid1->Cells(0, 0), QStringLiteral("Program Name"));
    EXPECT_EQ(form.StringGrid1->Cells(0, 9), QStringLiteral("9."));
    ASSERT_TRUE(form.StringGrid1->SelectCell(1, 3));
    form.ProgramPathEdit->SetText(QStringLiteral("/opt/tools/Paint"));
    form.ProgramParametersEdit->SetText(QStringLiteral("-p"));
    form.ChangeButtonClick();
    form.StringGrid1->SetCells(0, 5, QStringLiteral("&5."));  // an access key keeps the bare label
    form.show();
    form.ApplyButtonClick();
  }
  EXPECT_EQ(entries[2]->text(), QStringLiteral("Paint"));
  EXPECT_TRUE(entries[2]->isEnabled());
  for (size_t i : {0u, 1u, 4u, 8u}) EXPECT_FALSE(entries[i]->isEnabled()) << i;
  QFile file(SettingsFile(ExternalProgramConfigsFileName));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 33);
  EXPECT_EQ(lines[5], "Paint\r");
  // A later chooser (another program) reads the same file.
  TExternalProgramsChooserForm again;
  EXPECT_EQ(again.StringGrid1->Cells(1, 3), QStringLiteral("/opt/tools/Paint"));
  again.ClearAllButtonClick();
  EXPECT_TRUE(again.StringGrid1->Cells(1, 3).isEmpty());
  EXPECT_EQ(again.StringGrid1->Cells(0, 3), QStringLiteral("3."));
  qunsetenv("XDG_CONFIG_HOME");
}

TEST(ExternalProgramsChooser, FileWithFewerColumnsOrDamagedCountsIsReadSafely) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  QDir().mkpath(SettingsFolder());
  const auto write = [](const QByteArray& Text) {
    QFile file(SettingsFile(ExternalProgramConfigsFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
  };
  TMessageRecorder boxes;
  write("2\r\n3\r\nProgram Name\r\nTool\r\n");
  {
    TExternalProgramsChooserForm form;
    EXPECT_EQ(form.StringGrid1->ColCount(), 3);
    EXPECT_EQ(form.StringGrid1->RowCount(), 10);
    EXPECT_EQ(form.StringGrid1->Cells(0, 1), QStringLiteral("Tool"));
    EXPECT_TRUE(form.StringGrid1->Cells(2, 9).isEmpty());
    EXPECT_FALSE(form.RunEntry(1, QStringLiteral("/tmp/x.jpg")));  // no program in the row
  }
  ASSERT_EQ(boxes.Messages.size(), 1);
  EXPECT_TRUE(boxes.Messages[0].contains(QStringLiteral("no program is set")));
  boxes.Messages.clear();
  write("999999\r\n999999\r\n");
  TExternalProgramsChooserForm form;
  ASSERT_EQ(boxes.Messages.size(), 1);
  EXPECT_TRUE(boxes.Messages[0].contains(QStringLiteral("is damaged"))) << boxes.Messages[0].toStdString();
  EXPECT_EQ(form.StringGrid1->Cells(0, 9), QStringLiteral("9."));
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
