// The built Velora as a user starts it: offscreen, a settings folder of its
// own, a folder of small photos, a script of clicks and keys.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"
#include "suite/external_programs.h"
#include "suite/grid_file.h"
#include "velora/core/velora_options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

const QString Exe = QStringLiteral(VELORA_EXE);

class VeloraProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    Photos = fHome.filePath("photos");
    QDir().mkpath(Photos);
    QDir().mkpath(fRun->SettingsFolder());
    ASSERT_TRUE(RunTool("convert", {"-size", "64x48", "xc:#225588", Photos + "/a.jpg"}).Ok());
    ASSERT_TRUE(RunTool("convert", {"-size", "64x48", "xc:#885522", Photos + "/c.jpg"}).Ok());
    ASSERT_TRUE(RunTool("convert", {"-size", "60x30", "xc:#228855", Photos + "/d.jpg"}).Ok());
    // A photo's start and then nothing: it cannot be decoded.
    QFile broken(Photos + "/b_broken.jpg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB", 22);
  }
  QString Settings(const QString& Name) const { return fRun->SettingsFolder() + u'/' + Name; }
  QByteArray Read(const QString& Path) const {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A Velora.ini whose show waits one second between slides.
  void WriteQuickOptions(const QString& OverlayMask = QString()) {
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    if (!OverlayMask.isEmpty()) {
      options.SetBool("SetImageInfo_Checked", true);
      options.SetText("ImageInfoMask_Text", OverlayMask);
    }
    options.SetInt("ShowPause_Value", 1);
    options.SetInt("Delay_Value", 5);
    options.SetBool("LaunchAsMaxiMized_Checked", false);
    String error;
    ASSERT_TRUE(options.Save(error)) << error.toStdString();
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
  QString Photos;
};

TEST_F(VeloraProgram, PlaysAFolderSkipsABrokenFileAndPausesStepsAndStops) {
  WriteQuickOptions("<File Name> (<Position>)");
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg",
       // The broken file is passed over with its name in the status bar.
       "until\tVeloraForm\tShownImage\t" + Photos + "/c.jpg", "print\tSkippedPanel\ttext",
       "print\tVeloraForm\twindowTitle", "print\tVeloraForm\tImageInfoText",
       // Paused: the picture stays.
       "click\tAuto", "wait\t2500", "print\tVeloraForm\tShownImage",
       // One step on by hand.
       "click\tNextImage1", "until\tVeloraForm\tShownImage\t" + Photos + "/d.jpg", "print\tVeloraForm\twindowTitle",
       "click\tStopShow1", "print\tStartShow1\tenabled", "print\tStopShow1\tenabled", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_TRUE(TProgramRun::Value(log, "SkippedPanel.text").startsWith("Cannot show b_broken.jpg: ")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.windowTitle"), "Orlenta Velora - (64 x 48) - (3 / 4)") << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.ShownImage"), Photos + "/c.jpg") << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.ImageInfoText"), "c (3 / 4)") << all;
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.windowTitle").value(1), "Orlenta Velora - (60 x 30) - (4 / 4)");
  EXPECT_EQ(TProgramRun::Value(log, "StartShow1.enabled"), "true");
  EXPECT_EQ(TProgramRun::Value(log, "StopShow1.enabled"), "false");
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  // The options are kept at the end, the folder among them.
  TVeloraOptions again;
  again.Load(Settings(VeloraIniName));
  EXPECT_TRUE(again.LoadProblem().isEmpty()) << again.LoadProblem().toStdString();
  EXPECT_FALSE(again.Bool("Auto_Checked"));
  EXPECT_EQ(again.Int("ShowPause_Value"), 1);
}

TEST_F(VeloraProgram, ABrokenOptionsFileGivesTheDefaultsAndIsKeptUntilSaved) {
  const QByteArray garbage("\xFF\xFE[Velora Options\x00\n\x00\x01\x02", 14);
  {
    QFile f(Settings(VeloraIniName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  const QStringList log = fRun->Run(Exe, {Photos}, {"print\tStep\tvalue", "print\tShowPause\tvalue", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "Step.value"), "8") << all;
  EXPECT_EQ(TProgramRun::Value(log, "ShowPause.value"), "5") << all;
  ASSERT_EQ(TProgramRun::Messages(log).size(), 1) << all;
  EXPECT_TRUE(TProgramRun::Messages(log)[0].contains("The options in Velora.ini cannot be read: ")) << all;
  EXPECT_EQ(Read(Settings(VeloraIniName)), garbage);

  // Saving by hand replaces it with a file that reads.
  const QStringList saved = fRun->Run(Exe, {Photos}, {"click\tSaveOptions", "quit"}, "saved");
  TVeloraOptions options;
  options.Load(Settings(VeloraIniName));
  EXPECT_TRUE(options.LoadProblem().isEmpty()) << options.LoadProblem().toStdString();
  EXPECT_FALSE(options.FirstRun());
}

TEST_F(VeloraProgram, AFavouritesListBecomesTheCustomShowAndItsBadLinesAreNamed) {
  WriteQuickOptions();
  const QString list = fHome.filePath("show.vfl");
  {
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((Photos + "/a.jpg\n" + Photos + "/c.jpg|x|8|30|5|Seconds|clBlack|0|clBlack|\nhttp://example.com/p.jpg\n")
                .toUtf8());
  }
  const QStringList log = fRun->Run(Exe, {list},
                                    {"print\tCustomShowListBox1\tcount", "print\tSkippedPanel\ttext",
                                     "click\tStartShow1", "until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg",
                                     "print\tVeloraForm\twindowTitle", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "CustomShowListBox1.count"), "1") << all;
  EXPECT_FALSE(TProgramRun::Value(log, "SkippedPanel.text").isEmpty()) << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.windowTitle"), "Orlenta Velora - (64 x 48) - (1 / 1)") << all;
  // The list replaces CustomShow.txt, which the next start plays by itself.
  EXPECT_TRUE(Read(Settings("CustomShow.txt")).startsWith("\xFF\xFE"));

  // A list that does not exist is said so, and Velora runs on.
  const QStringList missing = fRun->Run(Exe, {fHome.filePath("gone.vfl")}, {"quit"}, "missing");
  ASSERT_FALSE(TProgramRun::Messages(missing).isEmpty());
  EXPECT_TRUE(TProgramRun::Messages(missing)[0].contains("gone.vfl")) << missing.join('\n').toStdString();
}

}  // namespace

namespace {

TEST_F(VeloraProgram, AFirstEscStopsTheShowInFullScreenAndASecondLeavesIt) {
  WriteQuickOptions();
  const QStringList log =
      fRun->Run(Exe, {Photos},
                {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "key\tVeloraForm\tCtrl+F",
                 "until\tVeloraForm\tfullScreen\ttrue", "print\tPageControl1\tvisible", "key\tVeloraForm\tEscape",
                 "print\tStopShow1\tenabled", "print\tVeloraForm\tfullScreen", "key\tVeloraForm\tEscape",
                 "until\tVeloraForm\tfullScreen\tfalse", "print\tPageControl1\tvisible", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Values(log, "PageControl1.visible"), (QStringList{"false", "true"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, "StopShow1.enabled"), "false") << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.fullScreen"), "true") << all;
}

}  // namespace

namespace {

TEST_F(VeloraProgram, AWatchedFolderReloadsWhenAFileArrivesAndKeepsTheCustomShow) {
  WriteQuickOptions();
  const QByteArray customShow("\xFF\xFE/x/one.jpg\0\r\0\n\0", 16);
  {
    QFile f(Settings("CustomShow.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(customShow);
  }
  QProcess p;
  fRun->Start(p, Exe, {Photos},
              {"print\tVeloraForm\tPictureCount", "click\tWatchFolderChanges", "print\tWatchFolderChanges\tchecked",
               "print\tAutoStartShowafterFolderChanges\tenabled", "until\tVeloraForm\tPictureCount\t5",
               "print\tVeloraForm\tPictureCount", "quit"},
              "watch");
  QThread::msleep(3000);
  ASSERT_TRUE(QFile::copy(Photos + "/a.jpg", Photos + "/e.jpg"));
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const QStringList log = fRun->Log("watch");
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.PictureCount"), (QStringList{"4", "5"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, "WatchFolderChanges.checked"), "true") << all;
  EXPECT_EQ(TProgramRun::Value(log, "AutoStartShowafterFolderChanges.enabled"), "true") << all;
  EXPECT_EQ(Read(Settings("CustomShow.txt")), customShow);
}

}  // namespace

namespace {

TEST_F(VeloraProgram, TakesAFolderListHandedOverThroughItsOptionsWhileRunning) {
  WriteQuickOptions();
  const QString other = fHome.filePath("other");
  QDir().mkpath(other);
  ASSERT_TRUE(QFile::copy(Photos + "/a.jpg", other + "/only.jpg"));
  QProcess p;
  fRun->Start(p, Exe, {Photos},
              {"print\tVeloraForm\tPictureCount", "until\tVeloraForm\tPictureCount\t1",
               "print\tEdit_CurrentFolders\tcurrentText", "quit"},
              "handover");
  QThread::msleep(3000);
  {
    // What the Viewer does before it starts Velora.
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    String error;
    ASSERT_TRUE(options.SetFolder(other, error)) << error.toStdString();
  }
  ASSERT_TRUE(p.waitForFinished(60000));
  const QStringList log = fRun->Log("handover");
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.PictureCount"), "4") << all;
  EXPECT_EQ(TProgramRun::Value(log, "Edit_CurrentFolders.currentText"), other) << all;
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
}

}  // namespace

namespace {

TEST_F(VeloraProgram, OpensTheControlBoxAndJumpsToAChosenImage) {
  WriteQuickOptions();
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "click\tControlBox1", "until\tControlBoxForm\tvisible\ttrue",
       "click\tJumpToSpecificImage1", "until\tJumpToForm\tvisible\ttrue", "print\tStopShow1\tenabled",
       "pick\tPicturesListBox\t3", "click\tGoButton", "until\tVeloraForm\tShownImage\t" + Photos + "/d.jpg",
       "click\tControlBox1", "until\tControlBoxForm\tvisible\tfalse", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_FALSE(log.join('\n').contains("missing=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "StopShow1.enabled"), "false") << all;
}

}  // namespace

namespace {

TEST_F(VeloraProgram, TheRemoteControlShowsItsCodeOnceAndAsksBeforeListeningAgain) {
  WriteQuickOptions();
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"click\tRemoteActiveCheckBox", "print\tRemoteActiveCheckBox\tchecked",
                                     "print\tServerStatusLabel\ttext", "quit"});
  const std::string all = log.join('\n').toStdString();
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << all;
  EXPECT_TRUE(messages[0].startsWith("Pairing code for the remote control")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "RemoteActiveCheckBox.checked"), "true") << all;

  // The next start asks first; "No" leaves the port closed.
  const QStringList again = fRun->Run(Exe, {Photos}, {"answer\tNo", "print\tRemoteActiveCheckBox\tchecked", "quit"},
                                      "again");
  const QStringList asked = TProgramRun::Messages(again);
  ASSERT_EQ(asked.size(), 1) << again.join('\n').toStdString();
  EXPECT_TRUE(asked[0].contains("Turn it on again?")) << again.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(again, "RemoteActiveCheckBox.checked"), "false");
}

}  // namespace

namespace {

TEST_F(VeloraProgram, TurnsTheShownImageWithoutPassingOverThePreparedOne) {
  WriteQuickOptions();
  {
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    options.SetInt("ShowPause_Value", 3);
    String error;
    ASSERT_TRUE(options.Save(error));
  }
  const QByteArray photo = Read(Photos + "/a.jpg");
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "print\tVeloraForm\twindowTitle", "click\tRotateCW1",
       "until\tVeloraForm\tShownTurns\t1", "print\tVeloraForm\twindowTitle", "print\tVeloraForm\tShownImage",
       "until\tVeloraForm\tShownImage\t" + Photos + "/c.jpg", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  // The caption keeps the shown image's own size and place.
  const QStringList titles = TProgramRun::Values(log, "VeloraForm.windowTitle");
  ASSERT_EQ(titles.size(), 2) << all;
  EXPECT_EQ(titles[0], titles[1]);
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.ShownImage"), Photos + "/a.jpg");
  // The file itself is never turned.
  EXPECT_EQ(Read(Photos + "/a.jpg"), photo);
}

}  // namespace

namespace {

TEST_F(VeloraProgram, RatesAndLabelsTheShownPhotoAsExiftoolReadsIt) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  WriteQuickOptions();
  {
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    options.SetInt("ShowPause_Value", 30);
    String error;
    ASSERT_TRUE(options.Save(error));
  }
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "click\tN5Excellent2",
                                     "click\tImportant2", "wait\t500", "quit"});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join('\n').toStdString();
  const auto r = RunTool("exiftool", {"-s3", "-n", "-Rating", "-UserComment", Photos + "/a.jpg"});
  EXPECT_EQ(QString::fromUtf8(r.Out).split('\n', Qt::SkipEmptyParts), (QStringList{"5", "Important"}));
}

}  // namespace

namespace {

TEST_F(VeloraProgram, OpensTheShownPhotoWithAnOutsideProgram) {
  WriteQuickOptions();
  const QString copied = fHome.filePath("copied.jpg");
  {
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    options.SetInt("ShowPause_Value", 30);
    options.SetText("OpenWithProgram1_Caption", "Copier");
    options.SetBool("OpenWithProgram1_Enabled", true);
    String error;
    ASSERT_TRUE(options.Save(error));
    // Row 1 of the external programs: a program given the photo as its
    // last argument.
    TGridText grid;
    grid.ColCount = 3;
    grid.RowCount = 10;
    grid.Cells.resize(30);
    grid.Cells[0 * 10 + 1] = "Copier";
    const QString script = fHome.filePath("copy.sh");
    QFile sh(script);
    ASSERT_TRUE(sh.open(QIODevice::WriteOnly));
    sh.write(("cp \"$1\" '" + copied + "'\n").toUtf8());
    sh.close();
    grid.Cells[1 * 10 + 1] = "/bin/sh";
    grid.Cells[2 * 10 + 1] = script;
    const std::vector<uint8_t> bytes = FormatGridText(grid);
    QFile f(Settings(ExternalProgramConfigsFileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  }
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg",
                                     "print\tOpenWithProgram1\ttext", "click\tOpenWithProgram1", "wait\t1500", "quit"});
  EXPECT_EQ(TProgramRun::Value(log, "OpenWithProgram1.text"), "Copier") << log.join('\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join('\n').toStdString();
  EXPECT_EQ(Read(copied), Read(Photos + "/a.jpg"));
}

}  // namespace
