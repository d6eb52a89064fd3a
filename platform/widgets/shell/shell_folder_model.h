// The folder tree: two roots, "Home" (the user's home folder) and "Computer"
// (the mounted volumes), and below them the folders of the file system,
// hidden ones included, each folder read on a worker thread the first time
// it is opened.
//
// A folder reached through a symbolic link that leads back to one of its own
// ancestors (the same device and inode) is shown but cannot be opened, so
// the tree never walks round a link loop.
#pragma once

#include "platform/widgets/shell/folder_lister.h"
#include "platform/widgets/shell/shell_entry.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

class TShellFolderModel : public QAbstractItemModel {
 public:
  using TEnumFolderEvent = std::function<void(const TShellEntry& Entry, bool& Allow)>;
  using TListedEvent = std::function<void(const QModelIndex& Folder)>;

  explicit TShellFolderModel(QObject* Parent = nullptr);
  ~TShellFolderModel() override;

  // The roots; Computer has no path of its own.
  QModelIndex HomeIndex() const { return index(0, 0); }
  QModelIndex ComputerIndex() const { return index(1, 0); }
  // The folder path of a node; empty for Computer.
  String PathOf(const QModelIndex& Index) const;
  // Whether the node leads back to one of its ancestors.
  bool IsLoop(const QModelIndex& Index) const;
  bool IsListed(const QModelIndex& Index) const;
  // The deepest node on the way to Path that is there now. Complete is false
  // when a folder on the way is still being read: the way continues once
  // OnListed has reported it. Home is preferred for paths inside it, else
  // the volume with the longest mount point that holds the path.
  QModelIndex Locate(const String& Path, bool& Complete);
  // Reads a folder again (after a change on disk); its sub-folders close.
  void Reread(const QModelIndex& Folder);
  // Reads the mounted volumes again.
  void RereadVolumes();

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  bool hasChildren(const QModelIndex& Parent = {}) const override;
  bool canFetchMore(const QModelIndex& Parent) const override;
  void fetchMore(const QModelIndex& Parent) override;

  TEnumFolderEvent OnEnumFolder;
  TListedEvent OnListed;

 private:
  struct TNode;
  TNode* NodeOf(const QModelIndex& Index) const;
  QModelIndex IndexOf(TNode* Node) const;
  void Finish(TNode* Node, bool Ok);
  void SetChildren(TNode* Node, std::vector<TShellEntry>&& Entries);

  std::vector<std::unique_ptr<TNode>> fRoots;
};
