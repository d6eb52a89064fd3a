// Names and streams for temporary files: the folder they go to (the imaging
// settings' temporary folder, else the system's), names of the form
// prefix + "-" + 8 hexadecimal digits + extension, and a stream on such a
// file that can delete it when freed.
//
// A name alone is only a guess: another process may take it before the caller
// opens it. Code that creates a temporary file must use CreateTempFile or
// TIETemporaryFileStream::CreateUnique, which pick the name and create the
// file in one step (exclusive create, private to the user).
#pragma once

#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>

// The folder of temporary files with a trailing "/": the global settings'
// TempPath when set, otherwise the system's temporary folder.
String IETempFolder();

// A path that names no file at the moment of the call: Folder (default
// IETempFolder(); a "/" is added when it lacks one), Prefix (default
// "~ietemp"), "-", a random number as 8 upper-case hexadecimal digits and
// Extension (default ".tmp"), drawn again while such a name exists. Empty
// when no free name turned up.
String MakeTempFileName(const String& Prefix = QStringLiteral("~ietemp"), const String& Folder = String(),
                        const String& Extension = QStringLiteral(".tmp"));
// The same, under the name the document writers use.
inline String NewTempFileName(const String& Prefix = QStringLiteral("~ietemp"), const String& Folder = String(),
                              const String& Extension = QStringLiteral(".tmp")) {
  return MakeTempFileName(Prefix, Folder, Extension);
}

// A stream on a file that this stream created. With AutoDelete the file is
// deleted when the stream is destroyed.
class TIETemporaryFileStream : public TStream {
 public:
  // Creates FileName for reading and writing, readable by the user only. The
  // file must not exist yet (nor a link of that name): an existing one raises
  // EFCreateError rather than being opened, so nobody else's file is ever
  // written or deleted through this stream.
  TIETemporaryFileStream(const String& FileName, bool AutoDelete);
  ~TIETemporaryFileStream() override;
  TIETemporaryFileStream(const TIETemporaryFileStream&) = delete;
  TIETemporaryFileStream& operator=(const TIETemporaryFileStream&) = delete;

  // Picks a name as MakeTempFileName does and creates the file in the same
  // step, drawing again when the name is taken. Raises EFCreateError when the
  // folder refuses the file.
  static std::unique_ptr<TIETemporaryFileStream> CreateUnique(const String& Prefix = QStringLiteral("~ietemp"),
                                                              const String& Folder = String(),
                                                              const String& Extension = QStringLiteral(".tmp"),
                                                              bool AutoDelete = true);

  // A file with no name at all (O_TMPFILE) in Folder (default
  // IETempFolder()), so that a process killed while it holds the file
  // leaves nothing behind; where the file system has no unnamed files, one
  // made as CreateUnique makes it loses its name at once. FileName() is the
  // folder. Raises EFCreateError when the folder refuses the file.
  static std::unique_ptr<TIETemporaryFileStream> CreateUnnamed(const String& Folder = String());

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  const String& FileName() const { return fFileName; }
  bool AutoDelete() const { return fAutoDelete; }
  // The open descriptor, for space reservation by the stores that own the file.
  int Handle() const { return fHandle; }

 private:
  struct Created {};
  TIETemporaryFileStream(Created, int Handle, const String& FileName, bool AutoDelete);

  int fHandle = -1;
  String fFileName;
  bool fAutoDelete = false;
};

// Creates a new temporary file as CreateUnique does and keeps it (no
// AutoDelete): the caller owns the stream and, after it is freed, the file.
inline std::unique_ptr<TIETemporaryFileStream> CreateTempFile(const String& Prefix = QStringLiteral("~ietemp"),
                                                              const String& Folder = String(),
                                                              const String& Extension = QStringLiteral(".tmp")) {
  return TIETemporaryFileStream::CreateUnique(Prefix, Folder, Extension, false);
}
