#include "platform/widgets/shell/shell_views.h"

#include "platform/widgets/shell/change_notifier.h"

#include <QDir>
#include <QHeaderView>
#include <QMetaProperty>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Hands a finished name edit to the view's OnEdited instead of writing it into
// the model: the model mirrors the disk and changes only when the disk does.
class TRenameDelegate : public QStyledItemDelegate {
 public:
  using TCommit = std::function<void(const QModelIndex& Index, const String& NewName)>;
  TRenameDelegate(QObject* Parent, TCommit Commit, const int* RowHeight)
      : QStyledItemDelegate(Parent), fCommit(std::move(Commit)), fRowHeight(RowHeight) {}
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    if (*fRowHeight > 0) size.setHeight(*fRowHeight);
    return size;
  }
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    const QVariant v = Editor->property(Editor->metaObject()->userProperty().name());
    const String name = v.toString();
    if (name != Index.data(Qt::DisplayRole).toString()) fCommit(Index, name);
  }

 private:
  TCommit fCommit;
  const int* fRowHeight;  // the view's default node height; 0: the font's
};


}  // namespace

TShellFolderTree::TShellFolderTree(QWidget* Parent) : QTreeView(Parent) {
  setModel(&fModel);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setItemDelegate(new TRenameDelegate(this, [this](const QModelIndex& Index, const String& NewName) {
    if (OnEdited) OnEdited(fModel.PathOf(Index), NewName);
  }, &fNodeHeight));
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current, const QModelIndex&) { CurrentChanged(Current); });
  fModel.OnListed = [this](const QModelIndex&) {
    if (!fPending.isEmpty()) Continue();
  };
}

void TShellFolderTree::SetDefaultNodeHeight(int Pixels) {
  fNodeHeight = std::max(0, Pixels);
  doItemsLayout();
}

String TShellFolderTree::SelectedPath() const { return fModel.PathOf(currentIndex()); }

void TShellFolderTree::BrowseTo(const String& Path) {
  fPending = QDir::cleanPath(QDir(Path).absolutePath());
  Continue();
}

void TShellFolderTree::Continue() {
  bool complete = false;
  const QModelIndex at = fModel.Locate(fPending, complete);
  if (!at.isValid()) {
    fPending.clear();
    return;
  }
  for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) expand(p);
  if (complete) {
    fPending.clear();
    setCurrentIndex(at);
    scrollTo(at);
  }
}

void TShellFolderTree::CurrentChanged(const QModelIndex& Current) {
  const String path = fModel.PathOf(Current);
  if (path == fLastReported) return;
  fLastReported = path;
  if (fList && !path.isEmpty() && fList->RootFolder() != path) fList->BrowseTo(path);
  if (OnChange) OnChange(this, path);
}

void TShellFileList::SetDefaultNodeHeight(int Pixels) {
  fNodeHeight = std::max(0, Pixels);
  doItemsLayout();
}

TShellFileList::TShellFileList(QWidget* Parent) : QTreeView(Parent) {
  setModel(&fModel);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);  // keeps a hundred thousand rows cheap to lay out
  setSortingEnabled(true);
  sortByColumn(int(TShellColumn::Name), Qt::AscendingOrder);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setItemDelegate(new TRenameDelegate(this, [this](const QModelIndex& Index, const String& NewName) {
    if (OnEdited) OnEdited(fModel.Entry(Index.row()).Path, NewName);
  }, &fNodeHeight));
  // A refresh puts the selection back once its rows are there again; chained
  // in front of whatever the caller hooks to the end of a reading.
  connect(&fModel, &QAbstractItemModel::layoutChanged, this, [this] {
    if (fModel.Enumerating() || (fKeepSelection.isEmpty() && fKeepCurrent.isEmpty())) return;
    const QStringList keep = std::exchange(fKeepSelection, {});
    const String current = std::exchange(fKeepCurrent, {});
    SelectPaths(keep);
    const int row = fModel.RowOf(current);
    if (row >= 0) selectionModel()->setCurrentIndex(fModel.index(row, 0), QItemSelectionModel::NoUpdate);
  });
  connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& Index) { Activated(Index); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (OnSelectionChanged) OnSelectionChanged(this);
  });
}

TShellFileList::~TShellFileList() {
  if (fNotifier) {
    fNotifier->SetViewHandler(this, nullptr);
    fNotifier->NotifyWatchFolder(this, {});
  }
}

void TShellFileList::SetChangeNotifier(TShellChangeNotifier* Notifier) {
  if (fNotifier) {
    fNotifier->SetViewHandler(this, nullptr);
    fNotifier->NotifyWatchFolder(this, {});
  }
  fNotifier = Notifier;
  if (!fNotifier) return;
  fNotifier->SetViewHandler(this, [this](const String& Folder) { ShellNotify(Folder); });
  fNotifier->NotifyWatchFolder(this, RootFolder());
}

void TShellFileList::ShellNotify(const String& Folder) {
  bool handled = false;
  if (OnShellNotify) OnShellNotify(this, Folder, handled);
  if (!handled && Folder == RootFolder()) Refresh();
  if (OnAfterShellNotify) OnAfterShellNotify(this, Folder);
}

void TShellFileList::Refresh() {
  fKeepSelection = SelectedPaths();
  fKeepCurrent = currentIndex().isValid() ? fModel.Entry(currentIndex().row()).Path : String();
  fModel.Refresh();
}

void TShellFileList::RemoveHandled(const TFileOpResult& Result) {
  if (Result.Kind == TFileOpKind::Copy) return;
  fModel.RemovePaths(Result.Done);
}

void TShellFileList::BrowseTo(const String& Folder) {
  fKeepSelection.clear();
  fKeepCurrent.clear();
  const String path = QDir::cleanPath(QDir(Folder).absolutePath());
  if (OnRootChanging) OnRootChanging(this, path);
  if (fNotifier) fNotifier->NotifyWatchFolder(this, path);
  fModel.SetFolder(path);
  if (fTree && fTree->SelectedPath() != path) fTree->BrowseTo(path);
}

void TShellFileList::Activated(const QModelIndex& Index) {
  if (!Index.isValid()) return;
  const TShellEntry entry = fModel.Entry(Index.row());
  if (entry.IsFolder)
    BrowseTo(entry.Path);
  else if (OnItemDblClick)
    OnItemDblClick(this, entry);
}

QStringList TShellFileList::SelectedPaths() const {
  QStringList out;
  for (const QModelIndex& i : selectionModel()->selectedRows()) out << fModel.Entry(i.row()).Path;
  return out;
}

int TShellFileList::SelectedCount() const { return int(selectionModel()->selectedRows().size()); }

void TShellFileList::SelectPaths(const QStringList& Paths) {
  QItemSelection selection;
  for (const String& p : Paths) {
    const int row = fModel.RowOf(p);
    if (row >= 0) selection.select(fModel.index(row, 0), fModel.index(row, int(TShellColumn::Count) - 1));
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}
