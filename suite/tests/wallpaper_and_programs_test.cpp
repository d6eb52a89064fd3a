#include "suite/external_programs.h"
#include "suite/program_start.h"
#include "suite/wallpaper.h"

#include "platform/widgets/dialogs.h"
#include "testsupport/message_recorder.h"
#include "testsupport/own_data_folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace {

// The wallpaper form showing Picture in Folder, in the "Tiled" mode, with
// its message boxes answered and kept.
struct TWallpaperFormRun {
  TWallpaperForm1 form;
  TMessageRecorder boxes;
  TWallpaperFormRun(const QString& Folder, const QString& Picture) {
    form.inValueLabel->setText(Folder + u'/');
    form.PictureValueLabel->setText(Picture);
    form.ModeValueLabel->setText(QStringLiteral("Tiled"));
  }
};

TEST(Wallpaper, DesktopNames) {
  EXPECT_EQ(DetectDesktop(QStringLiteral("ubuntu:GNOME")), TDesktopKind::Gnome);
  EXPECT_EQ(DetectDesktop(QStringLiteral("X-Cinnamon")), TDesktopKind::Cinnamon);
  EXPECT_EQ(DetectDesktop(QStringLiteral("MATE")), TDesktopKind::Mate);
  EXPECT_EQ(DetectDesktop(QStringLiteral("KDE")), TDesktopKind::Plasma);
  EXPECT_EQ(DetectDesktop(QStringLiteral("XFCE")), TDesktopKind::Xfce);
  EXPECT_EQ(DetectDesktop(QStringLiteral("sway")), TDesktopKind::Unknown);
  EXPECT_EQ(DetectDesktop(QString()), TDesktopKind::Unknown);
}

TEST(Wallpaper, CallsPassThePathAsOneArgument) {
  // A path with quotes and a semicolon must reach the desktop as data only.
  const QString path = QStringLiteral("/home/u/it's; rm -rf ~/Viewer.bmp");
  const auto gnome = WallpaperCalls(TDesktopKind::Gnome, path, 0);
  ASSERT_EQ(gnome.size(), 3u);
  EXPECT_EQ(gnome[0].Program, QStringLiteral("gsettings"));
  EXPECT_EQ(gnome[0].Arguments.last(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
  EXPECT_EQ(gnome[2].Arguments, (QStringList{QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                             QStringLiteral("picture-options"), QStringLiteral("wallpaper")}));
  const auto mate = WallpaperCalls(TDesktopKind::Mate, path, 10);
  EXPECT_EQ(mate[0].Arguments.last(), path);
  EXPECT_EQ(mate[1].Arguments.last(), QStringLiteral("zoom"));
  const auto plasma = WallpaperCalls(TDesktopKind::Plasma, path, 1);
  ASSERT_EQ(plasma.size(), 1u);
  EXPECT_TRUE(plasma[0].Arguments.last().contains(QStringLiteral("it\\'s"))) << plasma[0].Arguments.last().toStdString();
  EXPECT_TRUE(plasma[0].Arguments.last().contains(QStringLiteral("'FillMode', 6")));
  const auto xfce = WallpaperCalls(TDesktopKind::Xfce, path, 6,
                                   {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                                    QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/color-style")});
  ASSERT_EQ(xfce.size(), 2u);
  EXPECT_EQ(xfce[0].Arguments.last(), path);
  EXPECT_EQ(xfce[1].Arguments[3], QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/image-style"));
  EXPECT_EQ(xfce[1].Arguments.last(), QStringLiteral("4"));
  // Clearing names no picture.
  const auto clear = WallpaperCalls(TDesktopKind::Gnome, QString(), 2);
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_EQ(clear[0].Arguments.last(), QStringLiteral("none"));
  EXPECT_TRUE(WallpaperCalls(TDesktopKind::Unknown, path, 0).empty());
}

TEST(Wallpaper, UnknownDesktopSaysSo) {
  qputenv("XDG_CURRENT_DESKTOP", "sway");
  String error;
  EXPECT_FALSE(SetDesktopWallpaper(QStringLiteral("/tmp/x.bmp"), 1, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("\"sway\" is not one whose wallpaper can be set"))) << error.toStdString();
}

TEST(Wallpaper, FailedSaveAppliesNoOlderFile) {
  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
  qputenv("XDG_CURRENT_DESKTOP", "sway");
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  String error;
  ASSERT_TRUE(SaveWallpaperImage(image, &error)) << error.toStdString();
  ASSERT_TRUE(QFileInfo::exists(WallpaperImagePath()));
  EXPECT_TRUE(QImage(WallpaperImagePath()).pixelColor(0, 0) == QColor(Qt::red));

  TWallpaperFormRun run(dir.path(), QStringLiteral("missing.jpg"));
  TWallpaperForm1& form = run.form;
  QStringList& messages = run.boxes.Messages;
  form.SetWallpaperButtonClick();
  // Only the save failure: the older Viewer.bmp was not handed to the desktop.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("\n\rSorry, cannot save image"))) << messages[0].toStdString();
  messages.clear();
  form.ModeValueLabel->setText(QStringLiteral("tiled"));  // other letter case does nothing
  form.SetWallpaperButtonClick();
  EXPECT_TRUE(messages.isEmpty());
  form.ModeValueLabel->setText(QStringLiteral("Smart with Centered"));
  form.SetWallpaperButtonClick();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("\n\rSorry, cannot set the wallpaper: "))) << messages[0].toStdString();
  PutBackDataFolders();
  qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST(Wallpaper, SavedPictureIsHandedToTheDesktopsOwnTool) {
  QTemporaryDir dir;
  const QByteArray oldPath = qgetenv("PATH");
  // A stand-in gsettings that records its arguments, one per line.
  const QString log = dir.filePath(QStringLiteral("calls.txt"));
  QFile tool(dir.filePath(QStringLiteral("gsettings")));
  ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"$CALLS\"; echo >> \"$CALLS\"\n");
  tool.close();
  tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
  qputenv("CALLS", QFile::encodeName(log));
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("a.png"))));

  TWallpaperFormRun run(dir.path(), QStringLiteral("a.png"));
  TWallpaperForm1& form = run.form;
  QStringList& messages = run.boxes.Messages;
  form.SetWallpaperButtonClick();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
  const QImage saved(WallpaperImagePath());
  EXPECT_EQ(saved.size(), QSize(8, 6));
  EXPECT_TRUE(saved.pixelColor(0, 0) == QColor(Qt::blue));
  form.ModeValueLabel->setText(QStringLiteral("Clear Wallpaper"));
  form.SetWallpaperButtonClick();
  EXPECT_TRUE(QFileInfo::exists(WallpaperImagePath()));  // clearing keeps the picture file
  QFile calls(log);
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  const QString uri = QUrl::fromLocalFile(WallpaperImagePath()).toString(QUrl::FullyEncoded);
  EXPECT_EQ(QString::fromLocal8Bit(calls.readAll()),
            QStringLiteral("set|org.gnome.desktop.background|picture-uri|") + uri + QStringLiteral("|\n") +
                QStringLiteral("set|org.gnome.desktop.background|picture-uri-dark|") + uri + QStringLiteral("|\n") +
                QStringLiteral("set|org.gnome.desktop.background|picture-options|wallpaper|\n") +
                QStringLiteral("set|org.gnome.desktop.background|picture-options|none|\n"));
  qputenv("PATH", oldPath);
  PutBackDataFolders();
  qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST(ExternalPrograms, StartedByArgumentListWithTheFileAlone) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("args.txt"));
  const QString script = dir.filePath(QStringLiteral("record"));
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT.part\"; mv \"$OUT.part\" \"$OUT\"\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("OUT", out.toLocal8Bit());
  String error;
  const QString file = dir.filePath(QStringLiteral("my photo; $(id).jpg"));
  ASSERT_TRUE(RunExternalProgram(script, QStringLiteral("-p \"two words\""), file, &error)) << error.toStdString();
  QFile result(out);
  for (int i = 0; i < 1000 && !result.exists(); ++i) QThread::msleep(10);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLocal8Bit(result.readAll()), QStringLiteral("-p\ntwo words\n") + file + u'\n');
  EXPECT_FALSE(RunExternalProgram(dir.filePath(QStringLiteral("nothing")), QString(), file, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
  EXPECT_FALSE(RunExternalProgram(QString(), QString(), file, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("no program is set")));
}

}  // namespace

namespace {

// SIGTERM while a watch lives ends the run through the event loop; a
// second run after the first watch is gone gets its own working watch.
TEST(TerminateWatch, SignalReachesTheEventLoopOncePerWatch) {
  for (int run = 0; run < 2; ++run) {
    QObject context;
    int calls = 0;
    {
      TTerminateWatch watch(&context, [&calls] { ++calls; });
      ASSERT_EQ(::raise(SIGTERM), 0);
      QElapsedTimer waited;
      waited.start();
      while (calls == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(calls, 1) << "run " << run;
  }
}

}  // namespace
