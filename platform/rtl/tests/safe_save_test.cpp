// Safe saving: the original survives every failure, nothing is left behind,
// permissions and symbolic links are kept, and no-replace renames refuse.
#include "platform/rtl/safe_save.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/child_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <linux/fs.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

  void TearDown() override {
    SetSafeSaveTestHook(nullptr);
    SetSafeSaveUnnamedTemporaries(true);
  }

  QTemporaryDir fDir;
};

QByteArray Local(const String& Name) { return QFile::encodeName(Name); }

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
  EXPECT_EQ(error, "Cannot write file \"" + Path("a.txt") + "\": disk full");
  EXPECT_TRUE(raised);
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

// The folder's mode counts as a file's does, also for root, whom the system
// would let write there.
TEST_F(SafeSaveTest, ReadOnlyFolderLeavesOriginal) {
  Put(Path("a.txt"), "original");
  const QByteArray folder = QFile::encodeName(fDir.path());
  ::chmod(folder.constData(), 0555);
  String error;
  EXPECT_FALSE(SafeSaveToFile(Path("a.txt"), "new", 3, &error));
  EXPECT_EQ(error, "Cannot write file \"" + Path("a.txt") + "\": permission denied");
  EXPECT_FALSE(SafeSaveToFile(Path("new.txt"), "new", 3, &error));
  EXPECT_EQ(error, "Cannot write file \"" + Path("new.txt") + "\": permission denied");
  EXPECT_THROW(SafeSaveToFileOrRaise(Path("a.txt"), "new", 3), EFCreateError);
  ::chmod(folder.constData(), 0755);
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

// A save through a link to nothing says so, and neither the link nor the
// place it points at changes.
TEST_F(SafeSaveTest, DanglingLinkSaysWhatIsMissing) {
  const String missing = Path("gone/a.txt");
  ASSERT_EQ(::symlink(Local(missing).constData(), Local(Path("link.txt")).constData()), 0);
  String error;
  EXPECT_FALSE(SafeSaveToFile(Path("link.txt"), "new", 3, &error));
  EXPECT_EQ(error, "Cannot write file \"" + Path("link.txt") + "\": it is a symbolic link to \"" + missing +
                       "\", which does not exist");
  EXPECT_EQ(LastSafeSaveFailure(), error);
  EXPECT_EQ(QFileInfo(Path("link.txt")).symLinkTarget(), missing);
  EXPECT_EQ(Entries(), QStringList{"link.txt"});
}

// Another user's file that we may edit (group-writable) cannot be replaced
// by a copy of ours without taking it from its owner: refused, owner kept.
TEST_F(SafeSaveTest, AnotherUsersFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  constexpr uid_t kEditor = 65534;
  ::chmod(Local(fDir.path()).constData(), 0777);
  Put(Path("shared.txt"), "original");
  ASSERT_EQ(::chown(Local(Path("shared.txt")).constData(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(Local(Path("shared.txt")).constData(), 0664), 0);
  const QByteArray message = InChild([&] {
    const gid_t groups[] = {kGroup};
    String error = QStringLiteral("could not become the group member");
    if (::setgroups(1, groups) == 0 && ::setgid(kGroup) == 0 && ::setuid(kEditor) == 0) {
      error.clear();
      if (SafeSaveToFile(Path("shared.txt"), "new", 3, &error)) error = QStringLiteral("saved");
    }
    return error.toUtf8();
  });
  EXPECT_EQ(String::fromUtf8(message), "Cannot write file \"" + Path("shared.txt") +
                                           "\": the file belongs to another user, and a new copy of it cannot keep "
                                           "that owner");
  struct stat st {};
  ASSERT_EQ(::stat(Local(Path("shared.txt")).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(Get(Path("shared.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"shared.txt"});
}

TEST_F(SafeSaveTest, FolderTargetAndMissingFolderFail) {
  ASSERT_TRUE(QDir(fDir.path()).mkdir("sub"));
  EXPECT_FALSE(SafeSaveToFile(Path("sub"), "x", 1));
  EXPECT_TRUE(QFileInfo(Path("sub")).isDir());
  EXPECT_FALSE(SafeSaveToFile(Path("nowhere/a.txt"), "x", 1));
  EXPECT_EQ(Entries(), QStringList{"sub"});
}

// A save into a folder that is not there names the folder, and what stops
// it being made when something does: "no such file" alone sends the user
// looking for the file.
TEST_F(SafeSaveTest, MissingFolderSaysWhyItCannotBeMade) {
  ASSERT_TRUE(QDir(fDir.path()).mkdir("locked"));
  ASSERT_EQ(::chmod(Local(Path("locked")).constData(), 0555), 0);
  const struct {
    const char* File;
    const char* Folder;
    const char* Why;
  } cases[] = {
      {"free/x.ini", "free", ""},
      {"free/a/b/x.ini", "free/a/b", ""},
      {"locked/Settings/x.ini", "locked/Settings", " and cannot be made: permission denied"},
      {"locked/a/b/x.ini", "locked/a/b", " and cannot be made: permission denied"},
  };
  for (const auto& c : cases) {
    String error;
    EXPECT_FALSE(SafeSaveToFile(Path(c.File), "x", 1, &error)) << c.File;
    EXPECT_EQ(error, "Cannot write file \"" + Path(c.File) + "\": the folder \"" + Path(c.Folder) + "\" does not exist" +
                         QString::fromLatin1(c.Why));
    EXPECT_THROW(SafeSaveToFileOrRaise(Path(c.File), "x", 1), EFCreateError) << c.File;
    EXPECT_EQ(LastSafeSaveFailure(), error);
  }
  ::chmod(Local(Path("locked")).constData(), 0755);
  EXPECT_EQ(Entries(), QStringList{"locked"});
  EXPECT_TRUE(QDir(Path("locked")).isEmpty());
}

// The settings folders are made with every missing level above them, or
// the reason none could be, in the words a save into them gives.
TEST_F(SafeSaveTest, MakeFoldersMakesEveryLevelOrSaysWhy) {
  String reason;
  EXPECT_TRUE(MakeFolders(Path("a/b/c"), &reason)) << reason.toStdString();
  EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
  EXPECT_TRUE(MakeFolders(Path("a/b/c"), &reason)) << "a folder that is there already";
  ASSERT_TRUE(QDir(fDir.path()).mkdir("locked"));
  ASSERT_EQ(::chmod(Local(Path("locked")).constData(), 0555), 0);
  // Root would make it anyway: the attempt runs as an ordinary user.
  ::chmod(Local(fDir.path()).constData(), 0777);
  const QByteArray message = InChild([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      return QByteArray("could not become an ordinary user");
    String why;
    if (MakeFolders(Path("locked/Orlenta Viewer/sub"), &why)) why = QStringLiteral("made");
    return why.toUtf8();
  });
  EXPECT_EQ(String::fromUtf8(message),
            "the folder \"" + Path("locked/Orlenta Viewer/sub") + "\" does not exist and cannot be made: permission denied");
  ::chmod(Local(Path("locked")).constData(), 0755);
  EXPECT_TRUE(QDir(Path("locked")).isEmpty());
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

// ---- Another writer ----

// What the other program does to the file between our read and our rename.
struct OtherWriter {
  const char* Name;
  void (*Change)(const QByteArray& Path);
};

void Append(const QByteArray& Path) {
  const int fd = ::open(Path.constData(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "+", 1), 1);
  ::close(fd);
}
void SameSizeNewTime(const QByteArray& Path) {
  // Same size, only the modification time tells.
  const int fd = ::open(Path.constData(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "O", 1, 0), 1);
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}
void ReplacedByRename(const QByteArray& Path) {
  // Same size and time, another inode: a program that saves safely too.
  struct stat st {};
  ASSERT_EQ(::stat(Path.constData(), &st), 0);
  const QByteArray other = Path + ".other";
  QFile f(QFile::decodeName(other));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("ORIGINAL");
  f.close();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
  ASSERT_EQ(::rename(other.constData(), Path.constData()), 0);
}
void Removed(const QByteArray& Path) { ASSERT_EQ(::unlink(Path.constData()), 0); }

TEST_F(SafeSaveTest, AnotherProgramsChangeBeforeTheRenameIsKept) {
  const OtherWriter cases[] = {
      {"appended", Append}, {"same size, new time", SameSizeNewTime}, {"replaced", ReplacedByRename}, {"removed", Removed}};
  for (const OtherWriter& c : cases) {
    SCOPED_TRACE(c.Name);
    Put(Path("a.txt"), "original");
    QByteArray after;
    SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String& Target) {
      if (Stage != TSafeSaveStage::BeforeRename) return;
      c.Change(Local(Target));
      after = Get(Target);
    });
    String error;
    EXPECT_FALSE(SafeSaveToFile(Path("a.txt"), "new", 3, &error));
    SetSafeSaveTestHook(nullptr);
    EXPECT_EQ(error, "Cannot write file \"" + Path("a.txt") +
                         "\": the file was changed by another program since it was read; its change is kept");
    EXPECT_EQ(Get(Path("a.txt")), after);
    const QStringList left = Entries();
    EXPECT_TRUE(left == QStringList{"a.txt"} || left.isEmpty()) << left.join(' ').toStdString();
    QFile::remove(Path("a.txt"));
  }
}

TEST_F(SafeSaveTest, FileCreatedMeanwhileIsNotOverwritten) {
  SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String&) {
    if (Stage == TSafeSaveStage::BeforeRename) Put(Path("n.txt"), "theirs");
  });
  String error;
  EXPECT_FALSE(SafeSaveToFile(Path("n.txt"), "mine", 4, &error));
  EXPECT_TRUE(error.contains("changed by another program"));
  EXPECT_EQ(Get(Path("n.txt")), "theirs");
  EXPECT_EQ(Entries(), QStringList{"n.txt"});
}

TEST_F(SafeSaveTest, StateTakenAtTheReadIsCheckedAtTheWrite) {
  Put(Path("a.txt"), "original");
  const TFileState read = TFileState::Of(Path("a.txt"));
  EXPECT_TRUE(read.Exists);
  EXPECT_TRUE(read.SameAs(TFileState::Of(Path("a.txt"))));
  Append(Local(Path("a.txt")));
  try {
    SafeSaveToFileOrRaise(Path("a.txt"), "new", 3, &read);
    ADD_FAILURE() << "the changed file was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot write file \"" + Path("a.txt") + "\": the file was changed"));
  }
  EXPECT_EQ(Get(Path("a.txt")), "original+");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
  // Unchanged since the read: written.
  const TFileState now = TFileState::Of(Path("a.txt"));
  SafeSaveToFileOrRaise(Path("a.txt"), "new", 3, &now);
  EXPECT_EQ(Get(Path("a.txt")), "new");
}

// An edit in place of the same size whose program puts the modification
// time back is still seen: the change time moves and cannot be set back.
TEST_F(SafeSaveTest, SameSizeEditWithTheOldModificationTimeIsSeen) {
  Put(Path("a.txt"), "original");
  const TFileState read = TFileState::Of(Path("a.txt"));
  struct stat before {};
  ASSERT_EQ(::stat(Local(Path("a.txt")).constData(), &before), 0);
  ::usleep(20000);  // a later change time, also on coarse clocks
  {
    QFile f(Path("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("ORIGINAL");
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, Local(Path("a.txt")).constData(), times, 0), 0);
  const TFileState now = TFileState::Of(Path("a.txt"));
  ASSERT_EQ(now.Size, read.Size);
  ASSERT_EQ(now.Modified.tv_nsec, read.Modified.tv_nsec);
  EXPECT_FALSE(now.SameAs(read));
  EXPECT_THROW(SafeSaveToFileOrRaise(Path("a.txt"), "new", 3, &read), EFCreateError);
  EXPECT_EQ(Get(Path("a.txt")), "ORIGINAL");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

// ---- Protections ----

TEST_F(SafeSaveTest, ReadOnlyFileIsNotReplacedInAWritableFolder) {
  for (const mode_t mode : {0444u, 0400u, 0066u}) {
    SCOPED_TRACE(mode);
    Put(Path("r.txt"), "original");
    ::chmod(Local(Path("r.txt")).constData(), mode);
    String error;
    EXPECT_FALSE(SafeSaveToFile(Path("r.txt"), "new", 3, &error));
    EXPECT_EQ(error, "Cannot write file \"" + Path("r.txt") + "\": file is read-only");
    EXPECT_EQ(Get(Path("r.txt")), "original");
    EXPECT_EQ(Mode(Path("r.txt")), mode);
    EXPECT_EQ(Entries(), QStringList{"r.txt"});
    // Made read-only while the save ran: refused at the commit.
    ::chmod(Local(Path("r.txt")).constData(), 0644);
    SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String& Target) {
      if (Stage == TSafeSaveStage::Write) ::chmod(Local(Target).constData(), mode);
    });
    EXPECT_FALSE(SafeSaveToFile(Path("r.txt"), "new", 3, &error));
    SetSafeSaveTestHook(nullptr);
    EXPECT_TRUE(error.endsWith("file is read-only"));
    EXPECT_EQ(Get(Path("r.txt")), "original");
    ::chmod(Local(Path("r.txt")).constData(), 0644);
    QFile::remove(Path("r.txt"));
  }
}

TEST_F(SafeSaveTest, ImmutableFileFailsCleanly) {
  Put(Path("i.txt"), "original");
  const int fd = ::open(Local(Path("i.txt")).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   [&] { int f = flags | FS_IMMUTABLE_FL; return ::ioctl(fd, FS_IOC_SETFLAGS, &f) == 0; }();
  if (!set) {
    ::close(fd);
    GTEST_SKIP() << "cannot make a file immutable here";
  }
  String error;
  const bool saved = SafeSaveToFile(Path("i.txt"), "new", 3, &error);
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, "Cannot write file \"" + Path("i.txt") + "\": file is read-only");
  EXPECT_EQ(Get(Path("i.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"i.txt"});
}

TEST_F(SafeSaveTest, FileWithHardLinksIsRefused) {
  Put(Path("a.txt"), "original");
  ASSERT_EQ(::link(Local(Path("a.txt")).constData(), Local(Path("b.txt")).constData()), 0);
  String error;
  EXPECT_FALSE(SafeSaveToFile(Path("a.txt"), "new", 3, &error));
  EXPECT_EQ(error, "Cannot write file \"" + Path("a.txt") +
                       "\": the file has 2 hard links, and replacing it would separate them");
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Get(Path("b.txt")), "original");
  EXPECT_EQ(Entries(), (QStringList{"a.txt", "b.txt"}));
}

// ---- Attributes ----

// A POSIX access ACL as the kernel stores it: owner rw, user 4242 r,
// group r, mask r, other none.
std::vector<uint8_t> AccessAcl() {
  std::vector<uint8_t> acl;
  auto put16 = [&](uint16_t v) { acl.push_back(uint8_t(v)); acl.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(uint16_t(v)); put16(uint16_t(v >> 16)); };
  put32(2);  // version
  const struct { uint16_t Tag, Perm; uint32_t Id; } entries[] = {
      {0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4242}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  for (const auto& e : entries) { put16(e.Tag); put16(e.Perm); put32(e.Id); }
  return acl;
}

QByteArray Attribute(const String& File, const char* Name) {
  char buffer[512];
  const ssize_t n = ::getxattr(Local(File).constData(), Name, buffer, sizeof buffer);
  return n < 0 ? QByteArray("<none>") : QByteArray(buffer, int(n));
}

TEST_F(SafeSaveTest, ReplacementKeepsAttributesAclModeAndOwner) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    SetSafeSaveUnnamedTemporaries(unnamed);
    Put(Path("a.txt"), "old");
    const QByteArray path = Local(Path("a.txt"));
    if (::setxattr(path.constData(), "user.comment", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
    const std::vector<uint8_t> acl = AccessAcl();
    ASSERT_EQ(::setxattr(path.constData(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << std::strerror(errno);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(path.constData(), 1234, 5678), 0);
    }
    const mode_t mode = Mode(Path("a.txt"));
    String error;
    EXPECT_TRUE(SafeSaveToFile(Path("a.txt"), "new", 3, &error)) << error.toStdString();
    EXPECT_EQ(Get(Path("a.txt")), "new");
    EXPECT_EQ(Attribute(Path("a.txt"), "user.comment"), "kept");
    EXPECT_EQ(Attribute(Path("a.txt"), "system.posix_acl_access"),
              QByteArray(reinterpret_cast<const char*>(acl.data()), int(acl.size())));
    EXPECT_EQ(Mode(Path("a.txt")), mode);
    if (root) {
      struct stat st {};
      ::stat(path.constData(), &st);
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(Entries(), QStringList{"a.txt"});
    QFile::remove(Path("a.txt"));
  }
}

// ---- Leftovers ----

TEST_F(SafeSaveTest, UnnamedTemporaryIsInvisibleWhileWriting) {
  Put(Path("a.txt"), "old");
  QStringList during;
  SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String&) {
    if (Stage == TSafeSaveStage::Write) during = Entries();
  });
  TSafeSaveStream s(Path("a.txt"));
  if (!s.Unnamed()) GTEST_SKIP() << "no unnamed temporary files on this file system";
  s.WriteBuffer("new", 3);
  EXPECT_TRUE(s.Commit());
  EXPECT_EQ(during, QStringList{"a.txt"});
  EXPECT_EQ(Get(Path("a.txt")), "new");
}

TEST_F(SafeSaveTest, StaleTemporariesOfOursAreRemovedByTheNextWrite) {
  Put(Path(".a.txt.Abc123.ie-part"), "stale copy");        // ours, its writer gone
  Put(Path(".b.txt.Xyz789.ie-part"), "a living writer's");  // ours, locked below
  Put(Path(".a.txt.Abc123"), "not ours");                    // no suffix
  Put(Path(".a.txt.Ab_123.ie-part"), "not ours either");     // not our random part
  const int living = ::open(Local(Path(".b.txt.Xyz789.ie-part")).constData(), O_RDONLY);
  ASSERT_GE(living, 0);
  ASSERT_EQ(::flock(living, LOCK_EX), 0);
  EXPECT_TRUE(SafeSaveToFile(Path("c.txt"), "new", 3));
  ::close(living);
  EXPECT_EQ(Entries(), (QStringList{".a.txt.Ab_123.ie-part", ".a.txt.Abc123", ".b.txt.Xyz789.ie-part", "c.txt"}));
}

// The start-up clean-up removes what a killed save left in the folders it is
// given, with the same care as a write there, before any write.
TEST_F(SafeSaveTest, StaleCopiesAreRemovedAtStart) {
  ASSERT_TRUE(QDir(fDir.path()).mkdir("settings"));
  const String sub = Path("settings");
  Put(sub + "/.a.ini.Abc123.ie-part", "stale copy");
  Put(sub + "/.b.ini.Xyz789.ie-part", "a living writer's");
  Put(Path(".c.txt.Qrs456.ie-part"), "in a folder not named");
  const int living = ::open(Local(sub + "/.b.ini.Xyz789.ie-part").constData(), O_RDONLY);
  ASSERT_GE(living, 0);
  ASSERT_EQ(::flock(living, LOCK_EX), 0);
  RemoveStaleSaveCopies({sub, Path("missing-folder"), String()});
  ::close(living);
  EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{".b.ini.Xyz789.ie-part"});
  EXPECT_TRUE(QFile::exists(Path(".c.txt.Qrs456.ie-part")));
}

// A child process runs Save and kills itself at the Point-th stop of the
// save hook; the parent sees how the folder was left.
void RunAndKillChild(const std::function<void()>& Save, int Point, bool Unnamed) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetSafeSaveUnnamedTemporaries(Unnamed);
    int seen = 0;
    SetSafeSaveTestHook([&](TSafeSaveStage, const String&) {
      if (++seen == Point) ::kill(::getpid(), SIGKILL);
    });
    Save();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
}

int CountStops(const std::function<void()>& Save) {
  int seen = 0;
  SetSafeSaveTestHook([&](TSafeSaveStage, const String&) { ++seen; });
  Save();
  SetSafeSaveTestHook(nullptr);
  return seen;
}

TEST_F(SafeSaveTest, KilledWriteLeavesOldOrNewFileAndNoCopy) {
  const QByteArray oldData(50000, 'o');
  const QByteArray newData(80000, 'n');
  auto save = [&] {
    SafeSaveToFile(Path("a.bin"), [&](TStream& S) {
      for (int i = 0; i < 20; ++i) S.WriteBuffer(newData.constData() + i * 4000, 4000);
    });
  };
  Put(Path("a.bin"), oldData);
  const int stops = CountStops(save);
  ASSERT_EQ(stops, 22);  // twenty writes, before naming, before the rename
  std::mt19937 random(22);
  std::vector<int> points = {1, stops - 1, stops};
  for (int i = 0; i < 4; ++i) points.push_back(std::uniform_int_distribution<int>(2, stops - 2)(random));
  for (const bool unnamed : {true, false}) {
    for (const int point : points) {
      SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed" : "named") << " temporary, killed at stop " << point);
      Put(Path("a.bin"), oldData);
      RunAndKillChild(save, point, unnamed);
      const QByteArray now = Get(Path("a.bin"));
      EXPECT_TRUE(now == oldData || now == newData);
      // Killed before the file had a name: nothing to clean up at all.
      if (unnamed && point < stops) {
        EXPECT_EQ(Entries(), QStringList{"a.bin"});
      }
      // Whatever was left, the next write in the folder removes it.
      EXPECT_TRUE(SafeSaveToFile(Path("other.bin"), "x", 1));
      EXPECT_EQ(Entries(), (QStringList{"a.bin", "other.bin"}));
      QFile::remove(Path("other.bin"));
    }
  }
}

TEST_F(SafeSaveTest, DiskFullInAChildGivesOneMessageAndKeepsTheOriginal) {
  // A file-size limit makes the system refuse writes as a full disk would,
  // also for root. The writer here ignores the shortfall, as some encoders
  // do: the commit still refuses.
  Put(Path("a.txt"), "original");
  const QByteArray message = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::vector<uint8_t> big(100000, 'x');
    String error;
    SafeSaveToFile(Path("a.txt"), [&](TStream& S) { S.Write(big.data(), int64_t(big.size())); }, &error);
    return error.toUtf8();
  });
  EXPECT_EQ(String::fromUtf8(message), "Cannot write file \"" + Path("a.txt") + "\": disk full");
  EXPECT_EQ(Get(Path("a.txt")), "original");
  EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

}  // namespace
