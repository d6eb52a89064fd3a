// Atomic replacement of files: temporary file beside the target, fsync,
// permissions of the old file, rename, fsync of the folder.
#include "platform/rtl/safe_save.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room left in a 255-byte name for the "." prefix and ".XXXXXX" suffix.
constexpr size_t kMaxTemporaryBaseBytes = 200;

String SystemErrorText(int Error) { return String::fromLocal8Bit(std::strerror(Error)); }

void SetError(String* Error, const String& Text) {
  if (Error != nullptr) *Error = Text;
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

}  // namespace

TSafeSaveStream::TemporaryFile TSafeSaveStream::CreateTemporary(const String& FileName) {
  String target = FileName;
  const QFileInfo info(FileName);
  if (info.isSymLink()) {
    const String resolved = info.canonicalFilePath();
    if (!resolved.isEmpty()) target = resolved;
  }
  const std::string path = QFile::encodeName(target).toStdString();
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, SystemErrorText(EISDIR)));
  }
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string pattern = folder + "." + TruncateUtf8(base, kMaxTemporaryBaseBytes) + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, SystemErrorText(errno)));
  }
  return {target, QFile::decodeName(pattern.c_str()), fd};
}

TSafeSaveStream::TSafeSaveStream(const String& FileName) : TSafeSaveStream(CreateTemporary(FileName)) {}

TSafeSaveStream::TSafeSaveStream(const TemporaryFile& File)
    : TFileStream(File.Temporary, File.Handle, nullptr), fTarget(File.Target), fTemporary(File.Temporary) {}

TSafeSaveStream::~TSafeSaveStream() { Discard(); }

void TSafeSaveStream::Discard() {
  if (fTemporary.isEmpty()) return;
  CloseHandle();
  ::unlink(QFile::encodeName(fTemporary).constData());
  fTemporary.clear();
}

bool TSafeSaveStream::Commit(String* Error) {
  if (fTemporary.isEmpty() || Handle() < 0) {
    SetError(Error, QStringLiteral("The file was already closed"));
    return false;
  }
  const std::string target = QFile::encodeName(fTarget).toStdString();
  const std::string temporary = QFile::encodeName(fTemporary).toStdString();
  const int fd = Handle();
  auto fail = [&](int Code) {
    SetError(Error, SystemErrorText(Code));
    Discard();
    return false;
  };

  if (!FlushToDisk()) return fail(errno);

  // The new file keeps the old one's permissions and, where allowed, its owner.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);  // never replace a device or folder
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not permitted for an ordinary user: the file then becomes ours.
      }
    }
  } else if (errno == ENOENT) {
    if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) return fail(errno);
  } else {
    return fail(errno);
  }

  // close() can report a delayed write error (network file systems).
  if (!CloseHandle()) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  fTemporary.clear();
  SyncFolder(FolderOf(target));
  return true;
}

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
  errno = 0;
  const auto count = static_cast<int64_t>(Size);
  if (count < 0 || (count > 0 && stream->Write(Data, count) != count)) {
    SetError(Error, SystemErrorText(errno != 0 ? errno : EIO));
    return false;  // the stream's destructor removes the temporary file
  }
  return stream->Commit(Error);
}

bool SafeSaveToFile(const String& FileName, const std::vector<uint8_t>& Data, String* Error) {
  return SafeSaveToFile(FileName, Data.data(), Data.size(), Error);
}

void SafeSaveToFileOrRaise(const String& FileName, const std::function<void(TStream&)>& Writer) {
  TSafeSaveStream stream(FileName);  // raises EFCreateError
  if (Writer) Writer(stream);
  String error;
  if (!stream.Commit(&error)) throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, error));
}

void SafeSaveToFileOrRaise(const String& FileName, const void* Data, size_t Size) {
  String error;
  TSafeSaveStream stream(FileName);
  errno = 0;
  const auto count = static_cast<int64_t>(Size);
  if (count < 0 || (count > 0 && stream.Write(Data, count) != count)) {
    const int code = errno != 0 ? errno : EIO;
    throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, SystemErrorText(code)));
  }
  if (!stream.Commit(&error)) throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, error));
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
