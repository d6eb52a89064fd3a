// The one way the suite replaces a file. The new content goes to a temporary
// file in the target's folder: an unnamed one (O_TMPFILE) where the file
// system allows it, given a name only just before the rename, otherwise one
// made atomically (mkostemps). It is flushed to the disk, takes the old
// file's owner, permissions, extended attributes and ACL, and is renamed over
// the target only when the target is still the file that was read.
//
// Refused, with the original left as it was:
//  - a target another program changed since it was read (size, modification
//    or change time or inode differ): its change is kept;
//  - a read-only target (no write bit for its owner, or not writable for us,
//    an immutable file included), even where the folder is writable;
//  - a target with more than one hard link: a rename would split the links
//    into an old and a new file, and writing into the shared inode would lose
//    the guarantee that a killed write damages nothing;
//  - anything that is not a regular file;
//  - a target in a folder without its owner's write bit, even for root
//    ("permission denied"), as a file without it counts as read-only;
//  - another user's file where we may not give the copy to that user (its
//    owner and group are never changed silently);
//  - a symbolic link to a missing file;
//  - a target in a folder that does not exist ("the folder "NAME" does not
//    exist"), with what stops it being made when something does ("and
//    cannot be made: permission denied", "read-only file system", "disk
//    full").
// A killed write leaves no copy behind on file systems with unnamed
// temporary files; a named temporary file left by a killed write is removed
// by the next write in that folder, or by RemoveStaleSaveCopies at a
// program's start (it is ours when its name has our pattern and no living
// writer holds its lock).
// A target that is a symbolic link is written through to the file it names,
// so the link survives.
//
// Every message names the file and the reason: "disk full", "permission
// denied", "file is read-only", "changed by another program", or the
// system's text.
#pragma once

#include "platform/rtl/streams.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// What a file looked like when it was read. Taken before reading a file that
// is then rewritten in place, so a change made meanwhile is noticed.
struct TFileState {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  int64_t Size = 0;
  timespec Modified{};
  // The inode's change time: an edit of the same size that puts the
  // modification time back still moves it, and no program can set it.
  timespec Changed{};

  // Follows symbolic links. A missing file gives Exists = false.
  static TFileState Of(const String& FileName);
  static TFileState FromStat(const struct stat& St);
  bool SameAs(const TFileState& Other) const;
};

// Whether two names reach the same file: the same absolute name or, through
// links, the same existing file.
bool SameFileName(const String& A, const String& B);

// The file something was read from and that file's state before the read.
// A later rewrite of the file expects that state, so a change another
// program made in between is kept rather than lost under values read before
// it. Empty when nothing was read from a file.
struct TReadFileNote {
  String File;  // absolute name
  TFileState State;

  void Note(const String& FileName, const TFileState& Before);
  void Clear();
  // Whether FileName is the noted file.
  bool Holds(const String& FileName) const;
  // The state FileName must still have when it is rewritten: the noted one
  // for the noted file, its state now for any other.
  TFileState ExpectedFor(const String& FileName) const;
  // After our own rewrite of FileName: its new state is the one the next
  // rewrite expects (nothing changes for another name).
  void NoteWritten(const String& FileName);
};

// A seekable stream over the temporary file of one save. Nothing reaches the
// target until Commit succeeds; destroying the stream uncommitted discards it.
class TSafeSaveStream : public TFileStream {
 public:
  // The target's state is taken now. Raises EFCreateError (message naming
  // the file and the reason) when the target may not be replaced or no
  // temporary file can be made beside it.
  explicit TSafeSaveStream(const String& FileName);
  // Expected: the target's state when the caller read it. ReplaceReadOnly
  // lets a caller the user told so replace a read-only file (it stays
  // read-only); an immutable file still fails.
  TSafeSaveStream(const String& FileName, const TFileState& Expected, bool ReplaceReadOnly = false);
  ~TSafeSaveStream() override;

  // A write that falls short (disk full, file-size limit) is remembered:
  // Commit then fails with its reason even when the caller ignored it.
  int64_t Write(const void* Buffer, int64_t Count) override;

  // Flushes, applies the attributes, checks the target is unchanged and
  // renames over it. False when any step fails, with the message in Error
  // when given; the target is then untouched. The stream is closed
  // afterwards either way.
  bool Commit(String* Error = nullptr);
  // Drops the temporary file; the target is untouched.
  void Discard();
  // The message for the first write that fell short, or empty: an encoder
  // that stumbles over a short write reports this instead of its own error.
  String WriteFailure() const;

  const String& TargetName() const { return fTarget; }
  // Whether the temporary file has no name (O_TMPFILE).
  bool Unnamed() const { return fUnnamed; }

 private:
  struct TemporaryFile {
    String Name;  // as the caller gave it, for messages
    String Target;
    String Temporary;  // empty for an unnamed file
    int Handle;
  };
  static TemporaryFile CreateTemporary(const String& FileName, const TFileState& Expected, bool ReplaceReadOnly);
  TSafeSaveStream(const TemporaryFile& File, const TFileState& Expected, bool ReplaceReadOnly);
  bool Fail(String* Error, const String& Reason);
  bool GiveName();

  String fName;        // the target as the caller named it
  String fTarget;      // the file to replace (symbolic links resolved)
  String fTemporary;   // the temporary file's name once it has one
  TFileState fExpected;
  bool fUnnamed = false;
  bool fReplaceReadOnly = false;
  bool fOpen = true;   // false once committed or discarded
  int fWriteError = 0;
};

// The message every failed save gives: `Cannot write file "NAME": REASON`.
String SaveFailureMessage(const String& FileName, const String& Reason);
// The message of the last save that failed on this thread (set whenever a
// save is refused or fails, cleared when one starts), for callers whose
// result is only a number or a flag.
const String& LastSafeSaveFailure();
// For writers built on these streams that fail outside them (an input that
// cannot be read, a refusal of their own): sets the message above.
void SetLastSafeSaveFailure(const String& Message);
// Removes the copies of ours that a killed save left in these folders (on
// file systems without unnamed temporary files): the programs call it at
// start for the folders they write, so a leftover does not wait for the next
// save into the same folder. Other users' files and copies a living save
// still holds are left alone.
void RemoveStaleSaveCopies(const QStringList& Folders);
// The reason for a system error code: "disk full" for ENOSPC, EDQUOT and
// EFBIG, "permission denied" for EACCES and EPERM, else the system's text.
String SaveFailureReason(int Error);

// Makes Folder and the folders above it that are missing. False when one
// cannot be made, with the reason in Reason when given: `the folder "NAME"
// does not exist and cannot be made: REASON`, the words a save into it
// gives.
bool MakeFolders(const String& Folder, String* Reason = nullptr);

// Writes Data to FileName as described above. False on failure, with the
// message in Error when given.
bool SafeSaveToFile(const String& FileName, const void* Data, size_t Size, String* Error = nullptr);
bool SafeSaveToFile(const String& FileName, const std::vector<uint8_t>& Data, String* Error = nullptr);
// Writer fills the stream (it may seek). An exception it raises passes through
// unchanged after the temporary file is removed.
bool SafeSaveToFile(const String& FileName, const std::function<void(TStream&)>& Writer, String* Error = nullptr);

// The same, raising EFCreateError when the temporary file cannot be made and
// EWriteError (the message above) when writing or replacing fails. Expected,
// when given, is the target's state when the caller read it.
void SafeSaveToFileOrRaise(const String& FileName, const void* Data, size_t Size,
                           const TFileState* Expected = nullptr);
void SafeSaveToFileOrRaise(const String& FileName, const std::function<void(TStream&)>& Writer,
                           const TFileState* Expected = nullptr);

// Renames OldName to NewName only when NewName does not exist, atomically
// (renameat2 with RENAME_NOREPLACE; a hard link and unlink on file systems
// without it). False when NewName exists or the rename fails; errno tells why.
bool RenameNoReplace(const String& OldName, const String& NewName);

// For tests: stages of a save at which a hook runs, so a test can stop or
// kill a writer at a chosen point or change the target behind its back.
enum class TSafeSaveStage {
  Write,         // after each write to the temporary file
  BeforeName,    // flushed, attributes applied, the temporary file still unnamed
  BeforeRename,  // the temporary file named, just before the target's state is checked and it is renamed
};
using TSafeSaveHook = std::function<void(TSafeSaveStage Stage, const String& Target)>;
void SetSafeSaveTestHook(TSafeSaveHook Hook);
// For tests: false makes every save use a named temporary file, as on file
// systems without unnamed ones.
void SetSafeSaveUnnamedTemporaries(bool Allowed);
