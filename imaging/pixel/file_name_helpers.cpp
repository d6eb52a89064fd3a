// Extensions, filter lists, file existence and times, folder-view filters.
#include "imaging/pixel/file_name_helpers.h"

#include "imaging/pixel/settings_values.h"
#include "imaging/pixel/text_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <sys/stat.h>

#include <cmath>

namespace {

constexpr QChar kDelimiter = u'/';
// Milliseconds between 1601-01-01 (file times) and 1970-01-01 (Unix time).
constexpr int64_t kFileTimeEpochMs = 11644473600000LL;
constexpr int64_t kMsPerDay = 86400000LL;
// Days of 0001-01-01 and 9999-12-31 counted from 1899-12-30.
constexpr int64_t kMinDateDays = -693593;
constexpr int64_t kMaxDateDays = 2958465;

const QDate& DateTimeOrigin() {
  static const QDate origin(1899, 12, 30);
  return origin;
}

// Position of the first character of the file-name part.
qsizetype NameStart(const String& Path) { return Path.lastIndexOf(kDelimiter) + 1; }

// The extension with its dot, as written; empty when the name part has none.
String RawExtension(const String& FileName) {
  const qsizetype dot = FileName.lastIndexOf(u'.');
  if (dot < NameStart(FileName)) return String();
  return FileName.mid(dot);
}

TDateTime ToDateTime(const QDateTime& Local) {
  const int64_t days = DateTimeOrigin().daysTo(Local.date());
  const double time = double(Local.time().msecsSinceStartOfDay()) / double(kMsPerDay);
  // Before the origin the time of day counts away from zero, as TDateTime has it.
  return days >= 0 ? double(days) + time : double(days) - time;
}

TIEFileTime FileTimeOf(const QDateTime& When) {
  if (!When.isValid()) return 0;
  const int64_t ms = When.toMSecsSinceEpoch() + kFileTimeEpochMs;
  if (ms <= 0) return 0;
  return TIEFileTime(ms) * 10000u;
}

// The first directory entry that Path names; "*" and "?" in the name part
// match as in a folder listing.
bool FirstMatchingEntry(const String& Path, QFileInfo& Entry) {
  if (Path.isEmpty()) return false;
  const qsizetype start = NameStart(Path);
  const String name = Path.mid(start);
  if (name.contains(u'*') || name.contains(u'?')) {
    const String folder = start > 0 ? Path.left(start) : QStringLiteral(".");
    const QFileInfoList found =
        QDir(folder).entryInfoList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
    if (found.isEmpty()) return false;
    Entry = found.first();
    return true;
  }
  Entry = QFileInfo(Path);
  return Entry.exists() || Entry.isSymLink();
}

}  // namespace

String IncludeTrailingDelimiterSafe(const String& Path) {
  if (Path.isEmpty() || Path.endsWith(kDelimiter)) return Path;
  return Path + kDelimiter;
}

String ExtractFilePathW(const String& Path) { return Path.left(NameStart(Path)); }

String ExtractFileNameW(const String& Path) { return Path.mid(NameStart(Path)); }

String ExtractFileExtLower(const String& FileName, bool WithDot) {
  String ext = RawExtension(FileName).toLower();
  if (!WithDot && !ext.isEmpty()) ext.remove(0, 1);
  return ext;
}

String ExtractFileExtLowerW(const String& FileName, bool WithDot) { return ExtractFileExtLower(FileName, WithDot); }

AnsiString ExtractFileExtLowerAnsi(const AnsiString& FileName, bool WithDot) {
  const size_t slash = FileName.rfind('/');
  const size_t start = slash == AnsiString::npos ? 0 : slash + 1;
  const size_t dot = FileName.rfind('.');
  if (dot == AnsiString::npos || dot < start) return AnsiString();
  return AnsiLowerCaseStr(FileName.substr(WithDot ? dot : dot + 1));
}

bool FileExtIs(const String& FileName, const String& Ext) {
  return ExtractFileExtLower(FileName, true) == Ext.toLower();
}

bool ExtIsInFilterList(const String& Ext, const String& List) {
  String ext = Ext.toLower();
  if (!ext.startsWith(u'.')) ext.prepend(u'.');
  if (List == QLatin1String("*.*") || List == QLatin1String("*.*;")) return true;
  if (ext.size() < 2) return false;
  return (List + u';').toLower().contains(ext + u';');
}

bool FileIsInFilterList(const String& FileName, const String& List) {
  return ExtIsInFilterList(ExtractFileExtLower(FileName, true), List);
}

String FirstExtOfFilter(const String& Filter) {
  const qsizetype dot = Filter.indexOf(u'.');
  if (dot < 0) return String();
  const qsizetype semicolon = Filter.indexOf(u';', dot);
  return semicolon < 0 ? Filter.mid(dot) : Filter.mid(dot, semicolon - dot);
}

String ExtractDriveOrShare(const String& Path) {
  if (Path.size() >= 2 && Path[1] == u':') return Path.left(2);
  if (Path.startsWith(QLatin1String("\\\\"))) {
    const qsizetype afterServer = Path.indexOf(u'\\', 2);
    if (afterServer < 0) return Path;
    const qsizetype afterShare = Path.indexOf(u'\\', afterServer + 1);
    return afterShare < 0 ? Path : Path.left(afterShare);
  }
  return String();
}

String ExtractFileNameNoExt(const String& Path) {
  const String name = ExtractFileNameW(Path);
  const String ext = RawExtension(name);
  if (ext.isEmpty() || ext.size() == name.size()) return name;
  return name.left(name.size() - ext.size());
}

bool FileExistsEx(const String& FileName) {
  if (FileName.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(FileName);
  struct stat st;
  if (IEPixelSettings().UseDefaultFileExists()) {
    // The platform's test follows links.
    return ::stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  // The attribute query looks at the entry itself.
  return ::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileExistsExW(const String& FileName) { return FileExistsEx(FileName); }

TDateTime FileTimeToLocalDateTime(TIEFileTime FileTime) {
  if (FileTime == 0 || FileTime > TIEFileTime(INT64_MAX)) return 0;
  const int64_t ms = int64_t(FileTime / 10000u) - kFileTimeEpochMs;
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
  if (!local.isValid()) return 0;
  const int64_t days = DateTimeOrigin().daysTo(local.date());
  if (days < kMinDateDays || days > kMaxDateDays) return 0;
  return ToDateTime(local);
}

TIEFileTime LocalDateTimeToFileTime(TDateTime DateTime) {
  if (!std::isfinite(DateTime)) return 0;
  double wholeDays = std::trunc(DateTime);
  if (wholeDays < double(kMinDateDays) || wholeDays > double(kMaxDateDays)) return 0;
  int64_t ms = int64_t(std::nearbyint(std::fabs(DateTime - wholeDays) * double(kMsPerDay)));
  int64_t days = int64_t(wholeDays);
  if (ms >= kMsPerDay) {
    // Rounding reached midnight: the next day away from the origin.
    ms -= kMsPerDay;
    days += DateTime < 0 ? -1 : 1;
  }
  const QDateTime local(DateTimeOrigin().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
  return FileTimeOf(local);
}

int64_t GetFileSizeByName(const String& Path) {
  QFileInfo entry;
  if (!FirstMatchingEntry(Path, entry)) return 0;
  return entry.isDir() ? 0 : entry.size();
}

bool IsDirectoryByName(const String& Path) {
  QFileInfo entry;
  return FirstMatchingEntry(Path, entry) && entry.isDir();
}

bool GetFileSizeAndTimes(const String& Path, int64_t& Size, TDateTime& Created, TDateTime& Modified) {
  Size = 0;
  Created = 0;
  Modified = 0;
  QFileInfo entry;
  if (!FirstMatchingEntry(Path, entry)) return false;
  const int64_t size = entry.isDir() ? 0 : entry.size();
  const TDateTime modified = FileTimeToLocalDateTime(FileTimeOf(entry.lastModified()));
  if (modified == 0) return false;
  TDateTime created = FileTimeToLocalDateTime(FileTimeOf(entry.birthTime()));
  if (created == 0) created = modified;
  Size = size;
  Created = created;
  Modified = modified;
  return true;
}

void FolderFileTypesToOptions(TIEFolderFileTypes FileTypes, const String& FilterMask, bool& AllowUnknownFormats,
                              bool& IncludeVideoFiles, String& Mask) {
  AllowUnknownFormats = FileTypes == iefAllFiles || FileTypes == iefCustom;
  IncludeVideoFiles = FileTypes != iefAllImages;
  Mask.clear();
  if (FileTypes == iefCustom) {
    Mask = FilterMask;
    Mask.replace(u';', u',');
    Mask.remove(QLatin1String("*."));
    if (Mask == QLatin1String("*")) Mask.clear();
  }
}

void ParseFilenameFilter(const String& Filter, String& Pattern, int32_t& Kind) {
  Kind = iefkContains;
  Pattern = Filter == QLatin1String("*") ? String() : Filter.toUpper();
  if (Pattern.isEmpty()) return;
  const qsizetype n = Pattern.size();
  if (n >= 2 && Pattern.startsWith(u'"') && Pattern.endsWith(u'"')) {
    Kind = iefkWholeName;
    Pattern = Pattern.mid(1, n - 2);
  } else if (n >= 2 && Pattern.startsWith(u'*') && Pattern.endsWith(u'*')) {
    Kind = iefkContains;
    Pattern = Pattern.mid(1, n - 2);
  } else if (Pattern.endsWith(u'*')) {
    Kind = iefkBeginsWith;
    Pattern.chop(1);
  } else if (Pattern.startsWith(u'*')) {
    Kind = iefkEndsWith;
    Pattern.remove(0, 1);
  }
}

bool MatchFilenameFilter(const String& Name, const String& Pattern, int32_t Kind) {
  if (Pattern.isEmpty()) return true;
  const String upper = Name.toUpper();
  switch (Kind) {
    case iefkContains: return upper.contains(Pattern);
    case iefkBeginsWith: return upper.startsWith(Pattern);
    case iefkEndsWith: return upper.endsWith(Pattern);
    case iefkWholeName: return upper == Pattern.toUpper();
    default: return true;
  }
}

bool FilenameMatchesFilter(const String& Name, const String& Filter) {
  String pattern;
  int32_t kind;
  ParseFilenameFilter(Filter, pattern, kind);
  return MatchFilenameFilter(Name, pattern, kind);
}
