// Atomic replacement of files: temporary file beside the target (unnamed
// where possible), fsync, the old file's attributes, a check that nobody
// changed the target, rename, fsync of the folder.
#include "platform/rtl/safe_save.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Room left in a 255-byte name for the "." prefix and the suffix.
constexpr size_t kMaxTemporaryBaseBytes = 200;
// Every temporary file of ours ends so: ".NAME.XXXXXX.ie-part". The suffix
// keeps the stale-file clean-up away from files that are not ours.
constexpr char kTemporarySuffix[] = ".ie-part";
constexpr int kTemporarySuffixLength = sizeof(kTemporarySuffix) - 1;

const String kReadOnly = QStringLiteral("file is read-only");
const String kPermissionDenied = QStringLiteral("permission denied");
const String kOtherOwner =
    QStringLiteral("the file belongs to another user, and a new copy of it cannot keep that owner");
const String kOtherGroup = QStringLiteral("the file's group cannot be kept: you are not a member of it");
const String kChanged = QStringLiteral("the file was changed by another program since it was read; its change is kept");

std::mutex gHookMutex;
TSafeSaveHook gHook;
std::atomic<bool> gHookSet{false};  // spares every write the lock when no test hook is set
std::atomic<bool> gUnnamedAllowed{true};
thread_local String gLastFailure;

void RunHook(TSafeSaveStage Stage, const String& Target) {
  if (!gHookSet.load(std::memory_order_acquire)) return;
  TSafeSaveHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  if (hook) hook(Stage, Target);
}

void SetError(String* Error, const String& Text) {
  if (Error != nullptr) *Error = Text;
}

EFCreateError Refusal(const String& Message) {
  gLastFailure = Message;
  return EFCreateError(Message);
}

// The process's file-creation mask, read without changing it (umask() would
// race with other threads creating files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return 022;
}

// Cuts a UTF-8 name to at most Limit bytes without splitting a character.
std::string TruncateUtf8(const std::string& Name, size_t Limit) {
  if (Name.size() <= Limit) return Name;
  size_t cut = Limit;
  while (cut > 0 && (static_cast<unsigned char>(Name[cut]) & 0xC0) == 0x80) --cut;
  return Name.substr(0, cut);
}

void SyncFolder(const std::string& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename itself has already happened
  ::close(fd);
}

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return Path.substr(0, slash);
}

std::string BaseOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool IsTemporaryName(const char* Name) {
  const size_t length = std::strlen(Name);
  // "." + at least one character + "." + six characters + suffix
  if (Name[0] != '.' || length < size_t(9 + kTemporarySuffixLength)) return false;
  if (std::strcmp(Name + length - kTemporarySuffixLength, kTemporarySuffix) != 0) return false;
  const char* random = Name + length - kTemporarySuffixLength - 6;
  if (random[-1] != '.') return false;
  for (int i = 0; i < 6; ++i) {
    const char c = random[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes temporary files of ours that a killed writer left in Folder. A
// living writer holds an exclusive lock on its file, so a file whose lock we
// get has no writer any more.
void RemoveStaleTemporaries(const std::string& Folder) {
  const int dirfd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return;
  DIR* dir = ::fdopendir(dirfd);
  if (dir == nullptr) {
    ::close(dirfd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const int fd = ::openat(dirfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        opened.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev) {
      ::unlinkat(dirfd, entry->d_name, 0);
    }
    ::close(fd);  // releases the lock
  }
  ::closedir(dir);
}

String MissingFolder(const std::string& Folder) {
  return QStringLiteral("the folder \"%1\" does not exist").arg(QFile::decodeName(Folder.c_str()));
}

String UnmakeableFolder(const std::string& Folder, const String& Reason) {
  return MissingFolder(Folder) + QStringLiteral(" and cannot be made: ") + Reason;
}

// Why a missing folder could not be made now, from the nearest folder above
// it that exists: no right to write there, a read-only mount, a full disk;
// empty when it could be made.
String WhyFolderCannotBeMade(const std::string& Folder) {
  std::string above = Folder;
  struct stat st {};
  for (;;) {
    above = FolderOf(above);
    if (::stat(above.c_str(), &st) == 0) break;
    if (errno != ENOENT) return SaveFailureReason(errno);
    if (above == "/" || above == ".") return String();
  }
  if ((st.st_mode & S_IWUSR) == 0) return kPermissionDenied;  // as for the folder itself below, also for root
  if (::faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return SaveFailureReason(errno);
  struct statvfs fs {};
  if (::statvfs(above.c_str(), &fs) == 0) {
    if ((fs.f_flag & ST_RDONLY) != 0) return SaveFailureReason(EROFS);
    // Root may use the blocks kept back for it; anyone else only what is free to all.
    const bool root = ::geteuid() == 0;
    if ((root ? fs.f_bfree : fs.f_bavail) == 0 || (fs.f_files > 0 && (root ? fs.f_ffree : fs.f_favail) == 0))
      return SaveFailureReason(ENOSPC);
  }
  return String();
}

// Why nothing may be created in Folder, or empty. Its mode counts as a
// file's does: a folder without its owner's write bit is not written into,
// even by a user the system would let through (root).
String FolderRefusal(const std::string& Folder) {
  struct stat st {};
  if (::stat(Folder.c_str(), &st) != 0) {
    if (errno != ENOENT) return SaveFailureReason(errno);
    // A plain "no such file" would leave the user looking for the file:
    // the folder is what is missing, and what stops it being made matters.
    const String why = WhyFolderCannotBeMade(Folder);
    return why.isEmpty() ? MissingFolder(Folder) : UnmakeableFolder(Folder, why);
  }
  if (!S_ISDIR(st.st_mode)) return String::fromLocal8Bit(std::strerror(ENOTDIR));
  if ((st.st_mode & S_IWUSR) == 0) return kPermissionDenied;
  return String();
}

// Why a target may not be replaced, or empty when it may.
String RefusalOf(const std::string& Path, const struct stat& St, bool ReplaceReadOnly) {
  if (S_ISDIR(St.st_mode)) return String::fromLocal8Bit(std::strerror(EISDIR));
  if (!S_ISREG(St.st_mode)) return QStringLiteral("not a regular file");
  if (!ReplaceReadOnly) {
    if ((St.st_mode & S_IWUSR) == 0) return kReadOnly;
    if (::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) != 0) {
      // EPERM is an immutable file; EROFS a read-only mount.
      if (errno == EACCES || errno == EPERM || errno == EROFS) return kReadOnly;
      return SaveFailureReason(errno);
    }
  }
  if (St.st_nlink > 1) {
    return QStringLiteral("the file has %1 hard links, and replacing it would separate them").arg(qulonglong(St.st_nlink));
  }
  // The replacement is a new file, made by us: only a user who may give it
  // away (root) keeps another user's file theirs. A group member who may
  // edit the file is refused rather than made its owner unasked.
  if (St.st_uid != ::geteuid() && ::geteuid() != 0) return kOtherOwner;
  return String();
}

// Copies the extended attributes of From onto the open file To. The POSIX
// ACL is the attribute system.posix_acl_access, so it comes along. Attributes
// only the system may set (security.*, trusted.*) are kept where allowed and
// otherwise left to the system's defaults.
String CopyAttributes(const std::string& From, int To) {
  ssize_t size = ::listxattr(From.c_str(), nullptr, 0);
  if (size < 0) return (errno == ENOTSUP || errno == ENODATA) ? String() : SaveFailureReason(errno);
  std::vector<char> names;
  for (int attempt = 0; attempt < 4 && size > 0; ++attempt) {
    names.resize(size_t(size));
    size = ::listxattr(From.c_str(), names.data(), names.size());
    if (size >= 0) break;
    if (errno != ERANGE) return SaveFailureReason(errno);
    size = ::listxattr(From.c_str(), nullptr, 0);
  }
  if (size <= 0) return String();
  names.resize(size_t(size));
  std::vector<char> value;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const size_t length = ::strnlen(name, names.size() - at);
    at += length + 1;
    if (length == 0) continue;
    const bool optional = std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
    ssize_t got = ::getxattr(From.c_str(), name, nullptr, 0);
    if (got >= 0) {
      value.resize(size_t(got));
      got = ::getxattr(From.c_str(), name, value.data(), value.size());
    }
    if (got < 0) {
      if (errno == ENODATA || optional) continue;  // removed meanwhile, or not ours to read
      return QStringLiteral("cannot read extended attribute %1: %2").arg(QString::fromUtf8(name), SaveFailureReason(errno));
    }
    if (::fsetxattr(To, name, value.data(), size_t(got), 0) != 0 && !optional) {
      return QStringLiteral("cannot keep extended attribute %1: %2").arg(QString::fromUtf8(name), SaveFailureReason(errno));
    }
  }
  return String();
}

bool UnnamedTemporariesUsable() {
  // The name is given through /proc/self/fd; without /proc there is no way
  // for an ordinary user to name the file.
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  return proc && gUnnamedAllowed.load();
}

std::string RandomSix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string text(6, 'A');
  for (char& c : text) c = kChars[pick(generator)];
  return text;
}

}  // namespace

// ---- File state ----

TFileState TFileState::Of(const String& FileName) {
  struct stat st {};
  if (::stat(QFile::encodeName(FileName).constData(), &st) != 0) return TFileState();
  return FromStat(st);
}

TFileState TFileState::FromStat(const struct stat& St) {
  TFileState state;
  state.Exists = true;
  state.Device = St.st_dev;
  state.Inode = St.st_ino;
  state.Size = int64_t(St.st_size);
  state.Modified = St.st_mtim;
  state.Changed = St.st_ctim;
  return state;
}

bool TFileState::SameAs(const TFileState& Other) const {
  if (Exists != Other.Exists) return false;
  if (!Exists) return true;
  auto same = [](const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; };
  return Device == Other.Device && Inode == Other.Inode && Size == Other.Size && same(Modified, Other.Modified) &&
         same(Changed, Other.Changed);
}

bool SameFileName(const String& A, const String& B) {
  const QFileInfo a(A), b(B);
  if (a.absoluteFilePath() == b.absoluteFilePath()) return true;
  const String canonical = a.canonicalFilePath();
  return !canonical.isEmpty() && canonical == b.canonicalFilePath();
}

void TReadFileNote::Note(const String& FileName, const TFileState& Before) {
  File = QFileInfo(FileName).absoluteFilePath();
  State = Before;
}

void TReadFileNote::Clear() {
  File.clear();
  State = TFileState();
}

bool TReadFileNote::Holds(const String& FileName) const { return !File.isEmpty() && SameFileName(File, FileName); }

TFileState TReadFileNote::ExpectedFor(const String& FileName) const {
  return Holds(FileName) ? State : TFileState::Of(FileName);
}

void TReadFileNote::NoteWritten(const String& FileName) {
  if (Holds(FileName)) State = TFileState::Of(FileName);
}

// ---- Messages ----

String SaveFailureMessage(const String& FileName, const String& Reason) {
  return QStringLiteral("Cannot write file \"%1\": %2").arg(FileName, Reason);
}

const String& LastSafeSaveFailure() { return gLastFailure; }

void SetLastSafeSaveFailure(const String& Message) { gLastFailure = Message; }

void RemoveStaleSaveCopies(const QStringList& Folders) {
  for (const String& folder : Folders) {
    if (!folder.isEmpty()) RemoveStaleTemporaries(QFile::encodeName(folder).toStdString());
  }
}

String SaveFailureReason(int Error) {
  switch (Error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return QStringLiteral("disk full");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case EROFS: return QStringLiteral("read-only file system");
    default: return String::fromLocal8Bit(std::strerror(Error));
  }
}

bool MakeFolders(const String& Folder, String* Reason) {
  const std::string path = QFile::encodeName(Folder).toStdString();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // Each missing level from the top down, so the one that fails is known.
  std::vector<std::string> missing;
  for (std::string at = path; !at.empty() && at != "/" && at != "."; at = FolderOf(at)) {
    if (::stat(at.c_str(), &st) == 0) break;
    missing.push_back(at);
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (::mkdir(level->c_str(), 0777) == 0 || errno == EEXIST) continue;  // another program may make it meanwhile
    SetError(Reason, UnmakeableFolder(path, SaveFailureReason(errno)));
    return false;
  }
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  SetError(Reason, UnmakeableFolder(path, String::fromLocal8Bit(std::strerror(ENOTDIR))));
  return false;
}

// ---- The stream ----

TSafeSaveStream::TemporaryFile TSafeSaveStream::CreateTemporary(const String& FileName, const TFileState& Expected,
                                                                bool ReplaceReadOnly) {
  gLastFailure.clear();
  String target = FileName;
  const QFileInfo info(FileName);
  auto refuse = [&](const String& Reason) { return Refusal(SaveFailureMessage(FileName, Reason)); };
  if (info.isSymLink()) {
    const String resolved = info.canonicalFilePath();
    // A link to nothing names no file to replace, and making the file it
    // points at would write wherever the link was aimed.
    if (resolved.isEmpty()) {
      const String dangling = DanglingLinkReason(FileName);
      throw refuse(dangling.isEmpty() ? SaveFailureReason(ENOENT) : dangling);
    }
    target = resolved;
  }
  const std::string path = QFile::encodeName(target).toStdString();
  const std::string base = BaseOf(path);
  if (base.empty()) throw refuse(String::fromLocal8Bit(std::strerror(EISDIR)));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    const String refusal = RefusalOf(path, st, ReplaceReadOnly);
    if (!refusal.isEmpty()) throw refuse(refusal);
    if (!TFileState::FromStat(st).SameAs(Expected)) throw refuse(kChanged);
  } else if (errno != ENOENT) {
    throw refuse(SaveFailureReason(errno));
  } else if (Expected.Exists) {
    throw refuse(kChanged);  // removed or moved away since it was read
  }

  const std::string folder = FolderOf(path);
  const String folderRefusal = FolderRefusal(folder);
  if (!folderRefusal.isEmpty()) throw refuse(folderRefusal);
  RemoveStaleTemporaries(folder);

  if (UnnamedTemporariesUsable()) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);  // held until closed, across the name it gets later
      return {FileName, target, String(), fd};
    }
    // EISDIR or EOPNOTSUPP: no unnamed files here; anything else fails below too.
    if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) throw refuse(SaveFailureReason(errno));
  }
  const std::string prefix = (folder == "/" ? std::string("/") : folder + "/") + "." +
                             TruncateUtf8(base, kMaxTemporaryBaseBytes) + ".";
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = prefix + "XXXXXX" + kTemporarySuffix;
    const int fd = ::mkostemps(pattern.data(), kTemporarySuffixLength, O_CLOEXEC);
    if (fd < 0) throw refuse(SaveFailureReason(errno));
    // Another writer's clean-up may have taken the fresh file for a stale one
    // before we locked it; then make another.
    ::flock(fd, LOCK_EX);
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && mine.st_nlink > 0) return {FileName, target, QFile::decodeName(pattern.c_str()), fd};
    ::close(fd);
  }
  throw refuse(QStringLiteral("no temporary file could be kept beside it"));
}

TSafeSaveStream::TSafeSaveStream(const String& FileName) : TSafeSaveStream(FileName, TFileState::Of(FileName)) {}

TSafeSaveStream::TSafeSaveStream(const String& FileName, const TFileState& Expected, bool ReplaceReadOnly)
    : TSafeSaveStream(CreateTemporary(FileName, Expected, ReplaceReadOnly), Expected, ReplaceReadOnly) {}

TSafeSaveStream::TSafeSaveStream(const TemporaryFile& File, const TFileState& Expected, bool ReplaceReadOnly)
    : TFileStream(File.Temporary.isEmpty() ? File.Target : File.Temporary, File.Handle, nullptr),
      fName(File.Name),
      fTarget(File.Target),
      fTemporary(File.Temporary),
      fExpected(Expected),
      fUnnamed(File.Temporary.isEmpty()),
      fReplaceReadOnly(ReplaceReadOnly) {}

TSafeSaveStream::~TSafeSaveStream() { Discard(); }

int64_t TSafeSaveStream::Write(const void* Buffer, int64_t Count) {
  errno = 0;
  const int64_t done = TFileStream::Write(Buffer, Count);
  if (done < Count && Count > 0 && Buffer != nullptr && fWriteError == 0) fWriteError = errno != 0 ? errno : EIO;
  RunHook(TSafeSaveStage::Write, fTarget);
  return done;
}

void TSafeSaveStream::Discard() {
  if (!fOpen) return;
  fOpen = false;
  // A caller that gives up after a short write finds the reason here.
  if (fWriteError != 0) gLastFailure = WriteFailure();
  // Unlinked while still locked, so no clean-up takes it for stale meanwhile.
  if (!fTemporary.isEmpty()) ::unlink(QFile::encodeName(fTemporary).constData());
  CloseHandle();
  fTemporary.clear();
}

String TSafeSaveStream::WriteFailure() const {
  return fWriteError != 0 ? SaveFailureMessage(fName, SaveFailureReason(fWriteError)) : String();
}

bool TSafeSaveStream::Fail(String* Error, const String& Reason) {
  gLastFailure = SaveFailureMessage(fName, Reason);
  SetError(Error, gLastFailure);
  Discard();
  return false;
}

// Links the unnamed file into the folder under a fresh name of our pattern.
bool TSafeSaveStream::GiveName() {
  const std::string target = QFile::encodeName(fTarget).toStdString();
  const std::string prefix = FolderOf(target) + "/." + TruncateUtf8(BaseOf(target), kMaxTemporaryBaseBytes) + ".";
  const std::string self = "/proc/self/fd/" + std::to_string(Handle());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomSix() + kTemporarySuffix;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      fTemporary = QFile::decodeName(name.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool TSafeSaveStream::Commit(String* Error) {
  if (!fOpen || Handle() < 0) {
    gLastFailure = SaveFailureMessage(fName, QStringLiteral("the file was already closed"));
    SetError(Error, gLastFailure);
    return false;
  }
  const std::string target = QFile::encodeName(fTarget).toStdString();
  const int fd = Handle();

  if (fWriteError != 0) return Fail(Error, SaveFailureReason(fWriteError));
  if (!FlushToDisk()) return Fail(Error, SaveFailureReason(errno));

  // The new file keeps the old one's owner, permissions, extended attributes
  // and ACL. The owner first: changing it clears set-user-ID bits.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    const String refusal = RefusalOf(target, old, fReplaceReadOnly);
    if (!refusal.isEmpty()) return Fail(Error, refusal);
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
      // Never a silent change of owner or group.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) return Fail(Error, mine.st_uid != old.st_uid ? kOtherOwner : kOtherGroup);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return Fail(Error, SaveFailureReason(errno));
    const String attributes = CopyAttributes(target, fd);
    if (!attributes.isEmpty()) return Fail(Error, attributes);
  } else if (errno == ENOENT) {
    if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) return Fail(Error, SaveFailureReason(errno));
  } else {
    return Fail(Error, SaveFailureReason(errno));
  }

  RunHook(TSafeSaveStage::BeforeName, fTarget);
  if (fUnnamed && !GiveName()) return Fail(Error, SaveFailureReason(errno));
  const std::string temporary = QFile::encodeName(fTemporary).toStdString();
  RunHook(TSafeSaveStage::BeforeRename, fTarget);

  // Another program's change since our read wins over our write.
  if (!TFileState::Of(fTarget).SameAs(fExpected)) return Fail(Error, kChanged);
  bool renamed = false;
  if (fExpected.Exists) {
    renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
  } else {
    renamed = RenameNoReplace(fTemporary, fTarget);
    if (!renamed && errno == EEXIST) return Fail(Error, kChanged);
  }
  if (!renamed) return Fail(Error, SaveFailureReason(errno));
  fTemporary.clear();  // the name is the target's now
  fOpen = false;
  // close() can report a delayed write error (network file systems), but the
  // data was flushed already and the rename done: nothing is left to undo.
  CloseHandle();
  SyncFolder(FolderOf(target));
  return true;
}

// ---- One-call forms ----

bool SafeSaveToFile(const String& FileName, const std::function<void(TStream&)>& Writer, String* Error) {
  std::unique_ptr<TSafeSaveStream> stream;
  try {
    stream = std::make_unique<TSafeSaveStream>(FileName);
  } catch (const EFCreateError& e) {
    SetError(Error, e.Message());
    return false;
  }
  if (Writer) Writer(*stream);  // an exception here destroys the stream, which discards it
  return stream->Commit(Error);
}

bool SafeSaveToFile(const String& FileName, const void* Data, size_t Size, String* Error) {
  std::unique_ptr<TSafeSaveStream> stream;
  try {
    stream = std::make_unique<TSafeSaveStream>(FileName);
  } catch (const EFCreateError& e) {
    SetError(Error, e.Message());
    return false;
  }
  const auto count = static_cast<int64_t>(Size);
  if (count < 0) {
    SetError(Error, SaveFailureMessage(FileName, SaveFailureReason(EINVAL)));
    return false;
  }
  if (count > 0) stream->Write(Data, count);  // a shortfall makes the commit fail with its reason
  return stream->Commit(Error);
}

bool SafeSaveToFile(const String& FileName, const std::vector<uint8_t>& Data, String* Error) {
  return SafeSaveToFile(FileName, Data.data(), Data.size(), Error);
}

void SafeSaveToFileOrRaise(const String& FileName, const std::function<void(TStream&)>& Writer,
                           const TFileState* Expected) {
  TSafeSaveStream stream(FileName, Expected != nullptr ? *Expected : TFileState::Of(FileName));  // raises EFCreateError
  if (Writer) {
    try {
      Writer(stream);
    } catch (const std::exception&) {
      // An encoder that stumbled over a full disk says so, not its own error.
      const String failure = stream.WriteFailure();
      if (failure.isEmpty()) throw;
      gLastFailure = failure;
      throw EWriteError(failure);
    }
  }
  String error;
  if (!stream.Commit(&error)) throw EWriteError(error);
}

void SafeSaveToFileOrRaise(const String& FileName, const void* Data, size_t Size, const TFileState* Expected) {
  TSafeSaveStream stream(FileName, Expected != nullptr ? *Expected : TFileState::Of(FileName));
  const auto count = static_cast<int64_t>(Size);
  if (count < 0) throw EWriteError(SaveFailureMessage(FileName, SaveFailureReason(EINVAL)));
  if (count > 0) stream.Write(Data, count);
  String error;
  if (!stream.Commit(&error)) throw EWriteError(error);
}

bool RenameNoReplace(const String& OldName, const String& NewName) {
  const QByteArray from = QFile::encodeName(OldName);
  const QByteArray to = QFile::encodeName(NewName);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails when the name is
  // taken, which gives the same guarantee for files.
  if (::link(from.constData(), to.constData()) != 0) return false;
  if (::unlink(from.constData()) != 0) {
    const int code = errno;
    ::unlink(to.constData());
    errno = code;
    return false;
  }
  return true;
}

void SetSafeSaveTestHook(TSafeSaveHook Hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHookSet.store(Hook != nullptr, std::memory_order_release);
  gHook = std::move(Hook);
}

void SetSafeSaveUnnamedTemporaries(bool Allowed) { gUnnamedAllowed.store(Allowed); }
