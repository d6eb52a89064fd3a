#include "velora/core/show_list.h"

#include "platform/rtl/sysutils.h"
#include "search/core/find_file.h"
#include "velora/core/custom_show_entry.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <utility>
#include <vector>

TFolderList SplitFolderList(const String& Text) {
  TFolderList list;
  for (const String& entry : Text.split(u';')) {
    const String folder = entry.trimmed();
    if (folder.isEmpty()) continue;
    if (!IsLocalListPath(folder)) {
      ++list.Skipped;
      list.Problems << QObject::tr("Not a local folder, skipped: %1").arg(folder);
      continue;
    }
    list.Folders << folder;
  }
  return list;
}

String TShowList::NoImagesMessage() {
  return QStringLiteral("No Images Found: Browse to select image directory or load custom show");
}

TShowList ScanFolders(const TFolderScan& Scan) {
  TShowList result;
  const TFolderList folders = SplitFolderList(Scan.Folders);
  result.Problems = folders.Problems;
  result.SkippedFolders = folders.Skipped;
  if (folders.Folders.isEmpty()) return result;

  TFindFile finder;
  TSearchCriteria& c = finder.Criteria();
  c.Files().SetFileName(Scan.Masks);
  c.Files().SetLocation(folders.Folders.join(u';'));
  c.Files().SetSubfolders(Scan.SubFolders);
  if (Scan.Filter != TListOnlyFilter::None && Scan.Minutes > 0) {
    const TDateTime now = Scan.Now != 0 ? Scan.Now : Now();
    // Before: today as a date, which the criteria read as "on or before that
    // day"; after: the moment Minutes minutes ago, which may lie yesterday.
    const TDateTime before = DateOf(now);
    const TDateTime after = now - Scan.Minutes / (24.0 * 60.0);
    if (Scan.Filter == TListOnlyFilter::CreatedToday) {
      c.TimeStamp().CreatedBefore = before;
      c.TimeStamp().CreatedAfter = after;
    } else {
      c.TimeStamp().ModifiedBefore = before;
      c.TimeStamp().ModifiedAfter = after;
    }
  }
  finder.OnFileMatch = [&](TObject*, const TFileDetails& d) { result.Pictures << d.Location + d.Name; };
  finder.OnFolderError = [&](TObject*, const String& Folder, const String& Message) {
    result.Problems << QObject::tr("Cannot read the folder %1: %2").arg(Folder, Message);
  };
  for (const String& folder : folders.Folders)
    if (!QFileInfo(folder).isDir()) result.Problems << QObject::tr("The folder %1 does not exist").arg(folder);
  finder.Execute();
  SortByName(result.Pictures);
  return result;
}

void SortByName(QStringList& List) {
  // Each name is folded once, not in every comparison: a show list runs to
  // hundreds of thousands of paths.
  std::vector<std::pair<String, qsizetype>> keyed;
  keyed.reserve(size_t(List.size()));
  for (qsizetype i = 0; i < List.size(); ++i) keyed.emplace_back(List[i].toCaseFolded(), i);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList sorted;
  sorted.reserve(List.size());
  for (const auto& k : keyed) sorted << List[k.second];
  List = std::move(sorted);
}

void SortByDate(QStringList& List) {
  std::vector<std::pair<qint64, String>> keyed;
  keyed.reserve(size_t(List.size()));
  for (const String& path : List)
    keyed.emplace_back(QFileInfo(path).lastModified().toMSecsSinceEpoch(), path);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
  });
  List.clear();
  for (auto& k : keyed) List << std::move(k.second);
}

void ReverseList(QStringList& List) { std::reverse(List.begin(), List.end()); }

void ShuffleList(QStringList& List, std::mt19937_64& Generator) {
  const qsizetype n = List.size();
  for (qsizetype i = 0; i + 1 < n; ++i) {
    std::uniform_int_distribution<qsizetype> pick(i, n - 1);
    List.swapItemsAt(i, pick(Generator));
  }
}

int32_t RandomShowIndex(int32_t Count, std::mt19937_64& Generator) {
  if (Count <= 0) return -1;
  return std::uniform_int_distribution<int32_t>(0, Count - 1)(Generator);
}

QStringList OrderShowList(const QStringList& Original, TShowOrder Order, uint64_t Seed) {
  QStringList list = Original;
  switch (Order) {
    case TShowOrder::Name:
      SortByName(list);
      break;
    case TShowOrder::Date:
      SortByDate(list);
      break;
    case TShowOrder::Random:
      break;
    case TShowOrder::Shuffle: {
      std::mt19937_64 generator(Seed);
      ShuffleList(list, generator);
      break;
    }
    case TShowOrder::Reverse:
      ReverseList(list);
      break;
  }
  return list;
}
