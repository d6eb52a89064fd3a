// Byte streams over memory and POSIX file descriptors.
//
// Read and Write move as much as they can and say how much that was; only
// ReadBuffer, WriteBuffer and CopyFrom turn a short transfer into an
// exception. Positions never go below 0 and never overflow.
#include "platform/rtl/streams.h"

#include "platform/rtl/safe_save.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A memory stream grows no further than this; beyond it Write refuses.
constexpr int64_t kMaxMemoryStreamSize = int64_t{1} << 40;
// One system call moves at most this much, well below SSIZE_MAX.
constexpr int64_t kMaxTransferChunk = int64_t{1} << 30;
constexpr int64_t kCopyBufferSize = 64 * 1024;

[[noreturn]] void RaiseSeekError() { throw EStreamError(QStringLiteral("Stream seek error")); }

String SystemErrorText(int Error) { return String::fromLocal8Bit(std::strerror(Error)); }

}  // namespace

String DanglingLinkReason(const String& FileName) {
  const QFileInfo info(FileName);
  if (!info.isSymLink() || info.exists()) return String();
  return QStringLiteral("it is a symbolic link to \"%1\", which does not exist").arg(info.symLinkTarget());
}

namespace {

// Resolves a seek request against the current position and size; refuses a
// target before 0 or one that does not fit in 64 bits.
int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Current, int64_t Size) {
  int64_t base = 0;
  switch (Origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = Current; break;
    case soEnd: base = Size; break;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, Offset, &target) || target < 0) RaiseSeekError();
  return target;
}

}  // namespace

// ---- TStream ---------------------------------------------------------------

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t /*NewSize*/) {
  throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0) throw EReadError(QStringLiteral("Stream read error"));
  if (Count == 0) return;
  if (Read(Buffer, Count) != Count) throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0) throw EWriteError(QStringLiteral("Stream write error"));
  if (Count == 0) return;
  if (Write(Buffer, Count) != Count) throw EWriteError(QStringLiteral("Stream write error"));
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Source == nullptr) throw EReadError(QStringLiteral("Stream read error"));
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(Count, kCopyBufferSize)));
  int64_t left = Count;
  while (left > 0) {
    const int64_t n = std::min(left, kCopyBufferSize);
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

// ---- TMemoryStream ---------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t size = Size();
  if (Count <= 0 || Buffer == nullptr || fPosition >= size) return 0;
  const int64_t n = std::min(Count, size - fPosition);
  std::memcpy(Buffer, fData.data() + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || Buffer == nullptr) return 0;
  int64_t end = 0;
  if (__builtin_add_overflow(fPosition, Count, &end) || end > kMaxMemoryStreamSize) return 0;
  // The source may lie inside our own block, which growing can move.
  const auto* in = static_cast<const uint8_t*>(Buffer);
  const std::less<const uint8_t*> before;
  const bool inside = !fData.empty() && !before(in, fData.data()) && before(in, fData.data() + fData.size());
  const size_t insideOffset = inside ? static_cast<size_t>(in - fData.data()) : 0;
  if (end > Size()) {
    try {
      fData.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
      return 0;
    } catch (const std::length_error&) {
      return 0;
    }
  }
  if (inside) in = fData.data() + insideOffset;
  std::memmove(fData.data() + fPosition, in, static_cast<size_t>(Count));
  fPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  fPosition = SeekTarget(Offset, Origin, fPosition, Size());
  return fPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(QStringLiteral("Stream size cannot be changed"));
  if (NewSize > kMaxMemoryStreamSize) throw EOutOfMemory(QStringLiteral("Out of memory"));
  try {
    fData.resize(static_cast<size_t>(NewSize));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(QStringLiteral("Out of memory"));
  } catch (const std::length_error&) {
    throw EOutOfMemory(QStringLiteral("Out of memory"));
  }
  if (fPosition > NewSize) fPosition = NewSize;
}

void TMemoryStream::Clear() {
  fData.clear();
  fData.shrink_to_fit();
  fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Source) {
  if (Source == nullptr) throw EReadError(QStringLiteral("Stream read error"));
  Source->SetPosition(0);
  const int64_t count = Source->Size();
  SetSize(count);
  fPosition = 0;
  if (count > 0) Source->ReadBuffer(fData.data(), count);
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* Dest) {
  if (Dest == nullptr) throw EWriteError(QStringLiteral("Stream write error"));
  Dest->WriteBuffer(fData.data(), Size());
}

void TMemoryStream::SaveToFile(const String& FileName) {
  SafeSaveToFileOrRaise(FileName, fData.data(), fData.size());
}

// ---- TReadOnlyMemoryStream -------------------------------------------------

int64_t TReadOnlyMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || Buffer == nullptr || fData == nullptr || fPosition >= fSize) return 0;
  const int64_t n = std::min(Count, fSize - fPosition);
  std::memcpy(Buffer, fData + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int64_t TReadOnlyMemoryStream::Write(const void* /*Buffer*/, int64_t /*Count*/) { return 0; }

int64_t TReadOnlyMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  fPosition = SeekTarget(Offset, Origin, fPosition, fSize);
  return fPosition;
}

// ---- TFileStream -----------------------------------------------------------

TFileStream::TFileStream(const String& FileName, uint32_t Mode) : fFileName(FileName) {
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC | O_NOCTTY;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3u) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY | O_NONBLOCK; break;
    }
  }
  const QByteArray path = QFile::encodeName(FileName);
  int fd = -1;
  do {
    fd = path.isEmpty() ? (errno = ENOENT, -1) : ::open(path.constData(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    // A folder opens for reading on Linux but is no file to stream. A pipe
    // or socket would block the first read until some other program writes:
    // reading is opened without waiting, so a name swapped for a pipe after
    // a caller's check is refused here instead of hanging a worker.
    struct stat st {};
    const bool fstated = ::fstat(fd, &st) == 0;
    if (fstated && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      ::close(fd);
      throw EFOpenError(QStringLiteral("Cannot open file \"%1\": it is a pipe or socket, not a file").arg(FileName));
    }
    if (fstated && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      errno = EISDIR;
    } else if ((flags & O_NONBLOCK) != 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
  }
  if (fd < 0) {
    const int error = errno;
    // A missing file behind a link says so: the link itself is there.
    const String dangling = error == ENOENT ? DanglingLinkReason(FileName) : String();
    const String reason = dangling.isEmpty() ? QStringLiteral(". ") + SystemErrorText(error) : QStringLiteral(": ") + dangling;
    if (create) throw EFCreateError(QStringLiteral("Cannot create file \"%1\"%2").arg(FileName, reason));
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\"%2").arg(FileName, reason));
  }
  fHandle = fd;
}

TFileStream::TFileStream(const String& FileName, int Handle, std::nullptr_t) : fFileName(FileName), fHandle(Handle) {}

TFileStream::~TFileStream() { CloseHandle(); }

bool TFileStream::CloseHandle() {
  if (fHandle < 0) return true;
  // No retry on EINTR: on Linux the descriptor is released either way.
  const int rc = ::close(fHandle);
  fHandle = -1;
  return rc == 0 || errno == EINTR;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || Buffer == nullptr || fHandle < 0) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::read(fHandle, out + done, static_cast<size_t>(std::min(Count - done, kMaxTransferChunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file or an error: report what arrived
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || Buffer == nullptr || fHandle < 0) return 0;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(fHandle, in + done, static_cast<size_t>(std::min(Count - done, kMaxTransferChunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // disk full, quota, a read-only handle: the caller sees the shortfall
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (fHandle < 0) RaiseSeekError();
  int whence = SEEK_SET;
  switch (Origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
  }
  if (Origin == soBeginning && Offset < 0) RaiseSeekError();
  const off_t pos = ::lseek(fHandle, static_cast<off_t>(Offset), whence);
  if (pos < 0) RaiseSeekError();
  return static_cast<int64_t>(pos);
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (fHandle >= 0 && ::fstat(fHandle, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
  return TStream::Size();
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || fHandle < 0) throw EStreamError(QStringLiteral("Stream size cannot be changed"));
  int rc = 0;
  do {
    rc = ::ftruncate(fHandle, static_cast<off_t>(NewSize));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) throw EWriteError(QStringLiteral("Stream write error"));
  if (Position() > NewSize) Seek(NewSize, soBeginning);
}

bool TFileStream::FlushToDisk() {
  if (fHandle < 0) return false;
  int rc = 0;
  do {
    rc = ::fsync(fHandle);
  } while (rc < 0 && errno == EINTR);
  return rc == 0;
}
