// The built Viewer's commands on the selection, used as a user uses them:
// the tabs, the keys, the menus and what lands in the photos.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "testsupport/program_run.h"
#include "viewer/tests/viewer_run_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

const QString Exe = QStringLiteral(VIEWER_EXE);

class ViewerCommandsProgram : public ViewerRunTest {
 protected:
  void SetUp() override {
    ViewerRunTest::SetUp();
    if (HasFatalFailure()) return;
    // A folder that sorts before the photos whichever way folders are sorted.
    QDir().mkpath(Photos + QStringLiteral("/a-folder"));
    MakePhotos({{"a.jpg", 64, 48}, {"b.jpg", 64, 48}}, Qt::darkCyan);
  }
  QStringList Run(const QStringList& Script, const QStringList& Arguments = {}) {
    return fRun->Run(Exe, Arguments.isEmpty() ? QStringList{Photos} : Arguments, Script);
  }
  // The script lines that switch to the Thumbview tab and wait for its
  // three objects.
  QStringList ToThumbview() const {
    return {UntilPhotosShown(), QStringLiteral("click\tMainForm1/ModeSwitch1"),
            QStringLiteral("untilprefix\tStatusBar1/Panel1\ttext\tTotal Objects: 3")};
  }
  static QString Exif(const QString& Photo, const QStringList& Tags) {
    QStringList args{QStringLiteral("-s3"), QStringLiteral("-n")};
    for (const QString& t : Tags) args << u'-' + t;
    args << Photo;
    return QString::fromUtf8(RunTool(QStringLiteral("exiftool"), args).Out).trimmed();
  }
};

// On the Thumbview tab the commands follow the thumbnails' selection, as
// they follow the file list's on the Preview tab.
TEST_F(ViewerCommandsProgram, ThumbviewSelectionEnablesTheSelectionCommands) {
  struct TCase {
    const char* Keys;  // pressed in the thumbnail list, one after the other
    const char* What;
    // RenameSelected1, CompareImages1, SetImageInfo1, GenerateImageInfotoCSV1,
    // RatingMenu, N5Excellent1, EmailSelected1, ImageInfo1, AddToFavorites1
    const char* Enabled;
  };
  const TCase cases[] = {
      {"Home", "the folder", "false false false false false false true false false"},
      {"Right", "one photo", "true false true true true true true true true"},
      {"Shift+Right", "two photos", "true true true true true true true true true"},
      {"Home Shift+End", "the folder and two photos", "false false false false false false true false false"},
  };
  const QStringList commands{"RenameSelected1", "CompareImages1", "SetImageInfo1", "GenerateImageInfotoCSV1", "RatingMenu",
                             "N5Excellent1",    "EmailSelected1", "ImageInfo1",    "AddToFavorites1"};
  QStringList script = ToThumbview();
  for (const TCase& c : cases) {
    for (const QString& key : QString::fromLatin1(c.Keys).split(u' '))
      script << QStringLiteral("key\tVirtualExplorerEasyListview1\t") + key;
    for (const QString& command : commands)
      script << QStringLiteral("print\tMainForm1/") + command + QStringLiteral("\tenabled");
  }
  script << QStringLiteral("quit");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  for (size_t i = 0; i < std::size(cases); ++i) {
    QStringList got;
    for (const QString& command : commands)
      got << TProgramRun::Values(log, QStringLiteral("MainForm1/") + command + QStringLiteral(".enabled")).value(qsizetype(i));
    EXPECT_EQ(got.join(u' '), QString::fromLatin1(cases[i].Enabled)) << cases[i].What << "\n" << all;
  }
}

// The rating and label commands read as the full-screen window and Search
// read them, their keys mark the photos of the Thumbview tab, and
// "Uncolored" takes the label away.
TEST_F(ViewerCommandsProgram, RatingAndLabelKeysMarkTheThumbviewSelection) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  QStringList script = ToThumbview();
  script << QStringLiteral("print\tRatingMenu\titems") << QStringLiteral("key\tVirtualExplorerEasyListview1\tHome")
         << QStringLiteral("key\tVirtualExplorerEasyListview1\tRight")
         << QStringLiteral("key\tVirtualExplorerEasyListview1\tShift+Right")
         << QStringLiteral("press\tVirtualExplorerEasyListview1\tCtrl+Shift+2")
         << QStringLiteral("press\tVirtualExplorerEasyListview1\tCtrl+Alt+4") << QStringLiteral("quit");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("RatingMenu.items")),
            QStringLiteral("5 - Excellent|4 - Good|3 - Average|2 - Below Average|1 - Bad|Unrated|-|Important|Work|Personal|"
                           "ToDo|Later|Uncolored|-|Show Rating && Color Labels"))
      << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  for (const char* photo : {"a.jpg", "b.jpg"})
    EXPECT_EQ(Exif(Photos + u'/' + QLatin1String(photo), {QStringLiteral("Rating"), QStringLiteral("UserComment")}),
              QStringLiteral("2\nWork"))
        << photo;

  // "Uncolored" and "Unrated" from the menu take both marks away again.
  const QStringList again = fRun->Run(
      Exe, {Photos + QStringLiteral("/a.jpg")},
      {UntilPhotosShown(), QStringLiteral("click\tMainForm1/Uncolored1"),
       QStringLiteral("click\tMainForm1/Unrated1"), QStringLiteral("quit")},
      QStringLiteral("again"));
  EXPECT_TRUE(TProgramRun::Messages(again).isEmpty()) << again.join(u'\n').toStdString();
  EXPECT_EQ(Exif(Photos + QStringLiteral("/a.jpg"), {QStringLiteral("Rating"), QStringLiteral("UserComment")}), QString());
  EXPECT_EQ(Exif(Photos + QStringLiteral("/b.jpg"), {QStringLiteral("Rating"), QStringLiteral("UserComment")}),
            QStringLiteral("2\nWork"));
}

// "Add" takes images only, and marks the status bar once for each addition.
TEST_F(ViewerCommandsProgram, AddToFavoritesTakesImagesAndMarksTheStatusBar) {
  QStringList script = ToThumbview();
  script << QStringLiteral("key\tVirtualExplorerEasyListview1\tHome") << QStringLiteral("click\tMainForm1/AddToFavorites1")
         << QStringLiteral("print\tStatusBar1/Panel3\ttext")
         // The folder and both photos: the folder comes first, nothing is added.
         << QStringLiteral("key\tVirtualExplorerEasyListview1\tShift+End") << QStringLiteral("click\tMainForm1/AddToFavorites1")
         << QStringLiteral("key\tVirtualExplorerEasyListview1\tHome") << QStringLiteral("key\tVirtualExplorerEasyListview1\tRight")
         << QStringLiteral("key\tVirtualExplorerEasyListview1\tShift+Right")
         << QStringLiteral("click\tMainForm1/AddToFavoritesButton1") << QStringLiteral("click\tMainForm1/AddToFavorites1")
         << QStringLiteral("print\tStatusBar1/Panel3\ttext") << QStringLiteral("click\tMainForm1/Favorites1")
         << QStringLiteral("until\tFavoritesForm1\tvisible\ttrue") << QStringLiteral("print\tJvListBox1\tcount")
         << QStringLiteral("close\tFavoritesForm1") << QStringLiteral("quit");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("StatusBar1/Panel3.text")), (QStringList{"a-folder", " (*) (*)"})) << all;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.count")), QStringLiteral("4")) << all;
}

// Started on an image with "Full Screen and Exit Viewer": only the
// full-screen window shows, and closing it ends the program; an image that
// does not open leaves the main window to the user.
TEST_F(ViewerCommandsProgram, StartedOnAnImageInFullScreenModeOnlyTheFullScreenWindowShows) {
  QFile ini(fRun->SettingsFolder() + QStringLiteral("/Viewer.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[ViewerOptions]\nMainWindowWhenStartingWithImage_Checked=FALSE\n"
            "FullScreenandExitViewerWhenStartingWithImage_Checked=TRUE\n");
  ini.close();
  // No "quit": the program ends when the full-screen window closes.
  const QStringList log = fRun->Run(Exe, {Photos + QStringLiteral("/b.jpg")},
                                    {QStringLiteral("until\tBigPicture\tvisible\ttrue"), QStringLiteral("wait\t300"),
                                     QStringLiteral("print\tMainForm1\tvisible"), QStringLiteral("print\tBigPicture/StatusBar1/Panel2\ttext"),
                                     QStringLiteral("print\tBigPicture/Close1\thasIcon"), QStringLiteral("print\tBigPicture/NextImage\thasIcon"),
                                     QStringLiteral("print\tBigPicture/RotateCW2\thasIcon"),
                                     QStringLiteral("press\tBigPicture/Image1\tEscape")});
  const std::string all = log.join(u'\n').toStdString();
  // Its tool bar shows pictures beside the captions.
  for (const char* action : {"Close1", "NextImage", "RotateCW2"})
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BigPicture/%1.hasIcon").arg(QLatin1String(action))), QStringLiteral("true"))
        << action << "\n" << all;
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1.visible")), QStringLiteral("false")) << all;
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("BigPicture/StatusBar1/Panel2.text")).contains(QStringLiteral("b.jpg")))
      << all;

  QFile bad(Photos + QStringLiteral("/c.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a photo at all");
  bad.close();
  const QStringList broken = fRun->Run(Exe, {Photos + QStringLiteral("/c.jpg")},
                                       {UntilPhotosShown(),
                                        QStringLiteral("until\tMainForm1\tvisible\ttrue"), QStringLiteral("print\tBigPicture\tvisible"),
                                        QStringLiteral("quit")},
                                       QStringLiteral("broken"));
  EXPECT_FALSE(TProgramRun::Values(broken, QStringLiteral("timeout")).size() > 0) << broken.join(u'\n').toStdString();
  EXPECT_NE(TProgramRun::Value(broken, QStringLiteral("BigPicture.visible")), QStringLiteral("true"))
      << broken.join(u'\n').toStdString();
}

// The thumbnail list's columns come back as they were left ("Column
// State2", beside the file list's), and its header shows in every style
// when the options ask for it.
TEST_F(ViewerCommandsProgram, ThumbnailColumnsAreKeptAndTheHeaderShowsWhenAsked) {
  const QString states = fRun->SettingsFolder() + QStringLiteral("/ViewerWindowColumnStates.ini");
  const QStringList columns{"0=1,0,1,300", "1=1,1,2,80", "2=1,2,0,140", "3=1,3,3,150", "4=1,4,4,90"};
  QFile f(states);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("[Column State2]\n" + columns.join(u'\n') + u'\n').toUtf8());
  f.close();
  QStringList script = ToThumbview();
  script << QStringLiteral("print\tThumbnailHeader\tvisible") << QStringLiteral("click\tAlwaysShowHeader")
         << QStringLiteral("print\tThumbnailHeader\tvisible") << QStringLiteral("quit");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("ThumbnailHeader.visible")), (QStringList{"false", "true"})) << all;
  // Written back as read: the layout was applied, then saved from the view.
  QFile saved(states);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The window's storage writes UTF-16 with its mark.
  const QByteArray bytes = saved.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  text.remove(u'\r');
  const qsizetype at = text.indexOf(QStringLiteral("[Column State2]\n"));
  ASSERT_GE(at, 0) << text.toStdString();
  EXPECT_EQ(text.mid(at).section(u'[', 1, 1).split(u'\n', Qt::SkipEmptyParts).mid(1), columns) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("[Column State]\n"))) << text.toStdString();
}

// Options with no counterpart here are shown but cannot be chosen, and say
// why; the tree-line colour is drawn in the folder tree.
TEST_F(ViewerCommandsProgram, ColourOptionsReachTheTreeAndOptionsWithoutCounterpartSayWhy) {
  const auto redPixels = [](const QString& Png) {
    QImage shot(Png);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if ((shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000) ++red;
    return red;
  };
  const QString plain = fHome.filePath(QStringLiteral("plain.png")), lined = fHome.filePath(QStringLiteral("lined.png"));
  const QStringList disabled{"SaveMappedDrivePaths", "CompressedTextColor", "ExpandableFoldersForFileListAndFolder"};
  QStringList script{UntilPhotosShown()};
  for (const QString& name : disabled)
    script << QStringLiteral("print\t") + name + QStringLiteral("\tenabled") << QStringLiteral("print\t") + name + QStringLiteral("\ttoolTip");
  script << QStringLiteral("wait\t300") << QStringLiteral("grab\tVirtualExplorerTreeview1\t") + plain << QStringLiteral("quit");
  const QStringList log = Run(script);
  const std::string all = log.join(u'\n').toStdString();
  for (const QString& name : disabled) {
    EXPECT_EQ(TProgramRun::Value(log, name + QStringLiteral(".enabled")), QStringLiteral("false")) << all;
    EXPECT_GT(TProgramRun::Value(log, name + QStringLiteral(".toolTip")).size(), 20) << all;
  }
  // Red tree lines in the "Normal" line mode.
  QFile ini(fRun->SettingsFolder() + QStringLiteral("/Viewer.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[ViewerOptions]\nTreeLineMode_ItemIndex=0\nTreeLineColor_SelectedColor=255\n");
  ini.close();
  Run({UntilPhotosShown(), QStringLiteral("wait\t300"),
       QStringLiteral("grab\tVirtualExplorerTreeview1\t") + lined, QStringLiteral("quit")});
  EXPECT_EQ(redPixels(plain), 0);
  EXPECT_GT(redPixels(lined), 20);
}

}  // namespace
