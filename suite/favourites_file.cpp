// Reading and writing favourites files, and putting a favourites list in order.
#include "suite/favourites_file.h"

#include "suite/hand_over.h"

#include <QCollator>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <vector>

String FavouriteEntryPath(const String& Entry) {
  // The eight settings of a custom-show line never hold a bar, so such a
  // line is read from its end: whatever comes before the settings, bars
  // included, is the path. A name of ours may hold bars too.
  constexpr qsizetype SettingFields = 8;
  if (!Entry.endsWith(QLatin1Char('|'))) return Entry;
  const QStringList fields = Entry.left(Entry.size() - 1).split(QLatin1Char('|'));
  if (fields.size() > SettingFields) return fields.mid(0, fields.size() - SettingFields).join(QLatin1Char('|'));
  // A custom-show line short of fields: the show takes its first one.
  return fields.first();
}

namespace {

// Only a path the local file system can open is worth keeping; what looks
// like a URL, a Windows drive or a portable-device name would never load.
bool IsAbsoluteLocalPath(const String& Path) {
  return Path.startsWith(QLatin1Char('/')) && !Path.contains(QChar(0));
}

}  // namespace

TFavouritesFileContents ParseFavouritesText(const String& Text) {
  TFavouritesFileContents contents;
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  for (const String& text : Text.split(lineBreak)) {
    const String trimmed = text.trimmed();
    if (trimmed.isEmpty()) continue;
    // A quoted line holds a name with a line break or blanks at its end.
    const String line = trimmed.startsWith(u'"') ? ListFileEntry(trimmed) : text;
    if (IsAbsoluteLocalPath(FavouriteEntryPath(line)))
      contents.Entries << line;
    else
      ++contents.IgnoredLines;
  }
  return contents;
}

bool ReadFavouritesFile(const String& FileName, TFavouritesFileContents& Contents, String* Error) {
  Contents = TFavouritesFileContents();
  String text;
  if (!ReadListFileText(FileName, text, Error)) return false;
  Contents = ParseFavouritesText(text);
  return true;
}

String IgnoredFavouritesMessage(const String& FileName, int32_t IgnoredLines) {
  return (IgnoredLines == 1 ? QStringLiteral("1 line of ")
                            : QString::number(IgnoredLines) + QStringLiteral(" lines of ")) +
         FileName + QStringLiteral(" did not name a file on this computer and ") +
         (IgnoredLines == 1 ? QStringLiteral("was") : QStringLiteral("were")) + QStringLiteral(" left out.");
}

bool WriteFavouritesFile(const String& FileName, const QStringList& Entries, String* Error) {
  return WriteHandOverFile(FileName, Entries, Error);
}

QStringList SortedFavouritesWithoutDuplicates(const QStringList& Entries) {
  // Entries equal once case-folded are equal for the collator too, so only
  // the first of each folded text needs a sort key: the keys are the cost.
  // The keys are made of the folded text, since not every collator back end
  // honours case insensitivity in its keys.
  std::vector<qsizetype> firsts;
  std::vector<String> folded;
  {
    QHash<String, qsizetype> seen;
    seen.reserve(Entries.size());
    firsts.reserve(size_t(Entries.size()));
    folded.reserve(size_t(Entries.size()));
    for (qsizetype i = 0; i < Entries.size(); ++i) {
      String f = Entries[i].toCaseFolded();
      if (seen.contains(f)) continue;
      seen.insert(f, i);
      firsts.push_back(i);
      folded.push_back(std::move(f));
    }
  }
  const size_t count = firsts.size();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> keys;
  keys.reserve(count);
  for (const String& f : folded) keys.push_back(collator.sortKey(f));
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t(0));
  // Of equal entries the first in list order comes first.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : a < b;
  });
  QStringList result;
  result.reserve(qsizetype(count));
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && keys[order[i]].compare(keys[order[i - 1]]) == 0) continue;
    result << Entries[firsts[order[i]]];
  }
  return result;
}
