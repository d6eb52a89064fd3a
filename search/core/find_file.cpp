#include "search/core/find_file.h"

#include "platform/rtl/code_page.h"
#include "platform/rtl/sysutils.h"
#include "search/core/content_search.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// ---- Tables -------------------------------------------------------------------

namespace {

struct AnsiTables {
  uint8_t Identity[256];
  uint8_t Lower[256];
  bool Delimiter[256];
  AnsiTables() {
    for (int b = 0; b < 256; ++b) {
      Identity[b] = uint8_t(b);
      const QChar ch(AnsiCharToUnicode(uint8_t(b)));
      const int lower = UnicodeToAnsiChar(ch.toLower().unicode());
      Lower[b] = lower < 0 ? uint8_t(b) : uint8_t(lower);
      Delimiter[b] = !ch.isLetterOrNumber();
    }
  }
};

struct WideTables {
  std::array<char16_t, 65536> Identity;
  std::array<char16_t, 65536> Lower;
  std::array<bool, 65536> Delimiter;
  WideTables() {
    for (uint32_t u = 0; u < 65536; ++u) {
      const QChar ch{char16_t(u)};
      Identity[u] = char16_t(u);
      Lower[u] = ch.isSurrogate() ? char16_t(u) : ch.toLower().unicode();
      Delimiter[u] = !ch.isLetterOrNumber();
    }
  }
};

const AnsiTables& Ansi() {
  static const AnsiTables t;
  return t;
}
const WideTables& Wide() {
  static const WideTables t;
  return t;
}

// Built when the library loads, so worker threads only ever read them.
[[maybe_unused]] const bool kTablesBuilt = (Ansi(), Wide(), true);

}  // namespace

const uint8_t* AnsiIdentityTable() { return Ansi().Identity; }
const uint8_t* AnsiLowerCaseTable() { return Ansi().Lower; }
const bool* AnsiDelimiterTable() { return Ansi().Delimiter; }
const char16_t* WideIdentityTable() { return Wide().Identity.data(); }
const char16_t* WideLowerCaseTable() { return Wide().Lower.data(); }
const bool* WideDelimiterTable() { return Wide().Delimiter.data(); }

// ---- Wildcards ------------------------------------------------------------------

namespace {

// The matcher over units of any width, each folded through Lower before
// comparing. Backtracking to the last star instead of recursing at every
// star keeps a mask like "*a*a*a*b" linear per star; the answers are those
// of trying every position for the character after each star.
template <class Unit, class Fold>
bool MatchWildcards(const Unit* t, qsizetype tn, const Unit* m, qsizetype mn, const Fold& lower) {
  qsizetype ti = 0, mi = 0;
  qsizetype starMask = -1, starText = 0;
  auto restIsWild = [&](qsizetype from) {
    for (qsizetype k = from; k < mn; ++k)
      if (m[k] != Unit('*') && m[k] != Unit('?')) return false;
    return true;
  };
  for (;;) {
    if (mi < mn && m[mi] == Unit('*')) {
      while (mi < mn && (m[mi] == Unit('*') || m[mi] == Unit('?'))) ++mi;
      if (mi == mn) return true;
      starMask = mi;
      starText = ti;
      // The character after the star must be found at or after ti.
      while (starText < tn && lower(t[starText]) != lower(m[mi])) ++starText;
      if (starText == tn) return false;
      ti = starText + 1;
      ++mi;
      continue;
    }
    if (ti == tn) {
      if (restIsWild(mi)) return true;
    } else if (mi < mn && (m[mi] == Unit('?') || lower(m[mi]) == lower(t[ti]))) {
      ++ti;
      ++mi;
      continue;
    }
    // A mismatch, or text left over: let the last star take one more character.
    if (starMask < 0) return false;
    ++starText;
    while (starText < tn && lower(t[starText]) != lower(m[starMask])) ++starText;
    if (starText >= tn) return false;
    ti = starText + 1;
    mi = starMask + 1;
  }
}

}  // namespace

bool WildcardMatch(const String& Text, const String& Mask) {
  const char16_t* lower = WideLowerCaseTable();
  return MatchWildcards(reinterpret_cast<const char16_t*>(Text.utf16()), Text.size(),
                        reinterpret_cast<const char16_t*>(Mask.utf16()), Mask.size(),
                        [lower](char16_t u) { return lower[u]; });
}

// ---- Parsing helpers -------------------------------------------------------------

std::unique_ptr<TStringList> SplitUniqueList(const String& Text, QChar Delimiter) {
  auto list = std::make_unique<TStringList>();
  QStringList seen;
  for (const String& raw : Text.split(Delimiter)) {
    const String piece = Trim(raw);
    if (piece.isEmpty()) continue;
    bool duplicate = false;
    for (const String& s : seen)
      if (s.compare(piece, Qt::CaseInsensitive) == 0) duplicate = true;
    if (duplicate) continue;
    seen << piece;
    list->Add(piece);
  }
  return list;
}

namespace {

bool ParseLevel(const String& Text, Word& Level) {
  bool ok = false;
  const qlonglong v = Trim(Text).toLongLong(&ok);
  if (!ok) return false;
  Level = Word(uint64_t(v) & 0xFFFFu);  // levels keep their low 16 bits
  return true;
}

}  // namespace

String ParsePathInfo(const String& Info, bool& Recursive, Word& MinLevel, Word& MaxLevel) {
  String rest = Info;
  const qsizetype gt = Info.indexOf(u'>');
  if (gt >= 0) {
    rest = Info.mid(gt + 1);
    Recursive = true;
    if (gt > 0) {
      const String range = Trim(Info.left(gt));
      const qsizetype dash = range.indexOf(u'-');
      if (dash >= 0) {
        ParseLevel(range.left(dash), MinLevel);
        ParseLevel(range.mid(dash + 1), MaxLevel);
      } else {
        MinLevel = 0;
        ParseLevel(range, MaxLevel);
      }
    }
  } else {
    const qsizetype lt = Info.indexOf(u'<');
    if (lt >= 0) {
      rest = Info.mid(lt + 1);
      Recursive = false;
    }
  }
  rest = Trim(rest);
  if (rest.isEmpty()) return String();
  String folder = ExpandFileName(rest);
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

bool IsDateTimeInRange(TDateTime Value, TDateTime Before, TDateTime After) {
  auto days = [](TDateTime x) { return std::trunc(x); };
  auto time = [](TDateTime x) { return x - std::trunc(x); };
  auto test = [&](TDateTime bound, auto cmp) {
    if (bound == 0) return true;
    if (time(bound) == 0) return cmp(days(Value), bound);
    if (days(bound) == 0) return cmp(std::fabs(time(Value)), bound);
    return cmp(Value, bound);
  };
  return test(Before, [](double a, double b) { return a <= b; }) &&
         test(After, [](double a, double b) { return a >= b; });
}

// ---- Targets ----------------------------------------------------------------------

TTargetPath::TTargetPath() : fFileMasks(std::make_unique<TStringList>()) {}

TTargetPath* TTargetPaths::Find(const String& Folder) const {
  for (const auto& item : fItems)
    if (CompareText(item->Folder, Folder) == 0) return item.get();
  return nullptr;
}

TTargetPath* TTargetPaths::FindOrAdd(const String& Folder, bool Recursive, Word MinLevel, Word MaxLevel) {
  TTargetPath* item = Find(Folder);
  if (item == nullptr) {
    fItems.push_back(std::make_unique<TTargetPath>());
    item = fItems.back().get();
  }
  // A folder named again takes the recursion and levels of its latest entry.
  item->Folder = Folder;
  item->Recursive = Recursive;
  item->MinLevel = MinLevel;
  item->MaxLevel = MaxLevel;
  return item;
}

TTargetPath* TTargetPaths::AddFolderAndMasks(const String& FolderInfo, const TStringList* FileMasks, bool Recursive,
                                             Word MinLevel, Word MaxLevel) {
  const String folder = ParsePathInfo(FolderInfo, Recursive, MinLevel, MaxLevel);
  if (folder.isEmpty()) return nullptr;
  TTargetPath* item = FindOrAdd(folder, Recursive, MinLevel, MaxLevel);
  if (FileMasks == nullptr || FileMasks->Count() == 0)
    item->FileMasks().Add(QStringLiteral("*.*"));
  else
    item->FileMasks().AddStrings(*FileMasks);
  return item;
}

TTargetPath* TTargetPaths::AddPath(const String& PathInfo, bool Recursive, Word MinLevel, Word MaxLevel) {
  // ':' is an ordinary character in names here, so only '/' ends the folder.
  const qsizetype cut = PathInfo.lastIndexOf(u'/');
  const String folderPart = cut < 0 ? String() : PathInfo.left(cut + 1);
  const String name = Trim(cut < 0 ? PathInfo : PathInfo.mid(cut + 1));
  const String folder = ParsePathInfo(folderPart.isEmpty() ? String(u'.') : folderPart, Recursive, MinLevel, MaxLevel);
  if (folder.isEmpty()) return nullptr;
  TTargetPath* item = FindOrAdd(folder, Recursive, MinLevel, MaxLevel);
  item->FileMasks().Add(name.isEmpty() ? QStringLiteral("*.*") : name);
  return item;
}

// ---- File criteria ---------------------------------------------------------------------

TFileCriteria::TFileCriteria() : fPaths(std::make_unique<TStringList>()), fFilters(std::make_unique<TStringList>()) {
  fPaths->OnChange = [this](TObject*) { InvalidateTargetPaths(); };
}

TFileCriteria::~TFileCriteria() { fPaths->OnChange = nullptr; }

void TFileCriteria::SetFileName(const String& Value) {
  if (Value == fFileName) return;
  fFileName = Value;
  InvalidateTargetPaths();
}
void TFileCriteria::SetLocation(const String& Value) {
  if (Value == fLocation) return;
  fLocation = Value;
  InvalidateTargetPaths();
}
void TFileCriteria::SetPaths(const TStringList& Value) {
  fPaths->Assign(Value);
  InvalidateTargetPaths();
}
void TFileCriteria::SetSubfolders(bool Value) {
  if (Value == fSubfolders) return;
  fSubfolders = Value;
  InvalidateTargetPaths();
}
void TFileCriteria::SetMinLevel(Word Value) {
  if (Value == fMinLevel) return;
  fMinLevel = Value;
  InvalidateTargetPaths();
}
void TFileCriteria::SetMaxLevel(Word Value) {
  if (Value == fMaxLevel) return;
  fMaxLevel = Value;
  InvalidateTargetPaths();
}
void TFileCriteria::SetFilters(const TStringList& Value) { fFilters->Assign(Value); }

void TFileCriteria::InvalidateTargetPaths() { fTargetPaths.reset(); }

TTargetPaths& TFileCriteria::BuildTargetPaths() {
  if (fTargetPaths) return *fTargetPaths;
  auto targets = std::make_unique<TTargetPaths>();
  std::unique_ptr<TStringList> masks = SplitUniqueList(fFileName, u';');
  if (masks->Count() == 0) masks->Add(QStringLiteral("*.*"));
  std::unique_ptr<TStringList> locations = SplitUniqueList(fLocation, u';');
  for (int i = 0; i < locations->Count(); ++i)
    targets->AddFolderAndMasks(locations->Get(i), masks.get(), fSubfolders, fMinLevel, fMaxLevel);
  for (int i = 0; i < fPaths->Count(); ++i) {
    const String line = Trim(fPaths->Get(i));
    if (!line.isEmpty()) targets->AddPath(line, fSubfolders, fMinLevel, fMaxLevel);
  }
  fTargetPaths = std::move(targets);
  return *fTargetPaths;
}

bool TFileCriteria::Matches(const String& Folder, const String& FileName) const {
  if (fFilters->Count() == 0) return true;
  String subject = Folder + FileName;
  if (!FileName.contains(u'.')) subject += u'.';
  for (int i = 0; i < fFilters->Count(); ++i) {
    const String line = fFilters->Get(i);
    if (line.startsWith(u'>')) {
      if (WildcardMatch(subject, line.mid(1))) return true;
    } else {
      const String mask = line.startsWith(u'<') ? line.mid(1) : line;
      if (WildcardMatch(subject, mask)) return false;
    }
  }
  return true;
}

void TFileCriteria::Clear() {
  SetFileName(String());
  SetLocation(String());
  fPaths->Clear();
  SetSubfolders(true);
  SetMinLevel(0);
  SetMaxLevel(0);
  fFilters->Clear();
}

void TFileCriteria::Assign(const TFileCriteria& Source) {
  if (&Source == this) return;
  SetFileName(Source.fFileName);
  SetLocation(Source.fLocation);
  SetPaths(*Source.fPaths);
  SetFilters(*Source.fFilters);
  SetSubfolders(Source.fSubfolders);
  SetMinLevel(Source.fMinLevel);
  SetMaxLevel(Source.fMaxLevel);
}

// ---- Attributes, times, sizes -----------------------------------------------------------

TFileAttributeStatus TAttributesCriteria::GetAttributeStatus(int Index) const {
  const uint32_t bit = 1u << (uint32_t(Index - 1) % 32u);
  if (fOnAttributes & bit) return fsSet;
  if (fOffAttributes & bit) return fsUnset;
  if (fAnyOnAttributes & bit) return fsAnySet;
  if (fAnyOffAttributes & bit) return fsAnyUnset;
  return fsIgnore;
}

void TAttributesCriteria::SetAttributeStatus(int Index, TFileAttributeStatus Status) {
  const uint32_t bit = 1u << (uint32_t(Index - 1) % 32u);
  fOnAttributes &= ~bit;
  fOffAttributes &= ~bit;
  fAnyOnAttributes &= ~bit;
  fAnyOffAttributes &= ~bit;
  switch (Status) {
    case fsSet: fOnAttributes |= bit; break;
    case fsUnset: fOffAttributes |= bit; break;
    case fsAnySet: fAnyOnAttributes |= bit; break;
    case fsAnyUnset: fAnyOffAttributes |= bit; break;
    default: break;
  }
}

bool TAttributesCriteria::Matches(uint32_t Attr) const {
  return (Attr & fOnAttributes) == fOnAttributes && (Attr & fOffAttributes) == 0 &&
         (fAnyOnAttributes == 0 || (Attr & fAnyOnAttributes) != 0) &&
         (fAnyOffAttributes == 0 || (~Attr & fAnyOffAttributes) != 0);
}

void TAttributesCriteria::Clear() { fOnAttributes = fOffAttributes = fAnyOnAttributes = fAnyOffAttributes = 0; }

void TAttributesCriteria::Assign(const TAttributesCriteria& Source) {
  fOnAttributes = Source.fOnAttributes;
  fOffAttributes = Source.fOffAttributes;
  fAnyOnAttributes = Source.fAnyOnAttributes;
  fAnyOffAttributes = Source.fAnyOffAttributes;
}

namespace {
TDateTime LocalDateTimeOf(TIEFileTime FileTime);
}  // namespace

bool TDateTimeCriteria::Matches(TIEFileTime Created, TIEFileTime Modified, TIEFileTime Accessed) const {
  const std::array<std::tuple<TIEFileTime, TDateTime, TDateTime>, 3> pairs{{
      {Created, CreatedBefore, CreatedAfter},
      {Modified, ModifiedBefore, ModifiedAfter},
      {Accessed, AccessedBefore, AccessedAfter},
  }};
  for (const auto& [time, before, after] : pairs) {
    if (before == 0 && after == 0) continue;
    if (!IsDateTimeInRange(LocalDateTimeOf(time), before, after)) return false;
  }
  return true;
}

void TDateTimeCriteria::Clear() { Assign(TDateTimeCriteria()); }

void TDateTimeCriteria::Assign(const TDateTimeCriteria& Source) {
  CreatedBefore = Source.CreatedBefore;
  CreatedAfter = Source.CreatedAfter;
  ModifiedBefore = Source.ModifiedBefore;
  ModifiedAfter = Source.ModifiedAfter;
  AccessedBefore = Source.AccessedBefore;
  AccessedAfter = Source.AccessedAfter;
}

bool TSizeCriteria::Matches(int64_t Size) const {
  if (Min != 0 && Size < Min) return false;
  return Max == 0 || Size <= Max;
}

void TSizeCriteria::Clear() { Min = Max = 0; }

void TSizeCriteria::Assign(const TSizeCriteria& Source) {
  Min = Source.Min;
  Max = Source.Max;
}

// ---- Content -------------------------------------------------------------------------------

TStringVariants MakeStringVariants(const String& Phrase) {
  TStringVariants v;
  v.Ansi = StringToAnsi(Phrase);
  v.Unicode = Phrase;
  const QByteArray utf8 = Phrase.toUtf8();
  v.Utf8.assign(utf8.constData(), size_t(utf8.size()));
  return v;
}

void TContentCriteria::SetPhrase(const String& Value) {
  if (Value == fPhrase) return;
  fPhrase = Value;
  fPhraseVariants = MakeStringVariants(Value);
}

bool TContentCriteria::Matches(const String& FileName) const {
  if (fPhrase.isEmpty()) return true;
  try {
    return FileContainsPhrase(FileName, fPhraseVariants, Options);
  } catch (const std::exception&) {
    return false;
  }
}

void TContentCriteria::Clear() {
  SetPhrase(String());
  Options = 0;
}

void TContentCriteria::Assign(const TContentCriteria& Source) {
  SetPhrase(Source.fPhrase);
  Options = Source.Options;
}

// ---- The aggregate ----------------------------------------------------------------------------

TSearchCriteria::TSearchCriteria()
    : fFiles(std::make_unique<TFileCriteria>()),
      fAttributes(std::make_unique<TAttributesCriteria>()),
      fTimeStamp(std::make_unique<TDateTimeCriteria>()),
      fSize(std::make_unique<TSizeCriteria>()),
      fContent(std::make_unique<TContentCriteria>()) {}

TSearchCriteria::~TSearchCriteria() {
  fFiles.reset();
  fAttributes.reset();
  fTimeStamp.reset();
  fSize.reset();
  fContent.reset();
}

bool TSearchCriteria::Matches(const String& Folder, const TFindData& FindData) const {
  return fAttributes->Matches(FindData.Attributes) && fSize->Matches(FindData.Size) &&
         fTimeStamp->Matches(FindData.CreationTime, FindData.LastWriteTime, FindData.LastAccessTime) &&
         fFiles->Matches(Folder, FindData.Name) &&
         (fContent->Phrase().isEmpty() || fContent->Matches(Folder + FindData.Name));
}

void TSearchCriteria::Clear() {
  fFiles->Clear();
  fAttributes->Clear();
  fTimeStamp->Clear();
  fSize->Clear();
  fContent->Clear();
}

void TSearchCriteria::Assign(const TSearchCriteria& Source) {
  if (&Source == this) return;
  fFiles->Assign(*Source.fFiles);
  fAttributes->Assign(*Source.fAttributes);
  fTimeStamp->Assign(*Source.fTimeStamp);
  fSize->Assign(*Source.fSize);
  fContent->Assign(*Source.fContent);
}

// ---- The walk ------------------------------------------------------------------------------------

namespace {

// The local date-time of a file time, through the C library's cached time
// zone: a walk converts three times for every file it reports, and a
// QDateTime conversion each time would cost more than the walk itself.
// Times before 1970 go through the general conversion.
TDateTime LocalDateTimeOf(TIEFileTime FileTime) {
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in file-time units
  if (FileTime < kUnixEpoch) return FileTimeToLocalDateTime(FileTime);
  const uint64_t sinceUnix = FileTime - kUnixEpoch;
  const time_t seconds = time_t(sinceUnix / 10000000u);
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) return FileTimeToLocalDateTime(FileTime);
  const int64_t localMs = (int64_t(seconds) + local.tm_gmtoff) * 1000 + int64_t(sinceUnix % 10000000u) / 10000;
  return double(localMs) / 86400000.0 + 25569.0;  // 25569: 1970-01-01 as a date-time
}

}  // namespace

// The zone's offset is kept per hour: files of one folder mostly share their
// hours, and a search converts three times for every file it reports. An
// hour whose first and last seconds have one offset is taken to keep it
// throughout (zones change their offsets months apart); any other hour is
// converted second by second.
TDateTime TLocalTimes::Of(TIEFileTime FileTime) {
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
  if (FileTime < kUnixEpoch) return LocalDateTimeOf(FileTime);
  const uint64_t sinceUnix = FileTime - kUnixEpoch;
  const int64_t seconds = int64_t(sinceUnix / 10000000u);
  const int64_t hour = seconds / 3600;
  if (hour != fHour) {
    const auto offsetAt = [](int64_t Seconds, long& Offset) {
      const time_t t = time_t(Seconds);
      struct tm local {};
      if (::localtime_r(&t, &local) == nullptr) return false;
      Offset = local.tm_gmtoff;
      return true;
    };
    long first = 0, last = 0;
    if (!offsetAt(hour * 3600, first) || !offsetAt(hour * 3600 + 3599, last) || first != last)
      return LocalDateTimeOf(FileTime);
    fHour = hour, fOffset = first;
  }
  const int64_t localMs = (seconds + fOffset) * 1000 + int64_t(sinceUnix % 10000000u) / 10000;
  return double(localMs) / 86400000.0 + 25569.0;
}

namespace {

TIEFileTime ToFileTime(const struct statx_timestamp& t) {
  constexpr int64_t kEpochDelta = 11644473600LL;  // 1601-01-01 to 1970-01-01 in seconds
  const int64_t seconds = t.tv_sec + kEpochDelta;
  if (seconds < 0) return 0;
  return TIEFileTime(seconds) * 10000000u + t.tv_nsec / 100u;
}

// A name mask of an enumeration, ready for the walk: "*.*" (or any mask
// ending in ".*") also takes names without a dot, as a folder listing always
// has. A mask of ASCII alone also matches a name of ASCII alone as its raw
// bytes, so the names a mask turns away are never decoded; a mask with any
// other character cannot, since some fold to ASCII (the Kelvin sign to 'k').
struct NameMask {
  String Mask;
  String Stem;  // without its ".*", when it ends so; otherwise empty
  std::string Bytes, StemBytes;
  bool Ascii = false;
  // "*" and then no wildcard, the usual "*.jpg": a test of the name's end.
  bool EndOnly = false;
};

bool IsAscii(const String& Text) {
  for (const QChar ch : Text)
    if (ch.unicode() >= 0x80) return false;
  return true;
}

bool IsAscii(const char* Text, size_t Length) {
  for (size_t i = 0; i < Length; ++i)
    if (static_cast<unsigned char>(Text[i]) >= 0x80) return false;
  return true;
}

class NameMasks {
 public:
  explicit NameMasks(const TStringList& Masks) {
    for (int i = 0; i < Masks.Count(); ++i) {
      NameMask m;
      m.Mask = Masks.Get(i);
      if (m.Mask.endsWith(QStringLiteral(".*"))) m.Stem = m.Mask.chopped(2);
      m.Ascii = IsAscii(m.Mask);
      if (m.Ascii) {
        m.Bytes = m.Mask.toStdString();
        m.StemBytes = m.Stem.toStdString();
        m.EndOnly = m.Bytes.size() > 1 && m.Bytes[0] == '*' && m.Bytes.find_first_of("*?", 1) == std::string::npos;
      }
      fAllAscii = fAllAscii && m.Ascii;
      fMasks.push_back(std::move(m));
    }
  }

  bool AllAscii() const { return fAllAscii; }

  bool Match(const String& Name) const {
    for (const NameMask& m : fMasks)
      if (WildcardMatch(Name, m.Mask) || (!m.Stem.isEmpty() && !Name.contains(u'.') && WildcardMatch(Name, m.Stem)))
        return true;
    return false;
  }

  // Name is ASCII alone and AllAscii() holds: the answer of Match on its
  // decoded form, from its bytes.
  bool MatchAscii(const char* Name, size_t Length) const {
    const char16_t* lower = WideLowerCaseTable();
    const auto fold = [lower](char c) { return lower[static_cast<unsigned char>(c)]; };
    const auto n = qsizetype(Length);
    for (const NameMask& m : fMasks) {
      if (m.EndOnly) {
        const size_t k = m.Bytes.size() - 1;
        bool same = Length >= k;
        for (size_t i = 0; same && i < k; ++i) same = fold(Name[Length - k + i]) == fold(m.Bytes[i + 1]);
        if (same) return true;
      } else if (MatchWildcards(Name, n, m.Bytes.data(), qsizetype(m.Bytes.size()), fold)) {
        return true;
      }
      if (!m.Stem.isEmpty() && std::memchr(Name, '.', Length) == nullptr &&
          MatchWildcards(Name, n, m.StemBytes.data(), qsizetype(m.StemBytes.size()), fold))
        return true;
    }
    return false;
  }

 private:
  std::vector<NameMask> fMasks;
  bool fAllAscii = true;
};

struct Entry {
  TFindData Data;
  dev_t Device = 0;
  ino_t Inode = 0;
  bool IsLink = false;
  bool IsFolder = false;  // a folder, or a link to one
  // Not read yet: what the listing told (its kind, and the attributes that
  // come from it and the name) is all Data holds.
  bool Pending = false;
  // Where the raw name (for the reading, and for opening a subfolder in
  // its parent) starts in the folder's names.
  size_t RawName = 0;
  bool Named = false;  // its name passes a mask, and its attributes may still pass
};

// Reads the compressed and encrypted flags; a file that will not open (a
// FIFO is never opened for this) keeps them clear.
uint32_t InodeFlagAttributes(int DirFd, const char* Name) {
  const int fd = ::openat(DirFd, Name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  long flags = 0;
  uint32_t attrs = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (flags & FS_COMPR_FL) attrs |= FILE_ATTRIBUTE_COMPRESSED;
    if (flags & FS_ENCRYPT_FL) attrs |= FILE_ATTRIBUTE_ENCRYPTED;
  }
  ::close(fd);
  return attrs;
}

// A file name as the system's encoding reads it; a name of ASCII alone,
// the usual one, without the general decoder.
String DecodeName(const char* Name, size_t Length) {
  if (!IsAscii(Name, Length)) return QFile::decodeName(QByteArray(Name, qsizetype(Length)));
  return QString::fromLatin1(Name, qsizetype(Length));
}

// The attribute bits that reading an entry may still add to what its
// listing told.
uint32_t UnreadAttributes(bool WantInodeFlags) {
  return FILE_ATTRIBUTE_READONLY | (WantInodeFlags ? FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED : 0);
}

// Whether some value of the bits Unread could still make Attributes pass Criteria.
bool MayPass(const TAttributesCriteria& Criteria, uint32_t Attributes, uint32_t Unread) {
  for (uint32_t sub = Unread;; sub = (sub - 1) & Unread) {
    if (Criteria.Matches(Attributes | sub)) return true;
    if (sub == 0) return false;
  }
}

// Reads Name (relative to DirFd, or a full path with AT_FDCWD) into Out:
// its identity, kind, size, times and the attributes its mode and inode
// flags give; the hidden bit and the name are the caller's.
bool StatEntry(int DirFd, const char* Name, bool WantInodeFlags, Entry& Out) {
  struct statx sx {};
  if (::statx(DirFd, Name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  Out.IsLink = S_ISLNK(sx.stx_mode);
  Out.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  Out.Inode = sx.stx_ino;
  if (Out.IsLink) {
    // A link stands for what it points to; a dangling link stays a link.
    struct statx target {};
    if (::statx(DirFd, Name, AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &target) == 0) {
      sx = target;
      Out.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
      Out.Inode = sx.stx_ino;
    }
  }
  uint32_t attrs = 0;
  Out.IsFolder = S_ISDIR(sx.stx_mode);
  if (Out.IsFolder) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if (Out.IsLink) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
  if ((sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  if (WantInodeFlags && !Out.IsLink && (S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode)))
    attrs |= InodeFlagAttributes(DirFd, Name);
  Out.Data.Attributes = attrs;
  Out.Data.Size = Out.IsFolder ? 0 : int64_t(sx.stx_size);
  Out.Data.LastWriteTime = ToFileTime(sx.stx_mtime);
  Out.Data.LastAccessTime = ToFileTime(sx.stx_atime);
  Out.Data.CreationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : Out.Data.LastWriteTime;
  return true;
}

bool ReadEntry(int DirFd, const char* Name, bool WantInodeFlags, Entry& Out) {
  Out.Pending = false;
  Out.Data.Unread = false;
  if (!StatEntry(DirFd, Name, WantInodeFlags, Out)) return false;
  if (Name[0] == '.') Out.Data.Attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (Out.Data.Name.isEmpty()) Out.Data.Name = DecodeName(Name, std::strlen(Name));
  return true;
}

// The entries of the open folder DirFd in the order the system lists them,
// read a buffer of them at a time; 0, or the error that ended the listing.
// "." and ".." are left out.
template <class OnEntry>
int ListFolder(int DirFd, std::vector<char>& Buffer, const OnEntry& On) {
  for (;;) {
    const long got = ::syscall(SYS_getdents64, DirFd, Buffer.data(), Buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Records of linux_dirent64: inode (8 bytes), offset (8), record length
    // (2), type (1), then the name and its zero.
    constexpr long kNameAt = 19;
    for (long at = 0; at < got;) {
      const char* record = Buffer.data() + at;
      uint16_t length = 0;
      if (got - at > kNameAt) std::memcpy(&length, record + 16, sizeof length);
      // Never from a sound file system: the listing ends rather than read past a record.
      if (length <= kNameAt || length > got - at) return EIO;
      at += length;
      const unsigned char type = static_cast<unsigned char>(record[18]);
      const char* name = record + kNameAt;
      const size_t nameLength = ::strnlen(name, size_t(length - kNameAt));
      if (nameLength == size_t(length - kNameAt)) return EIO;  // a name without its zero
      if ((nameLength == 1 && name[0] == '.') || (nameLength == 2 && name[0] == '.' && name[1] == '.')) continue;
      On(name, nameLength, type);
    }
  }
}

}  // namespace

struct TFindFile::Walk {
  // The folders this target has walked: a link loop or a folder reached twice ends here.
  std::set<std::pair<dev_t, ino_t>> Visited;
  // One listing buffer for every folder of the walk.
  std::vector<char> Listing = std::vector<char>(size_t(64) * 1024);
  // Files already reported in this search, by folder identity and name, so
  // that a folder named by two targets reports each file once.
  std::set<std::tuple<dev_t, ino_t, String>>* Reported = nullptr;
  dev_t Device = 0;
  ino_t Inode = 0;
  bool WantInodeFlags = false;
  const NameMasks* Masks = nullptr;  // the target's
  // The kept entries of a folder and their raw names, one pair per level
  // of the walk and reused from folder to folder, so a folder costs no
  // allocation of its own; a deque, so a deeper level never moves a
  // shallower one's.
  struct Kept {
    std::vector<Entry> Entries;
    std::string Names;
  };
  std::deque<Kept> Levels;
  Kept& KeptAt(Word Level) {
    while (Levels.size() < Level) Levels.emplace_back();
    Kept& k = Levels[Level - 1u];
    k.Entries.clear();
    k.Names.clear();
    return k;
  }
};

namespace {

// Receives the worker's finish in the thread that created the finder.
class FinishReceiver : public QObject {};

}  // namespace

TFindFile::TFindFile() : fCriteria(std::make_unique<TSearchCriteria>()), fThreadWnd(std::make_unique<FinishReceiver>()) {}

TFindFile::~TFindFile() {
  fDestroying = true;
  Abort();
  if (SearchThread.joinable()) {
    SearchThread.join();
    FinishSearch();
  }
}

void TFindFile::Execute() {
  if (fBusy.load()) return;
  PrepareSearch();
  if (!Threaded) {
    try {
      SearchTargets();
    } catch (...) {
      FinishSearch();
      throw;
    }
    FinishSearch();
    return;
  }
  try {
    SearchThread = std::thread([this] {
      try {
        SearchTargets();
      } catch (const std::exception& e) {
        qWarning("File search stopped: %s", e.what());
      } catch (...) {
        qWarning("File search stopped by an unknown error");
      }
      // Queued to the finder's own receiver, which lives in the creating
      // thread; the destructor joins first, so the receiver outlives this call.
      QMetaObject::invokeMethod(
          fThreadWnd.get(),
          [this] {
            if (fDestroying || !SearchThread.joinable()) return;
            SearchThread.join();
            FinishSearch();
          },
          Qt::QueuedConnection);
    });
  } catch (...) {
    FinishSearch();
    throw;
  }
}

void TFindFile::Abort() {
  if (fBusy.load()) fAborted.store(true);
}

void TFindFile::PrepareSearch() {
  fBusy.store(true);
  fAborted.store(false);
  ActiveCriteria = std::make_unique<TSearchCriteria>();
  ActiveCriteria->Assign(*fCriteria);
  fLocalTimes = TLocalTimes();  // the zone may have changed since the last search
  SubfolderOffAttrs = ActiveCriteria->Attributes().OffAttributes() & 0x15146u;
  NotifySearchBegin();
}

void TFindFile::FinishSearch() {
  ActiveCriteria.reset();
  ActiveTarget = nullptr;
  fBusy.store(false);
  NotifySearchFinish();
}

void TFindFile::SearchTargets() {
  TTargetPaths& targets = ActiveCriteria->Files().BuildTargetPaths();
  std::set<std::tuple<dev_t, ino_t, String>> reported;
  const TSearchCriteria& c = *ActiveCriteria;
  const bool wantFlags = (c.Attributes().UsedAttributes() & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED)) != 0;
  fWantInodeFlags = wantFlags;
  const TDateTimeCriteria& t = c.TimeStamp();
  fNeedDetails = c.Size().Min != 0 || c.Size().Max != 0 || t.CreatedBefore != 0 || t.CreatedAfter != 0 ||
                 t.ModifiedBefore != 0 || t.ModifiedAfter != 0 || t.AccessedBefore != 0 || t.AccessedAfter != 0 ||
                 (c.Attributes().UsedAttributes() & UnreadAttributes(wantFlags)) != 0;
  for (int i = 0; i < targets.Count() && !fAborted.load(); ++i) {
    fCurrentLevel.store(0);
    ActiveTarget = targets.GetItems(i);
    const NameMasks masks(ActiveTarget->FileMasks());
    Walk walk;
    walk.Masks = &masks;
    walk.Reported = targets.Count() > 1 ? &reported : nullptr;
    walk.WantInodeFlags = wantFlags;
    ScanFolder(walk, ActiveTarget->Folder, false);
  }
}

void TFindFile::ReportFolderError(const String& Folder, int Error) {
  if (!OnFolderError || fAborted.load()) return;
  const String message = QStringLiteral("Cannot read folder \"%1\": %2").arg(Folder, String::fromLocal8Bit(std::strerror(Error)));
  OnFolderError(this, Folder, message);
}

void TFindFile::ScanFolder(Walk& W, const String& Folder, bool QuietIfGone, int ParentFd, const char* RawName) {
  if (fAborted.load()) return;
  // A folder is opened by its name in its open parent, or else by its path,
  // without following a final link (unless links are followed, or it is the
  // target itself).
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (FollowLinks || W.Visited.empty() ? 0 : O_NOFOLLOW);
  const int dirFd =
      ParentFd >= 0 ? ::openat(ParentFd, RawName, flags) : ::open(QFile::encodeName(Folder).constData(), flags);
  if (dirFd < 0) {
    // A folder listed but not read, gone before it was opened, is skipped
    // as one gone before it was read would be.
    if (!(QuietIfGone && errno == ENOENT)) ReportFolderError(Folder, errno);
    return;
  }
  struct stat st {};
  if (::fstat(dirFd, &st) != 0 || !W.Visited.insert({st.st_dev, st.st_ino}).second) {
    ::close(dirFd);
    return;
  }
  struct CloseFolder {
    int Fd;
    ~CloseFolder() {
      if (Fd >= 0) ::close(Fd);
    }
  } closer{dirFd};

  const Word level = Word(fCurrentLevel.load() + 1);
  fCurrentLevel.store(level);
  struct LevelBack {
    std::atomic<Word>& Level;
    ~LevelBack() { Level.store(Word(Level.load() - 1)); }
  } levelBack{fCurrentLevel};

  const TFolderIgnore answer = NotifyFolderChange(Folder);
  if (answer == fiThisAndSubfolders || fAborted.load()) return;
  const TTargetPath& target = *ActiveTarget;
  const TAttributesCriteria& attributes = ActiveCriteria->Attributes();
  const uint32_t unread = UnreadAttributes(W.WantInodeFlags);
  const bool wantFiles = (answer == fiNone || answer == fiJustSubfolders) && level >= target.MinLevel;
  const bool wantFolders = target.Recursive && (answer == fiNone || answer == fiJustThis) &&
                           (target.MaxLevel == 0 || level < target.MaxLevel);
  // Only what the listing tells is known of an entry at first: a plain file
  // or folder is kept only when its name passes a mask and its attributes
  // may still pass, or when it is a folder the walk may enter; it is read
  // (its size, times and mode) when named, or when its inode flags decide
  // whether it is walked. Any other kind (a link stands for what it points
  // to) is read at once.
  Walk::Kept& kept = W.KeptAt(level);
  std::vector<Entry>& entries = kept.Entries;
  std::string& names = kept.Names;
  const NameMasks& masks = *W.Masks;
  const int readError = ListFolder(dirFd, W.Listing, [&](const char* Name, size_t Length, unsigned char Type) {
    Entry e;
    if (Type == DT_REG || Type == DT_DIR) {
      e.IsFolder = Type == DT_DIR;
      e.Data.Attributes = (e.IsFolder ? uint32_t(FILE_ATTRIBUTE_DIRECTORY) : 0u) |
                          (Name[0] == '.' ? uint32_t(FILE_ATTRIBUTE_HIDDEN) : 0u);
      const bool walked = e.IsFolder && wantFolders && (e.Data.Attributes & SubfolderOffAttrs) == 0;
      if (wantFiles && MayPass(attributes, e.Data.Attributes, unread)) {
        if (masks.AllAscii() && IsAscii(Name, Length)) {
          e.Named = masks.MatchAscii(Name, Length);
        } else {
          e.Data.Name = DecodeName(Name, Length);
          e.Named = masks.Match(e.Data.Name);
        }
      }
      if (!e.Named && !walked) return;
      e.Pending = true;
      e.RawName = names.size();
      names.append(Name, Length).push_back('\0');
      if (e.Data.Name.isEmpty()) e.Data.Name = DecodeName(Name, Length);
    } else {
      if (!ReadEntry(dirFd, Name, W.WantInodeFlags, e)) return;
      e.Named = wantFiles && masks.Match(e.Data.Name);
      e.RawName = names.size();
      names.append(Name, Length).push_back('\0');
    }
    entries.push_back(std::move(e));
  });
  if (readError != 0) ReportFolderError(Folder, readError);
  const auto read = [&](Entry& E) {
    return !E.Pending || ReadEntry(dirFd, names.c_str() + E.RawName, W.WantInodeFlags, E);
  };

  if (wantFiles) {
    for (Entry& e : entries) {
      if (fAborted.load()) return;
      if (!e.Named) continue;
      // A plain name match reports the file as listed: its size and times
      // are read when someone asks for them.
      if (fNeedDetails && !read(e)) continue;
      e.Data.Unread = e.Pending;
      if (!AcceptFile(Folder, e.Data)) continue;
      if (W.Reported != nullptr && !W.Reported->insert({st.st_dev, st.st_ino, e.Data.Name}).second) continue;
      NotifyFileMatch(Folder, e.Data);
    }
  }
  if (!wantFolders) return;
  // The inode flags a folder's walk depends on are read while the folder is open.
  const bool flagsDecide = (SubfolderOffAttrs & unread & ~FILE_ATTRIBUTE_READONLY) != 0;
  for (Entry& e : entries)
    if (e.Pending && e.IsFolder && flagsDecide && (e.Data.Attributes & SubfolderOffAttrs) == 0) read(e);
  // The folder stays open while its subfolders are walked, so that each is
  // opened by its name in it, not by a path the system walks from the top
  // again; past kOpenLevels levels it is closed first, and they are opened
  // by path, so that a deep tree cannot use up the process's descriptors.
  constexpr Word kOpenLevels = 128;
  const bool keepOpen = level < kOpenLevels;
  if (!keepOpen) {
    ::close(dirFd);
    closer.Fd = -1;
  }
  for (const Entry& e : entries) {
    if (fAborted.load()) return;
    if (!e.IsFolder || (e.Data.Attributes & SubfolderOffAttrs) != 0) continue;
    if (e.IsLink && !FollowLinks) continue;
    // A folder read has its identity known; one listed only is told apart
    // when it is opened.
    if (!e.Pending && W.Visited.count({e.Device, e.Inode}) != 0) continue;
    ScanFolder(W, Folder + e.Data.Name + u'/', e.Pending, keepOpen ? dirFd : -1, names.c_str() + e.RawName);
  }
}

bool TFindFile::AcceptFile(const String& Folder, const TFindData& Entry) {
  if (fAborted.load()) return false;
  return ActiveCriteria->Matches(Folder, Entry);
}

void TFindFile::NotifySearchBegin() {
  if (OnSearchBegin) OnSearchBegin(this);
}

void TFindFile::NotifySearchFinish() {
  if (OnSearchFinish && !fDestroying) OnSearchFinish(this);
}

TFolderIgnore TFindFile::NotifyFolderChange(const String& Folder) {
  TFolderIgnore ignore = fiNone;
  if (!fAborted.load() && OnFolderChange) OnFolderChange(this, Folder, ignore);
  return ignore;
}

void TFindFile::NotifyFileMatch(const String& Folder, const TFindData& Entry) {
  if (fAborted.load() || !OnFileMatch) return;
  TFileDetails info;
  info.Location = Folder;
  info.Name = Entry.Name;
  if (Entry.Unread)
    info.SetUnread(Entry.Attributes, fWantInodeFlags);
  else
    info.SetDetails(Entry.Attributes, Entry.Size, fLocalTimes.Of(Entry.CreationTime), fLocalTimes.Of(Entry.LastWriteTime),
                    fLocalTimes.Of(Entry.LastAccessTime));
  OnFileMatch(this, info);
}

// ---- A reported file's details ----------------------------------------------------------------

void TFileDetails::SetDetails(uint32_t Attributes, int64_t Size, TDateTime Created, TDateTime Modified,
                              TDateTime Accessed) {
  fUnread = false;
  fAttributes = Attributes;
  fSize = Size;
  fCreated = Created;
  fModified = Modified;
  fAccessed = Accessed;
}

void TFileDetails::SetUnread(uint32_t ListedAttributes, bool WantInodeFlags) {
  SetDetails(ListedAttributes, 0, 0, 0, 0);
  fUnread = true;
  fWantInodeFlags = WantInodeFlags;
}

void TFileDetails::Read() const {
  if (!fUnread) return;
  fUnread = false;
  Entry e;
  // Gone (or never readable): the listing's attributes, size 0 and no times.
  if (!StatEntry(AT_FDCWD, QFile::encodeName(Location + Name).constData(), fWantInodeFlags, e)) return;
  // The hidden bit follows from the name, which the reading does not see.
  fAttributes = e.Data.Attributes | (fAttributes & FILE_ATTRIBUTE_HIDDEN);
  fSize = e.Data.Size;
  fCreated = LocalDateTimeOf(e.Data.CreationTime);
  fModified = LocalDateTimeOf(e.Data.LastWriteTime);
  fAccessed = LocalDateTimeOf(e.Data.LastAccessTime);
}

uint32_t TFileDetails::Attributes() const {
  Read();
  return fAttributes;
}
int64_t TFileDetails::Size() const {
  Read();
  return fSize;
}
TDateTime TFileDetails::CreatedTime() const {
  Read();
  return fCreated;
}
TDateTime TFileDetails::ModifiedTime() const {
  Read();
  return fModified;
}
TDateTime TFileDetails::AccessedTime() const {
  Read();
  return fAccessed;
}
