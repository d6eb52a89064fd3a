#include "platform/widgets/shell/shell_list_model.h"

#include <QLocale>
#include <QSet>

#include <QMetaObject>

#include <algorithm>
#include <memory>

namespace {

// Names as people read them: letters without regard to case, runs of digits
// by their value ("a9" before "a10"), the same in every locale.
int CompareNames(const String& A, const String& B) {
  qsizetype i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    if (A[i].isDigit() && B[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < A.size() && A[ei].isDigit()) ++ei;
      while (ej < B.size() && B[ej].isDigit()) ++ej;
      // Leading zeros do not change the value.
      qsizetype si = i, sj = j;
      while (si + 1 < ei && A[si] == QLatin1Char('0')) ++si;
      while (sj + 1 < ej && B[sj] == QLatin1Char('0')) ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = QStringView(A).mid(si, ei - si).compare(QStringView(B).mid(sj, ej - sj));
      if (c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    const QChar a = A[i].toCaseFolded(), b = B[j].toCaseFolded();
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

String SizeText(int64_t Bytes) {
  // Whole kilobytes, rounded up, as file lists count them.
  static const QLocale grouped = [] {
    QLocale l = QLocale::c();
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
  }();
  return grouped.toString((Bytes + 1023) / 1024) + QStringLiteral(" KB");
}

String AttributeText(const TShellEntry& E) {
  String s;
  if (E.IsReadOnly) s += QLatin1Char('R');
  if (E.IsHidden) s += QLatin1Char('H');
  if (E.IsSymLink) s += QLatin1Char('L');
  return s;
}

}  // namespace

int CompareShellEntries(const TShellEntry& A, const TShellEntry& B, TShellColumn Column) {
  int c = 0;
  switch (Column) {
    case TShellColumn::Size: c = A.Size < B.Size ? -1 : A.Size > B.Size ? 1 : 0; break;
    case TShellColumn::Type: c = CompareNames(ShellTypeName(A), ShellTypeName(B)); break;
    case TShellColumn::Modified: c = A.Modified < B.Modified ? -1 : B.Modified < A.Modified ? 1 : 0; break;
    case TShellColumn::Attributes: c = QString::compare(AttributeText(A), AttributeText(B)); break;
    default: break;
  }
  if (c != 0) return c;
  c = CompareNames(A.Name, B.Name);
  return c != 0 ? c : QString::compare(A.Name, B.Name);
}

TShellListModel::TShellListModel(QObject* Parent) : QAbstractTableModel(Parent) {
  fLister.OnBatch = [this](std::vector<TShellEntry>& Entries) { AddBatch(Entries); };
  fLister.OnFinished = [this](bool Ok, const String& Error) {
    if (fRows.size() < kSortOnWorkerRows) {
      sort(int(fSortColumn), fSortOrder);
      if (OnEnumFinished) OnEnumFinished(Ok, Error);
      return;
    }
    SortOnWorker(Ok, Error);
  };
}

TShellListModel::~TShellListModel() {
  if (fSorter.joinable()) fSorter.join();
}

void TShellListModel::SortOnWorker(bool Ok, const String& Error) {
  if (fSorter.joinable()) fSorter.join();
  fSorting = true;
  const uint64_t ticket = ++fTicket;
  const uint64_t folder = fFolderTicket;
  auto rows = std::make_shared<std::vector<TShellEntry>>(fRows);
  fSorter = std::thread([this, rows, ticket, folder, Ok, Error, column = fSortColumn, order = fSortOrder,
                         compare = OnCompare] {
    std::stable_sort(rows->begin(), rows->end(), [&](const TShellEntry& A, const TShellEntry& B) {
      return Ordered(A, B, column, order, compare);
    });
    QMetaObject::invokeMethod(
        this,
        [this, rows, ticket, folder, Ok, Error] {
          fSorting = false;
          if (folder != fFolderTicket) return;  // another folder is shown by now
          if (ticket == fTicket)
            Reorder([&] { fRows.swap(*rows); });
          else  // rows changed meanwhile: the sorted copy is stale
            sort(int(fSortColumn), fSortOrder);
          if (OnEnumFinished) OnEnumFinished(Ok, Error);
        },
        Qt::QueuedConnection);
  });
}

void TShellListModel::SetFolder(const String& Folder) {
  fLister.Cancel();
  ++fFolderTicket;
  ++fTicket;
  fSorting = false;
  beginResetModel();
  fRows.clear();
  fItems.clear();
  fFolder = Folder;
  endResetModel();
  if (!Folder.isEmpty()) fLister.Start(Folder, fKinds);
}

void TShellListModel::SetItems(const QStringList& Paths) {
  SetFolder(String());
  fItems = Paths;
  std::vector<TShellEntry> entries;
  entries.reserve(size_t(Paths.size()));
  for (const String& path : Paths) {
    TShellEntry e;
    if (ReadShellEntry(path, e)) entries.push_back(std::move(e));
  }
  AddBatch(entries);
  sort(int(fSortColumn), fSortOrder);
  if (OnEnumFinished) OnEnumFinished(true, String());
}

void TShellListModel::Refresh() {
  if (fFolder.isEmpty() && !fItems.isEmpty())
    SetItems(QStringList(fItems));
  else
    SetFolder(fFolder);
}

void TShellListModel::AddBatch(std::vector<TShellEntry>& Entries) {
  std::vector<TShellEntry> kept;
  kept.reserve(Entries.size());
  for (TShellEntry& e : Entries) {
    if (e.IsHidden && !fShowHidden) continue;
    bool allow = true;
    if (OnEnumFolder) OnEnumFolder(e, allow);
    if (allow) kept.push_back(std::move(e));
  }
  if (kept.empty()) return;
  ++fTicket;
  const int first = int(fRows.size());
  beginInsertRows({}, first, first + int(kept.size()) - 1);
  std::move(kept.begin(), kept.end(), std::back_inserter(fRows));
  endInsertRows();
}

int TShellListModel::RowOf(const String& Path) const {
  for (size_t i = 0; i < fRows.size(); ++i)
    if (fRows[i].Path == Path) return int(i);
  return -1;
}

bool TShellListModel::RemovePath(const String& Path) {
  const int row = RowOf(Path);
  if (row < 0) return false;
  ++fTicket;
  beginRemoveRows({}, row, row);
  fRows.erase(fRows.begin() + row);
  endRemoveRows();
  return true;
}

void TShellListModel::RemovePaths(const QStringList& Paths) {
  const QSet<String> gone(Paths.begin(), Paths.end());
  // From the end, a run of neighbouring rows at a time, so rows above a run
  // keep their numbers while it goes.
  for (int row = int(fRows.size()) - 1; row >= 0;) {
    if (!gone.contains(fRows[size_t(row)].Path)) {
      --row;
      continue;
    }
    int first = row;
    while (first > 0 && gone.contains(fRows[size_t(first - 1)].Path)) --first;
    ++fTicket;
    beginRemoveRows({}, first, row);
    fRows.erase(fRows.begin() + first, fRows.begin() + row + 1);
    endRemoveRows();
    row = first - 1;
  }
}

int TShellListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(fRows.size()); }

int TShellListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : int(TShellColumn::Count);
}

String TShellListModel::ColumnText(const TShellEntry& Entry, TShellColumn Column) {
  switch (Column) {
    case TShellColumn::Name: return Entry.Name;
    case TShellColumn::Size: return Entry.IsFolder ? String() : SizeText(Entry.Size);
    case TShellColumn::Type: return ShellTypeName(Entry);
    case TShellColumn::Modified: return QLocale::c().toString(Entry.Modified, QStringLiteral("yyyy-MM-dd HH:mm"));
    case TShellColumn::Attributes: return AttributeText(Entry);
    default: return {};
  }
}

QVariant TShellListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= int(fRows.size())) return {};
  const TShellEntry& e = fRows[size_t(Index.row())];
  const auto column = TShellColumn(Index.column());
  if (Role == Qt::DisplayRole || Role == Qt::EditRole) return ColumnText(e, column);
  if (Role == Qt::TextAlignmentRole && column == TShellColumn::Size)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  if (Role == Qt::ToolTipRole && column == TShellColumn::Name) return e.Path;
  return {};
}

Qt::ItemFlags TShellListModel::flags(const QModelIndex& Index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(Index);
  if (Index.isValid() && Index.column() == int(TShellColumn::Name)) f |= Qt::ItemIsEditable;
  return f;
}

QVariant TShellListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
  static const char* const names[] = {"Name", "Size", "Type", "Date Modified", "Attributes"};
  if (Section < 0 || Section >= int(TShellColumn::Count)) return {};
  return QString::fromLatin1(names[Section]);
}

bool TShellListModel::Ordered(const TShellEntry& A, const TShellEntry& B, TShellColumn Column, Qt::SortOrder Order,
                              const TCompareEvent& Compare) {
  if (A.IsFolder != B.IsFolder) return A.IsFolder;
  const int c = Compare ? Compare(A, B, Column) : CompareShellEntries(A, B, Column);
  return Order == Qt::AscendingOrder ? c < 0 : c > 0;
}

void TShellListModel::Reorder(const std::function<void()>& Arrange) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<String> paths;
  paths.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) paths.push_back(fRows[size_t(i.row())].Path);
  Arrange();
  if (!before.isEmpty()) {
    QHash<String, int> rowOf;
    for (size_t r = 0; r < fRows.size(); ++r) rowOf.insert(fRows[r].Path, int(r));
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k) after.push_back(index(rowOf.value(paths[size_t(k)]), before[k].column()));
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TShellListModel::sort(int Column, Qt::SortOrder Order) {
  if (Column < 0 || Column >= int(TShellColumn::Count)) return;
  fSortColumn = TShellColumn(Column);
  fSortOrder = Order;
  ++fTicket;
  Reorder([this] {
    std::stable_sort(fRows.begin(), fRows.end(), [this](const TShellEntry& A, const TShellEntry& B) {
      return Ordered(A, B, fSortColumn, fSortOrder, OnCompare);
    });
  });
}
