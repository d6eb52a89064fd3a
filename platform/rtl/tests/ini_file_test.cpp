// INI files: every encoding read, case-insensitive lookup, value forms,
// broken files, faithful rewrites, and the two write timings.
#include "platform/rtl/ini_file.h"

#include "platform/rtl/safe_save.h"
#include "platform/rtl/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/child_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSample =
    "; settings\r\n"
    "[ViewerOptions]\r\n"
    "LaunchAsMaxiMized_Checked=TRUE\r\n"
    "CustomFilter = *.JPG|*.PNG \r\n"
    "Caption_Text=Caf\xC3\xA9 \xE2\x82\xAC\r\n"
    "\r\n"
    "[Velora]\r\n"
    "Folder=/home/u/Pictures;/tmp\r\n";

class IniFileTest : public ::testing::Test {
 protected:
  String Path(const char* Name = "t.ini") const { return fDir.filePath(Name); }

  void Put(const QByteArray& Data, const char* Name = "t.ini") const {
    QFile f(Path(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
  }

  void PutText(const String& Text, TEncoding Encoding, bool Bom, const char* Name = "t.ini") const {
    const std::vector<uint8_t> b = EncodeText(Text, Encoding, Bom);
    Put(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())), Name);
  }

  QByteArray Bytes(const char* Name = "t.ini") const {
    QFile f(Path(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  String Text(const char* Name = "t.ini") const {
    const QByteArray b = Bytes(Name);
    return DecodeText(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size()));
  }

  QTemporaryDir fDir;
};

// ---- Reading every encoding ----

struct TEncodingCase {
  const char* Name;
  TEncoding Encoding;
  bool Bom;
};

class IniEncodingTest : public IniFileTest, public ::testing::WithParamInterface<TEncodingCase> {};

TEST_P(IniEncodingTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  PutText(QString::fromUtf8(kSample), GetParam().Encoding, GetParam().Bom);
  TMemIniFile ini(Path());
  EXPECT_TRUE(ini.ReadBool("viewerOPTIONS", "LaunchAsMaximized_Checked", false));
  EXPECT_EQ(ini.ReadString("ViewerOptions", "customfilter", ""), "*.JPG|*.PNG") << "trimmed both sides";
  EXPECT_EQ(ini.ReadString("ViewerOptions", "Caption_Text", ""), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
  EXPECT_EQ(ini.ReadString("VELORA", "Folder", ""), "/home/u/Pictures;/tmp");
  EXPECT_EQ(ini.ReadString("Velora", "Missing", "dflt"), "dflt");
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingTest,
                         ::testing::Values(TEncodingCase{"Utf16Le", TEncoding::Unicode, true},
                                           TEncodingCase{"Utf16Be", TEncoding::BigEndianUnicode, true},
                                           TEncodingCase{"Utf8Bom", TEncoding::UTF8, true},
                                           TEncodingCase{"Utf8", TEncoding::UTF8, false},
                                           TEncodingCase{"Ansi", TEncoding::Default, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Value forms ----

struct TValueCase {
  const char* Text;
  bool Bool;     // ReadBool with default false
  bool BoolDef;  // whether the default was taken
  Integer Int;   // ReadInteger with default -99
};

class IniValueTest : public IniFileTest, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(IniValueTest, BooleanAndIntegerReads) {
  Put(QByteArray("[S]\r\nk=") + GetParam().Text + "\r\n");
  TMemIniFile ini(Path());
  EXPECT_EQ(ini.ReadBool("S", "k", false), GetParam().Bool);
  EXPECT_EQ(ini.ReadBool("S", "k", true), GetParam().BoolDef ? true : GetParam().Bool);
  EXPECT_EQ(ini.ReadInteger("S", "k", -99), GetParam().Int);
}

INSTANTIATE_TEST_SUITE_P(Values, IniValueTest,
                         ::testing::Values(TValueCase{"TRUE", true, false, -99}, TValueCase{"true", true, false, -99},
                                           TValueCase{"False", false, false, -99}, TValueCase{"1", true, false, 1},
                                           TValueCase{"0", false, false, 0}, TValueCase{"-1", true, false, -1},
                                           TValueCase{"0x10", true, false, 16}, TValueCase{"$1F", true, false, 31},
                                           TValueCase{"yes", false, true, -99}, TValueCase{"", false, true, -99},
                                           TValueCase{"99999999999", true, false, -99}));

TEST_F(IniFileTest, FloatsReadEitherSeparatorAndWriteAPoint) {
  Put("[S]\r\na=2.5\r\nb=2,5\r\nc=1e3\r\nd=x\r\n");
  TMemIniFile ini(Path());
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "a", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "b", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "c", 0), 1000);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "d", -1), -1);
  ini.WriteFloat("S", "e", 0.1);
  ini.WriteBool("S", "f", true);
  ini.WriteInteger("S", "g", -42);
  EXPECT_EQ(ini.ReadString("S", "e", ""), "0.1");
  EXPECT_EQ(ini.ReadString("S", "f", ""), "TRUE");
  EXPECT_EQ(ini.ReadString("S", "g", ""), "-42");
}

// ---- Broken files ----

TEST_F(IniFileTest, BrokenLinesAreIgnoredAndKept) {
  const QByteArray broken =
      "stray=before any section\r\n"
      "[\r\n"
      "[Lone\r\n"
      "[Good]\r\n"
      "no equals sign\r\n"
      "=value without key\r\n"
      "key=value\r\n"
      "[Empty]\r\n";
  Put(broken);
  TMemIniFile ini(Path());
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.ToStringList(), (QStringList{"Good", "Empty"}));
  TStringList keys;
  ini.ReadSection("Good", &keys);
  EXPECT_EQ(keys.ToStringList(), QStringList{"key"});
  EXPECT_FALSE(ini.ValueExists("", "stray"));
  EXPECT_TRUE(ini.SectionExists("empty"));
  ini.UpdateFile();
  EXPECT_EQ(Text(), QString::fromLatin1(broken)) << "nothing lost on rewrite";
}

TEST_F(IniFileTest, BinaryGarbageReadsWithoutCrash) {
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    QByteArray junk(4096, '\0');
    for (char& c : junk) c = static_cast<char>(random());
    if (round % 2 == 1) junk.prepend("\xFF\xFE[S]\r\n");  // a UTF-16 mark before odd bytes
    Put(junk);
    TMemIniFile ini(Path());
    TStringList sections;
    TStringList values;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.Count(); ++i) ini.ReadSectionValues(sections[i], &values);
    ini.WriteString("After", "k", "v");
    EXPECT_EQ(ini.ReadString("after", "K", ""), "v");
  }
}

TEST_F(IniFileTest, FifoUnderTheNameNeitherBlocksNorIsReplaced) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
  TMemIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  struct stat st {};
  ::lstat(QFile::encodeName(Path()).constData(), &st);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(IniFileTest, OversizedFileIsNeverOverwritten) {
  Put(QByteArray(5 * 1024 * 1024, 'x'));
  TMemIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  ini.WriteString("S", "k", "v");
  EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  EXPECT_EQ(Bytes().size(), 5 * 1024 * 1024);
}

// Every refused settings write says why, in the one message of a failed
// save, and leaves the file as it was.
TEST_F(IniFileTest, ARefusedWriteNamesItsReason) {
  const QByteArray original = "[S]\r\nk=old\r\n";
  const QByteArray folder = QFile::encodeName(fDir.path());
  const QByteArray file = QFile::encodeName(Path());
  // What the write raised, or "written".
  auto write = [&] {
    try {
      TMemIniFile ini(Path());
      ini.WriteString("S", "k", String(20000, u'v'));
      ini.UpdateFile();
      return QByteArray("written");
    } catch (const EIniFileException& e) {
      return e.Message().toUtf8();
    }
  };
  struct {
    const char* Reason;
    std::function<QByteArray()> Run;
  } const cases[] = {
      {"file is read-only",
       [&] {
         ::chmod(file.constData(), 0444);
         const QByteArray raised = write();
         ::chmod(file.constData(), 0644);
         return raised;
       }},
      {"permission denied",
       [&] {
         ::chmod(folder.constData(), 0555);
         const QByteArray raised = write();
         ::chmod(folder.constData(), 0755);
         return raised;
       }},
      // A file-size limit makes the system refuse the write as a full disk
      // would, also for root.
      {"disk full",
       [&] {
         return InChild([&] {
           std::signal(SIGXFSZ, SIG_IGN);
           const rlimit small{4096, 4096};
           ::setrlimit(RLIMIT_FSIZE, &small);
           return write();
         });
       }},
      {"the file was changed by another program since it was read; its change is kept",
       [&] {
         SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String&) {
           if (Stage != TSafeSaveStage::BeforeRename) return;
           Put(original + "; theirs\r\n");
         });
         const QByteArray raised = write();
         SetSafeSaveTestHook(nullptr);
         return raised;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    Put(original);
    const QByteArray before = Bytes();
    const QByteArray raised = c.Run();
    EXPECT_EQ(String::fromUtf8(raised), "Cannot write file \"" + Path() + "\": " + c.Reason);
    if (std::string(c.Reason).find("changed") == std::string::npos) {
      EXPECT_EQ(Bytes(), before);
    }
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.ini"});
  }
  // A file that could not be read is never replaced by what little was known of it.
  Put(QByteArray(5 * 1024 * 1024, 'x'));
  EXPECT_EQ(String::fromUtf8(write()), "Cannot write file \"" + Path() +
                                           "\": the file could not be read, and writing it would lose the settings "
                                           "it holds");
}

// ---- Rewriting ----

TEST_F(IniFileTest, RewriteKeepsCommentsOrderAndCase) {
  Put(
      "; top comment\r\n"
      "[First]\r\n"
      "Alpha = 1\r\n"
      "; inner comment\r\n"
      "Beta=2\r\n"
      "\r\n"
      "[Second]\r\n"
      "Gamma=3\r\n");
  TMemIniFile ini(Path());
  ini.WriteString("FIRST", "beta", "20");
  ini.WriteString("first", "Delta", "4");
  ini.WriteString("Third", "Eps", "5");
  ini.DeleteKey("Second", "GAMMA");
  ini.UpdateFile();
  EXPECT_EQ(Text(),
            "; top comment\r\n"
            "[First]\r\n"
            "Alpha = 1\r\n"
            "; inner comment\r\n"
            "Beta=20\r\n"
            "Delta=4\r\n"
            "\r\n"
            "[Second]\r\n"
            "\r\n"
            "[Third]\r\n"
            "Eps=5\r\n");
}

TEST_F(IniFileTest, WrittenFileIsUtf16LeWithMarkPerIconv) {
  TMemIniFile ini(Path());
  ini.WriteString("Velora", "Folder", QString::fromUtf8("/home/\xC3\xA9"));
  ini.UpdateFile();
  const QByteArray bytes = Bytes();
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE"));
  const String iconv = QStandardPaths::findExecutable("iconv");
  if (iconv.isEmpty()) GTEST_SKIP() << "iconv not installed";
  QProcess p;
  p.start(iconv, {"-f", "UTF-16LE", "-t", "UTF-8"});
  ASSERT_TRUE(p.waitForStarted());
  p.write(bytes.mid(2));
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.readAllStandardOutput(), QByteArray("[Velora]\r\nFolder=/home/\xC3\xA9\r\n"));
}

TEST_F(IniFileTest, LineBreaksInValuesCannotInjectLines) {
  TMemIniFile ini(Path());
  ini.WriteString("S", "k", "a\r\n[Evil]\r\nx=1");
  ini.UpdateFile();
  TMemIniFile back(Path());
  EXPECT_FALSE(back.SectionExists("Evil"));
  EXPECT_EQ(back.ReadString("S", "k", ""), "a  [Evil]  x=1");
}

TEST_F(IniFileTest, SectionOperations) {
  Put("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nw=4\r\n");
  TMemIniFile ini(Path());
  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(list.ToStringList(), (QStringList{"A", "B"})) << "a repeated section is listed once";
  ini.ReadSectionValues("A", &list);
  EXPECT_EQ(list.ToStringList(), (QStringList{"x=1", "y=2", "w=4"}));
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A"));
  ini.ReadSections(&list);
  EXPECT_EQ(list.ToStringList(), QStringList{"B"});
}

TEST_F(IniFileTest, UpdateKeepsPermissions) {
  Put("[S]\r\nk=1\r\n");
  ::chmod(QFile::encodeName(Path()).constData(), 0600);
  TMemIniFile ini(Path());
  ini.WriteInteger("S", "k", 2);
  ini.UpdateFile();
  struct stat st {};
  ::stat(QFile::encodeName(Path()).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- When writes reach the disk ----

TEST_F(IniFileTest, MemIniFileWritesOnlyOnUpdateFile) {
  Put("[S]\r\nk=old\r\n");
  {
    TMemIniFile ini(Path());
    ini.WriteString("S", "k", "new");
    EXPECT_TRUE(ini.Modified());
  }
  EXPECT_EQ(TMemIniFile(Path()).ReadString("S", "k", ""), "old") << "destruction writes nothing";
  {
    TMemIniFile ini(Path());
    ini.AutoSave = true;
    ini.WriteString("S", "k", "auto");
  }
  EXPECT_EQ(TMemIniFile(Path()).ReadString("S", "k", ""), "auto");
}

TEST_F(IniFileTest, IniFileWritesAtOnceAndSeesOtherWriters) {
  TIniFile a(Path());
  TIniFile b(Path());
  a.WriteString("S", "k", "1");
  EXPECT_EQ(TMemIniFile(Path()).ReadString("S", "k", ""), "1") << "on disk without UpdateFile";
  EXPECT_EQ(b.ReadString("S", "k", ""), "1") << "the other object reloads the changed file";
  b.WriteString("S", "j", "2");
  EXPECT_EQ(a.ReadString("S", "j", ""), "2");
  EXPECT_EQ(a.ReadString("S", "k", ""), "1") << "b's write kept a's key";
  TMemIniFile other(Path());
  other.WriteString("S", "k", "3");
  other.UpdateFile();
  EXPECT_EQ(a.ReadString("S", "k", ""), "3") << "a same-size rewrite at once after is seen too";
}

TEST_F(IniFileTest, IniFileUpdateBracketWritesOnce) {
  TIniFile ini(Path());
  ini.BeginUpdate();
  ini.WriteString("S", "a", "1");
  ini.WriteString("S", "b", "2");
  EXPECT_FALSE(QFile::exists(Path())) << "nothing written inside the bracket";
  ini.EndUpdate();
  EXPECT_EQ(TMemIniFile(Path()).ReadString("S", "b", ""), "2");
}

TEST_F(IniFileTest, FailedWriteRaisesAndLeavesTheOldFile) {
  TIniFile missing(fDir.filePath("no/folder/t.ini"));
  try {
    missing.WriteString("S", "k", "v");
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Cannot write file \"" + fDir.filePath("no/folder/t.ini") + "\": the folder \"" + fDir.filePath("no/folder") + "\" does not exist");
  }
  Put("[S]\r\nk=old\r\n");
  TIniFile ini(Path());
  const QByteArray folder = QFile::encodeName(fDir.path());
  ::chmod(folder.constData(), 0555);
  if (::access(folder.constData(), W_OK) == 0) {
    ::chmod(folder.constData(), 0755);
    GTEST_SKIP() << "running with permission override (root)";
  }
  EXPECT_THROW(ini.WriteString("S", "k", "new"), EIniFileException);
  ::chmod(folder.constData(), 0755);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old") << "the failed change is not kept";
  EXPECT_EQ(Bytes(), QByteArray("[S]\r\nk=old\r\n"));
}

}  // namespace
