#include "suite/suite_helpers.h"

#include "platform/os/file_info.h"
#include "platform/rtl/sysutils.h"
#include "suite/suite_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimeZone>
#include <QWidget>

#include <cmath>
#include <unistd.h>

String GetDelimitedField(const String& Text, QChar Delimiter, int32_t N) {
  if (N < 2 || Text.isEmpty()) return String();
  qsizetype start = 0;  // just after the (N-2)-th delimiter
  for (int32_t found = 0; found < N - 2; ++found) {
    const qsizetype at = Text.indexOf(Delimiter, start);
    if (at < 0) return String();
    start = at + 1;
  }
  const qsizetype end = Text.indexOf(Delimiter, start);
  if (end < 0) return String();
  return Text.mid(start, end - start);
}

String ReplaceAll(const String& Text, const String& Search, const String& Replacement) {
  if (Search.isEmpty()) return Text;
  String result = Text;
  // Restarting from the start finds text that a replacement brought into
  // being. A replacement holding the token would be found forever, and some
  // others keep making new occurrences too; past a bound set by the text's
  // size the rest is replaced in one left-to-right pass, which always ends.
  const bool selfContaining = Replacement.contains(Search);
  const qsizetype maxSteps = selfContaining ? 0 : 4096 + 16 * Text.size();
  qsizetype steps = 0;
  qsizetype at = result.indexOf(Search);
  while (at >= 0 && steps < maxSteps) {
    result.replace(at, Search.size(), Replacement);
    at = result.indexOf(Search);
    ++steps;
  }
  if (at >= 0) result.replace(Search, Replacement);
  return result;
}

String FileNameWithoutExt(const String& Path) {
  const String name = ExtractFileName(Path);
  const String ext = ExtractFileExt(Path);
  if (ext.isEmpty()) return name;
  String result = name;
  const qsizetype at = result.indexOf(ext);
  if (at >= 0) result.remove(at, ext.size());
  return result;
}

bool DeleteFolder(const String& Folder) {
  const QFileInfo info(Folder);
  if (info.isSymLink()) return QFile::remove(Folder);  // the link goes, never what it points at
  if (!info.isDir()) return false;
  QDir(Folder).removeRecursively();
  return !QFileInfo::exists(Folder);
}

String GetSpecialFolderPath(int32_t Folder, bool Create) {
  const auto standard = [Create](QStandardPaths::StandardLocation Location) {
    String path = QStandardPaths::writableLocation(Location);
    if (Create && !path.isEmpty()) QDir().mkpath(path);
    return path;
  };
  switch (Folder) {
    case CSIDL_APPDATA: return GetAppDataFolder(Create);
    case CSIDL_LOCAL_APPDATA: return GetLocalAppDataFolder(Create);
    case CSIDL_PERSONAL: return standard(QStandardPaths::DocumentsLocation);
    case CSIDL_MYMUSIC: return standard(QStandardPaths::MusicLocation);
    case CSIDL_MYVIDEO: return standard(QStandardPaths::MoviesLocation);
    case CSIDL_DESKTOPDIRECTORY: return standard(QStandardPaths::DesktopLocation);
    case CSIDL_MYPICTURES: return standard(QStandardPaths::PicturesLocation);
    default: return String();
  }
}

bool GetSuiteFileTimes(const String& Path, TDateTime& Creation, TDateTime& LastAccess, TDateTime& LastWrite) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  TFileTimes times;
  if (!GetFileTimes(Path, times)) return false;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const int standardOffset = QTimeZone::systemTimeZone().standardTimeOffset(now);
  const auto convert = [standardOffset](const QDateTime& Value, TDateTime& Out) {
    if (!Value.isValid()) return;  // keeps its previous value
    const QDateTime shifted = Value.toUTC().addSecs(standardOffset);
    Out = double(QDate(1899, 12, 30).daysTo(shifted.date())) + double(shifted.time().msecsSinceStartOfDay()) / 86400000.0;
  };
  convert(times.Created, Creation);
  convert(times.Accessed, LastAccess);
  convert(times.Modified, LastWrite);
  return true;
}

String GetFileSizeText(const String& Path) {
  const QFileInfo info(ExpandFileName(Path));
  if (!info.exists()) return QStringLiteral("-1");
  return String::number(info.size());
}

int64_t RoundUpToKilobytes(int64_t Bytes) { return Bytes / 1024 + ((Bytes & 0x3FF) != 0 ? 1 : 0); }

String FormatByteSize(int64_t Bytes, TSizeFormatType Unit, int32_t Decimals) {
  static const char* const unitTexts[] = {"bytes", "KB", "MB", "GB"};
  double value = 0;
  int unit = Unit;
  switch (Unit) {
    case sfByte: value = double(Bytes); break;
    case sfKB: value = double(RoundUpToKilobytes(Bytes)); break;
    case sfMB: value = double(RoundUpToKilobytes(Bytes)) / 1024.0; break;
    case sfGB: value = double(RoundUpToKilobytes(Bytes)) / 1048576.0; break;
    case sfAuto:
      value = double(RoundUpToKilobytes(Bytes));
      unit = sfKB;
      while (value > 1024.0 && unit < sfGB) {
        value /= 1024.0;
        ++unit;
      }
      break;
  }
  if (unit <= sfKB) Decimals = 0;
  if (Decimals < 0) Decimals = 0;
  return Format(QStringLiteral("%.") + String::number(Decimals) + QStringLiteral("n ") + QString::fromLatin1(unitTexts[unit]),
                {value});
}

String FormatExposureTime(double Seconds) {
  if (Seconds == 0 || Seconds >= 1) return FloatToStr(Seconds);
  const String candidate = QStringLiteral("1/") + String::number(int64_t(std::nearbyint(1.0 / Seconds)));
  if (candidate == QStringLiteral("1/0")) return FloatToStrF(Seconds, ffFixed, 15, 2);
  static const char* const table[][2] = {{"0.1", "1/10"}, {"0.2", "1/5"},  {"0.3", "3/10"},
                                         {"0.4", "4/10"}, {"0.5", "1/2"},  {"0.6", "6/10"},
                                         {"0.7", "7/10"}, {"0.8", "8/10"}, {"0.9", "9/10"}};
  const String text = Trim(FloatToStr(Seconds));
  for (const auto& row : table)
    if (text == QString::fromLatin1(row[0])) return QString::fromLatin1(row[1]);
  return candidate;
}

String FormatShutterSpeed(double Value) {
  if (Value < 0) return FloatToStrF(std::fabs(Value), ffFixed, 15, 2);
  return QStringLiteral("1/") + String::number(int64_t(std::nearbyint(std::pow(2.0, Value))));
}

namespace {

// The configuration folder of the process whose /proc folder is ProcDir, as
// GetAppDataFolder finds ours; empty when its environment cannot be read.
String ConfigFolderOf(const String& ProcDir) {
  QFile f(ProcDir + QStringLiteral("/environ"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray xdg, home;
  for (const QByteArray& entry : f.readAll().split('\0')) {
    if (entry.startsWith("XDG_CONFIG_HOME=")) xdg = entry.mid(16);
    else if (entry.startsWith("HOME=")) home = entry.mid(5);
  }
  String path = QString::fromLocal8Bit(xdg);
  if (path.isEmpty() || !QDir::isAbsolutePath(path))
    path = (home.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(home)) + QStringLiteral("/.config");
  return QDir::cleanPath(path);
}

}  // namespace

bool IsProcessRunning(const String& ExecutableName) {
  const String ours = GetAppDataFolder(false);
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    bool numeric = false;
    it.fileName().toLongLong(&numeric);
    if (!numeric) continue;
    // Unreadable for processes of other users: those are no instance of ours.
    String target = QFile::symLinkTarget(it.filePath() + QStringLiteral("/exe"));
    if (target.isEmpty()) continue;
    // An executable replaced while it runs (an update) reads "path (deleted)".
    static const String deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) target.chop(deleted.size());
    if (QFileInfo(target).fileName() == ExecutableName && ConfigFolderOf(it.filePath()) == ours) return true;
  }
  return false;
}

int32_t SystemMonitorCount() { return int32_t(QGuiApplication::screens().size()); }

int32_t AbsDifference(int32_t A, int32_t B) { return int32_t(std::llabs(int64_t(A) - int64_t(B))); }

bool MoveWindowToMonitor(QWidget* Window, uint8_t Index, bool Centre, bool Clamp, bool FullArea) {
  if (!Window) return false;
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return false;
  QScreen* target = Index < screens.size() ? screens[Index] : QGuiApplication::primaryScreen();
  if (!target) return false;
  const QRect w = Window->frameGeometry();
  QScreen* current = Window->screen();
  const QRect c = current ? current->geometry() : target->geometry();
  const QRect t = target->geometry();
  int left = w.left(), top = w.top(), width = w.width(), height = w.height();
  if (FullArea) {
    left = t.left();
    top = t.top();
    width = t.width();
    height = t.height();
  } else if (Centre) {
    left = t.left() + (t.width() - width) / 2;
    top = t.top() + (t.height() - height) / 2;
  } else if (current != target) {
    left = t.left() + std::abs(c.left() - w.left());
    top = t.top() + std::abs(c.top() - w.top());
  }
  if (Clamp && !FullArea) {
    if (height >= t.height()) height = t.height();
    if (width >= t.width()) width = t.width();
    if (top < t.top()) top = t.top();
    else if (top + height > t.top() + t.height()) top = t.top() + t.height() - height;
    if (left < t.left()) left = t.left();
    else if (left + width > t.left() + t.width()) left = t.left() + t.width() - width;
  }
  Window->move(left, top);
  Window->resize(width - (w.width() - Window->width()), height - (w.height() - Window->height()));
  return true;
}
