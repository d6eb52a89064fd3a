#include "platform/widgets/shell/file_operations.h"

#include "platform/rtl/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TShellFileOperations::TJob {
  TFileOpKind Kind = TFileOpKind::Copy;
  QStringList Sources;
  String Target;
  std::atomic<bool> Cancel{false};
  std::mutex Lock;
  std::condition_variable Answered;
  bool HasAnswer = false;
  TModalResult Answer = mrCancel;
  bool ReplaceAll = false;
  bool SkipAll = false;
  TFileOpResult Result;
};

namespace {

String SystemText(int Error) { return QString::fromLocal8Bit(strerror(Error)); }

QByteArray Native(const String& Path) { return QFile::encodeName(Path); }

bool Lstat(const String& Path, struct stat& St) { return lstat(Native(Path).constData(), &St) == 0; }

String FolderOf(const String& Path) { return QFileInfo(Path).absolutePath(); }
String NameOf(const String& Path) { return QFileInfo(Path).fileName(); }

// Whether Folder is Object or lies inside it, links resolved.
bool IsInside(const String& Folder, const String& Object) {
  const String f = QFileInfo(Folder).canonicalFilePath();
  const String o = QFileInfo(Object).canonicalFilePath();
  return !f.isEmpty() && !o.isEmpty() && (f == o || f.startsWith(o + QLatin1Char('/')));
}

// The objects directly in Folder, "." and ".." left out; false when it cannot
// be read.
bool Children(const String& Folder, QStringList& Names, int& Error) {
  DIR* dir = opendir(Native(Folder).constData());
  if (!dir) {
    Error = errno;
    return false;
  }
  while (const dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    Names << QFile::decodeName(d->d_name);
  }
  closedir(dir);
  return true;
}

bool FsyncFolder(const String& Folder) {
  const int fd = open(Native(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// The work of one operation; the members run on the worker thread.
class TFileOpWorker {
 public:
  TFileOpWorker(TShellFileOperations::TJob& Job, std::function<TModalResult(const String&)> Ask)
      : fJob(Job), fAsk(std::move(Ask)) {}

  bool Cancelled() const { return fJob.Cancel.load(); }
  void Fail(const String& Message) { fJob.Result.Errors << Message; }

  // Copies Source to Dest; true when all of it arrived.
  bool CopyObject(const String& Source, const String& Dest, bool Merging = false) {
    if (Cancelled()) return false;
    struct stat st {};
    if (!Lstat(Source, st)) {
      Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(errno)));
      return false;
    }
    struct stat existing {};
    const bool taken = Lstat(Dest, existing);
    if (taken && S_ISDIR(st.st_mode) != S_ISDIR(existing.st_mode)) {
      Fail(KindClash(Dest));
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      if (taken && !Merging && !AskMerge(Dest)) return false;
      return CopyFolder(Source, Dest, st, !taken, taken || Merging);
    }
    if (taken && !AskReplace(Dest)) return false;
    if (S_ISLNK(st.st_mode)) return CopyLink(Source, Dest, taken);
    if (S_ISREG(st.st_mode)) return CopyFile(Source, Dest, st, taken);
    Fail(QStringLiteral("Cannot copy \"%1\": it is not a file, folder or link.").arg(Source));
    return false;
  }

  // Moves Source to Dest; true when Source is gone and Dest holds it all.
  bool MoveObject(const String& Source, const String& Dest, bool Merging = false) {
    if (Cancelled()) return false;
    if (RenameNoReplace(Source, Dest)) return true;
    const int error = errno;
    struct stat st {}, existing {};
    if (!Lstat(Source, st)) {
      Fail(QStringLiteral("Cannot move \"%1\": %2").arg(Source, SystemText(errno)));
      return false;
    }
    if (Lstat(Dest, existing)) {
      if (S_ISDIR(st.st_mode) != S_ISDIR(existing.st_mode)) {
        Fail(KindClash(Dest));
        return false;
      }
      if (S_ISDIR(st.st_mode)) {
        // Folders inside a merged folder merge without asking again.
        if (!Merging && !AskMerge(Dest)) return false;
        QStringList names;
        int e = 0;
        if (!Children(Source, names, e)) {
          Fail(QStringLiteral("Cannot move \"%1\": %2").arg(Source, SystemText(e)));
          return false;
        }
        bool all = true;
        for (const String& n : names) all = MoveObject(Source + QLatin1Char('/') + n, Dest + QLatin1Char('/') + n, true) && all;
        if (all && rmdir(Native(Source).constData()) != 0) {
          Fail(QStringLiteral("Cannot remove the folder \"%1\" after moving what it held: %2").arg(Source, SystemText(errno)));
          return false;
        }
        return all;
      }
      if (!AskReplace(Dest)) return false;
      // The user said so: the one rename that may overwrite.
      if (rename(Native(Source).constData(), Native(Dest).constData()) == 0) return true;
      if (errno != EXDEV) {
        Fail(QStringLiteral("Cannot move \"%1\": %2").arg(Source, SystemText(errno)));
        return false;
      }
      return CopyThenRemove(Source, Dest, true);
    }
    if (error == EXDEV) return CopyThenRemove(Source, Dest, false);
    Fail(QStringLiteral("Cannot move \"%1\": %2").arg(Source, SystemText(error)));
    return false;
  }

  bool Remove(const String& Path) {
    std::error_code ec;
    // remove_all does not follow links: a link goes, what it points to stays.
    std::filesystem::remove_all(std::filesystem::path(Native(Path).toStdString()), ec);
    if (ec) {
      Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(Path, QString::fromStdString(ec.message())));
      return false;
    }
    return true;
  }

 private:
  String KindClash(const String& Dest) {
    return QStringLiteral("Cannot put \"%1\" into \"%2\": an object of that name is there, and only one of the two is a folder.")
        .arg(NameOf(Dest), FolderOf(Dest));
  }

  bool Decide(const String& Question) {
    if (fJob.ReplaceAll) return true;
    if (fJob.SkipAll) return false;
    switch (fAsk(Question)) {
      case mrYes: return true;
      case mrYesToAll: fJob.ReplaceAll = true; return true;
      case mrNoToAll: fJob.SkipAll = true; return false;
      case mrNo: return false;
      default: fJob.Cancel = true; return false;
    }
  }
  bool AskReplace(const String& Dest) {
    return Decide(QStringLiteral("\"%1\" already exists in \"%2\".\n\nReplace it?").arg(NameOf(Dest), FolderOf(Dest)));
  }
  bool AskMerge(const String& Dest) {
    return Decide(QStringLiteral("The folder \"%1\" already exists in \"%2\".\n\nPut the contents of both into it? "
                                 "Objects of the same name are asked about one by one.")
                      .arg(NameOf(Dest), FolderOf(Dest)));
  }

  bool CopyThenRemove(const String& Source, const String& Dest, bool Replace) {
    struct stat st {};
    if (!Lstat(Source, st)) return false;
    bool ok;
    if (S_ISREG(st.st_mode))
      ok = CopyFile(Source, Dest, st, Replace);
    else if (S_ISLNK(st.st_mode))
      ok = CopyLink(Source, Dest, Replace);
    else
      ok = CopyObject(Source, Dest);
    if (!ok) return false;
    // The copy must be on the disk before the original goes.
    if (!FsyncFolder(FolderOf(Dest))) {
      Fail(QStringLiteral("Cannot move \"%1\": the copy could not be flushed to the disk; the original stays.").arg(Source));
      return false;
    }
    return Remove(Source);
  }

  bool CopyFolder(const String& Source, const String& Dest, const struct stat& St, bool Create, bool Merging) {
    if (Create && mkdir(Native(Dest).constData(), 0700) != 0) {
      Fail(QStringLiteral("Cannot create the folder \"%1\": %2").arg(Dest, SystemText(errno)));
      return false;
    }
    QStringList names;
    int e = 0;
    if (!Children(Source, names, e)) {
      Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(e)));
      return false;
    }
    bool all = true;
    for (const String& n : names) {
      if (Cancelled()) return false;
      all = CopyObject(Source + QLatin1Char('/') + n, Dest + QLatin1Char('/') + n, Merging) && all;
    }
    // Its own permissions last, so a read-only folder could be filled first.
    if (Create) chmod(Native(Dest).constData(), St.st_mode & 07777);
    return all;
  }

  bool CopyLink(const String& Source, const String& Dest, bool Replace) {
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = readlink(Native(Source).constData(), target.data(), target.size() - 1);
    if (n < 0) {
      Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(errno)));
      return false;
    }
    target[size_t(n)] = 0;
    for (int i = 0; i < 1000; ++i) {
      const String temporary = FolderOf(Dest) + QStringLiteral("/.%1.link%2").arg(NameOf(Dest)).arg(i);
      if (symlink(target.data(), Native(temporary).constData()) != 0) {
        if (errno == EEXIST) continue;
        Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(errno)));
        return false;
      }
      return Publish(Source, temporary, Dest, Replace);
    }
    Fail(QStringLiteral("Cannot copy \"%1\": no temporary name is free.").arg(Source));
    return false;
  }

  bool CopyFile(const String& Source, const String& Dest, const struct stat& St, bool Replace) {
    const int in = open(Native(Source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(errno)));
      return false;
    }
    QByteArray name = Native(FolderOf(Dest) + QStringLiteral("/.") + NameOf(Dest) + QStringLiteral(".XXXXXX"));
    const int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
      Fail(QStringLiteral("Cannot copy \"%1\" into \"%2\": %3").arg(Source, FolderOf(Dest), SystemText(errno)));
      close(in);
      return false;
    }
    const String temporary = QFile::decodeName(name);
    std::vector<char> buffer(1 << 20);
    int error = 0;
    for (;;) {
      if (Cancelled()) break;
      const ssize_t got = read(in, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = errno;
        break;
      }
      if (got == 0) break;
      for (ssize_t put = 0; put < got;) {
        const ssize_t w = write(out, buffer.data() + put, size_t(got - put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          error = w < 0 ? errno : ENOSPC;
          break;
        }
        put += w;
      }
      if (error) break;
    }
    close(in);
    if (!error && !Cancelled()) {
      fchmod(out, St.st_mode & 07777);
      const timespec times[2] = {St.st_atim, St.st_mtim};
      futimens(out, times);
      if (fsync(out) != 0) error = errno;
    }
    if (close(out) != 0 && !error) error = errno;
    if (error || Cancelled()) {
      unlink(name.constData());
      if (error) Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SaveFailureReason(error)));
      return false;
    }
    return Publish(Source, temporary, Dest, Replace);
  }

  // Gives a finished copy its name: over the old object only when the user
  // agreed, else only while the name is still free.
  bool Publish(const String& Source, const String& Temporary, const String& Dest, bool Replace) {
    const bool ok = Replace ? rename(Native(Temporary).constData(), Native(Dest).constData()) == 0
                            : RenameNoReplace(Temporary, Dest);
    if (ok) return true;
    const int error = errno;
    unlink(Native(Temporary).constData());
    if (error == EEXIST)
      Fail(QStringLiteral("Cannot copy \"%1\": an object named \"%2\" appeared in \"%3\" meanwhile and was left as it is.")
               .arg(Source, NameOf(Dest), FolderOf(Dest)));
    else
      Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(Source, SystemText(error)));
    return false;
  }

  TShellFileOperations::TJob& fJob;
  std::function<TModalResult(const String&)> fAsk;
};

}  // namespace

TShellFileOperations::TShellFileOperations(QObject* Parent) : QObject(Parent) {}

TShellFileOperations::~TShellFileOperations() {
  Cancel();
  if (fWorker.joinable()) fWorker.join();
}

void TShellFileOperations::Cancel() {
  if (!fJob) return;
  fJob->Cancel = true;
  std::lock_guard<std::mutex> lock(fJob->Lock);
  fJob->Answered.notify_all();
}

bool TShellFileOperations::Start(TFileOpKind Kind, const QStringList& Sources, const String& TargetFolder) {
  if (fBusy) return false;
  if (fWorker.joinable()) fWorker.join();
  fJob = std::make_shared<TJob>();
  fJob->Kind = Kind;
  fJob->Sources = Sources;
  fJob->Target = TargetFolder.isEmpty() ? String() : QDir::cleanPath(QFileInfo(TargetFolder).absoluteFilePath());
  fJob->Result.Kind = Kind;
  fBusy = true;
  fWorker = std::thread([this, job = fJob] { Run(*job); });
  return true;
}

TModalResult TShellFileOperations::Ask(TJob& Job, const String& Question) {
  {
    std::lock_guard<std::mutex> lock(Job.Lock);
    Job.HasAnswer = false;
  }
  // The question is asked on the GUI thread, where the dialog hook lives.
  QMetaObject::invokeMethod(
      this,
      [&Job, Question] {
        const TModalResult answer =
            MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel});
        std::lock_guard<std::mutex> lock(Job.Lock);
        Job.Answer = answer;
        Job.HasAnswer = true;
        Job.Answered.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(Job.Lock);
  Job.Answered.wait(lock, [&Job] { return Job.HasAnswer || Job.Cancel.load(); });
  return Job.HasAnswer ? Job.Answer : mrCancel;
}

void TShellFileOperations::Run(TJob& Job) {
  TFileOpWorker work(Job, [this, &Job](const String& Question) { return Ask(Job, Question); });
  TFileOpResult& result = Job.Result;
  const int total = int(Job.Sources.size());
  const bool transfer = Job.Kind == TFileOpKind::Copy || Job.Kind == TFileOpKind::Move;
  const String verb = Job.Kind == TFileOpKind::Copy ? QStringLiteral("copy") : QStringLiteral("move");
  if (Job.Kind == TFileOpKind::Trash) {
    // Without the user's data folder Qt's trash lands in the current folder
    // instead (files/ and info/ beside the program): make it first.
    const String data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) QDir().mkpath(data);
  }
  for (int i = 0; i < total && !work.Cancelled(); ++i) {
    const String source = QDir::cleanPath(QFileInfo(Job.Sources[i]).absoluteFilePath());
    struct stat st {};
    bool ok = false;
    String created;
    if (!Lstat(source, st)) {
      work.Fail(QStringLiteral("Cannot %1 \"%2\": it no longer exists.")
                    .arg(Job.Kind == TFileOpKind::Trash    ? QStringLiteral("move to the trash")
                         : Job.Kind == TFileOpKind::Delete ? QStringLiteral("delete")
                                                           : verb,
                         source));
    } else if (Job.Kind == TFileOpKind::Delete) {
      ok = work.Remove(source);
    } else if (Job.Kind == TFileOpKind::Trash) {
      ok = QFile::moveToTrash(source);
      if (!ok) work.Fail(QStringLiteral("Cannot move \"%1\" to the trash.").arg(source));
    } else if (S_ISDIR(st.st_mode) && IsInside(Job.Target, source)) {
      work.Fail(QStringLiteral("Cannot %1 the folder \"%2\" into itself.").arg(verb, source));
    } else if (FolderOf(source) == Job.Target) {
      // Into its own folder: a copy takes a free name, a move has nothing to do.
      if (Job.Kind == TFileOpKind::Copy) {
        created = Job.Target + QLatin1Char('/') + FreeNameIn(Job.Target, NameOf(source), S_ISDIR(st.st_mode));
        ok = work.CopyObject(source, created);
      }
    } else {
      created = Job.Target + QLatin1Char('/') + NameOf(source);
      ok = Job.Kind == TFileOpKind::Copy ? work.CopyObject(source, created) : work.MoveObject(source, created);
    }
    if (ok) {
      result.Done << source;
      if (transfer) result.Created << created;
    }
    QMetaObject::invokeMethod(
        this,
        [this, done = i + 1, total, source] {
          if (OnProgress) OnProgress(done, total, source);
        },
        Qt::QueuedConnection);
  }
  result.Cancelled = work.Cancelled();
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        fBusy = false;
        if (OnFinished) OnFinished(result);
      },
      Qt::QueuedConnection);
}

String FreeNameIn(const String& Folder, const String& Name, bool IsFolder) {
  const qsizetype dot = IsFolder ? -1 : Name.lastIndexOf(QLatin1Char('.'));
  const String base = dot > 0 ? Name.left(dot) : Name;
  const String ext = dot > 0 ? Name.mid(dot) : String();
  struct stat st {};
  for (int i = 1;; ++i) {
    const String candidate = i == 1 ? Name : QStringLiteral("%1 (%2)%3").arg(base).arg(i).arg(ext);
    if (!Lstat(Folder + QLatin1Char('/') + candidate, st)) return candidate;
  }
}

bool RenameShellObject(const String& Path, const String& NewName, String& Error, String* NewPath) {
  if (NewName.isEmpty() || NewName == QStringLiteral(".") || NewName == QStringLiteral("..") ||
      NewName.contains(QLatin1Char('/')) || NewName.contains(QChar(0))) {
    Error = QStringLiteral("\"%1\" is not a valid name: a name cannot be empty, \".\" or \"..\", or hold a \"/\".")
                .arg(NewName);
    return false;
  }
  const String dest = FolderOf(Path) + QLatin1Char('/') + NewName;
  if (RenameNoReplace(Path, dest)) {
    if (NewPath) *NewPath = dest;
    return true;
  }
  const int error = errno;
  if (error == EEXIST || error == ENOTEMPTY)
    Error = QStringLiteral("Cannot rename \"%1\" to \"%2\": an object of that name already exists.").arg(NameOf(Path), NewName);
  else
    Error = QStringLiteral("Cannot rename \"%1\": %2").arg(NameOf(Path), SystemText(error));
  return false;
}

String CreateNewFolder(const String& Parent, String& Error) {
  for (int i = 1; i < 10000; ++i) {
    const String name = i == 1 ? QStringLiteral("New Folder") : QStringLiteral("New Folder (%1)").arg(i);
    const String path = QDir::cleanPath(Parent) + QLatin1Char('/') + name;
    // mkdir fails on a taken name, so no other program's folder is claimed.
    if (mkdir(Native(path).constData(), 0777) == 0) return path;
    if (errno != EEXIST) {
      Error = QStringLiteral("Cannot create a folder in \"%1\": %2").arg(Parent, SystemText(errno));
      return {};
    }
  }
  Error = QStringLiteral("Cannot create a folder in \"%1\": every name is taken.").arg(Parent);
  return {};
}
