#include "platform/widgets/shell/shell_folder_model.h"

#include "platform/widgets/shell/shell_list_model.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

struct TShellFolderModel::TNode {
  enum class State { Unlisted, Listing, Listed };
  TShellEntry Entry;  // Name is the caption
  TNode* Parent = nullptr;
  int Row = 0;
  bool Virtual = false;  // Computer: its children are the volumes
  bool Loop = false;
  State Listing = State::Unlisted;
  std::vector<std::unique_ptr<TNode>> Children;
  std::unique_ptr<TFolderLister> Lister;
  std::vector<TShellEntry> Arrived;  // while reading
};

namespace {


bool Inside(const String& Path, const String& Folder) {
  if (Folder == QStringLiteral("/")) return Path.startsWith(QLatin1Char('/'));
  return Path == Folder || Path.startsWith(Folder + QLatin1Char('/'));
}

}  // namespace

TShellFolderModel::TShellFolderModel(QObject* Parent) : QAbstractItemModel(Parent) {
  auto home = std::make_unique<TNode>();
  ReadShellEntry(QDir::homePath(), home->Entry);
  home->Entry.Name = QStringLiteral("Home");
  home->Row = 0;
  auto computer = std::make_unique<TNode>();
  computer->Entry.Name = QStringLiteral("Computer");
  computer->Entry.IsFolder = true;
  computer->Virtual = true;
  computer->Row = 1;
  fRoots.push_back(std::move(home));
  fRoots.push_back(std::move(computer));
  RereadVolumes();
}

TShellFolderModel::~TShellFolderModel() = default;

void TShellFolderModel::RereadVolumes() {
  TNode* computer = fRoots[1].get();
  std::vector<TShellEntry> volumes;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    TShellEntry e;
    if (!ReadShellEntry(v.rootPath(), e) || !e.IsFolder) continue;
    e.Name = v.rootPath() == QStringLiteral("/") ? QStringLiteral("File System") : v.displayName();
    volumes.push_back(std::move(e));
  }
  std::sort(volumes.begin(), volumes.end(),
            [](const TShellEntry& A, const TShellEntry& B) { return A.Path < B.Path; });
  SetChildren(computer, std::move(volumes));
  computer->Listing = TNode::State::Listed;
}

TShellFolderModel::TNode* TShellFolderModel::NodeOf(const QModelIndex& Index) const {
  return Index.isValid() ? static_cast<TNode*>(Index.internalPointer()) : nullptr;
}

QModelIndex TShellFolderModel::IndexOf(TNode* Node) const {
  return Node ? createIndex(Node->Row, 0, Node) : QModelIndex();
}

String TShellFolderModel::PathOf(const QModelIndex& Index) const {
  TNode* n = NodeOf(Index);
  return n && !n->Virtual ? n->Entry.Path : String();
}

bool TShellFolderModel::IsLoop(const QModelIndex& Index) const {
  TNode* n = NodeOf(Index);
  return n && n->Loop;
}

bool TShellFolderModel::IsListed(const QModelIndex& Index) const {
  TNode* n = NodeOf(Index);
  return n && n->Listing == TNode::State::Listed;
}

QModelIndex TShellFolderModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Column != 0 || Row < 0) return {};
  const auto& list = Parent.isValid() ? NodeOf(Parent)->Children : fRoots;
  if (Row >= int(list.size())) return {};
  return createIndex(Row, 0, list[size_t(Row)].get());
}

QModelIndex TShellFolderModel::parent(const QModelIndex& Child) const {
  TNode* n = NodeOf(Child);
  return n ? IndexOf(n->Parent) : QModelIndex();
}

int TShellFolderModel::rowCount(const QModelIndex& Parent) const {
  if (Parent.column() > 0) return 0;
  return Parent.isValid() ? int(NodeOf(Parent)->Children.size()) : int(fRoots.size());
}

int TShellFolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TShellFolderModel::data(const QModelIndex& Index, int Role) const {
  TNode* n = NodeOf(Index);
  if (!n) return {};
  if (Role == Qt::DisplayRole) return n->Entry.Name;
  if (Role == Qt::ToolTipRole) return n->Entry.Path;
  return {};
}

Qt::ItemFlags TShellFolderModel::flags(const QModelIndex& Index) const {
  Qt::ItemFlags f = QAbstractItemModel::flags(Index);
  TNode* n = NodeOf(Index);
  // Roots and volumes keep their names.
  if (n && n->Parent && !n->Parent->Virtual) f |= Qt::ItemIsEditable;
  return f;
}

bool TShellFolderModel::hasChildren(const QModelIndex& Parent) const {
  TNode* n = NodeOf(Parent);
  if (!n) return true;
  if (n->Loop) return false;
  // Unread folders offer an expander; reading them is what tells.
  return n->Listing != TNode::State::Listed || !n->Children.empty();
}

bool TShellFolderModel::canFetchMore(const QModelIndex& Parent) const {
  TNode* n = NodeOf(Parent);
  return n && !n->Virtual && !n->Loop && n->Listing == TNode::State::Unlisted;
}

void TShellFolderModel::fetchMore(const QModelIndex& Parent) {
  if (!canFetchMore(Parent)) return;
  TNode* n = NodeOf(Parent);
  n->Listing = TNode::State::Listing;
  n->Arrived.clear();
  // One lister per node, made once: a handler of OnListed may read the
  // folder again while the lister's own callback is still running.
  if (!n->Lister) n->Lister = std::make_unique<TFolderLister>();
  n->Lister->OnBatch = [n](std::vector<TShellEntry>& Entries) {
    std::move(Entries.begin(), Entries.end(), std::back_inserter(n->Arrived));
  };
  n->Lister->OnFinished = [this, n](bool Ok, const String&) { Finish(n, Ok); };
  n->Lister->Start(n->Entry.Path, TShellEnumKinds::FoldersOnly);
}

void TShellFolderModel::Finish(TNode* Node, bool Ok) {
  std::vector<TShellEntry> entries = std::move(Node->Arrived);
  Node->Arrived.clear();
  if (!Ok) entries.clear();
  std::vector<TShellEntry> kept;
  for (TShellEntry& e : entries) {
    bool allow = true;
    if (OnEnumFolder) OnEnumFolder(e, allow);
    if (allow) kept.push_back(std::move(e));
  }
  std::sort(kept.begin(), kept.end(), [](const TShellEntry& A, const TShellEntry& B) {
    return CompareShellEntries(A, B, TShellColumn::Name) < 0;
  });
  SetChildren(Node, std::move(kept));
  Node->Listing = TNode::State::Listed;
  // The lister stays with the node (it is on the stack that called us);
  // its finished thread is joined by the next reading or by the node's end.
  const QModelIndex at = IndexOf(Node);
  emit dataChanged(at, at);
  if (OnListed) OnListed(at);
}

void TShellFolderModel::SetChildren(TNode* Node, std::vector<TShellEntry>&& Entries) {
  const QModelIndex at = IndexOf(Node);
  if (!Node->Children.empty()) {
    beginRemoveRows(at, 0, int(Node->Children.size()) - 1);
    Node->Children.clear();
    endRemoveRows();
  }
  if (Entries.empty()) return;
  std::vector<std::unique_ptr<TNode>> children;
  for (TShellEntry& e : Entries) {
    auto c = std::make_unique<TNode>();
    c->Entry = std::move(e);
    c->Parent = Node;
    c->Row = int(children.size());
    for (TNode* a = Node; a; a = a->Parent)
      if (!a->Virtual && a->Entry.Inode != 0 && a->Entry.Inode == c->Entry.Inode && a->Entry.Device == c->Entry.Device)
        c->Loop = true;
    children.push_back(std::move(c));
  }
  beginInsertRows(at, 0, int(children.size()) - 1);
  Node->Children = std::move(children);
  endInsertRows();
}

void TShellFolderModel::Reread(const QModelIndex& Folder) {
  TNode* n = NodeOf(Folder);
  if (!n) return;
  if (n->Virtual) {
    RereadVolumes();
    return;
  }
  if (n->Lister) n->Lister->Cancel();
  n->Listing = TNode::State::Unlisted;
  fetchMore(Folder);
}

QModelIndex TShellFolderModel::Locate(const String& Path, bool& Complete) {
  Complete = true;
  const String path = QDir::cleanPath(QDir(Path).absolutePath());
  TNode* node = nullptr;
  if (Inside(path, fRoots[0]->Entry.Path)) {
    node = fRoots[0].get();
  } else {
    for (auto& v : fRoots[1]->Children)
      if (Inside(path, v->Entry.Path) && (!node || v->Entry.Path.size() > node->Entry.Path.size())) node = v.get();
  }
  if (!node) return {};
  String rest = path.mid(node->Entry.Path.size());
  const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const String& part : parts) {
    if (node->Loop) break;
    if (node->Listing != TNode::State::Listed) {
      fetchMore(IndexOf(node));
      Complete = false;
      break;
    }
    TNode* next = nullptr;
    for (auto& c : node->Children)
      if (c->Entry.Name == part) next = c.get();
    if (!next) break;
    node = next;
  }
  return IndexOf(node);
}
