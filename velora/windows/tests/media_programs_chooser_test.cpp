// The media programs chooser and its VeloraProgramConfigs.ini.
#include "velora/windows/media_programs_chooser.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "platform/widgets/controls/edits.h"
#include "platform/widgets/controls/string_grid.h"
#include "suite/grid_file.h"
#include "suite/suite_folders.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

class MediaPrograms : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("XDG_CONFIG_HOME", fHome.path().toLocal8Bit()); }
  void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
  QString File() const { return SettingsFile(VeloraProgramConfigsFileName); }
  QByteArray Bytes() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(File()).path());
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
  }
  QTemporaryDir fHome;
};

TEST_F(MediaPrograms, FirstStartShowsTheTypesAndClosingWritesTheGrid) {
  TMultimediaProgramsChooserForm form;
  EXPECT_EQ(form.StringGrid1->Cells(0, 0), QStringLiteral("File Type"));
  EXPECT_EQ(form.StringGrid1->Cells(2, 0), QStringLiteral("Parameters"));
  for (int r = 1; r < 30; ++r) EXPECT_EQ(form.StringGrid1->Cells(0, r), DefaultMediaFileTypes()[r - 1]);
  EXPECT_EQ(form.StringGrid1->Cells(0, 3), QStringLiteral(".m2v"));
  EXPECT_EQ(form.StringGrid1->Cells(0, 23), QStringLiteral(".m2v"));
  EXPECT_EQ(form.RowOf(QStringLiteral(".M2V")), 3);
  EXPECT_EQ(form.RowOf(QStringLiteral(".jpg")), -1);
  form.reject();
  EXPECT_EQ(Bytes().count("\r\n"), 92);
  TGridText grid;
  const QByteArray bytes = Bytes();
  ASSERT_TRUE(ParseGridText(std::vector<uint8_t>(bytes.begin(), bytes.end()), grid));
  EXPECT_EQ(grid.ColCount, 3);
  EXPECT_EQ(grid.RowCount, 30);
  EXPECT_EQ(grid.Cell(0, 29), QStringLiteral(".xspf"));
}

TEST_F(MediaPrograms, ChangeNeedsAPathChangeToAllDoesNot) {
  TMultimediaProgramsChooserForm form;
  form.StringGrid1->setCurrentCell(4, 1);
  form.Edit1->SetText(QStringLiteral("/usr/bin/mpv"));
  form.Edit2->SetText(QStringLiteral("--fs"));
  QTest::mouseClick(form.ChangeButton, Qt::LeftButton);
  EXPECT_EQ(form.StringGrid1->Cells(1, 4), QStringLiteral("/usr/bin/mpv"));
  EXPECT_EQ(form.StringGrid1->Cells(2, 4), QStringLiteral("--fs"));
  form.StringGrid1->setCurrentCell(5, 1);
  form.StringGrid1->setCurrentCell(4, 1);  // selecting a row fills the edits
  EXPECT_EQ(form.Edit1->Text(), QStringLiteral("/usr/bin/mpv"));

  form.Edit1->SetText(String());
  form.StringGrid1->setCurrentCell(6, 1);
  form.Edit1->SetText(String());
  QTest::mouseClick(form.ChangeButton, Qt::LeftButton);
  EXPECT_EQ(form.StringGrid1->Cells(1, 4), QStringLiteral("/usr/bin/mpv"));
  QTest::mouseClick(form.ChangetoAllButton, Qt::LeftButton);
  for (int r = 1; r < 30; ++r) EXPECT_TRUE(form.StringGrid1->Cells(1, r).isEmpty()) << r;
}

TEST_F(MediaPrograms, AFileWithoutHeadersGetsTheDefaultTypesAndKeepsItsPaths) {
  QByteArray text = "3\r\n30\r\n";
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 30; ++r) text += (c == 1 && r == 2 ? QByteArray("/opt/player") : QByteArray()) + "\r\n";
  Write(text);
  TMultimediaProgramsChooserForm form;
  EXPECT_EQ(form.StringGrid1->Cells(0, 1), QStringLiteral(".mpg"));
  EXPECT_EQ(form.StringGrid1->Cells(1, 2), QStringLiteral("/opt/player"));
}

TEST_F(MediaPrograms, ABrokenFileIsReportedAndKeptUntilApply) {
  Write("three\r\nrows\r\n");
  TMessageRecorder messages;
  {
    TMultimediaProgramsChooserForm form;
    ASSERT_EQ(messages.Messages.size(), 1);
    EXPECT_TRUE(messages.Messages.first().contains(VeloraProgramConfigsFileName)) << (messages.Messages.first()).toStdString();
    EXPECT_EQ(form.StringGrid1->Cells(0, 1), QStringLiteral(".mpg"));
    form.reject();
    EXPECT_EQ(Bytes(), QByteArray("three\r\nrows\r\n"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(Bytes().count("\r\n"), 92);
}

}  // namespace
