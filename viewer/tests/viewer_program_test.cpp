// The built Viewer started as a user starts it, on a settings folder of the
// test's own, and used through its windows.
#include "testsupport/child_run.h"
#include "testsupport/hand_over_receivers.h"
#include "testsupport/photo_metadata.h"
#include "testsupport/poster_jpeg.h"
#include "testsupport/program_run.h"
#include "viewer/info/batch_rename_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The bytes of a literal, NULs included, without its terminator.
template <size_t N>
QByteArray Bytes(const char (&Text)[N]) {
  return QByteArray(Text, qsizetype(N - 1));
}

const QString Exe = QStringLiteral(VIEWER_EXE);

class ViewerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(fRun->SettingsFolder());
    QDir().mkpath(Folder(QStringLiteral("one")));
    QDir().mkpath(Folder(QStringLiteral("two")));
  }
  QString Folder(const QString& Name) const { return fHome.filePath(QStringLiteral("pictures/") + Name); }
  QString Settings(const QString& Name) const { return fRun->SettingsFolder() + u'/' + Name; }
  QByteArray Read(const QString& Path) const {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // A writable copy of a real photo in Folder, or empty when it is not installed.
  QString PhotoCopy(const char* Photo, const QString& Folder) const {
    const QString source = QString::fromLatin1(Photo);
    if (!QFileInfo::exists(source)) return {};
    const QString copy = Folder + u'/' + QFileInfo(source).fileName();
    if (!QFile::copy(source, copy)) return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
};

// exiftool's changes between two files, those of Allowed ("[IFD0]
// ImageDescription") left out.
QStringList UnexpectedChanges(const QString& Before, const QString& After, const QStringList& Allowed) {
  return photo_metadata::Unexpected(
      photo_metadata::Changes(photo_metadata::ExifToolRead(Before).Tags, photo_metadata::ExifToolRead(After).Tags),
      Allowed);
}

TEST_F(ViewerProgram, StartsOnItsFolderAndKeepsItsSettingsAtTheEnd) {
  const QStringList log = fRun->Run(Exe, {Folder(QStringLiteral("one"))},
                                    {QStringLiteral("print\tMainForm1\twindowTitle"),
                                     QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                                     QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1.windowTitle")), QStringLiteral("Orlenta Viewer"))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
  // Viewer.ini as UTF-16 with its mark, read back by iconv; the recent
  // folders hold the folder shown.
  const QByteArray ini = Read(Settings(QStringLiteral("Viewer.ini")));
  ASSERT_TRUE(ini.startsWith("\xFF\xFE")) << ini.left(40).toHex().toStdString();
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                        QStringLiteral("UTF-8"), Settings(QStringLiteral("Viewer.ini"))});
  ASSERT_TRUE(iconv.waitForFinished(30000));
  const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("[ViewerOptions]"))) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FilterComboBox_ItemIndex=1")));
  EXPECT_TRUE(Read(Settings(QStringLiteral("ViewerMRU.cfg"))).contains(Folder(QStringLiteral("one")).toUtf8()));
  EXPECT_NE(Read(Settings(QStringLiteral("ViewerWindowColumnStates.ini"))), QByteArray("<missing>"));
}

// A window left alone does nothing: over a second of a still folder its GUI
// thread stays asleep (a bar that laid itself out again and again kept a
// whole core busy).
TEST_F(ViewerProgram, AStillWindowIdles) {
  const QString one = Folder(QStringLiteral("one"));
  for (int i = 0; i < 12; ++i) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 30, 200, 200));
    ASSERT_TRUE(picture.save(one + QStringLiteral("/IMG_%1.jpg").arg(i), "JPEG"));
  }
  const QStringList log = fRun->Run(Exe, {one},
                                    {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + one,
                                     QStringLiteral("wait\t1500"), QStringLiteral("cputime"), QStringLiteral("wait\t1000"),
                                     QStringLiteral("cputime"), QStringLiteral("quit")});
  const QStringList times = TProgramRun::Values(log, QStringLiteral("cputime"));
  ASSERT_EQ(times.size(), 2) << log.join(u'\n').toStdString();
  // Idle is a few milliseconds a second even under the sanitizers; the
  // bound is far above that and far below a busy loop.
  EXPECT_LT(times[1].toLongLong() - times[0].toLongLong(), 150) << times.join(u' ').toStdString();
}

// What the user saw at the close comes back at the next start: the window
// maximised on its screen, the folder side as wide as it was, the
// thumbnail cells as large; a fresh install starts with the options'
// default settings, and a start with the file it wrote looks the same.
TEST_F(ViewerProgram, ARestartShowsTheLayoutAndCellsOfTheClose) {
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  const QString one = Folder(QStringLiteral("one"));
  const QStringList look{QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + one,
                         QStringLiteral("wait\t500"),
                         QStringLiteral("print\tMainForm1\twidth"),
                         QStringLiteral("print\tPanel2\twidth"),
                         QStringLiteral("print\tTabControl1\twidth"),
                         QStringLiteral("print\tThumbSizeButton\ttext"),
                         QStringLiteral("print\tUseSubsampling\tchecked"),
                         QStringLiteral("print\tUseExifExtraction\tchecked"),
                         QStringLiteral("print\tUseExifOrientation\tchecked")};
  struct Seen {
    std::string Window, Folders, Preview, Cells, Subsampling, Exif, Orientation;
  };
  auto run = [&](const QString& Tag) {
    const QStringList log = fRun->Run(Exe, {one}, look + QStringList{QStringLiteral("quit")}, Tag);
    auto v = [&](const char* Key) { return TProgramRun::Value(log, QString::fromLatin1(Key)).toStdString(); };
    return Seen{v("MainForm1.width"),         v("Panel2.width"),
                v("TabControl1.width"),       v("ThumbSizeButton.text"),
                v("UseSubsampling.checked"),  v("UseExifExtraction.checked"),
                v("UseExifOrientation.checked")};
  };
  Seen first = run(QStringLiteral("first"));
  // Maximised: the screen's width, less what the window's frame takes.
  EXPECT_GE(std::stoi(first.Window), 1900);
  EXPECT_EQ(first.Cells, "120 X 120");
  EXPECT_EQ(first.Subsampling, "true");
  EXPECT_EQ(first.Exif, "true");
  EXPECT_EQ(first.Orientation, "true");
  // Half the window each, the folder side and the preview.
  EXPECT_NEAR(std::stoi(first.Preview), std::stoi(first.Window) / 2, 10);
  // The user gives the folder side 200 pixels more; that is what the next
  // starts show.
  const QStringList moved = fRun->Run(
      Exe, {one},
      look + QStringList{QStringLiteral("drag\tFormMiddleSplitterHandle\t1,300 201,300"),
                         QStringLiteral("print\tTabControl1\twidth"), QStringLiteral("print\tPanel2\twidth"),
                         QStringLiteral("quit")},
      QStringLiteral("moved"));
  const QStringList previews = TProgramRun::Values(moved, QStringLiteral("TabControl1.width"));
  const QStringList folders = TProgramRun::Values(moved, QStringLiteral("Panel2.width"));
  ASSERT_EQ(previews.size(), 2) << moved.join(u'\n').toStdString();
  ASSERT_EQ(folders.size(), 2);
  EXPECT_EQ(previews[0].toStdString(), first.Preview);
  EXPECT_NEAR(previews[1].toInt(), previews[0].toInt() - 200, 2) << moved.join(u'\n').toStdString();
  first.Preview = previews[1].toStdString();
  first.Folders = folders[1].toStdString();
  for (const QString& tag : {QStringLiteral("second"), QStringLiteral("third")}) {
    const Seen again = run(tag);
    EXPECT_EQ(again.Window, first.Window) << tag.toStdString();
    EXPECT_EQ(again.Folders, first.Folders) << tag.toStdString();
    EXPECT_EQ(again.Preview, first.Preview) << tag.toStdString();
    EXPECT_EQ(again.Cells, first.Cells) << tag.toStdString();
    EXPECT_EQ(again.Subsampling + again.Exif + again.Orientation, first.Subsampling + first.Exif + first.Orientation);
  }
}

// The zoom text's parts: the reduction and the zoom.
std::pair<int, int> ScaleAndZoom(const QString& Text) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" - 1:(\\d+) @ (\\d+)")).match(Text);
  return m.hasMatch() ? std::pair{m.captured(1).toInt(), m.captured(2).toInt()} : std::pair{0, 0};
}

// Started with a photo, the Viewer fits it to the pane the window ends up
// with, though the window grows only after the first load; a zoom that
// would magnify the reduced decode decodes finer and keeps the size asked
// for, and a zoom out keeps the picture as it is.
TEST_F(ViewerProgram, TheFirstPhotoFitsThePaneAndZoomsDecodeFinerOnlyWhenNeeded) {
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  const QString photo = Folder(QStringLiteral("one")) + QStringLiteral("/IMG_0001.jpg");
  QImage picture(4000, 3000, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  ASSERT_TRUE(picture.save(photo, "JPEG"));
  const QString status = QStringLiteral("StatusBar1/Panel3");
  const QStringList log =
      fRun->Run(Exe, {photo},
                {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                 QStringLiteral("wait\t1500"), QStringLiteral("print\tImage1\twidth"),
                 QStringLiteral("print\tImage1\theight"), QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 // The pane grows to the whole window.
                 QStringLiteral("click\tExpandedView1"), QStringLiteral("wait\t800"),
                 QStringLiteral("print\tImage1\twidth"), QStringLiteral("print\tImage1\theight"),
                 QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 QStringLiteral("print\tImage1\tDecodedScale"), QStringLiteral("click\tN2001"),
                 QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 QStringLiteral("print\tImage1\tDecodedScale"), QStringLiteral("click\tN503"),
                 QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 QStringLiteral("print\tImage1\tDecodedScale"), QStringLiteral("quit")});
  const QStringList texts = TProgramRun::Values(log, status + QStringLiteral(".text"));
  const QStringList widths = TProgramRun::Values(log, QStringLiteral("Image1.width"));
  const QStringList heights = TProgramRun::Values(log, QStringLiteral("Image1.height"));
  ASSERT_EQ(texts.size(), 4) << log.join(u'\n').toStdString();
  ASSERT_EQ(widths.size(), 2);
  ASSERT_EQ(heights.size(), 2);
  EXPECT_GT(widths[1].toInt(), widths[0].toInt() * 3 / 2);
  // Fit, before and after the pane grew: the picture as wide as the pane,
  // or as high.
  int scale = 0;
  for (int i = 0; i < 2; ++i) {
    const auto [s, zoom] = ScaleAndZoom(texts[i]);
    ASSERT_GT(s, 0) << texts[i].toStdString();
    const double shownWidth = 4000.0 / s * zoom / 100, shownHeight = 3000.0 / s * zoom / 100;
    EXPECT_NEAR(std::max(shownWidth / widths[i].toInt(), shownHeight / heights[i].toInt()), 1.0, 0.02)
        << texts[i].toStdString() << " in " << widths[i].toStdString() << " x " << heights[i].toStdString();
    scale = s;
  }
  // The zoom counts in the picture as first decoded; 200 % of it is drawn
  // from a decode twice as fine, and 50 % keeps that decode.
  const QStringList decoded = TProgramRun::Values(log, QStringLiteral("Image1.DecodedScale"));
  ASSERT_EQ(decoded.size(), 3) << log.join(u'\n').toStdString();
  ASSERT_GT(scale, 1) << texts[1].toStdString();
  EXPECT_EQ(decoded[0].toInt(), scale);
  EXPECT_EQ(ScaleAndZoom(texts[2]), std::pair(scale, 200)) << texts[2].toStdString();
  EXPECT_EQ(decoded[1].toInt(), scale / 2);
  EXPECT_EQ(ScaleAndZoom(texts[3]), std::pair(scale, 50)) << texts[3].toStdString();
  EXPECT_EQ(decoded[2].toInt(), scale / 2);
}

// A poster past the decoder's working memory shows at 1/8; a zoom that
// would want a finer decode keeps that picture and says why it stays.
TEST_F(ViewerProgram, APosterTooLargeToDecodeFinerKeepsItsPictureWhenZoomedIn) {
  fRun->Screens = {QRect(0, 0, 1920, 1080)};
  const QString poster = Folder(QStringLiteral("one")) + QStringLiteral("/poster.jpg");
  ASSERT_TRUE(WritePosterSizedProgressiveJpeg(poster));
  const QString status = QStringLiteral("StatusBar1/Panel3"), loaded = QStringLiteral("StatusBar1/Panel2");
  const QStringList log =
      fRun->Run(Exe, {poster},
                {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                 QStringLiteral("wait\t1500"), QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 QStringLiteral("click\tN2001"), QStringLiteral("print\t") + status + QStringLiteral("\ttext"),
                 QStringLiteral("print\t") + loaded + QStringLiteral("\ttext"),
                 QStringLiteral("print\tImage1\tDecodedScale"), QStringLiteral("quit")});
  const std::string all = log.join(u'\n').toStdString();
  const QStringList texts = TProgramRun::Values(log, status + QStringLiteral(".text"));
  ASSERT_EQ(texts.size(), 2) << all;
  EXPECT_EQ(ScaleAndZoom(texts[0]).first, 8) << all;
  EXPECT_EQ(ScaleAndZoom(texts[1]), std::pair(8, 200)) << all;
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Image1.DecodedScale")), QStringList{QStringLiteral("8")}) << all;
  EXPECT_TRUE(TProgramRun::Value(log, loaded + QStringLiteral(".text")).startsWith(QStringLiteral("Not decoded finer: ")))
      << all;
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
}

// How many times Path is opened while Action runs, counted by the kernel;
// -1 when the file cannot be watched.
int CountOpens(const QString& Path, const std::function<void()>& Action) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  // Closes between the opens keep the kernel from joining them into one event.
  if (::inotify_add_watch(watch, QFile::encodeName(Path).constData(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
    ::close(watch);
    return -1;
  }
  Action();
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buffer + at)->len))
      opens += (reinterpret_cast<inotify_event*>(buffer + at)->mask & IN_OPEN) != 0;
  ::close(watch);
  return opens;
}

// One selection of a photo reads it once for its parameters and once for
// its pixels: the frame count of a format of one image needs no read.
TEST_F(ViewerProgram, ASelectedPhotoIsOpenedOnceForItsSizeAndOnceForItsPixels) {
  const QString photo = Folder(QStringLiteral("one")) + QStringLiteral("/IMG_0001.jpg");
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 40));
  ASSERT_TRUE(picture.save(photo, "JPEG"));
  QStringList log;
  const int opens = CountOpens(photo, [&] {
    log = fRun->Run(
        Exe, {photo},
        {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
         QStringLiteral("wait\t1000"), QStringLiteral("print\tStatusBar1/Panel3\ttext"), QStringLiteral("quit")});
  });
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("StatusBar1/Panel3.text")).contains(QStringLiteral("1:")))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(opens, 2);
}

// This thread, and the programs it starts, on one processor for the
// length of a scope.
class TOneProcessor {
 public:
  TOneProcessor() {
    if (::sched_getaffinity(0, sizeof fAll, &fAll) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &fAll)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        fPinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
        return;
      }
  }
  ~TOneProcessor() {
    if (fPinned) ::sched_setaffinity(0, sizeof fAll, &fAll);
  }
  TOneProcessor(const TOneProcessor&) = delete;
  TOneProcessor& operator=(const TOneProcessor&) = delete;
  bool Pinned() const { return fPinned; }

 private:
  cpu_set_t fAll{};
  bool fPinned = false;
};

// The photo named at the start costs what a selection costs, though the
// folder may be listed before the window has reached the screen at its
// size: a busy machine does that now and then, a program on one processor
// nearly always (its listing thread runs while the window is being
// shown). The picture is decoded for the pane the window has on the
// screen, and fits it. Each start is a first one, with no settings yet.
TEST_F(ViewerProgram, ThePhotoNamedAtTheStartIsOpenedOnlyAsASelectionOpensIt) {
  const QString photo = Folder(QStringLiteral("one")) + QStringLiteral("/IMG_0001.jpg");
  // Decoded at half size for the pane of the window before it is
  // maximised, at full size for the pane after.
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(QColor(40, 160, 90));
  ASSERT_TRUE(picture.save(photo, "JPEG"));
  const TOneProcessor pin;
  ASSERT_TRUE(pin.Pinned());
  for (int start = 0; start < 3; ++start) {
    ASSERT_TRUE(QDir(fRun->SettingsFolder()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(fRun->SettingsFolder()));
    QStringList log;
    const int opens = CountOpens(photo, [&] {
      log = fRun->Run(Exe, {photo},
                      {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                       QStringLiteral("wait\t1000"), QStringLiteral("print\tImage1\twidth"),
                       QStringLiteral("print\tImage1\theight"), QStringLiteral("print\tStatusBar1/Panel3\ttext"),
                       QStringLiteral("quit")},
                      QStringLiteral("start%1").arg(start));
    });
    const std::string all = log.join(u'\n').toStdString();
    EXPECT_EQ(opens, 2) << "start " << start << "\n" << all;
    const int width = TProgramRun::Value(log, QStringLiteral("Image1.width")).toInt();
    const int height = TProgramRun::Value(log, QStringLiteral("Image1.height")).toInt();
    const auto [scale, zoom] = ScaleAndZoom(TProgramRun::Value(log, QStringLiteral("StatusBar1/Panel3.text")));
    // The maximised pane is wider than the half-size picture: full size.
    ASSERT_GT(width, 600) << all;
    EXPECT_EQ(scale, 1) << all;
    ASSERT_GT(height, 0) << all;
    EXPECT_NEAR(std::max(1200.0 * zoom / 100 / width, 900.0 * zoom / 100 / height), 1.0, 0.02) << all;
    EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << all;
  }
}

// Started on a file of a kind it does not read, the Viewer lists the file's
// folder and says in its status bar why nothing is shown.
TEST_F(ViewerProgram, AStartOnAFileItDoesNotReadSaysWhyNothingIsShown) {
  const QString notes = Folder(QStringLiteral("one")) + QStringLiteral("/notes.txt");
  QFile text(notes);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("only words");
  text.close();
  const QStringList log =
      fRun->Run(Exe, {notes},
                {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                 QStringLiteral("wait\t1000"), QStringLiteral("print\tStatusBar1/Panel3\ttext"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("StatusBar1/Panel3.text")),
            QStringLiteral("Cannot show notes.txt: the Viewer does not show files of this type"))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
}

// A batch rename killed between its moves: the next start of the Viewer
// gives every file a real name before it lists the folder, and says so.
TEST_F(ViewerProgram, TheStartFinishesABatchRenameThatWasKilled) {
  const QString one = Folder(QStringLiteral("one"));
  TRenamePreview preview;
  for (const auto& [from, to] : {std::pair{"a.jpg", "b.jpg"}, {"b.jpg", "c.jpg"}, {"c.jpg", "a.jpg"}}) {
    QFile f(one + u'/' + QLatin1String(from));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(from);
    preview.Rows.push_back({one + u'/' + QLatin1String(from), one + u'/' + QLatin1String(to)});
  }
  // Killed after the fourth of six moves: one file has its new name, two
  // are under temporary names.
  InChild([&] {
    SetBatchRenameTestHook([](int32_t Move) {
      if (Move == 4) ::kill(::getpid(), SIGKILL);
    });
    RunBatchRename(preview, fRun->SettingsFolder());
    return QByteArray();
  });
  ASSERT_EQ(QDir(one).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".rename-")).size(), 2);

  const QStringList log =
      fRun->Run(Exe, {one}, {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + one, QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList{QStringLiteral("\\n\\rA batch rename was stopped before its end. 2 files were given their new names.")})
      << log.join(u'\n').toStdString();
  EXPECT_EQ(QDir(one).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(Read(one + QStringLiteral("/b.jpg")), "a.jpg");
  EXPECT_EQ(Read(one + QStringLiteral("/c.jpg")), "b.jpg");
  EXPECT_EQ(Read(one + QStringLiteral("/a.jpg")), "c.jpg");
  EXPECT_EQ(QDir(fRun->SettingsFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files), QStringList());
}

TEST_F(ViewerProgram, DamagedSettingsFilesDoNotStopTheStart) {
  const QByteArray junk = Bytes("\x00\x01\xFF garbage [[[ = \n\x7F");
  for (const char* name : {"Viewer.ini", "ViewerMRU.cfg", "ViewerToolBarSettings.cfg", "ViewerWindowColumnStates.ini"}) {
    QFile f(Settings(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
  }
  const QStringList log = fRun->Run(Exe, {Folder(QStringLiteral("two"))},
                                    {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("two")),
                                     QStringLiteral("print\tMainForm1\twindowTitle"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm1.windowTitle")), QStringLiteral("Orlenta Viewer"))
      << log.join(u'\n').toStdString();
  // Replaced by good files at the end.
  EXPECT_TRUE(Read(Settings(QStringLiteral("Viewer.ini"))).startsWith("\xFF\xFE"));
  EXPECT_TRUE(Read(Settings(QStringLiteral("ViewerMRU.cfg"))).contains(Folder(QStringLiteral("two")).toUtf8()));
}

// A user whose configuration folder is read-only is told at the end that
// the settings folder is missing and cannot be made, and why; the program
// still starts and ends as usual.
TEST_F(ViewerProgram, ASettingsFolderThatCannotBeMadeIsToldWithTheReason) {
  const QString config = fHome.filePath(QStringLiteral("config"));
  ASSERT_TRUE(QDir().mkpath(config));
  ASSERT_TRUE(QFile::setPermissions(config, QFile::ReadOwner | QFile::ExeOwner));
  fRun->Variables[QStringLiteral("XDG_CONFIG_HOME")] = config;
  fRun->Variables[QStringLiteral("XDG_DATA_HOME")] = fHome.filePath(QStringLiteral("data"));
  fRun->Unprivileged = true;  // root would make the folder anyway
  const QStringList log = fRun->Run(Exe, {Folder(QStringLiteral("one"))},
                                    {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
                                     QStringLiteral("quit")});
  QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << log.join(u'\n').toStdString();
  const QString folder = config + QStringLiteral("/Orlenta Viewer");
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("\\n\\rSorry, the settings were not saved: "))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Viewer.ini: Cannot write file \"") + folder +
                                   QStringLiteral("/Viewer.ini\": the folder \"") + folder +
                                   QStringLiteral("\" does not exist and cannot be made: permission denied")))
      << messages[0].toStdString();
  EXPECT_TRUE(QDir(config).isEmpty());
}

TEST_F(ViewerProgram, SecondStartHandsItsFolderToTheRunningOne) {
  QProcess first;
  fRun->Start(first, Exe, {Folder(QStringLiteral("one"))},
              {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one")),
               QStringLiteral("print\tMainForm1\twindowTitle"),
               QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("two")),
               QStringLiteral("print\tVirtualExplorerCombobox1\tcurrentText"), QStringLiteral("quit")},
              QStringLiteral("first"));
  ASSERT_TRUE(fRun->WaitForLog(first, QStringLiteral("first"), QStringLiteral("MainForm1.windowTitle=Orlenta Viewer")))
      << fRun->Log(QStringLiteral("first")).join(u'\n').toStdString();
  QProcess second;
  fRun->Start(second, Exe, {Folder(QStringLiteral("two"))}, {QStringLiteral("quit")}, QStringLiteral("second"));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  // The second start made no window of its own.
  EXPECT_TRUE(fRun->Log(QStringLiteral("second")).isEmpty()) << fRun->Log(QStringLiteral("second")).join(u'\n').toStdString();
  if (!first.waitForFinished(60000)) {
    first.kill();
    first.waitForFinished();
  }
  EXPECT_EQ(TProgramRun::Value(fRun->Log(QStringLiteral("first")), QStringLiteral("VirtualExplorerCombobox1.currentText")),
            Folder(QStringLiteral("two")))
      << fRun->Log(QStringLiteral("first")).join(u'\n').toStdString();
}

// Tools > Open With on a selection of three photos: each program of the
// suite is started from beside the Viewer and gets what it was handed, the
// names whole.
TEST_F(ViewerProgram, HandsItsSelectionAndFolderToEveryOtherProgram) {
  const QString one = Folder(QStringLiteral("one"));
  const QStringList photos = hand_over::MakePhotos(one);
  const std::vector<hand_over::TReceiver> receivers{hand_over::Editor(photos), hand_over::TesselineViewer(photos),
                                                    hand_over::VeloraFolder(one), hand_over::Search(one)};
  for (const auto& r : receivers)
    ASSERT_TRUE(QFileInfo(QFileInfo(Exe).dir().filePath(r.Program)).isExecutable())
        << r.Program.toStdString() << " is not built beside the Viewer";
  hand_over::HandDown(*fRun, receivers);
  const QStringList log = fRun->Run(
      Exe, {one},
      {QStringLiteral("until\tVirtualExplorerListview1\trows\t3"), QStringLiteral("keyboard\tCtrl+A"),
       QStringLiteral("print\tMainForm1/StatusBar1/Panel0\ttext"), QStringLiteral("click\tEditor1"),
       QStringLiteral("click\tTesselineViewer1"), QStringLiteral("click\tVelora1"), QStringLiteral("click\tFileSearch1"),
       QStringLiteral("wait\t300"), QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm1/StatusBar1/Panel0.text")).startsWith(QStringLiteral("Selected: 3 ")))
      << log.join(u'\n').toStdString();
  for (const auto& r : receivers) hand_over::Expect(*fRun, r);
}

// Typing the start of a name in the file list selects the row, and the
// preview follows once the typing stops, as it follows a click.
TEST_F(ViewerProgram, ThePreviewFollowsTheFileListsTypeAhead) {
  const QString one = Folder(QStringLiteral("one"));
  for (int i = 1; i <= 3; ++i) {
    QImage image(20 * i, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(one + QStringLiteral("/IMG_000%1.jpg").arg(i), "JPEG"));
  }
  const QStringList log = fRun->Run(
      Exe, {one},
      {QStringLiteral("until\tVirtualExplorerListview1\trows\t3"), QStringLiteral("pick\tVirtualExplorerListview1\t0"),
       QStringLiteral("untilprefix\tStatusBar1/Panel3\ttext\tIMG_0001.jpg -  (20 x 30)"),
       QStringLiteral("type\tVirtualExplorerListview1\tIMG_0003"),
       QStringLiteral("untilprefix\tStatusBar1/Panel3\ttext\tIMG_0003.jpg -  ("), QStringLiteral("print\tStatusBar1/Panel3\ttext"),
       QStringLiteral("quit")});
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("StatusBar1/Panel3.text")).startsWith(QStringLiteral("IMG_0003.jpg -  (60 x 30)")))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
}

// A name with a line break shows on one line of the status bar, which
// keeps its height.
TEST_F(ViewerProgram, ANameWithALineBreakKeepsTheStatusBarOneLineHigh) {
  const QString one = Folder(QStringLiteral("one"));
  hand_over::MakePhotos(one);
  const QStringList log = fRun->Run(
      Exe, {one},
      {QStringLiteral("until\tVirtualExplorerListview1\trows\t3"), QStringLiteral("pick\tVirtualExplorerListview1\t0"),
       QStringLiteral("untilprefix\tStatusBar1/Panel3\ttext\ta b.jpg -  ("), QStringLiteral("print\tStatusBar1\theight"),
       QStringLiteral("pick\tVirtualExplorerListview1\t1"),
       QStringLiteral("untilprefix\tStatusBar1/Panel3\ttext\tline\u21B5break.jpg -  ("),
       QStringLiteral("print\tStatusBar1\theight"), QStringLiteral("print\tStatusBar1/Panel3\ttext"), QStringLiteral("quit")});
  const QStringList heights = TProgramRun::Values(log, QStringLiteral("StatusBar1.height"));
  ASSERT_EQ(heights.size(), 2) << log.join(u'\n').toStdString();
  EXPECT_EQ(heights[1], heights[0]) << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("StatusBar1/Panel3.text"))
                  .startsWith(QStringLiteral("line\u21B5break.jpg -  (40 x 30)")))
      << log.join(u'\n').toStdString();
}

// A folder typed into the address box and Enter: the Viewer browses there,
// whether or not the folder is among the recent ones.
TEST_F(ViewerProgram, EnterInTheAddressBoxBrowsesToTheTypedFolder) {
  const QString one = Folder(QStringLiteral("one")), two = Folder(QStringLiteral("two"));
  QImage image(20, 30, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(two + QStringLiteral("/x.jpg"), "JPEG"));
  const QStringList log = fRun->Run(
      Exe, {one},
      {QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + one,
       QStringLiteral("key\tVirtualExplorerCombobox1\tCtrl+A"), QStringLiteral("type\tVirtualExplorerCombobox1\t") + two,
       QStringLiteral("key\tVirtualExplorerCombobox1\tReturn"), QStringLiteral("until\tVirtualExplorerListview1\titems\tx.jpg"),
       QStringLiteral("print\tVirtualExplorerCombobox1\tcurrentText"), QStringLiteral("print\tVirtualExplorerListview1\titems"),
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("VirtualExplorerCombobox1.currentText")), two) << log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("VirtualExplorerListview1.items")), QStringLiteral("x.jpg"))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
}

// The Options window's nine pages do not fit its tab bar: the bar offers
// its scroll buttons to reach the pages cut off.
TEST_F(ViewerProgram, TheOptionsTabBarOffersItsScrollButtons) {
  const QStringList log = fRun->Run(
      Exe, {Folder(QStringLiteral("one"))},
      {QStringLiteral("click\tOptions1"), QStringLiteral("until\tViewerOptions\tvisible\ttrue"),
       QStringLiteral("print\tViewerOptions/PageControl1/ScrollRightButton\tvisible"),
       QStringLiteral("print\tViewerOptions/PageControl1/ScrollLeftButton\tvisible"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ViewerOptions/PageControl1/ScrollRightButton.visible")), QStringLiteral("true"))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("ViewerOptions/PageControl1/ScrollLeftButton.visible")), QStringLiteral("true"))
      << log.join(u'\n').toStdString();
}

// F12 switches between the file list and the thumbnails, and the keys go
// to the list the user switched to (End, Down, Delete), not to the address
// box.
TEST_F(ViewerProgram, F12LeavesTheFocusInTheListItShows) {
  const QString one = Folder(QStringLiteral("one"));
  hand_over::MakePhotos(one);
  const QStringList log = fRun->Run(
      Exe, {one},
      {QStringLiteral("until\tVirtualExplorerListview1\trows\t3"), QStringLiteral("pick\tVirtualExplorerListview1\t0"),
       QStringLiteral("print\t:focus\tobjectName"), QStringLiteral("keyboard\tF12"),
       QStringLiteral("until\tVirtualExplorerEasyListview1\tvisible\ttrue"), QStringLiteral("print\t:focus\tobjectName"),
       QStringLiteral("keyboard\tF12"), QStringLiteral("until\tVirtualExplorerListview1\tvisible\ttrue"),
       QStringLiteral("print\t:focus\tobjectName"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral(":focus.objectName")),
            (QStringList{"VirtualExplorerListview1", "VirtualExplorerEasyListview1", "VirtualExplorerListview1"}))
      << log.join(u'\n').toStdString();
}

// The main and preview tool bars show pictures (the desktop theme's, else
// the style's or our own), not captions only.
TEST_F(ViewerProgram, TheToolBarButtonsHavePictures) {
  const QStringList actions{"Back1",          "Forward1",   "UpFolder1", "Refresh1",
                            "PreviousImage1", "NextImage1", "RotateCW1", "RotateCCW1"};
  QStringList script{QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Folder(QStringLiteral("one"))};
  for (const QString& a : actions) script << QStringLiteral("print\t") + a + QStringLiteral("\thasIcon");
  script << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {Folder(QStringLiteral("one"))}, script);
  for (const QString& a : actions)
    EXPECT_EQ(TProgramRun::Value(log, a + QStringLiteral(".hasIcon")), QStringLiteral("true"))
        << a.toStdString() << "\n" << log.join(u'\n').toStdString();
}

TEST_F(ViewerProgram, ImageInfoSavesTheOneEditedTagOfACameraPhoto) {
  if (!photo_metadata::HaveTools()) GTEST_SKIP() << "exiftool or exiv2 is not installed";
  const char* original = photo_metadata::kRealPhotoPaths[0];
  const QString photo = PhotoCopy(original, Folder(QStringLiteral("one")));
  if (photo.isEmpty()) GTEST_SKIP() << original << " is not installed (golang-github-rwcarlsen-goexif-dev)";
  const QStringList log = fRun->Run(
      Exe, {photo},
      {QStringLiteral("until\tImageInfo1\tenabled\ttrue"), QStringLiteral("click\tImageInfo1"),
       QStringLiteral("until\tImageInfoForm\tvisible\ttrue"),
       QStringLiteral("print\tImageInfoForm/SaveEXIFinfo\tenabled"),
       // Image Description, the first row.
       QStringLiteral("cell\tImageInfoForm/StringGrid1\t0,1\tEdited in the window \u00e9"),
       QStringLiteral("print\tImageInfoForm/SaveEXIFinfo\tenabled"), QStringLiteral("click\tImageInfoForm/SaveEXIFinfo"),
       QStringLiteral("until\tImageInfoForm/SaveEXIFinfo\tenabled\tfalse"), QStringLiteral("close\tImageInfoForm"),
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("ImageInfoForm/SaveEXIFinfo.enabled")),
            QStringList({"false", "true"}))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
  const photo_metadata::TExifToolView after = photo_metadata::ExifToolRead(photo);
  EXPECT_TRUE(after.Tags.contains(QStringLiteral("[IFD0] ImageDescription=Edited in the window \u00e9")))
      << after.Tags.join(u'\n').toStdString();
  const QStringList changes = UnexpectedChanges(QString::fromLatin1(original), photo, {"[IFD0] ImageDescription"});
  EXPECT_EQ(changes, QStringList()) << changes.join(u'\n').toStdString();
  const QStringList entries = photo_metadata::Unexpected(
      photo_metadata::Changes(photo_metadata::Exiv2Entries(QString::fromLatin1(original)), photo_metadata::Exiv2Entries(photo)),
      {"Exif.Image.ImageDescription"});
  EXPECT_EQ(entries, QStringList()) << entries.join(u'\n').toStdString();
}

TEST_F(ViewerProgram, SetImageInfoWritesTheEditedExifAndIptcFieldsIntoEverySelectedPhoto) {
  if (!photo_metadata::HaveTools()) GTEST_SKIP() << "exiftool or exiv2 is not installed";
  // A photo edited in Photoshop (IPTC and its resources beside it) and a
  // phone's photo without IPTC.
  const char* originals[] = {photo_metadata::kRealPhotoPaths[0], photo_metadata::kRealPhotoPaths[4]};
  QStringList photos;
  for (const char* original : originals) photos << PhotoCopy(original, Folder(QStringLiteral("one")));
  if (photos.contains(QString())) GTEST_SKIP() << "golang-github-rwcarlsen-goexif-dev or gdk-pixbuf-tests is not installed";
  const QString city = QStringLiteral("\u6771\u4eac Z\u00fcrich");
  const QStringList log = fRun->Run(
      Exe, {photos[0]},
      {QStringLiteral("until\tSetImageInfo1\tenabled\ttrue"), QStringLiteral("key\tVirtualExplorerListview1\tCtrl+A"),
       QStringLiteral("click\tSetImageInfo1"), QStringLiteral("until\tSetImageInfoForm\tvisible\ttrue"),
       QStringLiteral("print\tSetImageInfoForm/VST1\trowCount"),
       // Copyright, the second EXIF row; City, the ninth IPTC row.
       QStringLiteral("cell\tSetImageInfoForm/StringGrid1\t1,1\t\u00a9 Ann Example"),
       QStringLiteral("key\tSetImageInfoForm/PageControl1\tCtrl+Tab"),
       QStringLiteral("cell\tSetImageInfoForm/StringGrid2\t8,1\t") + city,
       QStringLiteral("click\tSetImageInfoForm/GoandSaveEXIFIPTCInfo"),
       QStringLiteral("until\tSetImageInfoForm\twindowTitle\tSet Image Info - Done"),
       QStringLiteral("print\tSetImageInfoForm\twindowTitle"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SetImageInfoForm/VST1.rowCount")), QStringLiteral("2"))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("SetImageInfoForm.windowTitle")), QStringLiteral("Set Image Info - Done"));
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << log.join(u'\n').toStdString();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(originals[i]);
    const photo_metadata::TExifToolView after = photo_metadata::ExifToolRead(photos[i]);
    for (const QString& tag : {QStringLiteral("[IFD0] Copyright=\u00a9 Ann Example"), QStringLiteral("[IPTC] City=") + city})
      EXPECT_TRUE(after.Tags.contains(tag)) << tag.toStdString() << "\n" << after.Tags.join(u'\n').toStdString();
    const QStringList changes =
        UnexpectedChanges(QString::fromLatin1(originals[i]), photos[i],
                          {"[IFD0] Copyright", "[IPTC] City", "[IPTC] CodedCharacterSet", "[IPTC] EnvelopeRecordVersion",
                           "[Photoshop] IPTCDigest"});
    EXPECT_EQ(changes, QStringList()) << changes.join(u'\n').toStdString();
  }
}

}  // namespace
