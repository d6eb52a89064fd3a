#include "imaging/pixel/temp_files.h"

#include "imaging/pixel/settings_values.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than a 32-bit name space ever needs; it only keeps a folder that
// claims every name exists from holding the caller for ever.
constexpr int kMaxNameAttempts = 10000;

String WithTrailingSlash(const String& Folder) {
  if (Folder.isEmpty() || Folder.endsWith(u'/')) return Folder;
  return Folder + u'/';
}

String CandidateName(const String& Prefix, const String& Folder, const String& Extension) {
  const String folder = Folder.isEmpty() ? IETempFolder() : WithTrailingSlash(Folder);
  const uint32_t r = QRandomGenerator::global()->generate();
  return folder + Prefix + u'-' + QStringLiteral("%1").arg(r, 8, 16, QChar(u'0')).toUpper() + Extension;
}

// A dangling link counts as taken: creating through it would write elsewhere.
bool NameTaken(const String& Path) {
  struct stat st;
  return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

int CreateExclusive(const String& Path) {
  const QByteArray name = QFile::encodeName(Path);
  int fd;
  do {
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Repeats a read or write until Count bytes moved, the end came or the system
// refused; interrupted calls are retried. Returns the bytes moved.
template <typename Step>
int64_t TransferAll(int64_t Count, Step step) {
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

[[noreturn]] void RaiseCreateError(const String& Path, int Error) {
  throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Path, String::fromLocal8Bit(std::strerror(Error))));
}

}  // namespace

String IETempFolder() {
  String folder = IEPixelSettings().TempPath();
  if (folder.isEmpty()) folder = QDir::tempPath();
  return WithTrailingSlash(folder);
}

String MakeTempFileName(const String& Prefix, const String& Folder, const String& Extension) {
  for (int i = 0; i < kMaxNameAttempts; ++i) {
    String name = CandidateName(Prefix, Folder, Extension);
    if (!NameTaken(name)) return name;
  }
  return String();
}

TIETemporaryFileStream::TIETemporaryFileStream(const String& FileName, bool AutoDelete)
    : fFileName(FileName), fAutoDelete(AutoDelete) {
  fHandle = CreateExclusive(FileName);
  if (fHandle < 0) RaiseCreateError(FileName, errno);
}

TIETemporaryFileStream::TIETemporaryFileStream(Created, int Handle, const String& FileName, bool AutoDelete)
    : fHandle(Handle), fFileName(FileName), fAutoDelete(AutoDelete) {}

std::unique_ptr<TIETemporaryFileStream> TIETemporaryFileStream::CreateUnique(const String& Prefix,
                                                                             const String& Folder,
                                                                             const String& Extension,
                                                                             bool AutoDelete) {
  String name;
  int lastError = EEXIST;
  for (int i = 0; i < kMaxNameAttempts; ++i) {
    name = CandidateName(Prefix, Folder, Extension);
    const int fd = CreateExclusive(name);
    if (fd >= 0) return std::unique_ptr<TIETemporaryFileStream>(new TIETemporaryFileStream(Created{}, fd, name, AutoDelete));
    lastError = errno;
    // Only a taken name is worth another draw; any other refusal will repeat.
    if (lastError != EEXIST) break;
  }
  RaiseCreateError(name, lastError);
}

std::unique_ptr<TIETemporaryFileStream> TIETemporaryFileStream::CreateUnnamed(const String& Folder) {
  String folder = Folder.isEmpty() ? IETempFolder() : Folder;
  if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  int fd;
  do {
    fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return std::unique_ptr<TIETemporaryFileStream>(new TIETemporaryFileStream(Created{}, fd, folder, false));
  // Only a file system without unnamed files is worth the second way.
  if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) RaiseCreateError(folder, errno);
  std::unique_ptr<TIETemporaryFileStream> named = CreateUnique(QStringLiteral("~ietemp"), folder, QStringLiteral(".tmp"), false);
  ::unlink(QFile::encodeName(named->fFileName).constData());
  named->fFileName = folder;
  return named;
}

TIETemporaryFileStream::~TIETemporaryFileStream() {
  if (fHandle >= 0) ::close(fHandle);
  if (fAutoDelete) ::unlink(QFile::encodeName(fFileName).constData());
}

int64_t TIETemporaryFileStream::Read(void* Buffer, int64_t Count) {
  return TransferAll(Count, [&](int64_t done) {
    return ::read(fHandle, static_cast<uint8_t*>(Buffer) + done, size_t(Count - done));
  });
}

int64_t TIETemporaryFileStream::Write(const void* Buffer, int64_t Count) {
  return TransferAll(Count, [&](int64_t done) {
    return ::write(fHandle, static_cast<const uint8_t*>(Buffer) + done, size_t(Count - done));
  });
}

int64_t TIETemporaryFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
  const off_t pos = ::lseek(fHandle, off_t(Offset), whence);
  if (pos < 0) throw EStreamError(QStringLiteral("Stream seek error"));
  return int64_t(pos);
}

int64_t TIETemporaryFileStream::Size() {
  struct stat st;
  if (::fstat(fHandle, &st) != 0) throw EStreamError(QStringLiteral("Stream size error"));
  return int64_t(st.st_size);
}

void TIETemporaryFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || ::ftruncate(fHandle, off_t(NewSize)) != 0) throw EStreamError(QStringLiteral("Stream size error"));
  // The position stays where it was, as on the platform, unless it now lies past the end.
  if (Position() > NewSize) Seek(NewSize, soBeginning);
}
