// The run of a batch rename: every file of a checked preview to its new
// name in two steps, so that a new name may be the old name of another file
// of the same run. First every file that changes moves to a temporary name
// beside it, then every temporary name to its new name; no step ever
// replaces an existing file. When a step fails the files already moved go
// back to their old names where they can; the log names where every file
// ended up.
#pragma once

#include "viewer/core/rename_mask.h"

#include <QStringList>
#include <functional>
#include <vector>

struct TBatchRenameResult {
  int32_t Renamed = 0;
  bool Completed = false;  // every file has its new name
  QStringList Log;         // one line per file that moved: "old -> new"
  QStringList Errors;      // what failed, naming the file and the reason
};

// Progress: the step done so far and the number of steps (two per file).
using TBatchRenameProgress = std::function<void(int32_t Done, int32_t Total)>;

// Refuses the whole run (nothing renamed, Errors set) for a preview with
// problems.
TBatchRenameResult RunBatchRename(const TRenamePreview& Preview, const TBatchRenameProgress& Progress = {});
