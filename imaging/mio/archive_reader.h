// Reading archives (ZIP, 7z, RAR, TAR, ISO, CAB, LZH and single compressed
// files) through libarchive: the list of entries, one entry into a stream,
// chosen entries into a folder. Nothing of an archive reaches the disk but
// the extraction into a folder, and there an entry's name is only ever a
// path below that folder.
//
// What a hostile archive cannot do here:
//  - name a file outside the destination: absolute names and drive letters
//    are made relative, names with a ".." part are refused, links, devices
//    and other special entries are never created;
//  - exhaust memory: an entry's stated size is checked against
//    IEArchiveEntryLimit() before its bytes are read, and the bytes actually
//    produced are counted against the same limit while they are read, so an
//    entry that expands beyond what its header says (a "zip bomb") is cut
//    off with a message;
//  - hang or crash the reader: every failure, encrypted entries without the
//    right password included, ends the call with false and LastError.
//
// Threads: one reader per thread; readers keep no shared state but the last
// password that opened an encrypted entry.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;

// The handler for an archive, chosen from its name's extension.
enum class TIEArchiveKind : uint8_t { Zip, SevenZip, BZip2, GZip, Cab, Rar, Tar, Iso, Chm, Lzh };

// By the extension, in any case: 7z, bzip2 or bz2, gzip, cab, rar, tar, iso,
// chm, lzh; everything else (and no extension) is ZIP.
TIEArchiveKind IEArchiveKindOfName(const String& FileName);

// A file name that may run into an archive: "photos.zip/summer/a.jpg" is the
// archive "photos.zip" and the item "summer/a.jpg". The name is cut at the
// first of the archive extensions (".zip", ".zipx", ".epub", ".7z",
// ".bzip2", ".bz2", ".gzip", ".cab", ".rar", ".tar", ".iso", ".chm", ".lzh",
// tried in this order) that is followed by a path delimiter; without one the
// whole name is the archive and the item is empty.
struct TIEArchivePath {
  String Archive;
  String Item;
};
TIEArchivePath IESplitArchivePath(const String& FileName);

// One entry of an archive as its header states it.
struct TIEArchiveEntry {
  String Path;              // as stored (folders may end with "/")
  int64_t Size = -1;        // uncompressed bytes; -1 when the header does not say
  TDateTime Created = 0;    // 0 when the archive does not record it
  TDateTime Modified = 0;
  bool IsFolder = false;
  bool IsFile = false;      // a regular file (not a folder, link or device)
  bool Encrypted = false;
};

// The most bytes one entry may expand to (256 MiB unless set), and the most
// entries an archive may list (1,000,000).
int64_t IEArchiveEntryLimit();
void IESetArchiveEntryLimit(int64_t Bytes);
constexpr int32_t kIEArchiveMaxEntries = 1000000;

class TIEArchiveReader {
 public:
  explicit TIEArchiveReader(TIEArchiveKind Kind);
  ~TIEArchiveReader();
  TIEArchiveReader(const TIEArchiveReader&) = delete;
  TIEArchiveReader& operator=(const TIEArchiveReader&) = delete;

  // Opens the archive and lists its entries; false (with LastError) when it
  // cannot be opened or its list is broken. The file is read through a file
  // stream of the reader's own; a stream is read from its position and is
  // not owned (it must outlive the reader).
  bool OpenFile(const String& FileName, const AnsiString& Password);
  bool OpenStream(TStream* Stream, const AnsiString& Password);

  int32_t Count() const { return int32_t(fEntries.size()); }
  const TIEArchiveEntry& Entry(int32_t Index) const { return fEntries[size_t(Index)]; }
  // The index of the entry stored as Path (compared with "\" as "/", and
  // without a leading "/"); -1 when none.
  int32_t IndexOf(const String& Path) const;

  // Entry Index's bytes appended to Dest; false with LastError when the
  // index is out of range, the entry is a folder, encrypted without the
  // right password, too large or damaged. Dest may hold part of the bytes
  // after a failure.
  bool ExtractToStream(int32_t Index, TStream* Dest);
  // At most the first MaxBytes of entry Index appended to Dest: the head of
  // an entry, read without inflating the rest, except for an encrypted
  // entry, which is read to its end so that its checksum shows whether the
  // password really fits. Fails as ExtractToStream.
  bool ExtractHeadToStream(int32_t Index, TStream* Dest, int64_t MaxBytes);
  // The listed entries (null: every entry) written below DestFolder (made
  // when missing), with their folder paths when UseFullPath, else under
  // their own names. Folders are made only with UseFullPath; links and
  // special entries are left out. Each file is written whole or not at all.
  // False with LastError at the first entry that fails.
  bool ExtractToFolder(const std::vector<uint32_t>* Indexes, const String& DestFolder, bool UseFullPath);

  // Extraction progress: first (true, total bytes), then (false, bytes so
  // far). A handler that returns true stops the extraction ("Cancelled").
  std::function<bool(bool IsMaximum, int64_t Value)> OnProgress;

  // Why the last call failed; empty after a success.
  const String& LastError() const { return fLastError; }

 private:
  struct TArchive;
  bool Fail(const String& Why);
  std::unique_ptr<TArchive> OpenArchive();
  bool List();
  // Reads the data of the current entry of A into Sink, within the limit;
  // Want >= 0 stops once that many bytes came out.
  bool ReadData(TArchive& A, const TIEArchiveEntry& E, const std::function<bool(const void*, size_t)>& Sink,
                int64_t& Done, int64_t Total, int64_t Want = -1);
  bool Extract(int32_t Index, TStream* Dest, int64_t Want);

  TIEArchiveKind fKind;
  std::unique_ptr<TStream> fOwnStream;
  TStream* fStream = nullptr;
  int64_t fStart = 0;
  AnsiString fPassword;
  std::vector<TIEArchiveEntry> fEntries;
  String fLastError;
};

// A relative path below a destination folder for an entry name, or empty
// with Why set when the name cannot be written safely. "\" counts as "/",
// empty and "." parts are dropped, a leading "/" or drive letter is
// dropped, a ".." part refuses the name. Without UseFullPath only the last
// part is kept.
String IEArchiveSafeRelativePath(const String& EntryPath, bool UseFullPath, String* Why);
