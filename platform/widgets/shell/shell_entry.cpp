#include "platform/widgets/shell/shell_entry.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QDateTime FromTimestamp(const struct statx_timestamp& T) {
  return QDateTime::fromMSecsSinceEpoch(int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000);
}

// Fills Entry from the object at Name relative to the folder handle Dir
// (AT_FDCWD and an absolute name for a single path).
bool ReadAt(int Dir, const QByteArray& Name, TShellEntry& Entry) {
  struct statx own {};
  if (statx(Dir, Name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO,
            &own) != 0)
    return false;
  struct statx reached = own;
  Entry.IsSymLink = S_ISLNK(own.stx_mode);
  if (Entry.IsSymLink) {
    // A dangling link stays a file of its own.
    if (statx(Dir, Name.constData(), 0, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, &reached) != 0)
      reached = own;
  }
  Entry.IsFolder = S_ISDIR(reached.stx_mode);
  Entry.Size = Entry.IsFolder ? 0 : int64_t(reached.stx_size);
  Entry.IsReadOnly = (reached.stx_mode & S_IWUSR) == 0;
  Entry.Modified = FromTimestamp(reached.stx_mtime);
  Entry.Device = (uint64_t(reached.stx_dev_major) << 32) | reached.stx_dev_minor;
  Entry.Inode = reached.stx_ino;
  Entry.IsHidden = Entry.Name.startsWith(QLatin1Char('.'));
  return true;
}

struct DirCloser {
  void operator()(DIR* D) const { closedir(D); }
};

}  // namespace

bool ReadShellEntry(const String& Path, TShellEntry& Entry) {
  const QString clean = QFileInfo(Path).absoluteFilePath();
  Entry = TShellEntry{};
  Entry.Path = clean;
  Entry.Name = QFileInfo(clean).fileName();
  if (Entry.Name.isEmpty()) Entry.Name = clean;  // the root folder
  return ReadAt(AT_FDCWD, QFile::encodeName(clean), Entry);
}

String ShellTypeName(const TShellEntry& Entry) {
  if (Entry.IsFolder) return QStringLiteral("File folder");
  const qsizetype dot = Entry.Name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == Entry.Name.size() - 1) return QStringLiteral("File");
  return Entry.Name.mid(dot + 1).toUpper() + QStringLiteral(" File");
}

bool EnumerateShellFolder(const String& Folder, TShellEnumKinds Kinds, const std::atomic<bool>& Cancel,
                          size_t BatchSize, const std::function<void(std::vector<TShellEntry>&&)>& Batch,
                          String& Error) {
  const QString base = QFileInfo(Folder).absoluteFilePath();
  std::unique_ptr<DIR, DirCloser> dir(opendir(QFile::encodeName(base).constData()));
  if (!dir) {
    Error = QStringLiteral("Cannot read the folder \"%1\": %2").arg(base, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  const int fd = dirfd(dir.get());
  const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  std::vector<TShellEntry> batch;
  batch.reserve(BatchSize);
  while (!Cancel.load(std::memory_order_relaxed)) {
    errno = 0;
    const dirent* d = readdir(dir.get());
    if (!d) break;
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    // The type in the folder record spares a statx for every file when only
    // folders are wanted; unknown types and links are looked at.
    if (Kinds == TShellEnumKinds::FoldersOnly && d->d_type != DT_DIR && d->d_type != DT_LNK && d->d_type != DT_UNKNOWN)
      continue;
    TShellEntry e;
    e.Name = QFile::decodeName(d->d_name);
    e.Path = prefix + e.Name;
    if (!ReadAt(fd, QByteArray(d->d_name), e)) continue;  // gone meanwhile
    if (Kinds == TShellEnumKinds::FoldersOnly && !e.IsFolder) continue;
    batch.push_back(std::move(e));
    if (batch.size() >= BatchSize) {
      Batch(std::move(batch));
      batch.clear();
      batch.reserve(BatchSize);
    }
  }
  if (!batch.empty() && !Cancel.load()) Batch(std::move(batch));
  return true;
}
