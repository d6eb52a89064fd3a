// The objects of one folder as rows with detail columns, filled by a folder
// lister on a worker thread. Rows arrive in batches while the folder is read
// and are sorted once the reading is complete (a sort per batch would cost
// more than the reading); the view stays usable all the while.
//
// Hooks: OnEnumFolder decides for each object whether it becomes a row;
// OnCompare replaces the order within the sort column (folders always come
// before files, as a file manager shows them); for a large folder it runs on
// the sorting thread, so it may only look at its arguments.
#pragma once

#include "platform/widgets/shell/folder_lister.h"
#include "platform/widgets/shell/shell_entry.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

enum class TShellColumn { Name = 0, Size, Type, Modified, Attributes, Count };

class TShellListModel : public QAbstractTableModel {
 public:
  using TEnumFolderEvent = std::function<void(const TShellEntry& Entry, bool& Allow)>;
  // Less than zero when A comes before B in Column, ascending.
  using TCompareEvent = std::function<int(const TShellEntry& A, const TShellEntry& B, TShellColumn Column)>;
  using TEnumFinishedEvent = std::function<void(bool Ok, const String& Error)>;

  explicit TShellListModel(QObject* Parent = nullptr);
  ~TShellListModel() override;

  // Starts reading Folder; the rows of the previous folder go at once.
  void SetFolder(const String& Folder);
  const String& Folder() const { return fFolder; }
  // Shows exactly the objects of Paths that exist (no folder, nothing read
  // on a worker), sorted; OnEnumFinished follows at once.
  void SetItems(const QStringList& Paths);
  // Reads the folder again (or the given paths again), keeping the sort.
  void Refresh();
  // While the folder is read or its rows are sorted.
  bool Enumerating() const { return fLister.Busy() || fSorting; }
  // Which kinds of object become rows (files are listed by default).
  void SetKinds(TShellEnumKinds Kinds) { fKinds = Kinds; }
  // Hidden objects are shown by default.
  void SetShowHidden(bool Show) { fShowHidden = Show; }

  const TShellEntry& Entry(int Row) const { return fRows[size_t(Row)]; }
  // The row of Path, or -1.
  int RowOf(const String& Path) const;
  // Drops the row of Path (a file that was moved or deleted); false when
  // there is none.
  bool RemovePath(const String& Path);
  // The same for many paths at once, in one pass over the rows.
  void RemovePaths(const QStringList& Paths);

  TShellColumn SortColumn() const { return fSortColumn; }
  Qt::SortOrder SortOrder() const { return fSortOrder; }

  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  void sort(int Column, Qt::SortOrder Order) override;

  TEnumFolderEvent OnEnumFolder;
  TCompareEvent OnCompare;
  TEnumFinishedEvent OnEnumFinished;

  // The text of Column for Entry as the view shows it.
  static String ColumnText(const TShellEntry& Entry, TShellColumn Column);

 private:
  // From this many rows on, the sort after a reading runs on a worker.
  static constexpr size_t kSortOnWorkerRows = 5000;

  void AddBatch(std::vector<TShellEntry>& Entries);
  void SortOnWorker(bool Ok, const String& Error);
  // Runs Arrange (which reorders fRows) and moves the views' rows along.
  void Reorder(const std::function<void()>& Arrange);
  static bool Ordered(const TShellEntry& A, const TShellEntry& B, TShellColumn Column, Qt::SortOrder Order,
                      const TCompareEvent& Compare);

  TFolderLister fLister;
  String fFolder;
  std::vector<TShellEntry> fRows;
  TShellEnumKinds fKinds = TShellEnumKinds::FoldersAndFiles;
  bool fShowHidden = true;
  TShellColumn fSortColumn = TShellColumn::Name;
  Qt::SortOrder fSortOrder = Qt::AscendingOrder;
  std::thread fSorter;
  bool fSorting = false;
  uint64_t fTicket = 0;        // moves on with every change of the rows
  uint64_t fFolderTicket = 0;  // moves on with every new folder
  QStringList fItems;          // the paths of SetItems, while no folder is shown
};

// The default order of two entries in Column, ascending: names compared as
// people read them (case-insensitive, digits by value), ties broken by name.
int CompareShellEntries(const TShellEntry& A, const TShellEntry& B, TShellColumn Column);
