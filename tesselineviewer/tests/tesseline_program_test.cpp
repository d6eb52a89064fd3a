// The built TesselineViewer started as a user starts it, on one to three
// monitors and a settings folder of the test's own, and used through its
// windows.
#include "platform/widgets/storage/app_storage.h"
#include "testsupport/hand_over_receivers.h"
#include "testsupport/poster_jpeg.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString Exe = QStringLiteral(TESSELINE_EXE);
const QString Section = QStringLiteral("Tesseline Viewer Options");

QRect RectOf(const QString& Text) {
  const QStringList p = Text.split(u',');
  return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
}

class TesselineProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(fRun->SettingsFolder());
  }
  QString Png(const QString& Name) {
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = fHome.filePath(Name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  QString HandOver() const { return fRun->SettingsFolder() + QStringLiteral("/TesselineViewerFiles.txt"); }
  static void Finish(QProcess& P) {
    if (!P.waitForFinished(60000)) {
      P.kill();
      P.waitForFinished();
    }
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
};

TEST_F(TesselineProgram, HandOverFileFilledInPlaceIsTakenOnlyOnceItsWriterClosedIt) {
  const QString a = Png(QStringLiteral("a.png"));
  QProcess p;
  fRun->Start(p, Exe, {},
              {QStringLiteral("print\tTesselineMain\twindowTitle"), QStringLiteral("until\tJvListBox1\tItems\t") + a,
               QStringLiteral("print\tJvListBox1\tItems"), QStringLiteral("quit")},
              QStringLiteral("run"));
  ASSERT_TRUE(fRun->WaitForLog(p, QStringLiteral("run"), QStringLiteral("TesselineMain.windowTitle=Orlenta Tesseline Viewer")));
  {
    // Created, then filled: half a line first, the rest after the program
    // has had time for several looks.
    QFile f(HandOver());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray line = (a + QStringLiteral("\r\n")).toUtf8();
    f.write(line.left(5));
    f.flush();
    QThread::msleep(4500);
    EXPECT_TRUE(QFile::exists(HandOver())) << "taken while its writer was still writing";
    f.write(line.mid(5));
  }
  Finish(p);
  const QStringList log = fRun->Log(QStringLiteral("run"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.Items")), a) << log.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(HandOver()));
}

TEST_F(TesselineProgram, OwnCommandLineFilesOpenWithASettingsFolderThatCannotBeWritten) {
  const QString a = Png(QStringLiteral("a.png"));
  const QString b = Png(QStringLiteral("b.png"));
  ASSERT_TRUE(QFile::setPermissions(fRun->SettingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
  fRun->Unprivileged = true;
  const QStringList log = fRun->Run(Exe, {a, QStringLiteral("/nowhere/x.png"), b},
                                    {QStringLiteral("print\tJvListBox1\tItems"), QStringLiteral("quit")});
  QFile::setPermissions(fRun->SettingsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("JvListBox1.Items")), a + u'|' + b) << log.join(u'\n').toStdString();
  // The files open without a word; only the settings that could not be
  // written at the end are told, once, with the reason.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << log.join(u'\n').toStdString();
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("\\n\\rSorry, the settings were not saved: "))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("TesselineViewer.ini\": permission denied"))) << messages[0].toStdString();
}

TEST_F(TesselineProgram, SecondStartHandsItsFilesToTheRunningOne) {
  const QString a = Png(QStringLiteral("a.png"));
  const QString b = Png(QStringLiteral("b.png"));
  const QString c = Png(QStringLiteral("c.png"));
  QProcess first;
  fRun->Start(first, Exe, {a},
              {QStringLiteral("print\tTesselineMain\twindowTitle"), QStringLiteral("until\tJvListBox1\tItems\t") + a + u'|' + b,
               QStringLiteral("print\tJvListBox1\tItems"), QStringLiteral("until\tJvListBox1\tItems\t") + a + u'|' + b + u'|' + c,
               QStringLiteral("print\tJvListBox1\tItems"), QStringLiteral("quit")},
              QStringLiteral("first"));
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("TesselineMain.windowTitle=Orlenta Tesseline Viewer - 0 / 1")));
  // Started from the pictures' folder with a name relative to it.
  QProcess second;
  second.setWorkingDirectory(fHome.path());
  fRun->Start(second, Exe, {QStringLiteral("b.png")}, {QStringLiteral("quit")}, QStringLiteral("second"));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  // A running instance that cannot be asked (its socket gone) still gets the
  // files, through the hand-over list.
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("JvListBox1.Items=") + a + u'|' + b))
      << fRun->Log(QStringLiteral("first")).join(u'\n').toStdString();
  for (const QString& name : QDir(fRun->RuntimeFolder()).entryList({QStringLiteral("*.socket")}, QDir::System))
    QFile::remove(fRun->RuntimeFolder() + u'/' + name);
  QProcess third;
  fRun->Start(third, Exe, {c}, {QStringLiteral("quit")}, QStringLiteral("third"));
  ASSERT_TRUE(third.waitForFinished(30000));
  EXPECT_EQ(third.exitCode(), 0);
  Finish(first);
  const QStringList log = fRun->Log(QStringLiteral("first"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("JvListBox1.Items")).value(1), a + u'|' + b + u'|' + c)
      << log.join(u'\n').toStdString() << "\nsecond: " << fRun->Log(QStringLiteral("second")).join(u'\n').toStdString();
}

TEST_F(TesselineProgram, FullScreenAndBackKeepsTheWindowAndTheStoredBoundsDoNotGrow) {
  const QString a = Png(QStringLiteral("a.png"));
  fRun->Screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
  const QStringList round = {QStringLiteral("key\tJvListBox1\tCtrl+F"), QStringLiteral("print\tScreen1Form\tfullScreen"),
                             QStringLiteral("key\tScreen1Form/Image1\tEscape"), QStringLiteral("print\tScreen1Form\tfullScreen"),
                             QStringLiteral("print\tScreen1Form\tgeometry")};
  QStringList script = {QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("print\tScreen1Form\tgeometry")};
  script << round << round << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script, QStringLiteral("first"));
  const QStringList full = TProgramRun::Values(log, QStringLiteral("Screen1Form.fullScreen"));
  EXPECT_EQ(full, (QStringList{"true", "false", "true", "false"})) << log.join(u'\n').toStdString();
  const QStringList shapes = TProgramRun::Values(log, QStringLiteral("Screen1Form.geometry"));
  ASSERT_EQ(shapes.size(), 3) << log.join(u'\n').toStdString();
  EXPECT_EQ(shapes[1], shapes[0]);
  EXPECT_EQ(shapes[2], shapes[0]);
  const QRect shown = RectOf(shapes[0]);
  {
    TAppIniFileStorage ini(fRun->SettingsFolder() + QStringLiteral("/TesselineViewer.ini"));
    EXPECT_EQ(QRect(ini.ReadInteger(Section, QStringLiteral("Form1Left"), -1), ini.ReadInteger(Section, QStringLiteral("Form1Top"), -1),
                    ini.ReadInteger(Section, QStringLiteral("Form1Width"), -1),
                    ini.ReadInteger(Section, QStringLiteral("Form1Height"), -1)),
              shown);
  }
  // Saved Positions in the next run gives the same window, and its end
  // stores the same bounds again.
  const QStringList next = fRun->Run(Exe, {a},
                                     {QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("click\tRestoreSavedPositions1"),
                                      QStringLiteral("print\tScreen1Form\tgeometry"), QStringLiteral("quit")},
                                     QStringLiteral("next"));
  EXPECT_EQ(TProgramRun::Value(next, QStringLiteral("Screen1Form.geometry")), shapes[0]);
  TAppIniFileStorage ini(fRun->SettingsFolder() + QStringLiteral("/TesselineViewer.ini"));
  EXPECT_EQ(ini.ReadInteger(Section, QStringLiteral("Form1Height"), -1), shown.height());
  EXPECT_EQ(ini.ReadInteger(Section, QStringLiteral("Form1Width"), -1), shown.width());
}

// The width and height of what is not black in the middle row and column
// of a picture of a window: the image on its black background.
QSize DrawnSize(const QString& File) {
  const QImage shot(File);
  if (shot.isNull()) return {};
  int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
  for (int x = 0; x < shot.width(); ++x)
    if (qGray(shot.pixel(x, shot.height() / 2)) > 40) left = std::min(left, x), right = std::max(right, x);
  for (int y = 0; y < shot.height(); ++y)
    if (qGray(shot.pixel(shot.width() / 2, y)) > 40) top = std::min(top, y), bottom = std::max(bottom, y);
  return {std::max(0, right - left + 1), std::max(0, bottom - top + 1)};
}

// The first photo clicked fills its image window, and the whole screen in
// full screen (a view not yet laid out once sized it to a stamp).
TEST_F(TesselineProgram, TheFirstPhotoFillsItsWindowAndTheFullScreen) {
  fRun->Screens = {QRect(0, 0, 1600, 1000)};
  QImage img(3200, 2400, QImage::Format_RGB32);
  img.fill(QColor(230, 200, 60));
  const QString photo = fHome.filePath(QStringLiteral("photo.jpg"));
  ASSERT_TRUE(img.save(photo, "JPEG"));
  const QString window = fHome.filePath(QStringLiteral("window.png")), full = fHome.filePath(QStringLiteral("full.png"));
  const QStringList log = fRun->Run(
      Exe, {photo},
      {QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("wait\t500"), QStringLiteral("print\tScreen1Form/Image1\twidth"),
       QStringLiteral("print\tScreen1Form/Image1\theight"), QStringLiteral("grab\tScreen1Form\t") + window,
       QStringLiteral("key\tJvListBox1\tCtrl+F"), QStringLiteral("wait\t800"),
       QStringLiteral("print\tScreen1Form/Image1\twidth"), QStringLiteral("print\tScreen1Form/Image1\theight"),
       QStringLiteral("grab\tScreen1Form\t") + full, QStringLiteral("quit")});
  const QStringList widths = TProgramRun::Values(log, QStringLiteral("Screen1Form/Image1.width"));
  const QStringList heights = TProgramRun::Values(log, QStringLiteral("Screen1Form/Image1.height"));
  ASSERT_EQ(widths.size(), 2) << log.join(u'\n').toStdString();
  ASSERT_EQ(heights.size(), 2);
  EXPECT_GT(widths[1].toInt(), widths[0].toInt());
  const QString files[] = {window, full};
  for (int i = 0; i < 2; ++i) {
    const QSize view(widths[i].toInt(), heights[i].toInt()), drawn = DrawnSize(files[i]);
    // 4 : 3 into the view: as wide as it, or as high.
    EXPECT_GE(std::max(double(drawn.width()) / view.width(), double(drawn.height()) / view.height()), 0.97)
        << files[i].toStdString() << ": " << drawn.width() << " x " << drawn.height() << " in " << view.width() << " x "
        << view.height();
  }
}

// A poster-sized progressive JPEG, whose coefficients outgrow the codec's
// working memory in full, shows reduced to its window instead of "Sorry,
// cannot show". The fixture is a small progressive photo whose frame claims
// 22500 x 16400 pixels: its first blocks and grey for the missing rest.
TEST_F(TesselineProgram, APosterSizedJpegShowsInItsWindow) {
  fRun->Screens = {QRect(0, 0, 1600, 1000)};
  const QString poster = fHome.filePath(QStringLiteral("poster.jpg")), shot = fHome.filePath(QStringLiteral("poster.png"));
  ASSERT_TRUE(WritePosterSizedProgressiveJpeg(poster));
  const QStringList log = fRun->Run(
      Exe, {poster},
      {QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("wait\t500"),
       QStringLiteral("print\tScreen1Form/Image1/LoadErrorLabel\tvisible"), QStringLiteral("print\tScreen1Form/Image1\twidth"),
       QStringLiteral("print\tScreen1Form/Image1\theight"), QStringLiteral("grab\tScreen1Form\t") + shot,
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Screen1Form/Image1/LoadErrorLabel.visible")), QStringList{QStringLiteral("false")})
      << log.join(u'\n').toStdString();
  const QStringList widths = TProgramRun::Values(log, QStringLiteral("Screen1Form/Image1.width"));
  const QStringList heights = TProgramRun::Values(log, QStringLiteral("Screen1Form/Image1.height"));
  ASSERT_EQ(heights.size(), 1);
  ASSERT_EQ(widths.size(), 1);
  // Fit into the view: as wide as it, or as high, in the poster's shape.
  const QSize drawn = DrawnSize(shot);
  EXPECT_GE(std::max(double(drawn.width()) / widths[0].toInt(), double(drawn.height()) / heights[0].toInt()), 0.97)
      << drawn.width() << " x " << drawn.height();
  EXPECT_NEAR(double(drawn.width()) / drawn.height(), 22500.0 / 16400.0, 0.03);
}

TEST_F(TesselineProgram, ImageWindowOpensBesideTheListOnEveryLayoutAndTheListShowsAllItsButtons) {
  const QString a = Png(QStringLiteral("a.png"));
  const std::vector<std::vector<QRect>> layouts = {
      {QRect(0, 0, 1280, 1024)},
      {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)},
      {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)}};
  for (size_t i = 0; i < layouts.size(); ++i) {
    fRun->Screens = layouts[i];
    const QString tag = QStringLiteral("screens%1").arg(i + 1);
    const QStringList log = fRun->Run(
        Exe, {a},
        {QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("print\tTesselineMain\tframeGeometry"),
         QStringLiteral("print\tScreen1Form\tframeGeometry"), QStringLiteral("print\tScreen1Form\tscreen"),
         QStringLiteral("print\tTesselineMain\tscreen"), QStringLiteral("print\tTesselineMain\tshownTitle"),
         QStringLiteral("print\tScreen1Form\tshownTitle"), QStringLiteral("print\tGoToButton1\tvisible"),
         QStringLiteral("print\tClearSelectionButton1\tonToolBar"), QStringLiteral("print\tSpeedButton1\tonToolBar"),
         QStringLiteral("print\tSpeedButton2\tonToolBar"), QStringLiteral("print\tReload1\tonToolBar"),
         QStringLiteral("print\tSpeedButton1\thasIcon"), QStringLiteral("print\tSpeedButton1\ttoolTip"), QStringLiteral("quit")},
        tag);
    const QString all = log.join(u'\n');
    const QRect list = RectOf(TProgramRun::Value(log, QStringLiteral("TesselineMain.frameGeometry")));
    const QRect image = RectOf(TProgramRun::Value(log, QStringLiteral("Screen1Form.frameGeometry")));
    ASSERT_FALSE(list.isEmpty()) << all.toStdString();
    ASSERT_FALSE(image.isEmpty()) << all.toStdString();
    EXPECT_FALSE(image.intersects(list)) << tag.toStdString() << "\n" << all.toStdString();
    // The program puts no window on another monitor by itself.
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Screen1Form.screen")), TProgramRun::Value(log, QStringLiteral("TesselineMain.screen")))
        << all.toStdString();
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("TesselineMain.shownTitle")), QStringLiteral("Orlenta Tesseline Viewer - 1 / 1"));
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Screen1Form.shownTitle")), QStringLiteral("Image Window 1"));
    for (const char* key : {"GoToButton1.visible", "ClearSelectionButton1.onToolBar", "SpeedButton1.onToolBar",
                            "SpeedButton2.onToolBar", "Reload1.onToolBar", "SpeedButton1.hasIcon"})
      EXPECT_EQ(TProgramRun::Value(log, QString::fromLatin1(key)), QStringLiteral("true")) << key << "\n" << all.toStdString();
    EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SpeedButton1.toolTip")), QStringLiteral("Move Selected Up"));
  }
}

TEST_F(TesselineProgram, AboutBoxNamesTheProductAndItsReadme) {
  const QStringList log = fRun->Run(Exe, {},
                                    {QStringLiteral("click\tAbout1"), QStringLiteral("print\tAboutBox/ProductNameVersion\ttext"),
                                     QStringLiteral("print\tAboutBox\tReadme"), QStringLiteral("close\tAboutBox"),
                                     QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("AboutBox/ProductNameVersion.text")), QStringLiteral("Orlenta Tesseline Viewer 6.19"))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("AboutBox.Readme")), QStringLiteral("Readme_Viewer.txt"));
}

}  // namespace

namespace {

// A copy a killed save of ours left in the settings folder is gone once the
// program has started; a file of that shape that is not ours stays.
TEST_F(TesselineProgram, StaleSaveCopiesInTheSettingsFolderAreRemovedAtStart) {
  const QString stale = fRun->SettingsFolder() + QStringLiteral("/.TesselineViewer.ini.Abc123.ie-part");
  const QString notOurs = fRun->SettingsFolder() + QStringLiteral("/.TesselineViewer.ini.Abc123");
  for (const QString& name : {stale, notOurs}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left by a killed save");
  }
  fRun->Run(Exe, {}, {QStringLiteral("quit")});
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_TRUE(QFile::exists(notOurs));
}

// The listed files handed to the Editor, the folder of one to Search, and
// Quobbin started in the program's place, each from beside TesselineViewer.
TEST_F(TesselineProgram, HandsItsFilesToTheOtherPrograms) {
  const QString folder = fHome.filePath(QStringLiteral("hand over"));
  const QStringList photos = hand_over::MakePhotos(folder);
  const std::vector<hand_over::TReceiver> receivers{hand_over::Editor(photos), hand_over::Search(folder),
                                                    hand_over::Quobbin()};
  hand_over::HandDown(*fRun, receivers);
  const QStringList log =
      fRun->Run(Exe, photos,
                {QStringLiteral("until\tJvListBox1\trows\t3"), QStringLiteral("key\tJvListBox1\tCtrl+A"),
                 QStringLiteral("click\tEditor1"), QStringLiteral("pick\tJvListBox1\t0"), QStringLiteral("click\tSearch1"),
                 QStringLiteral("answer\tYes"), QStringLiteral("click\tQuobbin1"), QStringLiteral("wait\t1000"),
                 QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("Start Quobbin and close Tesseline Viewer?")})
      << log.join(u'\n').toStdString();
  for (const auto& r : receivers) hand_over::Expect(*fRun, r);
}

}  // namespace
