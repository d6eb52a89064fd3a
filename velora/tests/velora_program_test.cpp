// The built Velora as a user starts it: offscreen, a settings folder of its
// own, a folder of small photos, a script of clicks and keys.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/hand_over_receivers.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"
#include "suite/external_programs.h"
#include "suite/grid_file.h"
#include "velora/core/velora_options.h"
#include "imaging/pixel/color_packing.h"
#include "platform/graphics/colors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>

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

  // Velora.ini changed as a test needs it before a run.
  void ChangeOptions(const std::function<void(TVeloraOptions&)>& Change) {
    TVeloraOptions options;
    options.Load(Settings(VeloraIniName));
    Change(options);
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
  // The file, what is wrong with it and what follows, each said once.
  const QString message = TProgramRun::Messages(log)[0];
  EXPECT_TRUE(message.startsWith("\\n\\rSorry, " + Settings(VeloraIniName) + " does not parse: ")) << all;
  EXPECT_EQ(message.count("Velora.ini"), 1) << all;
  EXPECT_EQ(message.count("default options"), 1) << all;
  EXPECT_EQ(message.count("until you save the options"), 1) << all;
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

// Over a whole monitor there is no border to keep: the border-only view is
// neither offered nor taken by its key until the normal view is back.
TEST_F(VeloraProgram, TheBorderOnlyViewIsOffOnlyWhileTheWindowIsInFullScreen) {
  WriteQuickOptions();
  const QStringList states{"print\tBorderOnlyView1\tenabled", "print\tBorderOnlyView1\tvisible"};
  const QStringList log = fRun->Run(
      Exe, {Photos},
      QStringList{"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg"} + states +
          QStringList{"key\tVeloraForm\tCtrl+F", "until\tVeloraForm\tfullScreen\ttrue"} + states +
          QStringList{"key\tVeloraForm\tCtrl+D", "wait\t200", "print\tBorderOnlyView1\tchecked",
                      "print\tVeloraForm\tfullScreen", "key\tVeloraForm\tEscape", "key\tVeloraForm\tEscape",
                      "until\tVeloraForm\tfullScreen\tfalse"} +
          states + QStringList{"key\tVeloraForm\tCtrl+D", "print\tBorderOnlyView1\tchecked", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Values(log, "BorderOnlyView1.enabled"), (QStringList{"true", "false", "true"})) << all;
  EXPECT_EQ(TProgramRun::Values(log, "BorderOnlyView1.visible"), (QStringList{"true", "false", "true"})) << all;
  EXPECT_EQ(TProgramRun::Values(log, "BorderOnlyView1.checked"), (QStringList{"false", "true"}))
      << "Ctrl+D does nothing in full screen and works again after it: " << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.fullScreen"), "true") << all;
}

// The show's buttons carry the desktop's pictures; their captions become
// the tips.
TEST_F(VeloraProgram, TheButtonRowShowsPicturesWithTheCaptionsAsTips) {
  WriteQuickOptions();
  const char* const actions[] = {"StartShow1", "StopShow1",       "PreviousImage1", "NextImage1",
                                 "BackToStart1", "FullScreenView1", "ReloadFolders1"};
  QStringList script{"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg"};
  for (const char* a : actions)
    script << QStringLiteral("print\t%1\thasIcon").arg(a) << QStringLiteral("print\t%1\ttoolTip").arg(a)
           << QStringLiteral("print\t%1\tonToolBar").arg(a);
  const QString grab = fHome.filePath("buttons.png");
  script << "print\tGoToButton\thasIcon" << "print\tGoToButton\ttoolTip" << "print\tNextImage1Button\ttoolButtonStyle"
         << "grab\tToolBar1\t" + grab << "quit";
  const QStringList log = fRun->Run(Exe, {Photos}, script);
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  const QStringList tips{"Start Show",     "Stop Show",        "Previous Image", "Next Image",
                         "Back to Start",  "Full Screen View", "Reload Folders"};
  for (size_t i = 0; i < std::size(actions); ++i) {
    const QString a = QString::fromLatin1(actions[i]);
    EXPECT_EQ(TProgramRun::Value(log, a + ".hasIcon"), "true") << all;
    EXPECT_EQ(TProgramRun::Value(log, a + ".onToolBar"), "true") << all;
    // The step buttons' tips go on to name the image they lead to.
    EXPECT_TRUE(TProgramRun::Value(log, a + ".toolTip").startsWith(tips[qsizetype(i)])) << all;
  }
  EXPECT_EQ(TProgramRun::Value(log, "GoToButton.hasIcon"), "true") << all;
  EXPECT_EQ(TProgramRun::Value(log, "GoToButton.toolTip"), "Switch Between Two Monitors") << all;
  // Pictures alone on the buttons, the words left to the tips.
  EXPECT_EQ(TProgramRun::Value(log, "NextImage1Button.toolButtonStyle"), "ToolButtonIconOnly") << all;
  EXPECT_TRUE(QFile::exists(grab)) << all;
}

}  // namespace

namespace {

// The Remote tab's settings stay out of sight until its "Enable" switch is
// on. The switch is kept with the options and shows them again at the next
// start; it starts nothing by itself: "Active" does that.
TEST_F(VeloraProgram, TheRemoteTabShowsItsSettingsOnlyWhileEnabled) {
  WriteQuickOptions();
  const QString grab = fHome.filePath("remote-tab.png");
  const QStringList first = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "tab\tPageControl1\tRemote",
       "print\tSetRemoteMode\tchecked", "print\tSetRemoteMode\tvisible", "print\tSetRemoteMode\ttext",
       "print\tRemoteGroupBox\tvisible", "print\tRemoteActiveCheckBox\tvisible", "click\tSetRemoteMode",
       "until\tRemoteGroupBox\tvisible\ttrue", "print\tRemoteActiveCheckBox\tvisible",
       "print\tRemoteActiveCheckBox\ttoolTip", "print\tRemoteActiveCheckBox\tchecked", "grab\tPageControl1\t" + grab,
       "quit"},
      "first");
  const std::string firstLog = first.join('\n').toStdString();
  EXPECT_FALSE(first.join('\n').contains("timeout=")) << firstLog;
  EXPECT_FALSE(first.join('\n').contains("missing=")) << firstLog;
  EXPECT_EQ(TProgramRun::Value(first, "SetRemoteMode.checked"), "false") << firstLog;
  EXPECT_EQ(TProgramRun::Value(first, "SetRemoteMode.visible"), "true") << firstLog;
  EXPECT_EQ(TProgramRun::Value(first, "SetRemoteMode.text"), "Enable") << firstLog;
  EXPECT_EQ(TProgramRun::Values(first, "RemoteActiveCheckBox.visible"), (QStringList{"false", "true"})) << firstLog;
  const QString tip = TProgramRun::Value(first, "RemoteActiveCheckBox.toolTip");
  EXPECT_TRUE(tip.startsWith("Activate/Deactivate Server.")) << firstLog;
  EXPECT_TRUE(tip.endsWith("performing actions on Velora and Velora Remote simultaneously.")) << firstLog;
  EXPECT_EQ(TProgramRun::Value(first, "RemoteActiveCheckBox.checked"), "false") << firstLog;
  TVeloraOptions kept;
  kept.Load(Settings(VeloraIniName));
  EXPECT_TRUE(kept.Bool("SetRemoteMode_Checked"));
  EXPECT_FALSE(kept.Bool("RemoteActiveCheckBox_Checked"));

  const QStringList again = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "tab\tPageControl1\tRemote",
       "print\tSetRemoteMode\tchecked", "print\tRemoteGroupBox\tvisible", "click\tSetRemoteMode",
       "until\tRemoteGroupBox\tvisible\tfalse", "print\tRemoteGroupBox\tvisible", "quit"},
      "again");
  const std::string againLog = again.join('\n').toStdString();
  EXPECT_FALSE(again.join('\n').contains("timeout=")) << againLog;
  EXPECT_EQ(TProgramRun::Value(again, "SetRemoteMode.checked"), "true") << againLog;
  EXPECT_EQ(TProgramRun::Values(again, "RemoteGroupBox.visible"), (QStringList{"true", "false"})) << againLog;
  TVeloraOptions keptAgain;
  keptAgain.Load(Settings(VeloraIniName));
  EXPECT_FALSE(keptAgain.Bool("SetRemoteMode_Checked"));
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
  ASSERT_TRUE(fRun->WaitForLog(p, "watch", "AutoStartShowafterFolderChanges.enabled=true"));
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
  ASSERT_TRUE(fRun->WaitForLog(p, "handover", "VeloraForm.PictureCount=4"));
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
       "print\tControlBoxForm/Panel0\ttext", "click\tJumpToSpecificImage1", "until\tJumpToForm\tvisible\ttrue", "print\tStopShow1\tenabled",
       "pick\tPicturesListBox\t3", "click\tGoButton", "until\tVeloraForm\tShownImage\t" + Photos + "/d.jpg",
       "click\tControlBox1", "until\tControlBoxForm\tvisible\tfalse", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_FALSE(log.join('\n').contains("missing=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "StopShow1.enabled"), "false") << all;
  // The control box names the shown image as soon as it opens.
  EXPECT_EQ(TProgramRun::Value(log, "ControlBoxForm/Panel0.text"), "a.jpg (64 x 48) - (1 / 4)") << all;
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
  // Told to take any free port, it names the one it took for the companion.
  const QRegularExpression pair(QStringLiteral("VeloraRemote pair (\\S+):([0-9]+) CODE"));
  const QRegularExpressionMatch named = pair.match(messages[0]);
  ASSERT_TRUE(named.hasMatch()) << all;
  EXPECT_GT(named.captured(2).toInt(), 0) << all;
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

TEST_F(VeloraProgram, TheRemoteControlNamesWhereItListensAndWhereAnotherProgramHoldsThePort) {
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) { o.SetInt("ShowPause_Value", 30); });
  // Another program holds IPv4 loopback on the port Velora is to take; it
  // takes connections and says nothing.
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
  const QString port = QString::number(other.serverPort());
  {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), other.serverPort()))
      GTEST_SKIP() << "IPv6 loopback cannot take that port here";
  }
  fRun->Variables[QStringLiteral("VELORA_REMOTE_PORT")] = port;
  QStringList script = {"until\tVeloraForm\tShownCount\t1", "click\tRemoteActiveCheckBox"};
  // Velora waits while the companion pairs and sends NextImage.
  for (int i = 0; i < 5; ++i) script << "until\tVeloraForm\tShownImage\t" + Photos + "/c.jpg";
  script << "print\tVeloraForm\tShownImage" << "quit";
  QProcess velora;
  fRun->Start(velora, Exe, {Photos}, script, "run");
  QStringList messages;
  for (int i = 0; i < 1200 && messages.size() < 2 && velora.state() != QProcess::NotRunning; ++i) {
    velora.waitForFinished(50);
    messages = TProgramRun::Messages(fRun->Log("run"));
  }
  ASSERT_EQ(messages.size(), 2) << fRun->Log("run").join('\n').toStdString();

  // The pairing box names the addresses and the port; the warning names
  // the address it could not take.
  const QRegularExpression pairing(QStringLiteral(R"(\(shown only now\):\\n\\r([A-Z0-9-]+)\\n\\rVelora listens on port )") +
                                   port + QStringLiteral(R"( at ([^\\]*)\.\\n\\rOn the other device: VeloraRemote pair (\S+) CODE)"));
  const QRegularExpressionMatch box = pairing.match(messages[0]);
  ASSERT_TRUE(box.hasMatch()) << messages[0].toStdString();
  const QString code = box.captured(1);
  const QStringList listening = box.captured(2).split(QStringLiteral(", "));
  EXPECT_TRUE(listening.contains("::1")) << messages[0].toStdString();
  EXPECT_FALSE(listening.contains("127.0.0.1")) << messages[0].toStdString();
  EXPECT_TRUE(box.captured(3).endsWith(u':' + port)) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].contains("The remote control could not listen on 127.0.0.1 port " + port +
                                   ": The bound address is already in use."))
      << messages[1].toStdString();
  EXPECT_TRUE(messages[1].contains("Velora listens on port " + port + " at ")) << messages[1].toStdString();

  const auto companion = [&](const QStringList& Args) {
    QProcess p;
    p.start(QStringLiteral(VELORA_REMOTE_EXE), QStringList{"--config", fHome.filePath("VeloraRemote.ini")} + Args);
    p.waitForFinished(60000);
    return std::make_tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
  };
  // Pointed at the other program, the companion says it is not Velora.
  auto [code1, err1] = companion({"pair", "127.0.0.1:" + port, code});
  EXPECT_EQ(code1, 1);
  EXPECT_TRUE(err1.contains("What answers at 127.0.0.1 port " + port + " is not Velora")) << err1.toStdString();
  // Where Velora listens, it pairs and drives the show.
  auto [code2, err2] = companion({"pair", "[::1]:" + port, code});
  EXPECT_EQ(code2, 0) << err2.toStdString();
  auto [code3, err3] = companion({"send", "NextImage"});
  EXPECT_EQ(code3, 0) << err3.toStdString();

  ASSERT_TRUE(velora.waitForFinished(60000));
  const QStringList log = fRun->Log("run");
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.ShownImage"), Photos + "/c.jpg") << log.join('\n').toStdString();
}

TEST_F(VeloraProgram, TheRemoteImageListNamesTheShownImageAndThePreparedNextOne) {
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) { o.SetInt("ShowPause_Value", 30); });
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownCount\t1", "answer\tOK", "click\tRemoteActiveCheckBox", "click\tNextImage1",
       "until\tVeloraForm\tShownImage\t" + Photos + "/c.jpg", "until\tVeloraForm\tShownCount\t2",
       "print\tVeloraForm\tRemoteImageList", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.RemoteImageList"), "\"Current Image: c.jpg\":\"Next Image: d.jpg\"")
      << all;
}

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

namespace {

// An environment variable set for the programs a test starts, put back at
// the end of the test.
class TEnvironmentOverride {
 public:
  TEnvironmentOverride(const char* Name, const QByteArray& Value) : fName(Name), fOld(qgetenv(Name)), fHad(qEnvironmentVariableIsSet(Name)) {
    qputenv(Name, Value);
  }
  ~TEnvironmentOverride() {
    if (fHad) qputenv(fName, fOld);
    else qunsetenv(fName);
  }

 private:
  const char* fName;
  QByteArray fOld;
  bool fHad;
};

// A program of the test's own on the front of PATH, written as a shell
// script.
void WriteScript(const QString& Path, const QByteArray& Body) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + Body);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A pixel of a picture as ImageMagick reads it, "RRGGBB".
QString PixelOf(const QString& File, int X, int Y) {
  const auto r = RunTool("convert", {File, "-alpha", "off", "-format", QStringLiteral("%[hex:p{%1,%2}]").arg(X).arg(Y), "info:"});
  return QString::fromLatin1(r.Out).trimmed().left(6).toUpper();
}

// How many pixels of the picture are exactly Colour ("#RRGGBB").
int CountOf(const QString& File, const QString& Colour) {
  const auto r = RunTool("convert", {File, "-alpha", "off", "-fill", "black", "+opaque", Colour, "-fill", "white",
                                     "-opaque", Colour, "-format", "%[fx:round(mean*w*h)]", "info:"});
  return QString::fromLatin1(r.Out).trimmed().toInt();
}

// With "Clear Previous Image" off the next slide comes in over the one on
// screen, also when the two differ in size: a slow transition, caught
// early, still shows most of the old slide where the new one is to be.
TEST_F(VeloraProgram, TheNextSlideOfAnotherSizeComesInOverTheShownOne) {
  const QString shows = fHome.filePath("sizes");
  QDir().mkpath(shows);
  ASSERT_TRUE(RunTool("convert", {"-size", "64x48", "xc:#225588", shows + "/a.png"}).Ok());
  ASSERT_TRUE(RunTool("convert", {"-size", "40x60", "xc:#C08020", shows + "/b.png"}).Ok());
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) {
    o.SetBool("ClearOldImage_Checked", false);
    o.SetBool("Auto_Checked", false);
    o.SetBool("ManualStyle_Checked", true);
    o.SetBool("RandomStyle_Checked", false);
    o.SetInt("Style_Value", 1);
  });
  const QString grab = fHome.filePath("between.png");
  // The first slide quickly, then 1 point every 200 ms: 20 seconds to go.
  const QStringList log = fRun->Run(
      Exe, {shows},
      {"until\tVeloraForm\tShownCount\t1", "key\tStep\tCtrl+A", "type\tStep\t1", "key\tDelay\tCtrl+A",
       "type\tDelay\t200", "print\tStep\tvalue", "print\tDelay\tvalue", "print\tClearOldImage\tchecked",
       "click\tNextImage1", "until\tVeloraForm\tShownImage\t" + shows + "/b.png", "wait\t500",
       "grab\tTransitionView\t" + grab, "print\tVeloraForm\tShownCount", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  ASSERT_EQ(TProgramRun::Value(log, "Step.value"), "1") << all;
  ASSERT_EQ(TProgramRun::Value(log, "Delay.value"), "200") << all;
  ASSERT_EQ(TProgramRun::Value(log, "ClearOldImage.checked"), "false") << all;
  ASSERT_EQ(TProgramRun::Value(log, "VeloraForm.ShownCount"), "1") << "the second transition still runs: " << all;
  // Where the two overlap, 40 x 48 pixels, the old slide stands until the
  // new one moves over it.
  EXPECT_GT(CountOf(grab, "#225588"), 1000) << all;
}

TEST_F(VeloraProgram, TheGroundRoundTheSlideIsTheChosenColourTheSlidesOwnOrTheBackgroundPicture) {
  const QString shows = fHome.filePath("pngs");
  QDir().mkpath(shows);
  // Three quarters one blue, a quarter another: the dominant colour is the
  // first, the average neither.
  ASSERT_TRUE(RunTool("convert", {"-size", "400x300", "xc:#225588", "-fill", "#C08020", "-draw", "rectangle 300,0 399,299",
                                  shows + "/a.png"})
                  .Ok());
  const QString green = fHome.filePath("green.png");
  ASSERT_TRUE(RunTool("convert", {"-size", "50x50", "xc:#00C000", green}).Ok());
  struct {
    const char* Name;
    std::function<void(TVeloraOptions&)> Set;
    const char* Ground;   // the view's corner once the slide is in
    const char* Message;  // a part of the one message, or "" for none
  } const cases[] = {
      {"manual", [](TVeloraOptions& o) { o.SetColor("BackgroundColor_SelectedColor", clRed); }, "FF0000", ""},
      {"dominant", [](TVeloraOptions& o) { o.SetBool("UseDominantColor_Checked", true); }, "225588", ""},
      {"picture",
       [&green](TVeloraOptions& o) {
         o.SetBool("UseBackground_Checked", true);
         o.SetText("UseBackground_Hint", green);
         o.SetInt("BackgroundMode_ItemIndex", 1);
       },
       "00C000", ""},
      {"gone picture",
       [this](TVeloraOptions& o) {
         o.SetColor("BackgroundColor_SelectedColor", clRed);
         o.SetBool("UseBackground_Checked", true);
         o.SetText("UseBackground_Hint", fHome.filePath("gone_bg.png"));
         o.SetInt("BackgroundMode_ItemIndex", 0);
       },
       "FF0000", "gone_bg.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Settings(VeloraIniName));
    WriteQuickOptions("<File Name>");
    ChangeOptions([&c](TVeloraOptions& o) {
      o.SetInt("ShowPause_Value", 30);
      o.SetInt("FontSize_Value", 40);
      o.SetColor("FontColor_Value", MakeTColor(0, 255, 0));
      c.Set(o);
    });
    const QString grab = fHome.filePath(QStringLiteral("grab-%1.png").arg(c.Name).replace(' ', '_'));
    const QStringList log = fRun->Run(Exe, {shows},
                                      {"answer\tOK", "until\tVeloraForm\tShownCount\t1", "grab\tTransitionView\t" + grab,
                                       "quit"},
                                      QString::fromLatin1(c.Name).replace(' ', '_'));
    const std::string all = log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
    EXPECT_EQ(PixelOf(grab, 3, 3), c.Ground) << all;
    // The overlay is written in the chosen font colour.
    EXPECT_GT(CountOf(grab, "#00FF00"), 20) << all;
    const QStringList messages = TProgramRun::Messages(log);
    if (*c.Message) {
      ASSERT_EQ(messages.size(), 1) << all;
      EXPECT_TRUE(messages[0].contains("the background picture cannot be shown")) << all;
      EXPECT_TRUE(messages[0].contains(c.Message)) << all;
    } else {
      EXPECT_TRUE(messages.isEmpty()) << all;
    }
  }
}

}  // namespace

namespace {

TEST_F(VeloraProgram, DesktopModeHandsEachSlideToTheDesktopInTheSmartPlacement) {
  if (!ToolAvailable("identify")) GTEST_SKIP() << "ImageMagick missing";
  const QString shows = fHome.filePath("wall");
  QDir().mkpath(shows);
  // Large: reduced to the 1280 x 1024 screen and centred. Small: tiled.
  ASSERT_TRUE(RunTool("convert", {"-size", "1600x1200", "xc:#336699", shows + "/large.png"}).Ok());
  ASSERT_TRUE(RunTool("convert", {"-size", "64x48", "xc:#996633", shows + "/small.png"}).Ok());
  const QString tools = fHome.filePath("tools");
  QDir().mkpath(tools);
  const QString calls = fHome.filePath("gsettings-calls.txt");
  const QString data = fHome.filePath("data");
  const QString bitmap = data + "/Orlenta Viewer/Viewer.bmp";
  // The stand-in desktop tool writes what it was asked, and the size of the
  // wallpaper file as ImageMagick reads it when the placement is set.
  WriteScript(tools + "/gsettings",
              "echo \"$@\" >> \"$CALLS\"\n"
              "if [ \"$3\" = picture-options ]; then identify -format '%wx%h\\n' \"$BMP\" >> \"$CALLS\"; fi\n");
  TEnvironmentOverride path("PATH", QFile::encodeName(tools) + ':' + qgetenv("PATH"));
  TEnvironmentOverride callsFile("CALLS", QFile::encodeName(calls));
  TEnvironmentOverride bmp("BMP", QFile::encodeName(bitmap));
  TEnvironmentOverride dataHome("XDG_DATA_HOME", QFile::encodeName(data));
  TEnvironmentOverride desktop("XDG_CURRENT_DESKTOP", "GNOME");
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) {
    o.SetBool("SetDesktopMode_Checked", true);
    o.SetBool("SmartButton_Checked", true);
    o.SetInt("ShowPause_Value", 30);
  });
  const QStringList log = fRun->Run(
      Exe, {shows},
      {"until\tVeloraForm\tShownCount\t1", "click\tNextImage1",
       "until\tVeloraForm\tShownCount\t2",
       // By hand: the wallpaper window names the shown picture and waits.
       "click\tCentered1", "until\tWallpaperForm1\tvisible\ttrue", "print\tPictureValueLabel\ttext",
       "print\tModeValueLabel\ttext", "click\tSetWallpaperButton", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  EXPECT_EQ(TProgramRun::Value(log, "PictureValueLabel.text"), "small.png") << all;
  EXPECT_EQ(TProgramRun::Value(log, "ModeValueLabel.text"), "Centered") << all;
  QStringList placements;
  const QStringList lines = QString::fromUtf8(Read(calls)).split('\n', Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].contains("picture-options")) placements << lines[i].section(' ', -1) + ' ' + lines.value(i + 1);
  EXPECT_EQ(placements, (QStringList{"centered 1280x960", "wallpaper 64x48", "centered 64x48"}))
      << Read(calls).toStdString();

  // A desktop no setter knows: said once, and the mode goes off.
  TEnvironmentOverride unknown("XDG_CURRENT_DESKTOP", "NoSuchDesktop");
  const QStringList off = fRun->Run(Exe, {shows},
                                    {"until\tVeloraForm\tShownCount\t1", "click\tNextImage1",
                                     "until\tVeloraForm\tShownCount\t2", "print\tSetDesktopMode\tchecked", "quit"},
                                    "unknown");
  ASSERT_EQ(TProgramRun::Messages(off).size(), 1) << off.join('\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(off)[0].contains("cannot be set on this desktop"));
  EXPECT_EQ(TProgramRun::Value(off, "SetDesktopMode.checked"), "false");
}

}  // namespace

namespace {

TEST_F(VeloraProgram, GoesToEitherMonitorAndDropsItsCaptionInTheBorderOnlyView) {
  WriteQuickOptions();
  fRun->Screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "print\tVeloraForm\tscreen", "key\tVeloraForm\tCtrl+2",
       "until\tVeloraForm\tscreen\tscreen1", "print\tVeloraForm\twidth", "key\tVeloraForm\tCtrl+2",
       "print\tVeloraForm\tscreen", "key\tVeloraForm\tCtrl+1", "until\tVeloraForm\tscreen\tscreen0",
       "print\tVeloraForm\twidth",
       // Border only, and the same key back.
       "key\tVeloraForm\tCtrl+D", "print\tPageControl1\tvisible", "print\tToolBar1\tvisible",
       "print\tNormalView1\tenabled", "print\tBorderOnlyView1\tchecked", "key\tVeloraForm\tCtrl+D",
       "print\tPageControl1\tvisible", "print\tBorderOnlyView1\tchecked", "print\tBorderOnlyView1\tenabled",
       // No tray on this desktop: the option says why it cannot be had.
       "print\tShowTrayIcon\tenabled", "print\tShowTrayIcon\ttoolTip", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.screen"), (QStringList{"screen0", "screen1"})) << all;
  // A normal window keeps its size on the other monitor.
  const QStringList sizes = TProgramRun::Values(log, "VeloraForm.width");
  ASSERT_EQ(sizes.size(), 2) << all;
  EXPECT_EQ(sizes[0], sizes[1]) << all;
  EXPECT_EQ(TProgramRun::Values(log, "PageControl1.visible"), (QStringList{"false", "true"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, "ToolBar1.visible"), "false") << all;
  EXPECT_EQ(TProgramRun::Value(log, "NormalView1.enabled"), "true") << all;
  EXPECT_EQ(TProgramRun::Values(log, "BorderOnlyView1.checked"), (QStringList{"true", "false"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, "BorderOnlyView1.enabled"), "true") << all;
  EXPECT_EQ(TProgramRun::Value(log, "ShowTrayIcon.enabled"), "false") << all;
  EXPECT_TRUE(TProgramRun::Value(log, "ShowTrayIcon.toolTip").contains("no notification area")) << all;

  // One monitor: the second is not there to go to. And a start straight
  // into the border-only view, which the other launch views then give way to.
  ChangeOptions([](TVeloraOptions& o) { o.SetBool("LaunchInBorderOnlyView_Checked", true); });
  fRun->Screens = {QRect(0, 0, 1280, 1024)};
  const QStringList one = fRun->Run(Exe, {Photos},
                                    {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "key\tVeloraForm\tCtrl+2",
                                     "wait\t300", "print\tVeloraForm\tscreen", "print\tBorderOnlyView1\tchecked",
                                     "print\tLaunchAsMaximized\tenabled", "print\tLaunchInFullScreenView\tenabled",
                                     "quit"},
                                    "one");
  const std::string oneLog = one.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(one, "VeloraForm.screen"), "screen0") << oneLog;
  EXPECT_EQ(TProgramRun::Value(one, "BorderOnlyView1.checked"), "true") << oneLog;
  EXPECT_EQ(TProgramRun::Value(one, "LaunchAsMaximized.enabled"), "false") << oneLog;
  EXPECT_EQ(TProgramRun::Value(one, "LaunchInFullScreenView.enabled"), "false") << oneLog;
}

TEST_F(VeloraProgram, SwitchingTransitionsOffPlaysStyleNoneUnderTheRuleThatFitsTheSource) {
  WriteQuickOptions();
  const QString list = fHome.filePath("show.vfl");
  {
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((Photos + "/a.jpg\n" + Photos + "/c.jpg\n").toUtf8());
  }
  struct {
    const char* Name;
    QStringList Arguments;
    const char* Rule;
  } const cases[] = {{"folder", {Photos}, "ManualStyle"}, {"custom", {list}, "CustomStyle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each run starts from the same options: the last one kept its own.
    QFile::remove(Settings(VeloraIniName));
    WriteQuickOptions();
    const QStringList log = fRun->Run(Exe, c.Arguments,
                                      {"click\tSetTransitionMode",
                                       QStringLiteral("print\t%1\tchecked").arg(c.Rule), "print\tStyle\tvalue",
                                       "print\tSetTransitionMode\tchecked", "quit"},
                                      c.Name);
    const std::string all = log.join('\n').toStdString();
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("%1.checked").arg(c.Rule)), "true") << all;
    EXPECT_EQ(TProgramRun::Value(log, "Style.value"), "0") << all;
    EXPECT_EQ(TProgramRun::Value(log, "SetTransitionMode.checked"), "false") << all;
  }
}

TEST_F(VeloraProgram, StartsTheMediaFileOnceForEachShow) {
  WriteQuickOptions();
  const QString media = fHome.filePath("tune.mp3");
  {
    QFile f(media);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID3");
  }
  const QString played = fHome.filePath("played.txt");
  const QString player = fHome.filePath("player.sh");
  WriteScript(player, "echo \"$1\" >> '" + QFile::encodeName(played) + "'\n");
  ChangeOptions([&media](TVeloraOptions& o) {
    o.SetBool("SetMultimedia_Checked", true);
    o.SetInt("ShowPause_Value", 30);
    o.SetMediaFile(media);
  });
  {
    // The ".mp3" row of the media programs: the player, no parameters.
    TGridText grid;
    grid.ColCount = 3;
    grid.RowCount = 30;
    grid.Cells.resize(90);
    grid.Cells[1 * 30 + 11] = player;
    const std::vector<uint8_t> bytes = FormatGridText(grid);
    QFile f(Settings("VeloraProgramConfigs.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  }
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "print\tMediaFile\ttext",
                                     "click\tNextImage1", "wait\t300", "click\tStopShow1", "click\tStartShow1",
                                     "wait\t1500", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "MediaFile.text"), media) << all;
  // Two shows, two starts; a step within a show starts nothing.
  EXPECT_EQ(QString::fromUtf8(Read(played)).split('\n', Qt::SkipEmptyParts), (QStringList{media, media})) << all;
  TVeloraOptions again;
  again.Load(Settings(VeloraIniName));
  EXPECT_EQ(again.MediaFile(), media);
}

}  // namespace

namespace {

TEST_F(VeloraProgram, ShowsItsAboutBoxWithTheProductAndVersion) {
  WriteQuickOptions();
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"click\tAbout1", "print\tAboutBox/ProductNameVersion\ttext", "close\tAboutBox",
                                     "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "AboutBox/ProductNameVersion.text"), "Orlenta Velora 6.19") << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
}

}  // namespace

namespace {

TEST_F(VeloraProgram, AWatchedTreeTakesInTheSubfoldersAndFilesInotifywaitSeesArrive) {
  if (!ToolAvailable("inotifywait")) GTEST_SKIP() << "inotifywait missing";
  WriteQuickOptions();
  QProcess watch;
  watch.start("inotifywait", {"-m", "-r", "-e", "create", "-e", "moved_to", "--format", "%w%f", Photos});
  ASSERT_TRUE(watch.waitForStarted());
  // inotifywait says on its error channel when its watches stand.
  QByteArray said;
  while (!said.contains("Watches established") && watch.waitForReadyRead(10000)) said += watch.readAllStandardError();
  said += watch.readAllStandardError();
  ASSERT_TRUE(said.contains("Watches established")) << said.toStdString();
  QProcess velora;
  fRun->Start(velora, Exe, {Photos},
              {"click\tWatchFolderChanges", "print\tVeloraForm\tPictureCount", "until\tVeloraForm\tPictureCount\t5",
               "print\tVeloraForm\tPictureCount", "quit"},
              "tree");
  ASSERT_TRUE(fRun->WaitForLog(velora, "tree", "VeloraForm.PictureCount=4"));
  // A new subfolder first, then a photo in it: only a watch added for the
  // subfolder sees the photo.
  ASSERT_TRUE(QDir().mkpath(Photos + "/later"));
  QThread::msleep(2000);
  ASSERT_TRUE(QFile::copy(Photos + "/a.jpg", Photos + "/later/x.jpg"));
  ASSERT_TRUE(velora.waitForFinished(60000));
  watch.terminate();
  watch.waitForFinished();
  const QStringList seen = QString::fromUtf8(watch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  const QStringList log = fRun->Log("tree");
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(seen, (QStringList{Photos + "/later", Photos + "/later/x.jpg"})) << seen.join(' ').toStdString();
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.PictureCount"), (QStringList{"4", "5"})) << all;
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
}

}  // namespace

#ifdef IE_HAVE_QTDBUS
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

namespace {

// The desktop's screensaver as a stand-in on a private bus: it records
// each call and hands out one cookie.
class TFakeScreenSaver : public QDBusVirtualObject {
 public:
  QStringList Calls;
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
    if (Message.interface() != u"org.freedesktop.ScreenSaver") return false;
    QStringList arguments;
    for (const QVariant& a : Message.arguments()) arguments << a.toString();
    Calls << Message.member() + u'(' + arguments.join(u',') + u')';
    Connection.send(Message.member() == u"Inhibit" ? Message.createReply(QVariant::fromValue(uint(42)))
                                                   : Message.createReply());
    return true;
  }
};

TEST_F(VeloraProgram, HoldsTheScreensaverBackWhileAShowPlays) {
  if (!ToolAvailable("dbus-daemon")) GTEST_SKIP() << "dbus-daemon missing";
  WriteQuickOptions();
  QProcess bus;
  bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  TFakeScreenSaver saver;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("velora-test-bus"));
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  }
  TEnvironmentOverride session("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  QProcess velora;
  fRun->Start(velora, Exe, {Photos},
              {"until\tVeloraForm\tShownImage\t" + Photos + "/a.jpg", "print\tVeloraForm\tScreenSaverInhibited",
               "click\tStopShow1", "print\tVeloraForm\tScreenSaverInhibited", "click\tStartShow1",
               "print\tVeloraForm\tScreenSaverInhibited", "quit"},
              "saver");
  // The stand-in answers from this loop while Velora runs.
  QElapsedTimer clock;
  clock.start();
  while (velora.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    velora.waitForFinished(20);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("velora-test-bus"));
  bus.kill();
  bus.waitForFinished();
  const QStringList log = fRun->Log("saver");
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(velora.exitCode(), 0) << all;
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.ScreenSaverInhibited"), (QStringList{"true", "false", "true"}))
      << all;
  // Asked while the show plays, given back when it stops and at the end.
  ASSERT_EQ(saver.Calls.size(), 4) << saver.Calls.join(' ').toStdString();
  EXPECT_TRUE(saver.Calls[0].startsWith("Inhibit(Velora,")) << saver.Calls[0].toStdString();
  EXPECT_EQ(saver.Calls[1], "UnInhibit(42)");
  EXPECT_TRUE(saver.Calls[2].startsWith("Inhibit("));
  EXPECT_EQ(saver.Calls[3], "UnInhibit(42)");
}

}  // namespace
#endif

namespace {

TEST_F(VeloraProgram, FollowsEachSlideToTheMonitorOfItsOrientationAndKeepsTheRotateOptions) {
  const QString shapes = fHome.filePath("shapes");
  QDir().mkpath(shapes);
  ASSERT_TRUE(RunTool("convert", {"-size", "40x70", "xc:#336699", shapes + "/p_portrait.jpg"}).Ok());
  ASSERT_TRUE(RunTool("convert", {"-size", "70x40", "xc:#996633", shapes + "/q_landscape.jpg"}).Ok());
  WriteQuickOptions();
  // The first monitor shows landscape slides, the second portrait ones.
  ChangeOptions([](TVeloraOptions& o) {
    o.SetBool("SetAutoRotate_Checked", true);
    o.SetBool("AutoMonitorSwitch_Checked", true);
    o.SetInt("AutoMonitorSwitchMonitor1_ItemIndex", 1);
    o.SetInt("AutoMonitorSwitchMonitor2_ItemIndex", 0);
  });
  fRun->Screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
  const QStringList log = fRun->Run(
      Exe, {shapes},
      {"until\tVeloraForm\tShownImage\t" + shapes + "/p_portrait.jpg", "until\tVeloraForm\tscreen\tscreen1",
       "print\tVeloraForm\tscreen", "until\tVeloraForm\tShownImage\t" + shapes + "/q_landscape.jpg",
       "until\tVeloraForm\tscreen\tscreen0", "print\tVeloraForm\tscreen", "print\tResizeImagetoFullScreen\tenabled",
       "print\tAutoMonitorSwitch\tenabled", "click\tResizeImagetoFullScreen", "click\tSetAutoRotate", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.screen"), (QStringList{"screen1", "screen0"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, "ResizeImagetoFullScreen.enabled"), "true") << all;
  EXPECT_EQ(TProgramRun::Value(log, "AutoMonitorSwitch.enabled"), "true") << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  TVeloraOptions again;
  again.Load(Settings(VeloraIniName));
  EXPECT_FALSE(again.Bool("SetAutoRotate_Checked"));
  EXPECT_TRUE(again.Bool("ResizeImagetoFullScreen_Checked"));
  EXPECT_TRUE(again.Bool("AutoMonitorSwitch_Checked"));
  EXPECT_EQ(again.Int("AutoMonitorSwitchMonitor1_ItemIndex"), 1);
  EXPECT_EQ(again.Int("AutoMonitorSwitchMonitor2_ItemIndex"), 0);

  // Choosing the switch in a maximised window fills the monitor and clears
  // the old slide away.
  ChangeOptions([](TVeloraOptions& o) {
    o.SetBool("SetAutoRotate_Checked", true);
    o.SetBool("AutoMonitorSwitch_Checked", false);
    o.SetBool("ResizeImagetoFullScreen_Checked", false);
    o.SetBool("ClearOldImage_Checked", false);
    o.SetBool("LaunchAsMaxiMized_Checked", true);
  });
  const QStringList chosen = fRun->Run(
      Exe, {shapes},
      {"until	VeloraForm	ShownImage	" + shapes + "/p_portrait.jpg", "print	ClearOldImage	checked",
       "click	AutoMonitorSwitch", "print	ResizeImagetoFullScreen	checked", "print	ClearOldImage	checked", "quit"},
      "chosen");
  const std::string chosenLog = chosen.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Values(chosen, "ClearOldImage.checked"), (QStringList{"false", "true"})) << chosenLog;
  EXPECT_EQ(TProgramRun::Value(chosen, "ResizeImagetoFullScreen.checked"), "true") << chosenLog;

  // One monitor: there is nothing to switch to or fill.
  fRun->Screens = {QRect(0, 0, 1280, 1024)};
  const QStringList one = fRun->Run(Exe, {shapes},
                                    {"until\tVeloraForm\tShownImage\t" + shapes + "/p_portrait.jpg",
                                     "print\tResizeImagetoFullScreen\tenabled", "print\tAutoMonitorSwitch\tenabled",
                                     "print\tVeloraForm\tscreen", "quit"},
                                    "one");
  const std::string oneLog = one.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(one, "ResizeImagetoFullScreen.enabled"), "false") << oneLog;
  EXPECT_EQ(TProgramRun::Value(one, "AutoMonitorSwitch.enabled"), "false") << oneLog;
  EXPECT_EQ(TProgramRun::Value(one, "VeloraForm.screen"), "screen0") << oneLog;
}

}  // namespace

namespace {

// The slide a grab of the window shows on a ground of Ground: the box the
// ground covers, less the ground round the slide, saved to Out.
QString ShownSlide(const QString& Grab, QRgb Ground, const QString& Out) {
  const QImage grab = QImage(Grab).convertToFormat(QImage::Format_RGB32);
  const auto box = [&grab](const std::function<bool(QRgb)>& Wanted, QRect Within) {
    QRect found;
    for (int y = Within.top(); y <= Within.bottom(); ++y)
      for (int x = Within.left(); x <= Within.right(); ++x)
        if (Wanted(grab.pixel(x, y))) found |= QRect(x, y, 1, 1);
    return found;
  };
  const QRect ground = box([Ground](QRgb p) { return qRgb(qRed(p), qGreen(p), qBlue(p)) == Ground; }, grab.rect());
  if (ground.isEmpty()) return QString();
  const QRect slide = box([Ground](QRgb p) { return qRgb(qRed(p), qGreen(p), qBlue(p)) != Ground; }, ground);
  if (slide.isEmpty() || !grab.copy(slide).save(Out, "PNG")) return QString();
  return Out;
}

// The pixels in which two pictures differ, as ImageMagick counts them; -1
// when they cannot be compared (different sizes among them).
int DifferingPixels(const QString& A, const QString& B) {
  const auto r = RunTool("compare", {"-metric", "AE", A, B, "null:"});
  bool number = false;
  const int count = QString::fromLatin1(r.Err).trimmed().toInt(&number);
  return r.NormalExit && r.ExitCode <= 1 && number ? count : -1;
}

// The two-line tips a run printed for Target; a tip's second line stands on
// a log line of its own.
QStringList Tips(const QStringList& Log, const QString& Target) {
  QStringList tips;
  const QString key = Target + QStringLiteral(".toolTip=");
  // The driver prints a value on one line, its line breaks written as \r and \n.
  for (const QString& line : Log)
    if (line.startsWith(key))
      tips << line.mid(key.size())
                  .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                  .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return tips;
}

TEST_F(VeloraProgram, TurnsPortraitAndLandscapeSlidesAsTheRotateTabSaysAndTheTrayTipFollows) {
  if (!ToolAvailable("compare")) GTEST_SKIP() << "ImageMagick's compare missing";
  const QString shapes = fHome.filePath("shapes");
  QDir().mkpath(shapes);
  // A gradient with a mark in one corner: every turn and mirror of it
  // differs from the others. 8-bit, so that the pixels compare exactly.
  const QString portrait = shapes + "/p_portrait.png", landscape = shapes + "/q_landscape.png";
  ASSERT_TRUE(RunTool("convert", {"-size", "30x52", "gradient:#2040C0-#20C040", "-fill", "#E03020", "-draw",
                                  "rectangle 0,0 9,7", "PNG24:" + portrait})
                  .Ok());
  ASSERT_TRUE(RunTool("convert", {"-size", "56x34", "gradient:#C0A020-#6020A0", "-fill", "#20E0E0", "-draw",
                                  "rectangle 0,0 11,5", "PNG24:" + landscape})
                  .Ok());
  // ImageMagick's -rotate turns clockwise.
  struct {
    const char* Name;
    bool Enabled;
    int Portrait, Landscape;  // the lists' items
    const char *PortraitRotate, *LandscapeRotate;
  } const cases[] = {
      {"cw and ccw", true, 1, 2, "90", "-90"},
      {"ccw and left alone", true, 2, 0, "-90", "0"},
      {"left alone and cw", true, 0, 1, "0", "90"},
      // The lists count only while the tab is switched on.
      {"tab off", false, 1, 1, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString tag = QString::fromLatin1(c.Name).replace(' ', '_');
    QFile::remove(Settings(VeloraIniName));
    WriteQuickOptions();
    ChangeOptions([&c](TVeloraOptions& o) {
      o.SetInt("ShowPause_Value", 2);
      o.SetColor("BackgroundColor_SelectedColor", MakeTColor(255, 0, 255));
      o.SetBool("SetAutoRotate_Checked", c.Enabled);
      o.SetBool("RotatePortraitLandscape_Checked", true);
      o.SetInt("RotatePortraitBy_ItemIndex", c.Portrait);
      o.SetInt("RotateLandscapeBy_ItemIndex", c.Landscape);
    });
    const QString grabPortrait = fHome.filePath("grab-p-" + tag + ".png");
    const QString grabLandscape = fHome.filePath("grab-q-" + tag + ".png");
    const QStringList log = fRun->Run(
        Exe, {shapes},
        {"until\tVeloraForm\tShownCount\t1", "grab\tTransitionView\t" + grabPortrait, "print\tTrayIcon1\ttoolTip",
         "until\tVeloraForm\tShownCount\t2", "grab\tTransitionView\t" + grabLandscape, "print\tTrayIcon1\ttoolTip",
         // The control box's status bar carries the same tip.
         "click\tControlBox1", "until\tControlBoxForm\tvisible\ttrue", "print\tControlBoxForm/StatusBar1\ttoolTip",
         "quit"},
        tag);
    const std::string all = log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
    EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
    for (const auto& [source, grab, rotate] : {std::tuple{portrait, grabPortrait, c.PortraitRotate},
                                               std::tuple{landscape, grabLandscape, c.LandscapeRotate}}) {
      SCOPED_TRACE(source.toStdString());
      const QString expected = grab + ".expected.png";
      ASSERT_TRUE(RunTool("convert", {source, "-rotate", rotate, expected}).Ok());
      const QString shown = ShownSlide(grab, qRgb(255, 0, 255), grab + ".slide.png");
      ASSERT_FALSE(shown.isEmpty()) << all;
      EXPECT_EQ(DifferingPixels(shown, expected), 0) << all;
    }
    // The tip names the slide shown and the one coming, as the status
    // bar's does; the show goes round to the first again.
    EXPECT_EQ(Tips(log, "TrayIcon1"),
              (QStringList{"Current Image: p_portrait.png\r\nNext Image: q_landscape.png",
                           "Current Image: q_landscape.png\r\nNext Image: p_portrait.png"}))
        << all;
    EXPECT_EQ(Tips(log, "ControlBoxForm/StatusBar1"),
              QStringList{"Current Image: q_landscape.png\r\nNext Image: p_portrait.png"})
        << all;
  }
}

TEST_F(VeloraProgram, TheRotateChoiceExcludesTheMonitorSwitchAndIsKeptWithItsLists) {
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) {
    o.SetBool("SetAutoRotate_Checked", true);
    o.SetBool("AutoMonitorSwitch_Checked", true);
    o.SetBool("ResizeImagetoFullScreen_Checked", true);
    // A hand-edited index that names no item.
    o.SetInt("RotatePortraitBy_ItemIndex", 7);
  });
  fRun->Screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"print\tRotatePortraitBy\tcurrentText", "print\tRotateLandscapeBy\titems", "click\tRotatePortraitLandscape",
       "print\tAutoMonitorSwitch\tchecked", "print\tResizeImagetoFullScreen\tchecked",
       "choose\tRotatePortraitBy\tRotate CCW", "choose\tRotateLandscapeBy\tRotate CW", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "RotatePortraitBy.currentText"), "Leave alone") << all;
  EXPECT_EQ(TProgramRun::Value(log, "RotateLandscapeBy.items"), "Leave alone|Rotate CW|Rotate CCW") << all;
  // Only the monitor switch fits slides to whole monitors.
  EXPECT_EQ(TProgramRun::Value(log, "AutoMonitorSwitch.checked"), "false") << all;
  EXPECT_EQ(TProgramRun::Value(log, "ResizeImagetoFullScreen.checked"), "false") << all;
  TVeloraOptions again;
  again.Load(Settings(VeloraIniName));
  EXPECT_TRUE(again.Bool("RotatePortraitLandscape_Checked"));
  EXPECT_FALSE(again.Bool("AutoMonitorSwitch_Checked"));
  EXPECT_EQ(again.Int("RotatePortraitBy_ItemIndex"), 2);
  EXPECT_EQ(again.Int("RotateLandscapeBy_ItemIndex"), 1);

  // And back: the switch clears the rotate choice.
  const QStringList back = fRun->Run(
      Exe, {Photos},
      {"print\tRotatePortraitLandscape\tchecked", "click\tAutoMonitorSwitch", "print\tRotatePortraitLandscape\tchecked",
       "quit"},
      "back");
  EXPECT_EQ(TProgramRun::Values(back, "RotatePortraitLandscape.checked"), (QStringList{"true", "false"}))
      << back.join('\n').toStdString();
  again.Load(Settings(VeloraIniName));
  EXPECT_FALSE(again.Bool("RotatePortraitLandscape_Checked"));
  EXPECT_TRUE(again.Bool("AutoMonitorSwitch_Checked"));
  EXPECT_EQ(again.Int("RotatePortraitBy_ItemIndex"), 2);
}

}  // namespace

namespace {

// The picture control's place in the window, as the log printed it.
QRect ViewRect(const QStringList& Log) {
  const QStringList r = TProgramRun::Value(Log, "TransitionView.geometry").split(u',');
  return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

// The box of the photo (#225588, as JPEG keeps it) in a grab of the window,
// within the picture control: the buttons' pictures below it have blues of
// their own.
QRect SlideBox(const QString& Grab, const QRect& Within) {
  const QImage grab = QImage(Grab).convertToFormat(QImage::Format_RGB32);
  const QRect area = Within & grab.rect();
  QRect found;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = grab.pixel(x, y);
      if (std::abs(qRed(p) - 0x22) < 40 && std::abs(qGreen(p) - 0x55) < 40 && std::abs(qBlue(p) - 0x88) < 40)
        found |= QRect(x, y, 1, 1);
    }
  return found;
}

TEST_F(VeloraProgram, StepsWhileStoppedShowTheNewImageAndTheShowStaysStopped) {
  WriteQuickOptions();
  ChangeOptions([this](TVeloraOptions& o) {
    String error;
    ASSERT_TRUE(o.SetFolder(Photos, error)) << error.toStdString();
  });
  const QString next = fHome.filePath("next.png"), back = fHome.filePath("back.png");
  const QStringList log =
      fRun->Run(Exe, {},
                {"print	StopShow1	enabled", "click	NextImage1", "until	VeloraForm	ShownCount	1",
                 "print	VeloraForm	ShownImage", "grab	TransitionView	" + next, "click	NextImage1",
                 "until	VeloraForm	ShownCount	2", "key	VeloraForm	Left", "until	VeloraForm	ShownCount	3",
                 "print	VeloraForm	ShownImage", "grab	TransitionView	" + back, "print	StopShow1	enabled",
                 "print	TransitionView	geometry", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Values(log, "StopShow1.enabled"), QStringList({"false", "false"})) << all;
  EXPECT_EQ(TProgramRun::Values(log, "VeloraForm.ShownImage"), QStringList({Photos + "/a.jpg", Photos + "/a.jpg"}))
      << all;
  // The photo (64 x 48, #225588) is on screen, not a black area.
  ASSERT_FALSE(ViewRect(log).isEmpty()) << all;
  for (const QString& grab : {next, back})
    EXPECT_EQ(SlideBox(grab, ViewRect(log)).size(), QSize(64, 48)) << grab.toStdString();
}

// A reversed transition runs backward from the screen as it was, and each
// slide is on screen once it is in, not the empty ground it would end on.
TEST_F(VeloraProgram, AReversedTransitionEndsOnTheNewSlide) {
  WriteQuickOptions();
  const QString slides = fHome.filePath("reverse");
  QDir().mkpath(slides);
  ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#225588", slides + "/s0.png"}).Ok());
  ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#C08020", slides + "/s1.png"}).Ok());
  ChangeOptions([&slides](TVeloraOptions& o) {
    String error;
    ASSERT_TRUE(o.SetFolder(slides, error)) << error.toStdString();
    o.SetBool("ReverseStyle_Checked", true);
    o.SetBool("ManualStyle_Checked", true);
    o.SetBool("RandomStyle_Checked", false);
    o.SetInt("Style_Value", 1);
  });
  const QString first = fHome.filePath("first.png"), second = fHome.filePath("second.png");
  const QStringList log = fRun->Run(Exe, {},
                                    {"print\tReverseStyle\tchecked", "click\tNextImage1",
                                     "until\tVeloraForm\tShownCount\t1", "grab\tTransitionView\t" + first,
                                     "click\tNextImage1", "until\tVeloraForm\tShownCount\t2",
                                     "grab\tTransitionView\t" + second, "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "ReverseStyle.checked"), "true") << all;
  EXPECT_EQ(CountOf(first, "#225588"), 40 * 30) << all;
  EXPECT_EQ(CountOf(second, "#C08020"), 40 * 30) << all;
  EXPECT_EQ(CountOf(second, "#225588"), 0) << all;
}

TEST_F(VeloraProgram, SkipsPassOverOneOrFourImagesEitherWayAndLeavingTheListGoesBackToTheStart) {
  WriteQuickOptions();
  const QString many = fHome.filePath("many");
  QDir().mkpath(many);
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#225588", many + QStringLiteral("/s%1.jpg").arg(i)}).Ok());
  ChangeOptions([&many](TVeloraOptions& o) {
    String error;
    ASSERT_TRUE(o.SetFolder(many, error)) << error.toStdString();
  });
  const auto shown = [&many](int i) { return "until\tVeloraForm\tShownImage\t" + many + QStringLiteral("/s%1.jpg").arg(i); };
  const QStringList log = fRun->Run(
      Exe, {},
      {"print\tNextImagePopupMenu\titems", "print\tPreviousImagePopupMenu\titems", "print\tSkip1\titems",
       "click\tNextImage1", shown(0), "click\tSkip22", shown(2), "click\tSkip52", shown(7), "click\tSkip21", shown(5),
       "click\tSkip51", shown(0),
       // Four back from the first leaves the list: back to the start, which
       // for a show running backward is the last image, prepared, not shown.
       "click\tSkip51", "wait\t300", "print\tVeloraForm\tShownImage", "print\tStatusPanel1\ttext",
       "print\tStopShow1\tenabled", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "NextImagePopupMenu.items"), "Skip 1 Image|Skip 4 Images|-|Jump To Specific Image")
      << all;
  EXPECT_EQ(TProgramRun::Value(log, "PreviousImagePopupMenu.items"),
            "Skip 1 Image|Skip 4 Images|-|Jump To Specific Image")
      << all;
  EXPECT_EQ(TProgramRun::Value(log, "Skip1.items"), "Next Image|Previous Image") << all;
  EXPECT_EQ(TProgramRun::Value(log, "VeloraForm.ShownImage"), many + "/s0.jpg") << all;
  EXPECT_TRUE(TProgramRun::Value(log, "StatusPanel1.text").startsWith("Previous Image: ")) << all;
  EXPECT_TRUE(TProgramRun::Value(log, "StatusPanel1.text").endsWith("s7.jpg")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "StopShow1.enabled"), "false") << all;
}

TEST_F(VeloraProgram, CtrlNTurnsTheShownPhotoUprightByItsOrientationAndRotateBackUndoesIt) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) {
    o.SetInt("ShowPause_Value", 30);
    o.SetBool("RotatebyEXIFOrientation_Checked", false);
  });
  const QString phone = fHome.filePath("phone");
  QDir().mkpath(phone);
  // Stored 80 x 40; its tag says to turn it a quarter clockwise to be upright.
  ASSERT_TRUE(RunTool("convert", {"-size", "80x40", "xc:#225588", phone + "/p.jpg"}).Ok());
  ASSERT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", "-Orientation=6", "-n", phone + "/p.jpg"}).Ok());
  const QByteArray before = Read(phone + "/p.jpg");
  QStringList script = {"until\tVeloraForm\tShownCount\t1", "grab\tTransitionView\t" + fHome.filePath("stored.png"),
                        "key\tVeloraForm\tCtrl+N", "until\tVeloraForm\tShownTurns\texif",
                        "until\tVeloraForm\tShownCount\t2", "grab\tTransitionView\t" + fHome.filePath("upright.png"),
                        "click\tN0degrees1", "until\tVeloraForm\tShownTurns\t0", "until\tVeloraForm\tShownCount\t3",
                        "grab\tTransitionView\t" + fHome.filePath("back.png"), "print\tTransitionView\tgeometry",
                        "quit"};
  const QStringList log = fRun->Run(Exe, {phone}, script);
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  const QRect view = ViewRect(log);
  ASSERT_FALSE(view.isEmpty()) << all;
  EXPECT_EQ(SlideBox(fHome.filePath("stored.png"), view).size(), QSize(80, 40)) << all;
  EXPECT_EQ(SlideBox(fHome.filePath("upright.png"), view).size(), QSize(40, 80)) << all;
  EXPECT_EQ(SlideBox(fHome.filePath("back.png"), view).size(), QSize(80, 40)) << all;
  EXPECT_EQ(Read(phone + "/p.jpg"), before) << "the file is never turned";
}

TEST_F(VeloraProgram, TheFullScreenViewHidesTheCursorAndTheDesktopWhenAskedAndTheNormalViewShowsThem) {
  fRun->Screens = {QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)};
  struct {
    const char* Name;
    bool Hide;
  } const cases[] = {{"hide", true}, {"keep", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Settings(VeloraIniName));
    WriteQuickOptions();
    ChangeOptions([&c](TVeloraOptions& o) {
      o.SetInt("ShowPause_Value", 30);
      o.SetBool("HideCursorInFullScreenView_Checked", c.Hide);
      o.SetBool("HideDesktopInFullScreenView_Checked", c.Hide);
    });
    const QStringList log = fRun->Run(
        Exe, {Photos},
        {"until\tVeloraForm\tShownCount\t1", "print\tCursor1\tvisible", "key\tVeloraForm\tCtrl+F",
         "print\tCursor1\tvisible", "print\tDesktop1\tvisible", "print\tVeloraForm\tCursorHidden",
         "print\tVeloraDesktop\tvisible", "print\tShowCursor1\tenabled", "key\tVeloraForm\tEscape",
         "key\tVeloraForm\tEscape", "print\tVeloraForm\tCursorHidden", "print\tVeloraDesktop\tvisible",
         "print\tCursor1\tvisible", "quit"},
        QString::fromLatin1(c.Name));
    const std::string all = log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
    EXPECT_EQ(TProgramRun::Values(log, "Cursor1.visible"), QStringList({"false", "true", "false"})) << all;
    EXPECT_EQ(TProgramRun::Value(log, "Desktop1.visible"), "true") << all;
    const QStringList hidden = TProgramRun::Values(log, "VeloraForm.CursorHidden");
    const QStringList cover = TProgramRun::Values(log, "VeloraDesktop.visible");
    if (c.Hide) {
      EXPECT_EQ(hidden, QStringList({"true", "false"})) << all;
      EXPECT_EQ(cover.value(0), "true") << all;
      EXPECT_EQ(TProgramRun::Value(log, "ShowCursor1.enabled"), "true") << all;
      EXPECT_TRUE(log.join('\n').contains("missing=VeloraDesktop")) << "the cover is gone again: " << all;
    } else {
      EXPECT_NE(hidden.value(0), "true") << all;
      EXPECT_TRUE(cover.isEmpty()) << all;
      EXPECT_EQ(TProgramRun::Value(log, "ShowCursor1.enabled"), "false") << all;
    }
  }
}

TEST_F(VeloraProgram, ReverseTransitionsClearThePreviousImageAndAreKept) {
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) {
    o.SetInt("ShowPause_Value", 30);
    o.SetBool("ClearOldImage_Checked", false);
  });
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"print\tReverseStyle\ttoolTip", "click\tReverseStyle", "print\tClearOldImage\tchecked",
       "click\tReverseStyle", "print\tClearOldImage\tchecked", "click\tReverseStyle",
       "until\tVeloraForm\tShownCount\t1", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "ReverseStyle.toolTip"), "Reverse Transition") << all;
  // Checking it checks "Clear Previous Image"; unchecking leaves that.
  EXPECT_EQ(TProgramRun::Values(log, "ClearOldImage.checked"), QStringList({"true", "true"})) << all;
  TVeloraOptions again;
  again.Load(Settings(VeloraIniName));
  EXPECT_TRUE(again.Bool("ReverseStyle_Checked"));
  EXPECT_TRUE(again.Bool("ClearOldImage_Checked"));
}

TEST_F(VeloraProgram, AFileNameWithALineBreakStaysOnOneLineOfTheStatusBar) {
  WriteQuickOptions();
  ChangeOptions([](TVeloraOptions& o) { o.SetInt("ShowPause_Value", 30); });
  const QString odd = fHome.filePath("odd");
  QDir().mkpath(odd);
  ASSERT_TRUE(QFile::copy(Photos + "/a.jpg", odd + "/first\nsecond.jpg"));
  ASSERT_TRUE(QFile::copy(Photos + "/c.jpg", odd + "/<b>bold.jpg"));
  const QStringList log = fRun->Run(Exe, {odd},
                                    {"until\tVeloraForm\tShownCount\t1", "print\tStatusPanel0\ttext",
                                     "print\tStatusPanel1\ttext",
                                     "print\tStatusPanel1\ttextFormat", "print\tCurrentImage1\ttext", "quit"});
  const std::string all = log.join('\n').toStdString();
  EXPECT_FALSE(log.join('\n').contains("timeout=")) << all;
  // Each value on one log line: a line break would have split it.
  EXPECT_TRUE(TProgramRun::Value(log, "StatusPanel1.text").endsWith("first\u21B5second.jpg")) << all;
  EXPECT_TRUE(TProgramRun::Value(log, "CurrentImage1.text").endsWith("<b>bold.jpg")) << all;
  EXPECT_EQ(TProgramRun::Value(log, "StatusPanel1.textFormat"), "PlainText") << "plain text, never markup: " << all;
}

// The image on screen handed to the Editor, its folder to Search, each
// started from beside Velora, the names whole.
TEST_F(VeloraProgram, HandsTheShownImageToTheEditorAndItsFolderToSearch) {
  const QString folder = fHome.filePath("hand over");
  const QStringList photos = hand_over::MakePhotos(folder);
  const std::vector<hand_over::TReceiver> receivers{hand_over::Editor({photos.first()}), hand_over::Search(folder)};
  hand_over::HandDown(*fRun, receivers);
  const QStringList log = fRun->Run(Exe, {folder},
                                    {"until\tVeloraForm\tShownImage\t" + photos.first(), "click\tSearch1",
                                     "click\tEditor1", "wait\t300", "quit"});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join('\n').toStdString();
  for (const auto& r : receivers) hand_over::Expect(*fRun, r);
}

}  // namespace
