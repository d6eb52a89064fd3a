// Handing the selection to the suite's programs and external programs: the
// files they receive read back by iconv and Python's configparser, the
// argument lists they are started with recorded by stand-in programs.
#include "viewer/core/program_hand_over.h"

#include "suite/hand_over.h"
#include "testsupport/outside_tools.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A stand-in program that writes its arguments, one a line, beside itself.
QString FakeProgram(const QString& Dir, const QString& Name) {
  const QString path = QDir(Dir).filePath(Name);
  outside_tools::WriteFileBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// The arguments the stand-in received, once it has run (it runs detached).
QStringList ReceivedArguments(const QString& Program) {
  const QString args = Program + QStringLiteral(".args");
  QDeadlineTimer deadline(20000);
  while (!QFileInfo::exists(args) && !deadline.hasExpired()) QThread::msleep(20);
  QString text = QString::fromUtf8(outside_tools::ReadFileBytes(args));
  if (text.endsWith(u'\n')) text.chop(1);
  return text.split(u'\n');
}

// The value Python's configparser reads from a UTF-16 INI file.
QString ConfigParserValue(const QString& File, const QString& Section, const QString& Key) {
  const QString script = QStringLiteral(
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.read(sys.argv[1],encoding='utf-16')\n"
      "sys.stdout.buffer.write(c.get(sys.argv[2],sys.argv[3],fallback='<none>').encode('utf-8'))\n");
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, File, Section, Key});
  return r.Ok() ? QString::fromUtf8(r.Out) : QStringLiteral("<python failed: ") + QString::fromUtf8(r.Err) + u'>';
}

struct THandOverDirs {
  QTemporaryDir Programs, Settings;
  THandOverPlaces Places() const { return THandOverPlaces{Programs.path(), Settings.path()}; }
};

}  // namespace

TEST(HandOverLists, EditorAndTesselineViewerGetTheSelectionInOrder) {
  struct Case {
    const char* program;
    const char* list;
    THandOverResult (*hand)(const QStringList&, String*, const THandOverPlaces&);
  } cases[] = {{"Editor", "EditorFiles.txt", HandToEditor},
               {"TesselineViewer", "TesselineViewerFiles.txt", HandToTesselineViewer}};
  const QStringList selection = {QStringLiteral("/photos/b first.jpg"), QStringLiteral("/photos/a;second.jpg"),
                                 QStringLiteral("/photos/\u00e9t\u00e9 \u6771\u4eac.png"), QStringLiteral("/photos/folder")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    THandOverDirs dirs;
    const QString program = FakeProgram(dirs.Programs.path(), QString::fromLatin1(c.program));
    String error;
    ASSERT_EQ(c.hand(selection, &error, dirs.Places()), THandOverResult::Started) << error.toStdString();
    const QString list = dirs.Settings.filePath(QString::fromLatin1(c.list));
    const QByteArray bytes = outside_tools::ReadFileBytes(list);
    const QString expected = selection.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(expected.utf16()),
                                                          expected.size() * 2));
    if (outside_tools::ToolAvailable(QStringLiteral("iconv"))) {
      const auto r = outside_tools::RunInstalledTool(QStringLiteral("iconv"),
                                                     {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                                      QStringLiteral("UTF-8"), list});
      ASSERT_TRUE(r.Ok());
      EXPECT_EQ(QString::fromUtf8(r.Out), expected);
    }
    // The program was started with no arguments: the list is what it reads.
    EXPECT_EQ(ReceivedArguments(program), QStringList{QString()});
  }
}

TEST(HandOverLists, MissingProgramLeavesTheOldListAlone) {
  THandOverDirs dirs;
  const QString list = dirs.Settings.filePath(EditorFilesName);
  ASSERT_TRUE(outside_tools::WriteFileBytes(list, "old list"));
  String error;
  EXPECT_EQ(HandToEditor({QStringLiteral("/a.jpg")}, &error, dirs.Places()), THandOverResult::ProgramMissing);
  EXPECT_EQ(outside_tools::ReadFileBytes(list), QByteArray("old list"));
  // A list that cannot be written starts nothing and names the file.
  const QString program = FakeProgram(dirs.Programs.path(), QStringLiteral("Editor"));
  ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner));
  EXPECT_EQ(HandToEditor({QStringLiteral("/a.jpg")}, &error, dirs.Places()), THandOverResult::Failed);
  EXPECT_TRUE(error.contains(list)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral(".args")));
}

TEST(HandOverVelora, FolderListHasNoDuplicates) {
  struct Case {
    const char* old;
    const char* folder;
    bool append;
    const char* expected;
  } cases[] = {{"/a;/b", "/c", true, "/a;/b;/c"},   {"/a;/b", "/b", true, "/a;/b"},
               {"/a;;/a;/b", "/c", true, "/a;/b;/c"}, {"", "/c", true, "/c"},
               {"/a;/b", "/c", false, "/c"},         {"/a", "", true, "/a"}};
  for (const Case& c : cases)
    EXPECT_EQ(VeloraFolderList(QString::fromUtf8(c.old), QString::fromUtf8(c.folder), c.append),
              QString::fromUtf8(c.expected))
        << c.old << " + " << c.folder;
}

TEST(HandOverVelora, IniKeepsOtherKeysAndIsUtf16) {
  struct Case {
    const char* existing;  // null: no Velora.ini yet
    const char* expected;
  } cases[] = {
      {nullptr, "/pics/new one"},
      {"[Velora Options]\r\nAppendToCurrentFolders_Down=FALSE\r\n[Velora]\r\nFolder=/old\r\nOther=kept\r\n", "/pics/new one"},
      {"[Velora Options]\r\nAppendToCurrentFolders_Down=TRUE\r\n[Velora]\r\nFolder=/old;/pics/new one\r\nOther=kept\r\n",
       "/old;/pics/new one"},
      {"[Velora Options]\r\nAppendToCurrentFolders_Down=TRUE\r\n[Velora]\r\nFolder=/old\r\nOther=kept\r\n",
       "/old;/pics/new one"},
      // Velora never saved its options: the folder is not listed twice.
      {"[Velora]\r\nOther=kept\r\n", "/pics/new one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing ? c.existing : "(none)");
    THandOverDirs dirs;
    const QString ini = dirs.Settings.filePath(VeloraIniName);
    if (c.existing) {
      ASSERT_TRUE(outside_tools::WriteFileBytes(ini, c.existing));
    }
    const QString show = dirs.Settings.filePath(CustomShowName);
    ASSERT_TRUE(outside_tools::WriteFileBytes(show, "old show"));
    const QString program = FakeProgram(dirs.Programs.path(), QStringLiteral("Velora"));
    String error;
    ASSERT_EQ(HandToVelora(QStringLiteral("/pics/new one"), &error, dirs.Places()), THandOverResult::Started)
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(show));
    EXPECT_TRUE(outside_tools::ReadFileBytes(ini).startsWith("\xFF\xFE"));
    EXPECT_EQ(ConfigParserValue(ini, QStringLiteral("Velora"), QStringLiteral("Folder")), QString::fromUtf8(c.expected));
    if (c.existing) {
      EXPECT_EQ(ConfigParserValue(ini, QStringLiteral("Velora"), QStringLiteral("Other")), QStringLiteral("kept"));
    }
    EXPECT_EQ(ReceivedArguments(program), QStringList{QString()});
  }
}

TEST(HandOverVelora, MissingVeloraStillDropsTheCustomShow) {
  THandOverDirs dirs;
  const QString show = dirs.Settings.filePath(CustomShowName);
  ASSERT_TRUE(outside_tools::WriteFileBytes(show, "old show"));
  EXPECT_EQ(HandToVelora(QStringLiteral("/pics"), nullptr, dirs.Places()), THandOverResult::ProgramMissing);
  EXPECT_FALSE(QFileInfo::exists(show));
  EXPECT_FALSE(QFileInfo::exists(dirs.Settings.filePath(VeloraIniName)));
}

TEST(HandOverPrograms, SearchAndExternalProgramsGetArgumentLists) {
  THandOverDirs dirs;
  const QString search = FakeProgram(dirs.Programs.path(), QStringLiteral("Search"));
  const QString folder = QStringLiteral("/home/me/My Pictures; $(rm -rf x) \"2026\"");
  ASSERT_EQ(HandToSearch(folder, nullptr, dirs.Places()), THandOverResult::Started);
  EXPECT_EQ(ReceivedArguments(search), QStringList{folder});

  QTemporaryDir images;
  const QString image = images.filePath(QStringLiteral("holiday 'one' $HOME.png"));
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(image, "PNG"));
  const QString text = images.filePath(QStringLiteral("notes.txt"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(text, "text"));
  const QString external = FakeProgram(dirs.Programs.path(), QStringLiteral("painter"));
  String error;
  EXPECT_EQ(OpenWithProgram(external, QStringLiteral("-a"), text, &error), THandOverResult::NotAnImage);
  EXPECT_FALSE(QFileInfo::exists(external + QStringLiteral(".args")));
  ASSERT_EQ(OpenWithProgram(external, QStringLiteral("--size \"two words\" -x"), image, &error), THandOverResult::Started)
      << error.toStdString();
  EXPECT_EQ(ReceivedArguments(external),
            (QStringList{QStringLiteral("--size"), QStringLiteral("two words"), QStringLiteral("-x"), image}));
  EXPECT_EQ(OpenWithProgram(dirs.Programs.filePath(QStringLiteral("gone")), QString(), image, &error),
            THandOverResult::Failed);
  EXPECT_TRUE(error.contains(QStringLiteral("gone"))) << error.toStdString();
}
