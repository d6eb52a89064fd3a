#include "velora/core/custom_show_entry.h"

#include "platform/rtl/sysutils.h"
#include "suite/favourites_file.h"
#include "suite/hand_over.h"

#include <QObject>

#include <algorithm>

namespace {

constexpr QChar Bar = u'|';
constexpr int SettingFields = 8;

const char* const FieldNames[SettingFields] = {"style",       "step",            "delay",       "pause",
                                               "pause unit",  "background colour", "frame width", "frame colour"};

bool ReadNumber(const String& Text, int32_t Min, int32_t Max, int32_t& Value) {
  Integer v = 0;
  if (Text.trimmed() != Text || !TryStrToInt(Text, v)) return false;
  Value = std::clamp<int32_t>(v, Min, Max);
  return true;
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

bool IsCustomPauseUnit(const String& Unit) {
  return Unit == u"Seconds" || Unit == u"Minutes" || Unit == u"Hours";
}

bool ParseCustomShowColor(const String& Text, TColor& Color) {
  if (Text.startsWith(u'#')) {
    const String digits = Text.mid(1);
    if (digits.size() != 6 && digits.size() != 3) return false;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
      int v;
      if (digits.size() == 6) {
        const int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        v = hi * 16 + lo;
      } else {
        const int d = HexDigit(digits[i]);
        if (d < 0) return false;
        v = d * 17;
      }
      rgb[i] = v;
    }
    Color = TColor(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    return true;
  }
  return TryStringToColor(Text, Color);
}

bool ParseCustomShowEntry(const String& Line, TCustomShowEntry& Entry, String& Error) {
  // The suite's favourites rule tells a bare path from a full entry, and
  // finds a full entry's path: whatever comes before its eight settings.
  if (!Line.endsWith(Bar)) {
    Entry = TCustomShowEntry{};
    Entry.Path = Line;
    return true;
  }
  const QStringList parts = Line.left(Line.size() - 1).split(Bar);
  if (parts.size() < SettingFields + 1) {
    Error = QObject::tr("Custom show entry \"%1\": %2 of 9 fields").arg(Line).arg(parts.size());
    return false;
  }
  const qsizetype first = parts.size() - SettingFields;
  String fields[SettingFields];
  for (int i = 0; i < SettingFields; ++i) fields[i] = parts[first + i];
  const String path = FavouriteEntryPath(Line);

  TCustomShowEntry e;
  e.Path = path;
  e.HasSettings = true;
  auto fail = [&](int i) {
    Error = QObject::tr("Custom show entry \"%1\": the %2 \"%3\" is not valid")
                .arg(path, QString::fromLatin1(FieldNames[i]), fields[i]);
    return false;
  };
  if (path.isEmpty()) {
    Error = QObject::tr("Custom show entry \"%1\": the path is empty").arg(Line);
    return false;
  }
  if (!ReadNumber(fields[0], CustomStyleMin, CustomStyleMax, e.Style)) return fail(0);
  if (!ReadNumber(fields[1], CustomStepMin, CustomStepMax, e.Step)) return fail(1);
  if (!ReadNumber(fields[2], CustomDelayMin, CustomDelayMax, e.Delay)) return fail(2);
  if (!ReadNumber(fields[3], CustomPauseMin, CustomPauseMax, e.Pause)) return fail(3);
  if (!IsCustomPauseUnit(fields[4])) return fail(4);
  e.PauseUnit = fields[4];
  if (!ParseCustomShowColor(fields[5], e.BackgroundColor)) return fail(5);
  if (!ReadNumber(fields[6], CustomFrameWidthMin, CustomFrameWidthMax, e.FrameWidth)) return fail(6);
  if (!ParseCustomShowColor(fields[7], e.FrameColor)) return fail(7);
  Entry = e;
  return true;
}

String FormatCustomShowEntry(const TCustomShowEntry& Entry) {
  if (!Entry.HasSettings) return Entry.Path;
  const QStringList fields = {Entry.Path,
                              QString::number(Entry.Style),
                              QString::number(Entry.Step),
                              QString::number(Entry.Delay),
                              QString::number(Entry.Pause),
                              Entry.PauseUnit,
                              ColorToString(Entry.BackgroundColor),
                              QString::number(Entry.FrameWidth),
                              ColorToString(Entry.FrameColor)};
  return fields.join(Bar) + Bar;
}

String CustomShowEntryPath(const String& Line) { return FavouriteEntryPath(Line); }

bool IsLocalListPath(const String& Path) {
  // "//host/share" and "\\host\share" name another machine; "a.zip/b.jpg"
  // style archive members and "scheme://" URLs are not plain files either.
  if (!Path.startsWith(u'/') || Path.startsWith(u"//")) return false;
  if (Path.contains(u"://")) return false;
  return true;
}

TCustomShowList ParseCustomShowLines(const QStringList& Lines) {
  TCustomShowList list;
  for (const String& line : Lines) {
    if (line.isEmpty()) continue;
    TCustomShowEntry entry;
    String error;
    if (!ParseCustomShowEntry(line, entry, error)) {
      ++list.SkippedBroken;
      list.Problems << error;
      continue;
    }
    if (!IsLocalListPath(entry.Path)) {
      ++list.SkippedNotLocal;
      list.Problems << QObject::tr("Not a local file, skipped: %1").arg(entry.Path);
      continue;
    }
    list.Entries.push_back(entry);
    list.Lines << line;
  }
  return list;
}

bool ReadCustomShowFile(const String& FileName, TCustomShowList& List, String& Error) {
  QStringList lines;
  if (!ReadHandOverFile(FileName, lines, &Error)) return false;
  List = ParseCustomShowLines(lines);
  return true;
}

bool WriteCustomShowFile(const String& FileName, const QStringList& Lines, String& Error) {
  return WriteHandOverFile(FileName, Lines, &Error);
}
