// The built Viewer handing its selection to the suite's programs and to the
// external programs, from a program folder of the test's own, and opening
// its help and the maker's pages.
#include "platform/rtl/tests/qstring_printer.h"
#include "suite/grid_file.h"
#include "testsupport/program_run.h"
#include "viewer/tests/viewer_run_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <unistd.h>

namespace {

const QString BuiltViewer = QStringLiteral(VIEWER_EXE);

class ViewerHandOverProgram : public ViewerRunTest {
 protected:
  void SetUp() override {
    ViewerRunTest::SetUp();
    if (HasFatalFailure()) return;
    MakePhotos({{"a.jpg", 40, 30}}, Qt::darkRed);
    // The program folder: the Viewer (a link to the built one, or a copy)
    // and only the suite programs a test puts beside it.
    Bin = fHome.filePath(QStringLiteral("bin"));
    QDir().mkpath(Bin);
    Exe = Bin + QStringLiteral("/Viewer");
    if (::link(QFile::encodeName(BuiltViewer).constData(), QFile::encodeName(Exe).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(BuiltViewer, Exe));
    }
  }
  // A stand-in for a program: a script that notes its arguments in a file
  // named after it in the home.
  void FakeProgram(const QString& Folder, const QString& Name, int Exit = 0) const {
    QFile f(Folder + u'/' + Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1/%2-started'\nexit %3\n").arg(fHome.path(), Name).arg(Exit).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // What the stand-in was started with; "<not started>" after a few seconds.
  QString Started(const QString& Name) const {
    QElapsedTimer t;
    t.start();
    QFile f(fHome.filePath(Name + QStringLiteral("-started")));
    while (!f.exists() && t.elapsed() < 10000) QThread::msleep(50);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<not started>");
    return QString::fromUtf8(f.readAll()).trimmed();
  }
  QStringList Run(const QStringList& Script) { return RunOn(Exe, Photos + QStringLiteral("/a.jpg"), Script); }

  QString Bin, Exe;
};

// Only the programs beside the Viewer are offered; the one that is there
// gets the selection through its hand-over list.
TEST_F(ViewerHandOverProgram, ProgramsThatAreMissingAreHiddenAndTheOneThereGetsTheSelection) {
  FakeProgram(Bin, QStringLiteral("Editor"));
  const QStringList shown{"Editor1", "EditorButton1", "ToolButton7"};
  const QStringList hidden{"Velora1", "VeloraButton1", "FileSearch1", "FileSearch2", "TesselineViewer1"};
  QStringList script;
  for (const QString& name : shown + hidden) script << QStringLiteral("print\tMainForm1/") + name + QStringLiteral("\tvisible");
  // Ctrl+F would start Search, which is not there: nothing happens.
  script << QStringLiteral("press\tVirtualExplorerListview1\tCtrl+F") << QStringLiteral("press\tVirtualExplorerListview1\tCtrl+E");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  for (const QString& name : shown)
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1/") + name + QStringLiteral(".visible")), QStringLiteral("true"))
        << name.toStdString() << "\n" << all;
  for (const QString& name : hidden)
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1/") + name + QStringLiteral(".visible")), QStringLiteral("false"))
        << name.toStdString() << "\n" << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  EXPECT_EQ(Started(QStringLiteral("Editor")), QString());
  // The hand-over list: UTF-16 with its mark, the selected photo.
  QFile list(fRun->SettingsFolder() + QStringLiteral("/EditorFiles.txt"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const QByteArray bytes = list.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
            Photos + QStringLiteral("/a.jpg\r\n"));
}

// File > Open With: the entries the chooser named come back at the next
// start, and Alt+1 gives the selected photo to the program of row 1.
TEST_F(ViewerHandOverProgram, OpenWithGivesThePhotoToTheChosenProgram) {
  FakeProgram(fHome.path(), QStringLiteral("copier"));
  TGridText grid;
  grid.ColCount = 3;
  grid.RowCount = 10;
  grid.Cells.resize(30);
  grid.Cells[0 * 10 + 1] = QStringLiteral("Copier");
  grid.Cells[1 * 10 + 1] = fHome.filePath(QStringLiteral("copier"));
  grid.Cells[2 * 10 + 1] = QStringLiteral("--from-viewer");
  const std::vector<uint8_t> bytes = FormatGridText(grid);
  QFile f(fRun->SettingsFolder() + QStringLiteral("/ExternalProgramConfigs.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  f.close();
  QFile ini(fRun->SettingsFolder() + QStringLiteral("/Viewer.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[ViewerOptions]\nOpenWithProgram1_Caption=Copier\nOpenWithProgram1_Enabled=TRUE\n");
  ini.close();
  const QStringList log = Run({QStringLiteral("print\tOpenWith1\titems"), QStringLiteral("print\tOpenWithProgram2\tenabled"),
                               QStringLiteral("press\tVirtualExplorerListview1\tAlt+1")});
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("OpenWith1.items")),
            QStringLiteral("Copier|2.|3.|4.|5.|6.|7.|8.|9.|-|Choose Programs"))
      << all;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("OpenWithProgram2.enabled")), QStringLiteral("false")) << all;
  EXPECT_EQ(Started(QStringLiteral("copier")), QStringLiteral("--from-viewer ") + Photos + QStringLiteral("/a.jpg")) << all;
}

// F1 opens the help file beside the program when there is one, else the
// help page; the update check and Quobbin are in the menus, and the
// dialogs' F1 is the same help.
TEST_F(ViewerHandOverProgram, HelpUpdatesAndQuobbinFromTheMenus) {
  const QStringList log =
      Run({QStringLiteral("print\tHelp1\titems"), QStringLiteral("press\tVirtualExplorerListview1\tF1"),
           QStringLiteral("click\tMainForm1/CheckforUpdates1"), QStringLiteral("answer\tNo"),
           QStringLiteral("click\tMainForm1/Quobbin1"), QStringLiteral("wait\t300"), QStringLiteral("print\tMainForm1\tvisible"),
           QStringLiteral("click\tMainForm1/SetImageInfo1"), QStringLiteral("until\tSetImageInfoForm\tvisible\ttrue"),
           QStringLiteral("print\tSetImageInfoForm/HintLabel\ttext"), QStringLiteral("press\tSetImageInfoForm\tF1"),
           QStringLiteral("close\tSetImageInfoForm")});
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Help1.items")),
            QStringLiteral("Viewer Help|Check for Updates..|Follow us on Facebook|Follow us on Twitter|-|About"))
      << all;
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("opened")),
            (QStringList{"https://www.orlenta.com/help/", "https://www.orlenta.com/update/?v=6.19",
                         "https://www.orlenta.com/help/"}))
      << all;
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("Start Quobbin and close Viewer?")}) << all;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1.visible")), QStringLiteral("true")) << all;
  // The set image info window says what an empty cell does.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SetImageInfoForm/HintLabel.text")),
            QStringLiteral("An empty cell leaves that value as it is in every file. Type <clear> into a cell to remove that "
                           "value from every file."))
      << all;

  // With the help file beside the program, F1 opens it.
  QFile chm(Bin + QStringLiteral("/Viewer.chm"));
  ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
  chm.close();
  const QStringList again = Run({QStringLiteral("press\tVirtualExplorerListview1\tF1")});
  EXPECT_EQ(TProgramRun::Values(again, QStringLiteral("opened")), QStringList{Bin + QStringLiteral("/Viewer.chm")})
      << again.join(u'\n').toStdString();
}

// Help on a desktop that has no web browser: the user is told so, not only
// a terminal; where the desktop opens the page, nothing is said. The
// desktop's opener is a stand-in that ends as xdg-open does.
TEST_F(ViewerHandOverProgram, SaysWhenNoBrowserCanBeStarted) {
  const QString desktop = fHome.filePath(QStringLiteral("desktop"));
  QDir().mkpath(desktop);
  fRun->Variables[QStringLiteral("PATH")] = desktop + u':' + qEnvironmentVariable("PATH");
  fRun->Variables[QStringLiteral("ORLENTA_TEST_DESKTOP")] = QStringLiteral("1");
  const struct {
    int Exit;  // 3: "no method available for opening"
    QStringList Messages;
  } cases[] = {
      {3, {QStringLiteral("\\n\\rSorry, no web browser could be started to open https://www.orlenta.com/help/.")}},
      {0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Exit);
    QFile::remove(fHome.filePath(QStringLiteral("xdg-open-started")));
    FakeProgram(desktop, QStringLiteral("xdg-open"), c.Exit);
    QStringList script{QStringLiteral("press\tVirtualExplorerListview1\tF1")};
    if (c.Exit != 0) script << QStringLiteral("untillogged\tmessage=");
    const QStringList log = Run(script);
    EXPECT_EQ(Started(QStringLiteral("xdg-open")), QStringLiteral("https://www.orlenta.com/help/")) << log.join(u'\n').toStdString();
    EXPECT_EQ(TProgramRun::Messages(log), c.Messages) << log.join(u'\n').toStdString();
  }
}

}  // namespace
