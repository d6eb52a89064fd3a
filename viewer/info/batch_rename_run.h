// The run of a batch rename: every file of a checked preview to its new
// name in two steps, so that a new name may be the old name of another file
// of the same run. First every file that changes moves to a temporary name
// beside it, then every temporary name to its new name; no step ever
// replaces an existing file. When a step fails the files already moved go
// back to their old names where they can; the log names where every file
// ended up.
//
// A run that is killed (or loses its power) between the moves would leave
// files under their hidden temporary names. So before the first move the
// run writes its plan, with every file's identity, to a journal in a folder
// of the program's own and flushes it to the disk; the journal goes once
// every file has its final name. The next start reads what a killed run
// left: a run stopped while its files were leaving their old names is
// undone, one stopped while they took their new names is completed, and
// every file ends under its old or its new name.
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
// problems, and when the journal cannot be written in JournalFolder (made
// when missing).
TBatchRenameResult RunBatchRename(const TRenamePreview& Preview, const String& JournalFolder,
                                  const TBatchRenameProgress& Progress = {});

// What the start-up pass did with the journals of killed runs.
struct TBatchRenameRecovery {
  int32_t Undone = 0;     // files given back their old names
  int32_t Completed = 0;  // files given their new names
  QStringList Log;        // "temporary -> final" for every file moved
  QStringList Errors;     // files still under a temporary name, and why
  QStringList Damaged;    // journals that name none of their files any more
  bool Empty() const { return Undone == 0 && Completed == 0 && Errors.isEmpty() && Damaged.isEmpty(); }
};

// Finishes or undoes every run whose journal is in JournalFolder and whose
// program is gone (a living run holds its journal locked). A journal is
// removed once no file of its run is under a temporary name any more; one
// whose files could not all be named stays for the next start. Of a journal
// with damaged lines the readable ones are followed, and every file of its
// run still hidden is named in Errors.
TBatchRenameRecovery RecoverBatchRenames(const String& JournalFolder);

// The message telling the user what the recovery did, or empty when it did
// nothing.
String BatchRenameRecoveryMessage(const TBatchRenameRecovery& Recovery);

// For tests: runs after every move of a run (Move counts them from 1, both
// steps), so a test can stop or kill the run between two moves.
void SetBatchRenameTestHook(std::function<void(int32_t Move)> Hook);
