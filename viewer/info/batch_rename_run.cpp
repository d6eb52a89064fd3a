// The two-step rename of a batch.
#include "viewer/info/batch_rename_run.h"

#include "platform/rtl/safe_save.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace {

String Reason(int Error) { return QString::fromLocal8Bit(std::strerror(Error)); }

// A free temporary name beside Path, taken by the rename itself.
bool MoveToTemporary(const String& Path, String& Temporary, int& Error) {
  const QFileInfo info(Path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const String candidate = info.absolutePath() + QStringLiteral("/.rename-") +
                             String::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
    if (RenameNoReplace(Path, candidate)) {
      Temporary = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  Error = errno;
  return false;
}

}  // namespace

TBatchRenameResult RunBatchRename(const TRenamePreview& Preview, const TBatchRenameProgress& Progress) {
  TBatchRenameResult result;
  if (!Preview.Problems.isEmpty()) {
    result.Errors = Preview.Problems;
    return result;
  }
  struct TMove {
    String From, Temporary, To;
  };
  std::vector<TMove> moves;
  for (const TRenameRow& row : Preview.Rows)
    if (row.NewPath != row.CurrentPath) moves.push_back({row.CurrentPath, String(), row.NewPath});
  const int32_t total = int32_t(moves.size()) * 2;
  int32_t done = 0;
  auto step = [&] {
    ++done;
    if (Progress) Progress(done, total);
  };

  // Step one: every file away from its old name.
  for (size_t i = 0; i < moves.size(); ++i) {
    int error = 0;
    if (!MoveToTemporary(moves[i].From, moves[i].Temporary, error)) {
      result.Errors << moves[i].From + QStringLiteral(": cannot be renamed (") + Reason(error) + u')';
      // Back where they were; nothing is renamed.
      for (size_t j = 0; j < i; ++j) {
        if (RenameNoReplace(moves[j].Temporary, moves[j].From)) continue;
        result.Errors << moves[j].From + QStringLiteral(": left as ") + moves[j].Temporary + QStringLiteral(" (") +
                             Reason(errno) + u')';
        result.Log << moves[j].From + QStringLiteral(" -> ") + moves[j].Temporary;
      }
      return result;
    }
    step();
  }
  // Step two: every file to its new name. A name someone took meanwhile
  // sends the file back to its old name.
  for (TMove& m : moves) {
    if (RenameNoReplace(m.Temporary, m.To)) {
      ++result.Renamed;
      result.Log << m.From + QStringLiteral(" -> ") + m.To;
    } else {
      const int error = errno;
      if (RenameNoReplace(m.Temporary, m.From)) {
        result.Errors << m.From + QStringLiteral(": not renamed to ") + m.To + QStringLiteral(" (") + Reason(error) +
                             u')';
      } else {
        result.Errors << m.From + QStringLiteral(": left as ") + m.Temporary + QStringLiteral(" (") + Reason(error) +
                             u')';
        result.Log << m.From + QStringLiteral(" -> ") + m.Temporary;
      }
    }
    step();
  }
  result.Completed = result.Errors.isEmpty();
  return result;
}
