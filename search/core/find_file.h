// The file finder and its criteria: where to look (target folders with name
// masks, recursion and a level range), which full paths to drop or keep,
// which attributes, times and sizes an entry must have, and a phrase its
// content must contain. Search's window and Velora's folder scan fill the
// criteria and run the finder; nothing here knows a window.
//
// Paths use '/' and folders end in '/'. The attribute word of an entry is
// made from what the file system knows (see search/README.md).
#pragma once

#include "imaging/pixel/file_name_helpers.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/string_list.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QObject;

// Attribute bits of a directory entry.
enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x1,
  FILE_ATTRIBUTE_HIDDEN = 0x2,
  FILE_ATTRIBUTE_SYSTEM = 0x4,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_DEVICE = 0x40,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  FILE_ATTRIBUTE_TEMPORARY = 0x100,
  FILE_ATTRIBUTE_SPARSE_FILE = 0x200,
  FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
  FILE_ATTRIBUTE_COMPRESSED = 0x800,
  FILE_ATTRIBUTE_OFFLINE = 0x1000,
  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000,
  FILE_ATTRIBUTE_ENCRYPTED = 0x4000,
  FILE_ATTRIBUTE_VIRTUAL = 0x10000,
};

// ---- Character tables and the wildcard matcher ---------------------------

// Read-only after their first use; safe to read from any thread.
const uint8_t* AnsiIdentityTable();
const uint8_t* AnsiLowerCaseTable();
const bool* AnsiDelimiterTable();
const char16_t* WideIdentityTable();
const char16_t* WideLowerCaseTable();
const bool* WideDelimiterTable();

// Case-insensitive match of Text against Mask: "?" takes one character, "*"
// any run. A "?" after a "*", or one left over at the end of the text, may
// take none.
bool WildcardMatch(const String& Text, const String& Mask);

// Text cut at every Delimiter, each piece trimmed of blanks and control
// characters, empty pieces and pieces equal to an earlier one (ignoring
// case) dropped, the first spelling kept.
std::unique_ptr<TStringList> SplitUniqueList(const String& Text, QChar Delimiter);

// The folder of a location entry "[levels]>folder" (recursive, with an
// optional "N" or "Min-Max" level range), "<folder" (not recursive) or
// "folder" (the defaults); absolute against the current folder, ending in '/'.
String ParsePathInfo(const String& Info, bool& Recursive, Word& MinLevel, Word& MaxLevel);

// Inclusive bounds; 0 is no bound. A bound with no fraction is a date, one
// with no whole days a time of day, any other a full date and time.
bool IsDateTimeInRange(TDateTime Value, TDateTime Before, TDateTime After);

// ---- Criteria ----------------------------------------------------------------

class TCustomCriteria : public TObject {
 public:
  virtual void Clear() = 0;
};

// One folder to search.
class TTargetPath {
 public:
  TTargetPath();
  String Folder;
  TStringList& FileMasks() { return *fFileMasks; }
  const TStringList& FileMasks() const { return *fFileMasks; }
  bool Recursive = false;
  Word MinLevel = 0;
  Word MaxLevel = 0;

 private:
  std::unique_ptr<TStringList> fFileMasks;
};

class TTargetPaths {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TTargetPath* GetItems(int Index) const { return fItems.at(static_cast<size_t>(Index)).get(); }
  // The first target for Folder (ASCII letters compared without case), or nullptr.
  TTargetPath* Find(const String& Folder) const;
  TTargetPath* AddFolderAndMasks(const String& FolderInfo, const TStringList* FileMasks, bool Recursive,
                                 Word MinLevel, Word MaxLevel);
  // PathInfo's last component is the mask; a trailing '/' leaves "*.*".
  TTargetPath* AddPath(const String& PathInfo, bool Recursive, Word MinLevel, Word MaxLevel);

 private:
  TTargetPath* FindOrAdd(const String& Folder, bool Recursive, Word MinLevel, Word MaxLevel);
  std::vector<std::unique_ptr<TTargetPath>> fItems;
};

class TFileCriteria : public TCustomCriteria {
 public:
  TFileCriteria();
  ~TFileCriteria() override;

  const String& FileName() const { return fFileName; }
  void SetFileName(const String& Value);
  const String& Location() const { return fLocation; }
  void SetLocation(const String& Value);
  // Every edit of these lines rebuilds the targets at the next use.
  TStringList& Paths() { return *fPaths; }
  void SetPaths(const TStringList& Value);
  bool Subfolders() const { return fSubfolders; }
  void SetSubfolders(bool Value);
  Word MinLevel() const { return fMinLevel; }
  void SetMinLevel(Word Value);
  Word MaxLevel() const { return fMaxLevel; }
  void SetMaxLevel(Word Value);
  TStringList& Filters() { return *fFilters; }
  void SetFilters(const TStringList& Value);

  void InvalidateTargetPaths();
  TTargetPaths& BuildTargetPaths();
  // The filter lines against Folder + FileName.
  bool Matches(const String& Folder, const String& FileName) const;

  void Clear() override;
  void Assign(const TFileCriteria& Source);

 private:
  String fFileName;
  String fLocation;
  std::unique_ptr<TStringList> fPaths;
  bool fSubfolders = true;
  Word fMinLevel = 0;
  Word fMaxLevel = 0;
  std::unique_ptr<TStringList> fFilters;
  std::unique_ptr<TTargetPaths> fTargetPaths;
};

enum TFileAttributeStatus : uint8_t { fsIgnore, fsSet, fsUnset, fsAnySet, fsAnyUnset };

class TAttributesCriteria : public TCustomCriteria {
 public:
  // Index is the attribute's bit number plus one.
  TFileAttributeStatus GetAttributeStatus(int Index) const;
  void SetAttributeStatus(int Index, TFileAttributeStatus Status);

  TFileAttributeStatus Readonly() const { return GetAttributeStatus(1); }
  void SetReadonly(TFileAttributeStatus S) { SetAttributeStatus(1, S); }
  TFileAttributeStatus Hidden() const { return GetAttributeStatus(2); }
  void SetHidden(TFileAttributeStatus S) { SetAttributeStatus(2, S); }
  TFileAttributeStatus System() const { return GetAttributeStatus(3); }
  void SetSystem(TFileAttributeStatus S) { SetAttributeStatus(3, S); }
  TFileAttributeStatus Directory() const { return GetAttributeStatus(5); }
  void SetDirectory(TFileAttributeStatus S) { SetAttributeStatus(5, S); }
  TFileAttributeStatus Archive() const { return GetAttributeStatus(6); }
  void SetArchive(TFileAttributeStatus S) { SetAttributeStatus(6, S); }
  TFileAttributeStatus Device() const { return GetAttributeStatus(7); }
  void SetDevice(TFileAttributeStatus S) { SetAttributeStatus(7, S); }
  TFileAttributeStatus Normal() const { return GetAttributeStatus(8); }
  void SetNormal(TFileAttributeStatus S) { SetAttributeStatus(8, S); }
  TFileAttributeStatus Temporary() const { return GetAttributeStatus(9); }
  void SetTemporary(TFileAttributeStatus S) { SetAttributeStatus(9, S); }
  TFileAttributeStatus SparseFile() const { return GetAttributeStatus(10); }
  void SetSparseFile(TFileAttributeStatus S) { SetAttributeStatus(10, S); }
  TFileAttributeStatus ReparsePoint() const { return GetAttributeStatus(11); }
  void SetReparsePoint(TFileAttributeStatus S) { SetAttributeStatus(11, S); }
  TFileAttributeStatus Compressed() const { return GetAttributeStatus(12); }
  void SetCompressed(TFileAttributeStatus S) { SetAttributeStatus(12, S); }
  TFileAttributeStatus Offline() const { return GetAttributeStatus(13); }
  void SetOffline(TFileAttributeStatus S) { SetAttributeStatus(13, S); }
  TFileAttributeStatus NotContentIndexed() const { return GetAttributeStatus(14); }
  void SetNotContentIndexed(TFileAttributeStatus S) { SetAttributeStatus(14, S); }
  TFileAttributeStatus Encrypted() const { return GetAttributeStatus(15); }
  void SetEncrypted(TFileAttributeStatus S) { SetAttributeStatus(15, S); }
  TFileAttributeStatus Virtual() const { return GetAttributeStatus(17); }
  void SetVirtual(TFileAttributeStatus S) { SetAttributeStatus(17, S); }

  bool Matches(uint32_t Attr) const;
  uint32_t OnAttributes() const { return fOnAttributes; }
  uint32_t OffAttributes() const { return fOffAttributes; }
  // Every bit any status names.
  uint32_t UsedAttributes() const { return fOnAttributes | fOffAttributes | fAnyOnAttributes | fAnyOffAttributes; }

  void Clear() override;
  void Assign(const TAttributesCriteria& Source);

 private:
  // Hidden, System and Directory must be clear on a new object.
  uint32_t fOnAttributes = 0;
  uint32_t fOffAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
  uint32_t fAnyOnAttributes = 0;
  uint32_t fAnyOffAttributes = 0;
};

class TDateTimeCriteria : public TCustomCriteria {
 public:
  TDateTime CreatedBefore = 0;
  TDateTime CreatedAfter = 0;
  TDateTime ModifiedBefore = 0;
  TDateTime ModifiedAfter = 0;
  TDateTime AccessedBefore = 0;
  TDateTime AccessedAfter = 0;

  // File times in UTC; the bounds are local times.
  bool Matches(TIEFileTime Created, TIEFileTime Modified, TIEFileTime Accessed) const;
  void Clear() override;
  void Assign(const TDateTimeCriteria& Source);
};

class TSizeCriteria : public TCustomCriteria {
 public:
  int64_t Min = 0;  // bytes, 0 no bound
  int64_t Max = 0;
  bool Matches(int64_t Size) const;
  void Clear() override;
  void Assign(const TSizeCriteria& Source);
};

// The phrase in the three forms the content search compares with.
struct TStringVariants {
  AnsiString Ansi;     // Windows-1252
  String Unicode;      // UTF-16
  AnsiString Utf8;     // the UTF-8 bytes of Unicode
};
TStringVariants MakeStringVariants(const String& Phrase);

enum TContentSearchOption : uint8_t { csoCaseSensitive = 1, csoWholeWord = 2 };
using TContentSearchOptions = uint8_t;  // a set of TContentSearchOption bits

class TContentCriteria : public TCustomCriteria {
 public:
  const String& Phrase() const { return fPhrase; }
  void SetPhrase(const String& Value);
  TContentSearchOptions Options = 0;

  // True for an empty phrase; otherwise whether the file holds it. A file
  // that cannot be opened or read does not match.
  bool Matches(const String& FileName) const;
  void Clear() override;
  void Assign(const TContentCriteria& Source);

 private:
  String fPhrase;
  TStringVariants fPhraseVariants;
};

// One directory entry as the walk sees it.
struct TFindData {
  uint32_t Attributes = 0;
  TIEFileTime CreationTime = 0;
  TIEFileTime LastAccessTime = 0;
  TIEFileTime LastWriteTime = 0;
  int64_t Size = 0;
  String Name;
  // Only what the folder's listing told is known (the kind, and the
  // attributes that follow from it and the name): size, times and mode are
  // not read yet.
  bool Unread = false;
};

class TSearchCriteria : public TCustomCriteria {
 public:
  TSearchCriteria();
  ~TSearchCriteria() override;
  TFileCriteria& Files() { return *fFiles; }
  const TFileCriteria& Files() const { return *fFiles; }
  void SetFiles(const TFileCriteria& V) { fFiles->Assign(V); }
  TAttributesCriteria& Attributes() { return *fAttributes; }
  const TAttributesCriteria& Attributes() const { return *fAttributes; }
  void SetAttributes(const TAttributesCriteria& V) { fAttributes->Assign(V); }
  TDateTimeCriteria& TimeStamp() { return *fTimeStamp; }
  const TDateTimeCriteria& TimeStamp() const { return *fTimeStamp; }
  void SetTimeStamp(const TDateTimeCriteria& V) { fTimeStamp->Assign(V); }
  TSizeCriteria& Size() { return *fSize; }
  const TSizeCriteria& Size() const { return *fSize; }
  void SetSize(const TSizeCriteria& V) { fSize->Assign(V); }
  TContentCriteria& Content() { return *fContent; }
  const TContentCriteria& Content() const { return *fContent; }
  void SetContent(const TContentCriteria& V) { fContent->Assign(V); }

  // Attributes, size, times, filters, then content; the name masks are the
  // finder's. Folder ends in '/'.
  bool Matches(const String& Folder, const TFindData& FindData) const;
  void Clear() override;
  void Assign(const TSearchCriteria& Source);

 private:
  std::unique_ptr<TFileCriteria> fFiles;
  std::unique_ptr<TAttributesCriteria> fAttributes;
  std::unique_ptr<TDateTimeCriteria> fTimeStamp;
  std::unique_ptr<TSizeCriteria> fSize;
  std::unique_ptr<TContentCriteria> fContent;
};

// ---- The finder ----------------------------------------------------------------

// One file a search reports: its folder and name, and its attributes, size
// and times. A search reads those last ones only where a criterion needs
// them; otherwise they are read from the file the first time one of them
// is asked for, and kept (a copy keeps what was read before it was made).
// A file gone by then gives size 0, no times (0) and the attributes its
// folder's listing told. One record is not asked from two threads at once.
struct TFileDetails {
 public:
  String Location;  // the folder, ending in '/'
  String Name;

  uint32_t Attributes() const;
  int64_t Size() const;
  TDateTime CreatedTime() const;  // local time, 0 when not known
  TDateTime ModifiedTime() const;
  TDateTime AccessedTime() const;

  // What a search that read the file found.
  void SetDetails(uint32_t Attributes, int64_t Size, TDateTime Created, TDateTime Modified, TDateTime Accessed);
  // A file not read yet: the attributes its listing told, and whether a
  // reading also asks for the compressed and encrypted flags.
  void SetUnread(uint32_t ListedAttributes, bool WantInodeFlags);

 private:
  void Read() const;
  mutable bool fUnread = false;
  bool fWantInodeFlags = false;
  mutable uint32_t fAttributes = 0;
  mutable int64_t fSize = 0;
  mutable TDateTime fCreated = 0, fModified = 0, fAccessed = 0;
};

// File times (UTC) as local date-times, the zone's offset kept between calls.
class TLocalTimes {
 public:
  TDateTime Of(TIEFileTime FileTime);

 private:
  int64_t fHour = -1;  // the hour since 1970 whose offset fOffset holds
  long fOffset = 0;
};

enum TFolderIgnore : uint8_t { fiNone, fiJustThis, fiJustSubfolders, fiThisAndSubfolders };

using TFileMatchEvent = std::function<void(TObject* Sender, const TFileDetails& FileInfo)>;
using TFolderChangeEvent = std::function<void(TObject* Sender, const String& Folder, TFolderIgnore& IgnoreFolder)>;
// A folder that could not be read: the walk goes on without it.
using TFolderErrorEvent = std::function<void(TObject* Sender, const String& Folder, const String& Message)>;

class TFindFile : public TObject {
 public:
  TFindFile();
  // Aborts a running search and waits for its worker.
  ~TFindFile() override;
  TFindFile(const TFindFile&) = delete;
  TFindFile& operator=(const TFindFile&) = delete;

  TSearchCriteria& Criteria() { return *fCriteria; }
  void SetCriteria(const TSearchCriteria& Value) { fCriteria->Assign(Value); }
  bool Threaded = false;
  // Symbolic links to folders are entered only when this is set; a folder
  // is never walked twice in one target, so a loop ends either way.
  bool FollowLinks = false;

  bool Aborted() const { return fAborted.load(); }
  bool Busy() const { return fBusy.load(); }
  Word CurrentLevel() const { return fCurrentLevel.load(); }

  // In a threaded search OnFolderChange, OnFileMatch and OnFolderError run
  // on the worker; OnSearchFinish comes through the event loop of the thread
  // that created the finder.
  TFileMatchEvent OnFileMatch;
  TFolderChangeEvent OnFolderChange;
  TFolderErrorEvent OnFolderError;
  TNotifyEvent OnSearchBegin;
  TNotifyEvent OnSearchFinish;

  // Does nothing while busy.
  void Execute();
  void Abort();

 protected:
  virtual void NotifySearchBegin();
  virtual void NotifySearchFinish();
  virtual TFolderIgnore NotifyFolderChange(const String& Folder);
  virtual void NotifyFileMatch(const String& Folder, const TFindData& Entry);
  virtual bool AcceptFile(const String& Folder, const TFindData& Entry);

 private:
  struct Walk;
  void PrepareSearch();
  void FinishSearch();
  void SearchTargets();
  // QuietIfGone: a folder that is gone when it is opened is skipped without an error.
  // ParentFd, when not -1: the open folder that holds this one as RawName.
  void ScanFolder(Walk& W, const String& Folder, bool QuietIfGone, int ParentFd = -1, const char* RawName = nullptr);
  void ReportFolderError(const String& Folder, int Error);

  std::unique_ptr<TSearchCriteria> fCriteria;
  std::atomic<bool> fAborted{false};
  std::atomic<bool> fBusy{false};
  std::atomic<Word> fCurrentLevel{0};
  bool fDestroying = false;
  std::unique_ptr<QObject> fThreadWnd;  // receives the worker's finish in the creating thread
  std::unique_ptr<TSearchCriteria> ActiveCriteria;
  TLocalTimes fLocalTimes;  // of the search that runs
  TTargetPath* ActiveTarget = nullptr;
  uint32_t SubfolderOffAttrs = 0;
  bool fWantInodeFlags = false;  // of the search that runs
  bool fNeedDetails = false;     // its criteria ask for sizes, times or the mode
  std::thread SearchThread;
};
