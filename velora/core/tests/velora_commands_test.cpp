#include "velora/core/velora_commands.h"

#include "imaging/exif/tests/exif_oracles.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Starts and desktop opens, recorded instead of run.
struct Recorder {
  QStringList Calls;
  bool StartOk = true;
  TVeloraLauncher Launcher() {
    return {[this](const String& Program, const QStringList& Arguments, String* Error) {
              Calls << u"start "_qs + Program + u" ["_qs + Arguments.join(u'|') + u']';
              if (!StartOk && Error) *Error = u"cannot start "_qs + Program;
              return StartOk;
            },
            [this](const String& What) {
              Calls << u"desktop "_qs + What;
              return true;
            }};
  }
};

// A program that writes its arguments, one a line, beside itself.
QString FakeProgram(const QString& Folder, const QString& Name) {
  const QString path = QDir(Folder).filePath(Name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// The arguments the fake program was started with, once it has run.
QStringList ArgumentsOf(const QString& Program) {
  QFile f(Program + u".args"_qs);
  for (int i = 0; i < 200 && !f.exists(); ++i) QThread::msleep(50);
  if (!f.open(QIODevice::ReadOnly)) return {u"<not started>"_qs};
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

TGridText Grid(std::initializer_list<std::tuple<int, const char16_t*, const char16_t*>> Rows) {
  TGridText g;
  g.ColCount = 3;
  g.RowCount = 30;
  g.Cells.assign(90, QString());
  for (const auto& [row, program, parameters] : Rows) {
    g.Cells[static_cast<size_t>(1 * 30 + row)] = QString::fromUtf16(program);
    g.Cells[static_cast<size_t>(2 * 30 + row)] = QString::fromUtf16(parameters);
  }
  return g;
}

TEST(VeloraMarkCommands, EachEntryWritesItsValueIntoTheShownPhoto) {
  QTemporaryDir dir;
  const QString photo = exif_oracles::WriteFile(dir, u"shown.jpg"_qs, exif_oracles::SmallJpeg(dir));
  const auto& commands = VeloraMarkCommands();
  ASSERT_EQ(commands.size(), 12u);
  int32_t rating = -1;
  int32_t label = -1;
  for (const TVeloraMarkCommand& c : commands) {
    SCOPED_TRACE(c.Caption);
    const TPhotoMarkResult r = RunMarkCommand(c, photo);
    EXPECT_EQ(r.Messages, QStringList());
    if (c.IsLabel) label = *c.Label ? ColorLabelIndex(QString::fromLatin1(c.Label)) : -1;
    else rating = c.Rating;
    const TPhotoMarks marks = ReadPhotoMarks(photo);
    EXPECT_EQ(marks.Rating, rating) << "the label commands leave the rating alone";
    EXPECT_EQ(marks.Label, label) << "the rating commands leave the label alone";
    if (!exif_oracles::Have("exiftool")) continue;
    const QJsonObject v = exif_oracles::ExifToolValues(photo);
    if (c.IsLabel) {
      EXPECT_EQ(v.value(u"ExifIFD:UserComment"_qs).toString(), QString::fromLatin1(c.Label));
    } else if (c.Rating > 0) {
      EXPECT_EQ(v.value(u"IFD0:Rating"_qs).toInt(), c.Rating);
    }
  }
  if (!exif_oracles::Have("exiftool")) GTEST_SKIP() << "exiftool is not installed; our own reader alone checked the marks";
}

TEST(VeloraMarkCommands, OtherFilesAreLeftAloneAndAFailedWriteIsReported) {
  QTemporaryDir dir;
  const TVeloraMarkCommand& three = VeloraMarkCommands()[2];
  const TVeloraMarkCommand& work = VeloraMarkCommands()[7];

  const QString png = dir.filePath(u"a.png"_qs);
  QImage(4, 4, QImage::Format_RGB32).save(png);
  const QByteArray pngBefore = outside_tools::ReadFileBytes(png);
  EXPECT_EQ(RunMarkCommand(three, png).Messages, QStringList());
  EXPECT_EQ(outside_tools::ReadFileBytes(png), pngBefore);

  EXPECT_EQ(RunMarkCommand(three, QString()).Messages, QStringList()) << "nothing on screen yet";

  // A comment of the photographer's own is no label: it is kept, and the
  // user is told the label was not written.
  if (exif_oracles::Have("exiftool")) {
    const QString own = exif_oracles::WriteFile(dir, u"own.jpg"_qs, exif_oracles::SmallJpeg(dir));
    ASSERT_TRUE(exif_oracles::Run(u"exiftool"_qs, {u"-q"_qs, u"-overwrite_original"_qs, u"-UserComment=At the Work camp"_qs, own}));
    const QByteArray before = outside_tools::ReadFileBytes(own);
    const TPhotoMarkResult r = RunMarkCommand(work, own);
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages[0].startsWith(FailedToInjectExifTagText)) << r.Messages[0].toStdString();
    EXPECT_TRUE(r.Changed.isEmpty());
    EXPECT_EQ(outside_tools::ReadFileBytes(own), before) << "the photo stays as it was";
  }

  const TPhotoMarkResult gone = RunMarkCommand(three, dir.filePath(u"vanished.jpg"_qs));
  ASSERT_EQ(gone.Messages.size(), 1);
  EXPECT_TRUE(gone.Messages[0].startsWith(FailedToInjectExifTagText));
  EXPECT_TRUE(gone.Messages[0].endsWith(u"vanished.jpg: the file no longer exists"_qs)) << gone.Messages[0].toStdString();
}

TEST(VeloraMediaFile, StartsTheFirstMatchingRowOnceAShow) {
  struct Case {
    const char* name;
    bool enabled, launchedBefore;
    const char16_t* file;
    TGridText grid;
    QStringList calls;
    bool launchedAfter;
  };
  const Case cases[] = {
      {"upper-case extension", true, false, u"/m/Song.MP3", Grid({{11, u"/usr/bin/player", u"--fs -v"}}),
       {u"start /usr/bin/player [--fs|-v|/m/Song.MP3]"_qs}, true},
      {"quoted parameters", true, false, u"/m/My Film \"1\".avi", Grid({{4, u"/p/vid", u"--title \"A show\""}}),
       {u"start /p/vid [--title|A show|/m/My Film \"1\".avi]"_qs}, true},
      {"no program: the desktop's", true, false, u"/m/a.mp3", Grid({}), {u"desktop /m/a.mp3"_qs}, true},
      {".m2v starts row 3 only", true, false, u"/m/a.m2v", Grid({{3, u"/p/three", u""}, {23, u"/p/twentythree", u""}}),
       {u"start /p/three [/m/a.m2v]"_qs}, true},
      {".m2v with row 23 only", true, false, u"/m/a.m2v", Grid({{23, u"/p/twentythree", u""}}),
       {u"start /p/twentythree [/m/a.m2v]"_qs}, true},
      {".m2v without programs", true, false, u"/m/a.M2V", Grid({}), {u"desktop /m/a.M2V"_qs}, true},
      {"no extension", true, false, u"/m.d/song", Grid({{11, u"/p/x", u""}}), {}, true},
      {"unknown extension", true, false, u"/m/a.xyz", Grid({{11, u"/p/x", u""}}), {}, true},
      {"no media file", true, false, u"", Grid({}), {}, true},
      {"switched off", false, false, u"/m/a.mp3", Grid({}), {}, false},
      {"started already", true, true, u"/m/a.mp3", Grid({}), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    bool launched = c.launchedBefore;
    LaunchMediaFile(c.enabled, launched, QString::fromUtf16(c.file), c.grid, rec.Launcher());
    EXPECT_EQ(rec.Calls, c.calls);
    EXPECT_EQ(launched, c.launchedAfter);
    LaunchMediaFile(c.enabled, launched, QString::fromUtf16(c.file), c.grid, rec.Launcher());
    EXPECT_EQ(rec.Calls, c.calls) << "a second show start without a stop starts nothing";
  }

  Recorder failing;
  failing.StartOk = false;
  bool launched = false;
  const TVeloraLaunch r =
      LaunchMediaFile(true, launched, u"/m/a.mp3"_qs, Grid({{11, u"/p/gone", u""}}), failing.Launcher());
  EXPECT_FALSE(r.Started);
  EXPECT_EQ(r.Error, u"cannot start /p/gone"_qs);
}

TEST(VeloraMediaFile, ARealPlayerGetsTheFileAsOneArgument) {
  QTemporaryDir dir;
  const QString player = FakeProgram(dir.path(), u"player"_qs);
  bool launched = false;
  const QString media = dir.filePath(u"my song; rm -rf ~.mp3"_qs);
  const TVeloraLaunch r = LaunchMediaFile(true, launched, media, Grid({{11, reinterpret_cast<const char16_t*>(player.utf16()), u"--loop"}}));
  EXPECT_TRUE(r.Started) << r.Error.toStdString();
  EXPECT_EQ(ArgumentsOf(player), (QStringList{u"--loop"_qs, media}));
}

TEST(VeloraOpenWith, OnlyTheActiveSourceIsHandedOn) {
  struct Case {
    bool applyEnabled;
    int32_t customCount;
    bool active;
  };
  const Case cases[] = {{true, 0, true}, {true, 3, false}, {false, 0, false}, {false, 2, true}};
  for (const Case& c : cases)
    EXPECT_EQ(ShownImageInActiveSource(c.applyEnabled, c.customCount), c.active) << c.applyEnabled << c.customCount;

  QTemporaryDir dir;
  const QString program = FakeProgram(dir.path(), u"viewer"_qs);
  const QString image = exif_oracles::WriteFile(dir, u"a b.jpg"_qs, exif_oracles::SmallJpeg(dir));
  const TGridText grid = Grid({{3, reinterpret_cast<const char16_t*>(program.utf16()), u"-x \"two words\""}});
  EXPECT_EQ(OpenShownImageWith(3, image, true, 1, grid), THandOverResult::NotAnImage)
      << "a custom show loaded but not applied: the image is not its";
  EXPECT_EQ(OpenShownImageWith(3, QString(), true, 0, grid), THandOverResult::NotAnImage);
  EXPECT_EQ(OpenShownImageWith(10, image, true, 0, grid), THandOverResult::NotAnImage);
  EXPECT_FALSE(QFile::exists(program + u".args"_qs));
  String error;
  EXPECT_EQ(OpenShownImageWith(3, image, true, 0, grid, &error), THandOverResult::Started) << error.toStdString();
  EXPECT_EQ(ArgumentsOf(program), (QStringList{u"-x"_qs, u"two words"_qs, image}));
}

TEST(VeloraSuitePrograms, EditorAndSearchGetTheShownImage) {
  QTemporaryDir dir;
  THandOverPlaces places{dir.filePath(u"bin"_qs), dir.filePath(u"settings"_qs)};
  QDir().mkpath(places.ProgramDir);
  const QString shown = dir.filePath(u"My Pics/a.jpg"_qs);
  const QString editorList = QDir(places.SettingsDir).filePath(u"EditorFiles.txt"_qs);

  String error;
  EXPECT_EQ(EditShownImage(shown, &error, places), THandOverResult::ProgramMissing);
  EXPECT_FALSE(QFile::exists(editorList)) << "no Editor, no hand-over file";
  EXPECT_EQ(SearchShownImageFolder(shown, &error, places), THandOverResult::ProgramMissing);

  const QString editor = FakeProgram(places.ProgramDir, u"Editor"_qs);
  EXPECT_EQ(EditShownImage(QString(), &error, places), THandOverResult::NotAnImage);
  EXPECT_EQ(EditShownImage(shown, &error, places), THandOverResult::Started) << error.toStdString();
  const QByteArray list = outside_tools::ReadFileBytes(editorList);
  ASSERT_GE(list.size(), 2);
  EXPECT_EQ(list.left(2), QByteArray("\xff\xfe"));
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(list.constData() + 2), (list.size() - 2) / 2).trimmed(),
            shown);
  EXPECT_EQ(ArgumentsOf(editor), QStringList());

  const QString search = FakeProgram(places.ProgramDir, u"Search"_qs);
  EXPECT_EQ(SearchShownImageFolder(shown, &error, places), THandOverResult::Started) << error.toStdString();
  EXPECT_EQ(ArgumentsOf(search), QStringList{dir.filePath(u"My Pics"_qs)});
  QFile::remove(search + u".args"_qs);
  EXPECT_EQ(SearchShownImageFolder(QString(), &error, places), THandOverResult::Started);
  EXPECT_EQ(ArgumentsOf(search), QStringList()) << "before any image: Search without a folder";
}

TEST(VeloraSuitePrograms, FileManagerOpensTheShownImagesFolder) {
  Recorder rec;
  EXPECT_FALSE(ExploreShownImageFolder(QString(), rec.Launcher()));
  EXPECT_TRUE(ExploreShownImageFolder(u"/home/u/My Pics/a.jpg"_qs, rec.Launcher()));
  EXPECT_EQ(rec.Calls, QStringList{u"desktop /home/u/My Pics"_qs});
}

}  // namespace
