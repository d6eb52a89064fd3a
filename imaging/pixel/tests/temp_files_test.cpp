#include "imaging/pixel/temp_files.h"

#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>
#include <sys/stat.h>

namespace {

// Every test works in a folder of its own, removed afterwards.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fFolder = fDir.path() + u'/';
  }
  String Path(const char* Name) const { return fFolder + String::fromLatin1(Name); }
  static void WriteFile(const String& Path, const QByteArray& Data) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
  }
  static QByteArray ReadFile(const String& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir fDir;
  String fFolder;
};

bool HasNameForm(const String& Path, const String& Folder, const String& Prefix, const String& Ext) {
  const QRegularExpression form(QStringLiteral("^%1%2-[0-9A-F]{8}%3$")
                                    .arg(QRegularExpression::escape(Folder), QRegularExpression::escape(Prefix),
                                         QRegularExpression::escape(Ext)));
  return form.match(Path).hasMatch();
}

TEST_F(TempFilesTest, NamesFollowTheFormAndNameNoFile) {
  const struct {
    String prefix, folder, ext;
    String expectFolder;
  } cases[] = {
      {QStringLiteral("~ietemp"), fFolder, QStringLiteral(".tmp"), fFolder},
      {QStringLiteral("IMG"), fFolder, QStringLiteral(".tmp"), fFolder},
      {QStringLiteral("x"), fDir.path(), QStringLiteral(".dat"), fFolder},  // slash added
      {QStringLiteral("p"), fFolder, QString(), fFolder},
  };
  for (const auto& c : cases) {
    const String name = MakeTempFileName(c.prefix, c.folder, c.ext);
    EXPECT_TRUE(HasNameForm(name, c.expectFolder, c.prefix, c.ext)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_TRUE(HasNameForm(NewTempFileName(c.prefix, c.folder, c.ext), c.expectFolder, c.prefix, c.ext));
  }
}

TEST_F(TempFilesTest, DefaultFolderIsTheSettingsOneElseTheSystems) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const String saved = settings->TempPath();
  settings->SetTempPath(String());
  const String systemFolder = QDir::tempPath() + u'/';
  EXPECT_EQ(IETempFolder(), systemFolder);
  EXPECT_TRUE(HasNameForm(MakeTempFileName(), systemFolder, QStringLiteral("~ietemp"), QStringLiteral(".tmp")));
  settings->SetTempPath(fFolder);
  EXPECT_EQ(IETempFolder(), fFolder);
  EXPECT_TRUE(HasNameForm(MakeTempFileName(), fFolder, QStringLiteral("~ietemp"), QStringLiteral(".tmp")));
  {
    auto s = TIETemporaryFileStream::CreateUnique();
    EXPECT_TRUE(s->FileName().startsWith(fFolder));
  }
  settings->SetTempPath(saved);
}

TEST_F(TempFilesTest, StreamReadsWritesAndDeletesItsFile) {
  const String name = Path("a.tmp");
  {
    TIETemporaryFileStream s(name, true);
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(s.FileName(), name);
    EXPECT_EQ(s.Write("abcdef", 6), 6);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Seek(2, soBeginning), 2);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_EQ(s.Read(buf, 8), 0);
    s.SetSize(3);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  }
  EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(TempFilesTest, WithoutAutoDeleteTheFileStays) {
  const String name = Path("keep.tmp");
  {
    TIETemporaryFileStream s(name, false);
    s.WriteBuffer("xyz", 3);
  }
  EXPECT_EQ(ReadFile(name), QByteArray("xyz"));
}

// The stream creates; it never opens, truncates or deletes what is already
// there, whether a file, a link (even one to nothing) or a folder.
TEST_F(TempFilesTest, RefusesNamesThatAreTaken) {
  enum Kind { RegularFile, LinkToFile, DanglingLink, Folder };
  const Kind kinds[] = {RegularFile, LinkToFile, DanglingLink, Folder};
  const String target = Path("target");
  WriteFile(target, "precious");
  for (Kind kind : kinds) {
    const String name = Path("taken");
    QFile::remove(name);
    QDir(fFolder).rmdir(QStringLiteral("taken"));
    const String dangling = Path("nothing-here");
    switch (kind) {
      case RegularFile: WriteFile(name, "other"); break;
      case LinkToFile: ASSERT_TRUE(QFile::link(target, name)); break;
      case DanglingLink: ASSERT_TRUE(QFile::link(dangling, name)); break;
      case Folder: ASSERT_TRUE(QDir(fFolder).mkdir(QStringLiteral("taken"))); break;
    }
    EXPECT_THROW(TIETemporaryFileStream(name, true), EFCreateError) << "kind " << kind;
    EXPECT_TRUE(QFileInfo(name).exists() || QFileInfo(name).isSymLink()) << "kind " << kind;
    EXPECT_EQ(ReadFile(target), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(dangling)) << "the link was followed";
    if (kind == RegularFile) {
      EXPECT_EQ(ReadFile(name), QByteArray("other"));
    }
    // A name test sees the link as taken, too.
    EXPECT_NE(MakeTempFileName(QStringLiteral("taken"), fFolder, QString()), name);
  }
}

TEST_F(TempFilesTest, CreateUniqueMakesPrivateDistinctFiles) {
  std::set<String> names;
  for (int i = 0; i < 20; ++i) {
    auto s = TIETemporaryFileStream::CreateUnique(QStringLiteral("u"), fFolder, QStringLiteral(".bin"), false);
    ASSERT_TRUE(s);
    EXPECT_TRUE(HasNameForm(s->FileName(), fFolder, QStringLiteral("u"), QStringLiteral(".bin")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(s->FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    names.insert(s->FileName());
  }
  EXPECT_EQ(names.size(), 20u);
  for (const String& n : names) EXPECT_TRUE(QFileInfo::exists(n));
}

TEST_F(TempFilesTest, CreateUniqueWithAutoDeleteAndCreateTempFile) {
  String autoName, keptName;
  {
    auto a = TIETemporaryFileStream::CreateUnique(QStringLiteral("~ietemp"), fFolder);
    auto k = CreateTempFile(QStringLiteral("~ietemp"), fFolder);
    autoName = a->FileName();
    keptName = k->FileName();
    EXPECT_TRUE(a->AutoDelete());
    EXPECT_FALSE(k->AutoDelete());
  }
  EXPECT_FALSE(QFileInfo::exists(autoName));
  EXPECT_TRUE(QFileInfo::exists(keptName));
}

TEST_F(TempFilesTest, MissingFolderRaisesCreateError) {
  const String missing = Path("no/such/folder");
  EXPECT_THROW(TIETemporaryFileStream::CreateUnique(QStringLiteral("x"), missing), EFCreateError);
  EXPECT_THROW(TIETemporaryFileStream(missing + QStringLiteral("/f.tmp"), true), EFCreateError);
}

TEST_F(TempFilesTest, AnUnnamedFileHoldsDataAndLeavesNothingInItsFolder) {
  {
    auto s = TIETemporaryFileStream::CreateUnnamed(fFolder);
    EXPECT_EQ(s->FileName(), fDir.path()) << "messages name the folder";
    EXPECT_FALSE(s->AutoDelete());
    const QByteArray data(70000, 'q');
    ASSERT_EQ(s->Write(data.constData(), data.size()), data.size());
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    s->SetPosition(0);
    QByteArray back(data.size(), '\0');
    ASSERT_EQ(s->Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, data);
  }
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  try {
    TIETemporaryFileStream::CreateUnnamed(Path("no/such/folder"));
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(Path("no/such/folder")));
  }
}

}  // namespace
