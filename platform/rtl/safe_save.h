// The one way the suite replaces a file: the new content goes to a temporary
// file made atomically (mkstemp) in the target's folder, is flushed to the
// disk, takes the old file's permissions and is then renamed over the target.
// Whatever fails, the temporary file is removed and the original stays as it
// was. A target that is a symbolic link is written through to the file it
// names, so the link survives.
#pragma once

#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A seekable stream over the temporary file of one save. Nothing reaches the
// target until Commit succeeds; destroying the stream uncommitted discards it.
class TSafeSaveStream : public TFileStream {
 public:
  // Raises EFCreateError when no temporary file can be made beside FileName.
  explicit TSafeSaveStream(const String& FileName);
  ~TSafeSaveStream() override;

  // Flushes, applies the permissions and renames over the target. False when
  // any step fails (the reason in Error when given); the target is then
  // untouched. The stream is closed afterwards either way.
  bool Commit(String* Error = nullptr);
  // Drops the temporary file; the target is untouched.
  void Discard();

  const String& TargetName() const { return fTarget; }
  const String& TemporaryName() const { return fTemporary; }

 private:
  struct TemporaryFile {
    String Target;
    String Temporary;
    int Handle;
  };
  static TemporaryFile CreateTemporary(const String& FileName);
  explicit TSafeSaveStream(const TemporaryFile& File);

  String fTarget;     // the file to replace (symbolic links resolved)
  String fTemporary;  // empty once committed or discarded
};

// Writes Data to FileName as described above. False on failure, with the
// reason in Error when given.
bool SafeSaveToFile(const String& FileName, const void* Data, size_t Size, String* Error = nullptr);
bool SafeSaveToFile(const String& FileName, const std::vector<uint8_t>& Data, String* Error = nullptr);
// Writer fills the stream (it may seek). An exception it raises passes through
// unchanged after the temporary file is removed.
bool SafeSaveToFile(const String& FileName, const std::function<void(TStream&)>& Writer, String* Error = nullptr);

// The same, raising EFCreateError when the temporary file cannot be made and
// EWriteError ("Cannot write file ...") when writing or replacing fails.
void SafeSaveToFileOrRaise(const String& FileName, const void* Data, size_t Size);
void SafeSaveToFileOrRaise(const String& FileName, const std::function<void(TStream&)>& Writer);

// Renames OldName to NewName only when NewName does not exist, atomically
// (renameat2 with RENAME_NOREPLACE; a hard link and unlink on file systems
// without it). False when NewName exists or the rename fails; errno tells why.
bool RenameNoReplace(const String& OldName, const String& NewName);
