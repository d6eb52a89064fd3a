// The built Search as a user starts it: offscreen, a settings folder of its
// own, a script of clicks and keys.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/hand_over_receivers.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

const QString Exe = QStringLiteral(SEARCH_EXE);

class SearchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable("convert") || !ToolAvailable("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    Photos = fHome.filePath("photos");
    QDir().mkpath(Photos + "/2024");
    ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#225588", Photos + "/one.jpg"}).Ok());
    ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#885522", Photos + "/2024/two.jpg"}).Ok());
    QFile text(Photos + "/readme.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
  }
  QString Settings(const QString& Name) const { return fRun->SettingsFolder() + u'/' + Name; }
  QByteArray Read(const QString& Path) const {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
  QString Photos;
};

TEST_F(SearchProgram, SearchesRatesAndKeepsItsOptions) {
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"print\tSearchFilesForm\twindowTitle", "print\tEdit_Location\tcurrentText",
                                     "click\tButton_Find", "until\tButton_Find\tenabled\ttrue",
                                     "print\tStatusText\ttext", "key\tSearchResult\tCtrl+A", "click\tN4Good1",
                                     "click\tWork1", "quit"});
  const QString all = log.join('\n');
  EXPECT_EQ(TProgramRun::Value(log, "SearchFilesForm.windowTitle"), "Orlenta Search") << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "Edit_Location.currentText"), Photos);
  EXPECT_TRUE(TProgramRun::Value(log, "StatusText.text").contains("and 2 file(s) found - ")) << all.toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all.toStdString();
  for (const QString& photo : {Photos + "/one.jpg", Photos + "/2024/two.jpg"}) {
    const auto r = RunTool("exiftool", {"-s3", "-n", "-Rating", "-UserComment", photo});
    EXPECT_EQ(QString::fromUtf8(r.Out).split('\n', Qt::SkipEmptyParts), (QStringList{"4", "Work"})) << photo.toStdString();
  }
  // djpeg still decodes the rated photo.
  if (ToolAvailable("djpeg")) {
    EXPECT_TRUE(RunTool("djpeg", {Photos + "/one.jpg"}).Ok());
  }
  // Search.ini in UTF-16 with its mark; the column store is gone at the end.
  const QByteArray ini = Read(Settings("Search.ini"));
  ASSERT_TRUE(ini.startsWith("\xFF\xFE"));
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(ini.constData() + 2), (ini.size() - 2) / 2);
  EXPECT_TRUE(text.contains("Edit_Location_Text=" + Photos)) << text.toStdString();
  EXPECT_FALSE(QFile::exists(Settings("SearchColumnStates.ini")));

  // The next start comes back with the same options.
  const QStringList again = fRun->Run(Exe, {}, {"print\tEdit_Location\tcurrentText", "quit"}, "again");
  EXPECT_EQ(TProgramRun::Value(again, "Edit_Location.currentText"), Photos);
}

TEST_F(SearchProgram, ADamagedSearchIniStartsWithDefaults) {
  QDir().mkpath(fRun->SettingsFolder());
  QFile ini(Settings("Search.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // UTF-16 cut off in a section name, a lone surrogate, then 8-bit text.
  const char raw[] = "\xFF\xFE[\0S\0e\0a\0r\0\x00\xD8=\0\n\0MetadataRuleBox1_ItemIndex=77\n";
  ini.write(QByteArray(raw, qsizetype(sizeof raw - 1)));
  ini.close();
  const QStringList log =
      fRun->Run(Exe, {}, {"print\tMetadataRuleBox1\tcurrentIndex", "print\tCheckBox_IncludeSubfolders\tchecked",
                          "print\tHidden_attribute\tcheckState", "quit"});
  const QString all = log.join('\n');
  EXPECT_EQ(TProgramRun::Value(log, "MetadataRuleBox1.currentIndex"), "-1") << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "CheckBox_IncludeSubfolders.checked"), "true") << all.toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all.toStdString();
  // Written whole again at the end.
  EXPECT_TRUE(Read(Settings("Search.ini")).startsWith("\xFF\xFE[\0S\0e\0a\0r\0c\0h\0"));
}

// A folder the user may not enter is named at the end of the search, in
// the status bar and in a message, and the rest is searched all the same.
TEST_F(SearchProgram, SaysWhichFoldersItCouldNotRead) {
  const QString locked = Photos + "/locked";
  QDir().mkpath(locked);
  ASSERT_TRUE(RunTool("convert", {"-size", "40x30", "xc:#558822", locked + "/three.jpg"}).Ok());
  fRun->Unprivileged = true;
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"click\tButton_Find", "until\tButton_Find\tenabled\ttrue",
                                     "print\tStatusText\ttext", "print\tSearchResult\trows", "quit"});
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString all = log.join('\n');
  EXPECT_TRUE(TProgramRun::Value(log, "StatusText.text").endsWith(" - 1 folder(s) could not be read")) << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "SearchResult.rows"), "2") << all.toStdString();
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{"\\n\\rSorry, these folders could not be read and were passed over:\\nCannot read folder \"" +
                        locked + "/\": Permission denied"})
      << all.toStdString();
}

// Alt+F opens the File menu, as in the Viewer, though the Find button's
// caption shares its letter.
TEST_F(SearchProgram, AltFOpensTheFileMenu) {
  const QStringList log = fRun->Run(Exe, {Photos},
                                    {"until\tEdit_Location\tcurrentText\t" + Photos, "keyboard\tAlt+F",
                                     "until\tFile1\tvisible\ttrue", "print\tFile1\tvisible",
                                     "print\tButton_Find\tenabled", "key\tFile1\tEscape", "quit"});
  EXPECT_EQ(TProgramRun::Value(log, "File1.visible"), "true") << log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "Button_Find.enabled"), "true") << log.join('\n').toStdString();
}

// Enter in the name box runs Find, the first photo found is selected and
// its picture fills the preview without a click.
TEST_F(SearchProgram, EnterInTheNameBoxFindsAndPreviewsTheFirstPhoto) {
  const QString shot = fHome.filePath("search-enter.png");
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"until\tEdit_Location\tcurrentText\t" + Photos, "type\tEdit_Filename\t*.jpg", "key\tEdit_Filename\tReturn",
       "untilprefix\tStatusText\ttext\t2 folder(s) searched and 2 file(s) found", "wait\t300",
       "print\tSearchResult\trows", "print\tButton_Find\tenabled", "grab\tSearchResult\t" + shot, "quit"});
  EXPECT_EQ(TProgramRun::Value(log, "SearchResult.rows"), "2") << log.join('\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "Button_Find.enabled"), "true");
  // The first row, one.jpg, is the blue photo of 40 x 30: the preview
  // shows all of it.
  const QImage grab(shot);
  ASSERT_FALSE(grab.isNull()) << log.join('\n').toStdString();
  int blue = 0;
  for (int y = 0; y < grab.height(); ++y)
    for (int x = 0; x < grab.width(); ++x) {
      const QColor c = grab.pixelColor(x, y);
      blue += std::abs(c.red() - 0x22) < 12 && std::abs(c.green() - 0x55) < 12 && std::abs(c.blue() - 0x88) < 12;
    }
  EXPECT_GE(blue, 40 * 30 * 9 / 10) << "the preview of the first photo is blank";
}

// The preview's and the results' tool bars show pictures, not captions only.
TEST_F(SearchProgram, TheToolBarButtonsHavePictures) {
  const QStringList actions{"DisplayPreviousImageButton", "DisplayNextImageButton", "RotateCCWButton", "RotateCWButton",
                            "SaveFavoritesButton"};
  QStringList script;
  for (const QString& a : actions) script << "print\t" + a + "\thasIcon";
  script << "quit";
  const QStringList log = fRun->Run(Exe, {Photos}, script);
  for (const QString& a : actions)
    EXPECT_EQ(TProgramRun::Value(log, a + ".hasIcon"), "true") << a.toStdString() << "\n" << log.join('\n').toStdString();
}

// Ended by the session (SIGTERM) while the window is open: it closes as the
// user would close it, so the options reach Search.ini.
TEST_F(SearchProgram, TerminatedKeepsItsOptions) {
  QProcess p;
  fRun->Start(p, Exe, {Photos}, {"print\tEdit_Location\tcurrentText"}, "term");
  QElapsedTimer waited;
  waited.start();
  while (TProgramRun::Value(fRun->Log("term"), "Edit_Location.currentText") != Photos && waited.elapsed() < 30000)
    p.waitForFinished(100);
  ASSERT_EQ(TProgramRun::Value(fRun->Log("term"), "Edit_Location.currentText"), Photos);
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray ini = Read(Settings("Search.ini"));
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(ini.constData() + 2), (ini.size() - 2) / 2);
  EXPECT_TRUE(text.contains("Edit_Location_Text=" + Photos)) << text.toStdString();
}

// The results handed to the suite's other programs, each started from
// beside Search, the names whole.
TEST_F(SearchProgram, HandsItsResultsToTheOtherPrograms) {
  const QString folder = fHome.filePath("hand over");
  const QStringList photos = hand_over::MakePhotos(folder);
  const std::vector<hand_over::TReceiver> receivers{hand_over::VeloraCustomShow(photos), hand_over::Editor(photos),
                                                    hand_over::TesselineViewer(photos)};
  hand_over::HandDown(*fRun, receivers);
  const QStringList log = fRun->Run(Exe, {folder},
                                    {"click\tButton_Find", "until\tButton_Find\tenabled\ttrue", "until\tSearchResult\trows\t3",
                                     "key\tSearchResult\tCtrl+A", "click\tVelora1", "click\tEditor1",
                                     "click\tTesselineViewer1", "wait\t300", "quit"});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join('\n').toStdString();
  for (const auto& r : receivers) hand_over::Expect(*fRun, r);
}

// The rating and label commands read and act as the Viewer's: "Uncolored"
// takes the label away (the comment is removed, no word is written), and
// the help and the suite's commands are in the menus.
TEST_F(SearchProgram, MarksAsTheViewerDoesAndOffersTheSuiteCommands) {
  ASSERT_TRUE(RunTool("exiftool", {"-UserComment=Work", "-overwrite_original", Photos + "/one.jpg"}).Ok());
  const QStringList log = fRun->Run(
      Exe, {Photos},
      {"click\tButton_Find", "until\tButton_Find\tenabled\ttrue", "key\tSearchResult\tCtrl+A",
       "print\tRatingColorLabels1\titems", "press\tSearchResult\tCtrl+Shift+2", "click\tUncolored1",
       "print\tHelp1\titems", "press\tSearchResult\tF1", "click\tCheckforUpdates1", "answer\tNo", "click\tQuobbin1",
       "wait\t300", "print\tSearchFilesForm\tvisible", "quit"});
  const QString all = log.join('\n');
  EXPECT_EQ(TProgramRun::Value(log, "RatingColorLabels1.items"),
            "5 - Excellent|4 - Good|3 - Average|2 - Below Average|1 - Bad|Unrated|-|Important|Work|Personal|ToDo|Later|"
            "Uncolored")
      << all.toStdString();
  for (const QString& photo : {Photos + "/one.jpg", Photos + "/2024/two.jpg"}) {
    const auto r = RunTool("exiftool", {"-s3", "-n", "-Rating", "-UserComment", photo});
    EXPECT_EQ(QString::fromUtf8(r.Out).split('\n', Qt::SkipEmptyParts), QStringList{"2"}) << photo.toStdString();
  }
  EXPECT_EQ(TProgramRun::Value(log, "Help1.items"),
            "Viewer Help|Check for Updates..|Follow us on Facebook|Follow us on Twitter|-|About")
      << all.toStdString();
  EXPECT_EQ(TProgramRun::Values(log, "opened"),
            (QStringList{"https://www.orlenta.com/help/", "https://www.orlenta.com/update/?v=6.19"}))
      << all.toStdString();
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{"Start Quobbin and close Search?"}) << all.toStdString();
  EXPECT_EQ(TProgramRun::Value(log, "SearchFilesForm.visible"), "true") << all.toStdString();
}

}  // namespace
