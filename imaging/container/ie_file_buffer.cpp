// The temporary-file store of the container: one unnamed file (or a memory
// stream) sized once, with private row buffers mapped in and out of it.
#include "imaging/container/ie_file_buffer.h"

#include "imaging/pixel/image_memory.h"
#include "imaging/pixel/temp_files.h"
#include "platform/os/system_info.h"
#include "platform/rtl/streams.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int64_t kCopyPiece = 1048576;

// Reserves Size bytes for the file at Path (just created by us, not yet
// unlinked) so that later write-backs cannot run out of space, and gives the
// file that size. A file system that cannot reserve falls back to a plain
// size change once its free space has been checked.
bool ReserveSpace(const String& Path, int64_t Size) {
  const QByteArray name = QFile::encodeName(Path);
  struct statvfs vfs;
  if (::statvfs(name.constData(), &vfs) != 0) return false;
  // An unprivileged caller can only use f_bavail; half of it at most, so
  // that one image (or one hostile file header) cannot fill the disk.
  const unsigned __int128 freeBytes = (unsigned __int128)vfs.f_bavail * vfs.f_frsize;
  if ((unsigned __int128)Size > freeBytes / 2) return false;
  if (Size == 0) return true;
  const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::posix_fallocate(fd, 0, off_t(Size));
  } while (rc == EINTR);
  if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd, off_t(Size)) == 0 ? 0 : errno;
  ::close(fd);
  return rc == 0;
}

// Reads or writes exactly Count bytes at Pos; false on a short transfer.
bool ReadAt(TStream* Stream, int64_t Pos, void* Buffer, int64_t Count) {
  try {
    Stream->Seek(Pos, soBeginning);
    return Stream->Read(Buffer, Count) == Count;
  } catch (const Exception&) {
    return false;
  }
}

bool WriteAt(TStream* Stream, int64_t Pos, const void* Buffer, int64_t Count) {
  try {
    Stream->Seek(Pos, soBeginning);
    return Stream->Write(Buffer, Count) == Count;
  } catch (const Exception&) {
    return false;
  }
}

bool RangeInside(int64_t Pos, int64_t Count, int64_t Size) {
  return Pos >= 0 && Count >= 0 && Pos <= Size && Count <= Size - Pos;
}

String FolderOf(const String& Path) {
  const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? Path : Path.left(slash + 1);
}

String LimitError(int64_t Size, int64_t Limit) {
  return QStringLiteral("The image store needs %1 bytes, more than its limit of %2 bytes").arg(Size).arg(Limit);
}

String DiskError(int64_t Size, const String& Folder) {
  return QStringLiteral("Not enough disk space for the image store in %1 (%2 bytes needed)").arg(Folder).arg(Size);
}

String MemoryError(int64_t Size) {
  return QStringLiteral("Not enough memory for the image store (%1 bytes needed)").arg(Size);
}

// Grows the open file Fd from OldSize to NewSize with the new part reserved,
// under the same half-of-the-free-space rule as a new file.
bool GrowReserved(int Fd, int64_t OldSize, int64_t NewSize) {
  struct statvfs vfs;
  if (::fstatvfs(Fd, &vfs) != 0) return false;
  const unsigned __int128 freeBytes = (unsigned __int128)vfs.f_bavail * vfs.f_frsize;
  if ((unsigned __int128)(NewSize - OldSize) > freeBytes / 2) return false;
  int rc;
  do {
    rc = ::posix_fallocate(Fd, off_t(OldSize), off_t(NewSize - OldSize));
  } while (rc == EINTR);
  if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(Fd, off_t(NewSize)) == 0 ? 0 : errno;
  if (rc != 0) {
    // Leave the file as it was: a half-reserved tail would count as space.
    [[maybe_unused]] const int ignored = ::ftruncate(Fd, off_t(OldSize));
    return false;
  }
  return true;
}

}  // namespace

TIEFileBuffer::TIEFileBuffer() = default;

TIEFileBuffer::~TIEFileBuffer() { DeAllocate(); }

bool TIEFileBuffer::AllocateFile(int64_t InSize, const String& Descriptor, bool UseDisk) {
  DeAllocate();
  fWriteFailed = false;
  fLastError.clear();
  if (InSize < 0) {
    fLastError = QStringLiteral("Invalid size");
    return false;
  }
  if (fSizeLimit > 0 && InSize > fSizeLimit) {
    fLastError = LimitError(InSize, fSizeLimit);
    return false;
  }
  if (!UseDisk) {
    // A memory store larger than the machine's memory would only end the
    // process; refuse it like a full disk.
    if (uint64_t(InSize) > GetPhysicalMemorySize()) {
      fLastError = MemoryError(InSize);
      return false;
    }
    auto stream = std::make_unique<TMemoryStream>();
    try {
      stream->SetSize(InSize);
    } catch (const std::exception&) {
      fLastError = MemoryError(InSize);
      return false;
    }
    fStream = std::move(stream);
    fSize = InSize;
    fUseDisk = false;
    return true;
  }
  std::unique_ptr<TIETemporaryFileStream> file;
  try {
    // Kept by the stream's handle only: the name goes at once (below).
    file = TIETemporaryFileStream::CreateUnique(Descriptor, String(), QStringLiteral(".tmp"), false);
  } catch (const Exception& e) {
    fLastError = e.Message();
    return false;
  }
  const String name = file->FileName();
  const bool reserved = ReserveSpace(name, InSize);
  ::unlink(QFile::encodeName(name).constData());
  if (!reserved) {
    fLastError = DiskError(InSize, FolderOf(name));
    return false;
  }
  try {
    if (file->Size() != InSize) file->SetSize(InSize);
  } catch (const Exception&) {
    fLastError = DiskError(InSize, FolderOf(name));
    return false;
  }
  fStream = std::move(file);
  fFileName = name;
  fSize = InSize;
  fUseDisk = true;
  return true;
}

bool TIEFileBuffer::ReAllocateFile(int64_t NewSize) {
  fLastError.clear();
  if (!IsAllocated()) {
    fLastError = QStringLiteral("The image store is not allocated");
    return false;
  }
  if (NewSize < 0) {
    fLastError = QStringLiteral("Invalid size");
    return false;
  }
  if (fSizeLimit > 0 && NewSize > fSizeLimit) {
    fLastError = LimitError(NewSize, fSizeLimit);
    return false;
  }
  if (NewSize == fSize) return true;
  // Mapped buffers are copies: only those of a shrinking store must go back first.
  if (NewSize < fSize) UnMapAll();
  if (!fUseDisk) {
    if (uint64_t(NewSize) > GetPhysicalMemorySize()) {
      fLastError = MemoryError(NewSize);
      return false;
    }
    try {
      fStream->SetSize(NewSize);
    } catch (const std::exception&) {
      fLastError = MemoryError(NewSize);
      return false;
    }
    fSize = NewSize;
    return true;
  }
  auto* file = static_cast<TIETemporaryFileStream*>(fStream.get());
  if (NewSize > fSize) {
    if (!GrowReserved(file->Handle(), fSize, NewSize)) {
      fLastError = DiskError(NewSize, FolderOf(fFileName));
      return false;
    }
  } else if (::ftruncate(file->Handle(), off_t(NewSize)) != 0) {
    fLastError = QStringLiteral("The image store's temporary file cannot be shortened");
    return false;
  }
  fSize = NewSize;
  return true;
}

bool TIEFileBuffer::CopyFrom(int64_t DestPos, const void* Source, int64_t Size) {
  if (!IsAllocated() || !RangeInside(DestPos, Size, fSize)) return false;
  if (Size == 0) return true;
  if (!WriteAt(fStream.get(), DestPos, Source, Size)) {
    fWriteFailed = true;
    return false;
  }
  return true;
}

bool TIEFileBuffer::CopyTo(TStream* Dest, int64_t InPos, int64_t InSize) {
  if (!Dest || !IsAllocated()) return false;
  bool ok = UnMapAll();
  if (!RangeInside(InPos, InSize, fSize)) return false;
  std::vector<uint8_t> piece(size_t(std::min(std::max<int64_t>(InSize, 1), kCopyPiece)));
  for (int64_t done = 0; done < InSize;) {
    const int64_t n = std::min(kCopyPiece, InSize - done);
    if (!ReadAt(fStream.get(), InPos + done, piece.data(), n)) return false;
    try {
      if (Dest->Write(piece.data(), n) != n) return false;
    } catch (const Exception&) {
      return false;
    }
    done += n;
  }
  return ok;
}

void TIEFileBuffer::DeAllocate() {
  if (!IsAllocated()) return;
  // The store goes with its file (unlinked since its creation) or memory:
  // mapped buffers are freed without being written back first.
  for (TMapping& m : fMaps) FreeImageMemory(m.Buffer);
  fMaps.clear();
  fStream.reset();
  fFileName.clear();
  fSize = 0;
}

void* TIEFileBuffer::Map(int64_t InPos, int64_t InSize, TIEDataAccess DataAccess) {
  if (!IsAllocated() || !RangeInside(InPos, InSize, fSize)) return nullptr;
  void* buffer = AllocImageMemory(InSize, false);
  if (!buffer) return nullptr;
  if ((DataAccess & iedRead) && !ReadAt(fStream.get(), InPos, buffer, InSize)) {
    FreeImageMemory(buffer);
    return nullptr;
  }
  fMaps.push_back({buffer, InPos, InSize, DataAccess});
  return buffer;
}

bool TIEFileBuffer::UnMap(void* Ptr) {
  if (!Ptr) return true;
  auto it = std::find_if(fMaps.begin(), fMaps.end(), [Ptr](const TMapping& m) { return m.Buffer == Ptr; });
  if (it == fMaps.end()) return true;
  const TMapping m = *it;
  fMaps.erase(it);
  bool ok = true;
  if (m.Access & iedWrite) ok = WriteAt(fStream.get(), m.Pos, m.Buffer, m.Size);
  void* buffer = m.Buffer;
  FreeImageMemory(buffer);
  if (!ok) fWriteFailed = true;
  return ok;
}

bool TIEFileBuffer::UnMapAll() {
  bool ok = true;
  while (!fMaps.empty()) ok = UnMap(fMaps.back().Buffer) && ok;
  return ok;
}

bool TIEFileBuffer::CopyTo(TIEFileBuffer* Dest, int64_t InPos, int64_t InSize) {
  if (!Dest || !IsAllocated() || !Dest->IsAllocated()) return false;
  bool ok = UnMapAll();
  ok = Dest->UnMapAll() && ok;
  if (!RangeInside(InPos, InSize, fSize) || !RangeInside(InPos, InSize, Dest->fSize)) return false;
  if (Dest == this) return ok;
  std::vector<uint8_t> piece(size_t(std::min(InSize, kCopyPiece)));
  for (int64_t done = 0; done < InSize;) {
    const int64_t n = std::min(kCopyPiece, InSize - done);
    if (!ReadAt(fStream.get(), InPos + done, piece.data(), n) ||
        !WriteAt(Dest->fStream.get(), InPos + done, piece.data(), n)) {
      Dest->fWriteFailed = true;
      return false;
    }
    done += n;
  }
  return ok;
}
