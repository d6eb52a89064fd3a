// The two-step rename of a batch, its journal and the start-up pass over
// the journals of killed runs.
#include "viewer/info/batch_rename_run.h"

#include "platform/rtl/safe_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kJournalHeader[] = "batch rename journal 1";
const char kJournalEnd[] = "end";
const String kJournalPrefix = QStringLiteral("BatchRename-");
const String kJournalSuffix = QStringLiteral(".journal");
// A journal lists paths of one selection; anything far larger is not ours.
constexpr qint64 kMaxJournalSize = 64 * 1024 * 1024;

std::function<void(int32_t)> gTestHook;

String Reason(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

QByteArray Local(const String& Path) { return QFile::encodeName(Path); }

// Paths may hold blanks, tabs and line breaks: each is one percent-encoded
// field of the local bytes.
QByteArray Field(const String& Path) { return Local(Path).toPercentEncoding(); }
String FromField(const QByteArray& Field) { return QFile::decodeName(QByteArray::fromPercentEncoding(Field)); }

struct TMove {
  String From, Temporary, To;
  dev_t Device = 0;
  ino_t Inode = 0;
};

void SyncFolder(const String& Folder) {
  const int fd = ::open(Local(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void SyncFoldersOf(const std::vector<TMove>& Moves) {
  QSet<String> folders;
  for (const TMove& m : Moves) folders.insert(QFileInfo(m.From).absolutePath());
  for (const String& folder : folders) SyncFolder(folder);
}

bool WriteAllTo(int Fd, const QByteArray& Bytes) {
  qsizetype done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Fd, Bytes.constData() + done, size_t(Bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

// The journal of one run, locked for as long as the run lives.
class TJournal {
 public:
  ~TJournal() {
    if (fHandle >= 0) ::close(fHandle);
  }

  // Writes the plan, flushed to the disk, or says why it cannot.
  bool Write(const String& Folder, const std::vector<TMove>& Moves, String& Error) {
    if (!QDir().mkpath(Folder)) {
      Error = QStringLiteral("the folder %1 cannot be made").arg(Folder);
      return false;
    }
    QByteArray text = QByteArray(kJournalHeader) + '\n';
    for (const TMove& m : Moves) {
      text += "move " + QByteArray::number(qulonglong(m.Device)) + ' ' + QByteArray::number(qulonglong(m.Inode)) + ' ' +
              Field(m.From) + ' ' + Field(m.Temporary) + ' ' + Field(m.To) + '\n';
    }
    text += QByteArray(kJournalEnd) + '\n';
    for (int attempt = 0; attempt < 100 && fHandle < 0; ++attempt) {
      fName = QDir(Folder).filePath(kJournalPrefix + String::number(QRandomGenerator::global()->generate64(), 16) +
                                    kJournalSuffix);
      fHandle = ::open(Local(fName).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fHandle < 0 && errno != EEXIST) break;
    }
    if (fHandle < 0) {
      Error = SaveFailureMessage(Folder, SaveFailureReason(errno));
      return false;
    }
    ::flock(fHandle, LOCK_EX);
    struct stat st {};
    // A start-up pass of another program may have taken the fresh, still
    // empty file for one a killed run left: it must still be ours.
    const bool ok = WriteAllTo(fHandle, text) && ::fsync(fHandle) == 0 && ::fstat(fHandle, &st) == 0;
    const int error = ok ? (st.st_nlink > 0 ? 0 : ENOENT) : errno;
    if (error != 0) {
      Error = SaveFailureMessage(fName, SaveFailureReason(error));
      Remove();
      return false;
    }
    SyncFolder(Folder);
    return true;
  }

  // Every file has its final name: the plan is no longer needed.
  void Remove() {
    if (fHandle < 0) return;
    ::unlink(Local(fName).constData());
    SyncFolder(QFileInfo(fName).absolutePath());
    ::close(fHandle);
    fHandle = -1;
  }

 private:
  String fName;
  int fHandle = -1;
};

void Moved(int32_t& Count) {
  ++Count;
  if (gTestHook) gTestHook(Count);
}

// Where a file of a journal is now.
enum class TPlace { Nowhere, From, Temporary, To };

std::optional<struct stat> StatOf(const String& Path) {
  struct stat st {};
  if (::lstat(Local(Path).constData(), &st) != 0) return std::nullopt;
  return st;
}

TPlace Locate(const TMove& M) {
  auto holds = [&](const String& Path) {
    const std::optional<struct stat> st = StatOf(Path);
    return st && st->st_dev == M.Device && st->st_ino == M.Inode;
  };
  const bool atTemporary = holds(M.Temporary);
  const bool atFrom = holds(M.From);
  const bool atTo = !atFrom && holds(M.To);
  if (atTemporary && (atFrom || atTo)) {
    // A move by link and unlink was stopped between the two: the file has
    // its name already, the temporary one is a second link to it.
    ::unlink(Local(M.Temporary).constData());
  }
  if (atFrom) return TPlace::From;
  if (atTo) return TPlace::To;
  return atTemporary ? TPlace::Temporary : TPlace::Nowhere;
}

// What a journal says. A line that cannot be read (the disk damaged it)
// takes nothing from the others: every readable line is still followed.
struct TJournalContents {
  std::vector<TMove> Moves;
  // The temporary names that the damaged lines still show.
  QStringList DamagedTemporaries;
  int32_t DamagedLines = 0;
  bool Complete = false;  // its last line was written
};

// The folder and the run of a temporary name ".rename-<run>-<n>.tmp".
bool SplitTemporary(const String& Temporary, String& Folder, String& Run) {
  static const QRegularExpression name(QStringLiteral("^(.*)/\\.rename-([0-9a-z]+)-[0-9]+\\.tmp$"));
  const QRegularExpressionMatch m = name.match(Temporary);
  if (!m.hasMatch()) return false;
  Folder = m.captured(1).isEmpty() ? QStringLiteral("/") : m.captured(1);
  Run = m.captured(2);
  return true;
}

// The contents of a journal; nullopt for a file that is not one of ours.
// A journal cut before its end was being written when its run was killed,
// before anything moved.
std::optional<TJournalContents> ParseJournal(const QByteArray& Text) {
  TJournalContents contents;
  // Killed before its header was out (an empty file included).
  if ((QByteArray(kJournalHeader) + '\n').startsWith(Text)) return contents;
  QList<QByteArray> lines = Text.split('\n');
  if (lines.isEmpty() || lines[0] != kJournalHeader) return std::nullopt;
  if (lines.last().isEmpty()) lines.removeLast();  // the end of the last line
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i] == kJournalEnd) {
      contents.Complete = true;
      break;
    }
    const QList<QByteArray> fields = lines[i].split(' ');
    bool deviceOk = false, inodeOk = false;
    TMove m;
    if (fields.size() == 6 && fields[0] == "move") {
      m.Device = dev_t(fields[1].toULongLong(&deviceOk));
      m.Inode = ino_t(fields[2].toULongLong(&inodeOk));
      m.From = FromField(fields[3]);
      m.Temporary = FromField(fields[4]);
      m.To = FromField(fields[5]);
    }
    if (deviceOk && inodeOk && !m.From.isEmpty() && !m.Temporary.isEmpty() && !m.To.isEmpty()) {
      contents.Moves.push_back(m);
      continue;
    }
    ++contents.DamagedLines;
    String folder, run;
    for (qsizetype f = 1; f < fields.size(); ++f) {
      const String temporary = FromField(fields[f]);
      if (SplitTemporary(temporary, folder, run)) contents.DamagedTemporaries << temporary;
    }
  }
  return contents;
}

// The files of a journal with damaged lines that are still hidden: every
// temporary name of its run in the folders it names that no readable line
// accounts for. False, with the user told which, while one is left; false
// too when the journal names no file at all to look for.
bool ReportDamagedLines(const String& Journal, const TJournalContents& Contents, TBatchRenameRecovery& Recovery) {
  QSet<String> known;
  QSet<std::pair<String, String>> places;  // folder, run
  auto note = [&](const String& Temporary) {
    String folder, run;
    if (SplitTemporary(Temporary, folder, run)) places.insert({folder, run});
  };
  for (const TMove& m : Contents.Moves) {
    known.insert(m.Temporary);
    note(m.Temporary);
  }
  for (const String& t : Contents.DamagedTemporaries) note(t);
  if (places.isEmpty()) {
    // Cut while it was written: its run had moved nothing yet.
    if (!Contents.Complete) return true;
    Recovery.Damaged << Journal + QStringLiteral(": ") +
                            (Contents.DamagedLines == 1 ? QStringLiteral("1 line cannot be read")
                                                        : QStringLiteral("%1 lines cannot be read").arg(Contents.DamagedLines)) +
                            QStringLiteral(", and it names no file to look for; files of its run may still be under a "
                                           "temporary name \".rename-...tmp\" beside their old names. It is kept until "
                                           "you remove it.");
    return false;
  }
  bool allNamed = true;
  for (const auto& [folder, run] : places) {
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".rename-") + run + QStringLiteral("-*.tmp")},
                                                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const String& name : hidden) {
      const String path = QDir(folder).filePath(name);
      if (known.contains(path)) continue;
      Recovery.Errors << path + QStringLiteral(": its line in the list of the renames (") + Journal +
                             QStringLiteral(") is damaged, so its old and new names are not known");
      allNamed = false;
    }
  }
  return allNamed;
}

// Gives every file of Moves that is under its temporary name a real name.
// False when one stays hidden.
bool RecoverRun(const std::vector<TMove>& Moves, TBatchRenameRecovery& Recovery) {
  std::vector<TPlace> places;
  bool anyAtTo = false, anyAtFrom = false;
  for (const TMove& m : Moves) {
    places.push_back(Locate(m));
    anyAtTo = anyAtTo || places.back() == TPlace::To;
    anyAtFrom = anyAtFrom || places.back() == TPlace::From;
  }
  // A run still taking files away from their old names is undone; one that
  // had begun giving new names (or had every file away) is completed.
  const bool finish = anyAtTo || !anyAtFrom;
  bool allNamed = true;
  for (size_t i = 0; i < Moves.size(); ++i) {
    const TMove& m = Moves[i];
    if (places[i] == TPlace::Nowhere) {
      // Gone (removed by the user), unless its folder cannot be reached now.
      if (!QFileInfo(QFileInfo(m.Temporary).absolutePath()).isDir()) {
        Recovery.Errors << m.Temporary + QStringLiteral(": its folder cannot be reached now; it is named at a later start");
        allNamed = false;
      }
      continue;
    }
    if (places[i] != TPlace::Temporary) continue;
    const String& first = finish ? m.To : m.From;
    const String& second = finish ? m.From : m.To;
    if (RenameNoReplace(m.Temporary, first)) {
      ++(finish ? Recovery.Completed : Recovery.Undone);
      Recovery.Log << m.Temporary + QStringLiteral(" -> ") + first;
      continue;
    }
    const int error = errno;
    if (RenameNoReplace(m.Temporary, second)) {
      ++(finish ? Recovery.Undone : Recovery.Completed);
      Recovery.Log << m.Temporary + QStringLiteral(" -> ") + second;
      continue;
    }
    Recovery.Errors << m.Temporary + QStringLiteral(": neither ") + m.From + QStringLiteral(" nor ") + m.To +
                           QStringLiteral(" can be its name (") + Reason(error) + u')';
    allNamed = false;
  }
  SyncFoldersOf(Moves);
  return allNamed;
}

}  // namespace

void SetBatchRenameTestHook(std::function<void(int32_t Move)> Hook) { gTestHook = std::move(Hook); }

TBatchRenameResult RunBatchRename(const TRenamePreview& Preview, const String& JournalFolder,
                                  const TBatchRenameProgress& Progress) {
  TBatchRenameResult result;
  if (!Preview.Problems.isEmpty()) {
    result.Errors = Preview.Problems;
    return result;
  }
  // The plan: every file that changes, who it is and the names it takes.
  const String run = String::number(QRandomGenerator::global()->generate64(), 36);
  std::vector<TMove> moves;
  for (const TRenameRow& row : Preview.Rows) {
    if (row.NewPath == row.CurrentPath) continue;
    TMove m{row.CurrentPath, QFileInfo(row.CurrentPath).absolutePath() + QStringLiteral("/.rename-") + run + u'-' +
                                 String::number(moves.size()) + QStringLiteral(".tmp"),
            row.NewPath};
    const std::optional<struct stat> st = StatOf(m.From);
    if (!st) {
      result.Errors << m.From + QStringLiteral(": cannot be renamed (") + Reason(errno) + u')';
      return result;
    }
    m.Device = st->st_dev;
    m.Inode = st->st_ino;
    moves.push_back(m);
  }
  if (moves.empty()) {
    result.Completed = true;
    return result;
  }
  TJournal journal;
  String why;
  if (!journal.Write(JournalFolder, moves, why)) {
    result.Errors << QStringLiteral("The list of the renames cannot be kept: ") + why;
    return result;
  }

  const int32_t total = int32_t(moves.size()) * 2;
  int32_t done = 0;
  int32_t movesMade = 0;
  auto step = [&] {
    ++done;
    if (Progress) Progress(done, total);
  };

  // Step one: every file away from its old name.
  for (size_t i = 0; i < moves.size(); ++i) {
    if (!RenameNoReplace(moves[i].From, moves[i].Temporary)) {
      result.Errors << moves[i].From + QStringLiteral(": cannot be renamed (") + Reason(errno) + u')';
      // Back where they were; nothing is renamed.
      bool allBack = true;
      for (size_t j = 0; j < i; ++j) {
        const bool back = RenameNoReplace(moves[j].Temporary, moves[j].From);
        Moved(movesMade);
        if (back) continue;
        allBack = false;
        result.Errors << moves[j].From + QStringLiteral(": left as ") + moves[j].Temporary + QStringLiteral(" (") +
                             Reason(errno) + u')';
        result.Log << moves[j].From + QStringLiteral(" -> ") + moves[j].Temporary;
      }
      SyncFoldersOf(moves);
      // A file left hidden keeps the journal, so the next start names it.
      if (allBack) journal.Remove();
      return result;
    }
    Moved(movesMade);
    step();
  }
  // Step two: every file to its new name. A name someone took meanwhile
  // sends the file back to its old name.
  bool allNamed = true;
  for (TMove& m : moves) {
    if (RenameNoReplace(m.Temporary, m.To)) {
      Moved(movesMade);
      ++result.Renamed;
      result.Log << m.From + QStringLiteral(" -> ") + m.To;
    } else {
      const int error = errno;
      const bool back = RenameNoReplace(m.Temporary, m.From);
      Moved(movesMade);
      if (back) {
        result.Errors << m.From + QStringLiteral(": not renamed to ") + m.To + QStringLiteral(" (") + Reason(error) +
                             u')';
      } else {
        allNamed = false;
        result.Errors << m.From + QStringLiteral(": left as ") + m.Temporary + QStringLiteral(" (") + Reason(error) +
                             u')';
        result.Log << m.From + QStringLiteral(" -> ") + m.Temporary;
      }
    }
    step();
  }
  SyncFoldersOf(moves);
  if (allNamed) journal.Remove();
  result.Completed = result.Errors.isEmpty();
  return result;
}

TBatchRenameRecovery RecoverBatchRenames(const String& JournalFolder) {
  TBatchRenameRecovery recovery;
  const QStringList names =
      QDir(JournalFolder).entryList({kJournalPrefix + u'*' + kJournalSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const String& name : names) {
    const String path = QDir(JournalFolder).filePath(name);
    const int fd = ::open(Local(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A living run holds its journal locked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournalSize ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    QFile file;
    QByteArray text;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) text = file.readAll();
    file.close();
    const std::optional<TJournalContents> contents = ParseJournal(text);
    if (!contents) {
      ::close(fd);
      continue;
    }
    bool allNamed = RecoverRun(contents->Moves, recovery);
    if (contents->DamagedLines > 0) allNamed = ReportDamagedLines(path, *contents, recovery) && allNamed;
    if (allNamed) {
      ::unlink(Local(path).constData());
      SyncFolder(JournalFolder);
    }
    ::close(fd);
  }
  return recovery;
}

String BatchRenameRecoveryMessage(const TBatchRenameRecovery& Recovery) {
  if (Recovery.Empty()) return String();
  String text = QStringLiteral("\n\rA batch rename was stopped before its end.");
  if (Recovery.Undone > 0)
    text += Recovery.Undone == 1 ? QStringLiteral(" 1 file has its old name again.")
                                 : QStringLiteral(" %1 files have their old names again.").arg(Recovery.Undone);
  if (Recovery.Completed > 0)
    text += Recovery.Completed == 1 ? QStringLiteral(" 1 file was given its new name.")
                                    : QStringLiteral(" %1 files were given their new names.").arg(Recovery.Completed);
  if (!Recovery.Errors.isEmpty())
    text += QStringLiteral("\nThese files are still under a temporary name:\n") + Recovery.Errors.join(u'\n');
  if (!Recovery.Damaged.isEmpty())
    text += QStringLiteral("\nA list of the renames is damaged:\n") + Recovery.Damaged.join(u'\n');
  return text;
}
