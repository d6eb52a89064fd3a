// The built Viewer as people use it day to day: odd file names in the
// favourites, a batch rename journal the disk damaged, two monitors, a
// second start, a restart after a docked panel, and what its buttons show.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/child_run.h"
#include "testsupport/program_run.h"
#include "viewer/info/batch_rename_run.h"
#include "viewer/tests/viewer_run_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <csignal>

#include <unistd.h>

namespace {

const QString Exe = QStringLiteral(VIEWER_EXE);

QRect RectOf(const QString& Text) {
  // "x,y,width,height" as the driver prints a rectangle.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(-?\\d+),(-?\\d+),(\\d+),(\\d+)$")).match(Text);
  return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt())
                      : QRect();
}

class ViewerRealUse : public ViewerRunTest {
 protected:
  QString Settings(const QString& Name) const { return fRun->SettingsFolder() + u'/' + Name; }
  void WriteText(const QString& Path, const QByteArray& Text) const {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
    f.write(Text);
  }
  QByteArray Read(const QString& Path) const {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QString Trash() const { return fHome.filePath(QStringLiteral("data/Trash/files")); }
  static std::string All(const QStringList& Log) { return Log.join(u'\n').toStdString(); }
};

// A photo whose name holds "|" beside a file named as its part before the
// bar: deleting the photo's favourite trashes the photo, never the other.
TEST_F(ViewerRealUse, DeletingAFavouriteWhoseNameHoldsABarTrashesThatFile) {
  MakePhotos({{"bar|x.jpg", 40, 30}, {"bar", 40, 30}}, Qt::darkGreen);
  const QString photo = Photos + QStringLiteral("/bar|x.jpg");
  const QStringList log = RunOn(
      Exe, photo,
      {QStringLiteral("until\tMainForm1/AddToFavorites1\tenabled\ttrue"), QStringLiteral("click\tMainForm1/AddToFavorites1"),
       QStringLiteral("click\tMainForm1/Favorites1"), QStringLiteral("until\tFavoritesForm1\tvisible\ttrue"),
       QStringLiteral("print\tJvListBox1\titems"), QStringLiteral("click\tFavoritesForm1/SelectAll1"),
       QStringLiteral("answer\tYes"), QStringLiteral("click\tFavoritesForm1/DeleteAll1"),
       QStringLiteral("until\tJvListBox1\tcount\t0"), QStringLiteral("close\tFavoritesForm1")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.items")), photo) << All(log);
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("Are you sure you want to delete these selected items?")})
      << All(log);
  EXPECT_FALSE(QFileInfo::exists(photo));
  EXPECT_TRUE(QFileInfo::exists(Photos + QStringLiteral("/bar"))) << "the other file stays";
  EXPECT_EQ(QDir(Trash()).entryList(QDir::Files), QStringList{QStringLiteral("bar|x.jpg")});
}

// A list written by an older Viewer, with a custom-show line, and a name
// holding "|" load as they stand; no entry is taken for a missing file.
TEST_F(ViewerRealUse, AFavouritesListKeepsNamesWithBarsWholeAndOldListsStillRead) {
  MakePhotos({{"bar|x.jpg", 40, 30}, {"plain.jpg", 40, 30}}, Qt::darkRed);
  const QString list = fHome.filePath(QStringLiteral("old.VFL"));
  // UTF-16 with its mark, as lists always were.
  const QString custom = Photos + QStringLiteral("/plain.jpg|12|5|30|5|Seconds|clBlack|0|clWhite|");
  const QString text = custom + QStringLiteral("\r\n") + Photos + QStringLiteral("/bar|x.jpg\r\n");
  QByteArray bytes("\xFF\xFE", 2);
  for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  WriteText(list, bytes);
  const QStringList log = RunOn(
      Exe, Photos,
      {QStringLiteral("click\tMainForm1/Favorites1"), QStringLiteral("until\tFavoritesForm1\tvisible\ttrue"),
       QStringLiteral("files\t") + list, QStringLiteral("click\tFavoritesForm1/LoadFavorites1"),
       QStringLiteral("until\tJvListBox1\tcount\t2"), QStringLiteral("print\tJvListBox1\titems"),
       QStringLiteral("click\tFavoritesForm1/RemoveNonExistentImages1"), QStringLiteral("print\tJvListBox1\tcount"),
       QStringLiteral("close\tFavoritesForm1")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.items")), custom + u'|' + Photos + QStringLiteral("/bar|x.jpg"))
      << All(log);
  // Both files are there: nothing to remove, nothing asked.
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.count")), QStringLiteral("2")) << All(log);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << All(log);
}

// A killed batch rename whose journal has a damaged line: the start names
// the files of the readable lines, tells which file is still hidden, and
// keeps the journal for it.
TEST_F(ViewerRealUse, TheStartTellsWhichFileADamagedRenameJournalLeftHidden) {
  TRenamePreview preview;
  for (const auto& [from, to] : {std::pair{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}, {"c.jpg", "z.jpg"}}) {
    WriteText(Photos + u'/' + QLatin1String(from), from);
    preview.Rows.push_back({Photos + u'/' + QLatin1String(from), Photos + u'/' + QLatin1String(to)});
  }
  // Killed after two of six moves: a.jpg and b.jpg under temporary names.
  InChild([&] {
    SetBatchRenameTestHook([](int32_t Move) {
      if (Move == 2) ::kill(::getpid(), SIGKILL);
    });
    RunBatchRename(preview, fRun->SettingsFolder());
    return QByteArray();
  });
  const QStringList hidden = QDir(Photos).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(QStringLiteral(".rename-"));
  ASSERT_EQ(hidden.size(), 2);
  const QStringList journals = QDir(fRun->SettingsFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
  ASSERT_EQ(journals.size(), 1);
  const QString journal = Settings(journals[0]);
  QList<QByteArray> lines = Read(journal).split('\n');
  ASSERT_GE(lines.size(), 4);
  lines[2] = "move 0 garbled";  // the line of b.jpg
  WriteText(journal, lines.join('\n'));

  const QStringList log = RunOn(Exe, Photos, {});
  const QString hiddenB = Photos + u'/' + hidden[1];
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{QStringLiteral("\\n\\rA batch rename was stopped before its end. 1 file has its old name again."
                                       "\\nThese files are still under a temporary name:\\n") +
                        hiddenB + QStringLiteral(": its line in the list of the renames (") + journal +
                        QStringLiteral(") is damaged, so its old and new names are not known")})
      << All(log);
  EXPECT_EQ(QDir(Photos).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{hidden[1], "a.jpg", "c.jpg"}));
  EXPECT_EQ(Read(Photos + QStringLiteral("/a.jpg")), "a.jpg");
  EXPECT_TRUE(QFileInfo::exists(journal)) << "kept while a file is hidden";
}

// With the main window on the second monitor, the image window opens on
// that monitor, over the main window, not at the top left of the first.
TEST_F(ViewerRealUse, TheImageWindowOpensOnTheMonitorOfTheMainWindow) {
  MakePhotos({{"a.jpg", 64, 48}}, Qt::darkBlue);
  fRun->Screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1600, 900)};
  WriteText(Settings(QStringLiteral("Viewer.ini")), "[Options]\r\nLaunchAsMaximized_Checked=FALSE\r\n");
  WriteText(Settings(QStringLiteral("ViewerWindowColumnStates.ini")),
            "[Window State]\r\nMainForm1_Left=1500\r\nMainForm1_Top=100\r\nMainForm1_Width=1000\r\nMainForm1_Height=700\r\n");
  const QString shot = fHome.filePath(QStringLiteral("image-window.png"));
  const QStringList log =
      RunOn(Exe, Photos + QStringLiteral("/a.jpg"),
            {QStringLiteral("until\tMainForm1/FullScreen1\tenabled\ttrue"), QStringLiteral("print\tMainForm1\tscreen"),
             QStringLiteral("print\tMainForm1\tgeometry"), QStringLiteral("click\tMainForm1/FullScreen1"),
             QStringLiteral("until\tBigPicture\tvisible\ttrue"), QStringLiteral("print\tBigPicture\tscreen"),
             QStringLiteral("print\tBigPicture\tgeometry"), QStringLiteral("grab\tBigPicture\t") + shot,
             QStringLiteral("close\tBigPicture")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1.screen")), QStringLiteral("screen1")) << All(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("BigPicture.screen")), QStringLiteral("screen1")) << All(log);
  const QRect image = RectOf(TProgramRun::Value(log, QStringLiteral("BigPicture.geometry")));
  EXPECT_TRUE(QRect(1280, 0, 1600, 900).contains(image)) << All(log);
}

// A folder named on the command line that is not there is told, and the
// home folder shown instead.
TEST_F(ViewerRealUse, AMissingStartFolderIsToldBeforeTheHomeFolderShows) {
  const QString missing = Photos + QStringLiteral("/gone away");
  const QStringList log = fRun->Run(
      Exe, {missing},
      {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + QDir::homePath(), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{QStringLiteral("\\n\\rSorry, \"") + missing +
                        QStringLiteral("\" does not exist. The home folder is shown instead.")})
      << All(log);
}

// A second start that moves the Viewer to another folder leaves no trace of
// the old preview: the status bar names no file, and the commands on the
// previewed image are off.
TEST_F(ViewerRealUse, ASecondStartOnAnotherFolderClearsTheOldPreview) {
  MakePhotos({{"a.jpg", 64, 48}}, Qt::darkMagenta);
  const QString other = fHome.filePath(QStringLiteral("other"));
  QDir().mkpath(other);
  QProcess first;
  fRun->Start(first, Exe, {Photos + QStringLiteral("/a.jpg")},
              {QStringLiteral("untilprefix\tStatusBar1/Panel3\ttext\ta.jpg"),
               QStringLiteral("print\tMainForm1/RotateCW1\tenabled"), QStringLiteral("print\tMainForm1/ImageInfo1\tenabled"),
               QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + other,
               QStringLiteral("untilprefix\tStatusBar1/Panel1\ttext\tTotal Objects: 0"),
               QStringLiteral("print\tStatusBar1/Panel3\ttext"), QStringLiteral("print\tMainForm1/RotateCW1\tenabled"),
               QStringLiteral("print\tMainForm1/RotateCCW1\tenabled"), QStringLiteral("print\tMainForm1/ImageInfo1\tenabled"),
               QStringLiteral("quit")},
              QStringLiteral("first"));
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("MainForm1/RotateCW1.enabled=true")))
      << All(fRun->Log(QStringLiteral("first")));
  QProcess second;
  fRun->Start(second, Exe, {other}, {QStringLiteral("quit")}, QStringLiteral("second"));
  ASSERT_TRUE(second.waitForFinished(30000));
  if (!first.waitForFinished(60000)) {
    first.kill();
    first.waitForFinished();
  }
  const QStringList log = fRun->Log(QStringLiteral("first"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("StatusBar1/Panel3.text")), QStringList{QString()}) << All(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm1/RotateCW1.enabled")), (QStringList{"true", "false"})) << All(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1/RotateCCW1.enabled")), QStringLiteral("false")) << All(log);
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("MainForm1/ImageInfo1.enabled")), (QStringList{"true", "false"})) << All(log);
}

// Closed with the image information docked beside the preview, the next
// start shows the preview as wide as before the panel opened, and the
// panel docks again.
TEST_F(ViewerRealUse, ARestartAfterADockedImageInfoKeepsThePreviewAndTheDocking) {
  MakePhotos({{"a.jpg", 64, 48}}, Qt::darkYellow);
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  const QString photo = Photos + QStringLiteral("/a.jpg");
  const QStringList look{QStringLiteral("until\tMainForm1/ImageInfo1\tenabled\ttrue"), QStringLiteral("wait\t300"),
                         QStringLiteral("print\tTabControl1\twidth"),
                         QStringLiteral("print\tImageInfoandMultipageViewDockable\tchecked")};
  const QStringList first =
      fRun->Run(Exe, {photo},
                look + QStringList{QStringLiteral("click\tImageInfoandMultipageViewDockable"),
                                   QStringLiteral("click\tMainForm1/ImageInfo1"), QStringLiteral("until\tImageInfoDock\tvisible\ttrue"),
                                   QStringLiteral("wait\t300"), QStringLiteral("print\tTabControl1\twidth"), QStringLiteral("quit")},
                QStringLiteral("first"));
  const QStringList widths = TProgramRun::Values(first, QStringLiteral("TabControl1.width"));
  ASSERT_EQ(widths.size(), 2) << All(first);
  EXPECT_LT(widths[1].toInt(), widths[0].toInt() - 300) << "the panel takes its room from the preview";
  const QString shot = fHome.filePath(QStringLiteral("docked-again.png"));
  const QStringList next =
      fRun->Run(Exe, {photo},
                look + QStringList{QStringLiteral("click\tMainForm1/ImageInfo1"), QStringLiteral("until\tImageInfoDock\tvisible\ttrue"),
                                   QStringLiteral("print\tImageInfoDock\tvisible"), QStringLiteral("grab\tMainForm1\t") + shot, QStringLiteral("quit")},
                QStringLiteral("next"));
  EXPECT_EQ(TProgramRun::Value(next, QStringLiteral("TabControl1.width")), widths[0]) << All(next);
  EXPECT_EQ(TProgramRun::Value(next, QStringLiteral("ImageInfoandMultipageViewDockable.checked")), QStringLiteral("true"))
      << All(next);
  EXPECT_EQ(TProgramRun::Value(next, QStringLiteral("ImageInfoDock.visible")), QStringLiteral("true")) << All(next);
}

// The buttons of the Viewer's bars show the desktop theme's pictures, with
// what they do as their tips (the caption where there is no more to say).
TEST_F(ViewerRealUse, TheBarsShowPicturesWithTheirCaptionsAsTips) {
  MakePhotos({{"a.jpg", 64, 48}}, Qt::gray);
  const struct {
    const char* Target;
    const char* Tip;
  } buttons[] = {
      {"MainForm1/CompareButton1", "Compare Two Selected Images"},
      {"MainForm1/RenameSelected", "Rename Selected Images"},
      {"MainForm1/AddToFavoritesButton1", "Add Selected Images to Favorites"},
      {"MainForm1/FavoritesButton1", "Show Favorites"},
      {"MainForm1/EditorButton1", "Launch Editor"},
      {"MainForm1/VeloraButton1", "Launch Velora"},
      {"MainForm1/FileSearch2", "Launch Search"},
      {"ShowFilterButton", "Show Filter"},
      {"MainForm1/AddShellToolBarButton", "Add Shell ToolBar Buttons from Selected Folder"},
      {"MainForm1/RemoveShellToolBarButtons", "Remove Shell ToolBar Buttons One by One"},
      {"MainForm1/SetWallpaper1", "Set Wallpaper Tiled,Centered or Stretched"},
      {"MainForm1/ImageInfo1", "Show Image Info"},
      {"MainForm1/MultipageView1", "Show Multipage View"},
      {"MainForm1/Cut1", "Cut to Clipboard"},
      {"MainForm1/Copy1", "Copy to Clipboard"},
      {"MainForm1/Paste1", "Paste from Clipboard"},
  };
  QStringList script;
  for (const auto& b : buttons)
    script << QStringLiteral("print\t") + QLatin1String(b.Target) + QStringLiteral("\thasIcon")
           << QStringLiteral("print\t") + QLatin1String(b.Target) + QStringLiteral("\ttoolTip");
  const QString shot = fHome.filePath(QStringLiteral("bars.png"));
  script << QStringLiteral("grab\tMainForm1\t") + shot;
  const QStringList log = RunOn(Exe, Photos + QStringLiteral("/a.jpg"), script);
  for (const auto& b : buttons) {
    const QString key = QLatin1String(b.Target);
    // The clipboard buttons have a picture only where the desktop's theme has one.
    if (!key.contains(QStringLiteral("Cut1")) && !key.contains(QStringLiteral("Copy1")) && !key.contains(QStringLiteral("Paste1")))
      EXPECT_EQ(TProgramRun::Value(log, key + QStringLiteral(".hasIcon")), QStringLiteral("true")) << b.Target << "\n" << All(log);
    EXPECT_EQ(TProgramRun::Value(log, key + QStringLiteral(".toolTip")), QLatin1String(b.Tip)) << b.Target;
  }
}

}  // namespace
