// Safe saving: the original survives every failure, nothing is left behind,
// permissions and symbolic links are kept, and no-replace renames refuse.
#include "platform/rtl/safe_save.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SafeSaveTest : public ::testing::Test {
 protected:
  String Path(const char* Name) const { return fDir.filePath(Name); }

  static void Put(const String& Name, const QByteArray& Data) {
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
  }

  static QByteArray Get(const String& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Everything in the folder, hidden files included: a leftover temporary
  // file shows up here.
  QStringList Entries() const {
    return QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  static mode_t Mode(const String& Name) {
    struct stat st {};
    ::stat(QFile::encodeName(Name).constData(), &st);
    return st.st_mode & 07777;
  }

  QTemporaryDir fDir;
};

TEST_F(SafeSaveTest, NewFileGetsContentAndUmaskPermissions) {
  const mode_t old = ::umask(027);
  EXPECT_TRUE(SafeSaveToFile(Path("new.txt"), QByteArray("hello").data(), 5));
  ::umask(old);
  EXPECT_EQ(Get(Path("new.txt")), "hello");
  EXPECT_EQ(Mode(Path("new.txt")), 0640u);
  EXPECT_EQ(Entries(), QStringList{"new.txt"});
}

TEST_F(SafeSaveTest, ReplacementKeepsOldPermissions) {
  Put(Path("a.txt"), "old");
  ::chmod(QFile::encodeName(Path("a.txt")).constData(), 0604);
  EXPECT_TRUE(SafeSaveToFile(Path("a.txt"), std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(Get(Path("a.txt")), "new");
  EXPECT_EQ(Mode(Path("a.txt")), 0604u);
}

TEST_F(SafeSaveTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  Put(Path("real.txt"), "old");
  ASSERT_EQ(::symlink("real.txt", QFile::encodeName(Path("link.txt")).constData()), 0);
  EXPECT_TRUE(SafeSaveToFile(Path("link.txt"), "new", 3));
  EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
  EXPECT_EQ(Get(Path("real.txt")), "new");
}

TEST_F(SafeSaveTest, WriterExceptionLeavesOriginalAndNoTemporary) {
  Put(Path("a.txt"), "original");
  EXPECT_THROW(SafeSaveToFile(Path("a.txt"),
                              [](TStream& S) {
                                S.WriteBuffer("partial", 7);
                                throw std::runtime_error("encoder failed");
                              }),
               std::runtime_error);
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

TEST_F(SafeSaveTest, DiskFullLeavesOriginalAndNoTemporary) {
  // A file-size limit makes the system refuse the write as a full disk
  // would, also for root.
  Put(Path("a.txt"), "original");
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<uint8_t> big(100000, 'x');
  String error;
  const bool saved = SafeSaveToFile(Path("a.txt"), big, &error);
  bool raised = false;
  try {
    SafeSaveToFileOrRaise(Path("a.txt"), big.data(), big.size());
  } catch (const EWriteError& e) {
    raised = e.Message().startsWith("Cannot write file \"" + Path("a.txt") + "\"");
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(raised);
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

TEST_F(SafeSaveTest, ReadOnlyFolderLeavesOriginal) {
  Put(Path("a.txt"), "original");
  const QByteArray folder = QFile::encodeName(fDir.path());
  ::chmod(folder.constData(), 0555);
  if (::access(folder.constData(), W_OK) == 0) {
    ::chmod(folder.constData(), 0755);
    GTEST_SKIP() << "running with permission override (root)";
  }
  EXPECT_FALSE(SafeSaveToFile(Path("a.txt"), "new", 3));
  EXPECT_THROW(SafeSaveToFileOrRaise(Path("a.txt"), "new", 3), EFCreateError);
  ::chmod(folder.constData(), 0755);
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

TEST_F(SafeSaveTest, FolderTargetAndMissingFolderFail) {
  ASSERT_TRUE(QDir(fDir.path()).mkdir("sub"));
  EXPECT_FALSE(SafeSaveToFile(Path("sub"), "x", 1));
  EXPECT_TRUE(QFileInfo(Path("sub")).isDir());
  EXPECT_FALSE(SafeSaveToFile(Path("nowhere/a.txt"), "x", 1));
  EXPECT_EQ(Entries(), QStringList{"sub"});
}

TEST_F(SafeSaveTest, StreamCanSeekBackBeforeCommit) {
  {
    TSafeSaveStream s(Path("h.bin"));
    s.WriteBuffer("....body", 8);
    s.SetPosition(0);
    s.WriteBuffer("HEAD", 4);
    EXPECT_FALSE(QFile::exists(Path("h.bin"))) << "nothing visible before the commit";
    EXPECT_TRUE(s.Commit());
    EXPECT_FALSE(s.Commit()) << "a second commit has nothing to commit";
  }
  EXPECT_EQ(Get(Path("h.bin")), "HEADbody");
}

TEST_F(SafeSaveTest, UncommittedStreamIsDiscarded) {
  Put(Path("a.txt"), "original");
  {
    TSafeSaveStream s(Path("a.txt"));
    s.WriteBuffer("new", 3);
  }
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

TEST_F(SafeSaveTest, RenameNoReplace) {
  Put(Path("a.txt"), "A");
  Put(Path("b.txt"), "B");
  errno = 0;
  EXPECT_FALSE(RenameNoReplace(Path("a.txt"), Path("b.txt")));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Get(Path("a.txt")), "A");
  EXPECT_EQ(Get(Path("b.txt")), "B");
  EXPECT_TRUE(RenameNoReplace(Path("a.txt"), Path("c.txt")));
  EXPECT_EQ(Get(Path("c.txt")), "A");
  EXPECT_FALSE(QFile::exists(Path("a.txt")));
  EXPECT_FALSE(RenameNoReplace(Path("missing.txt"), Path("d.txt")));
}

}  // namespace
