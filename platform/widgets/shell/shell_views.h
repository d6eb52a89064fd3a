// The folder tree and the file list, as views over the models beside them.
//
// The tree shows folders only; the list shows the objects of one folder (its
// root folder) with detail columns, sortable by clicking a header. Linked
// together, a folder chosen in the tree becomes the list's root, and a folder
// opened in the list is selected in the tree. Names are edited in place
// (F2 or a click on a selected item); the rename itself is the caller's
// (OnEdited), so that refusals and messages stay in one place.
#pragma once

#include "platform/widgets/shell/file_operations.h"
#include "platform/widgets/shell/shell_folder_model.h"
#include "platform/widgets/shell/shell_list_model.h"

#include <QPointer>
#include <QTreeView>

#include <functional>

class TShellChangeNotifier;
class TShellFileList;

class TShellFolderTree : public QTreeView {
 public:
  using TChangeEvent = std::function<void(TShellFolderTree* Sender, const String& Path)>;
  using TEditedEvent = std::function<void(const String& Path, const String& NewName)>;

  explicit TShellFolderTree(QWidget* Parent = nullptr);

  TShellFolderModel& Model() { return fModel; }
  // The selected folder's path; empty for none or Computer.
  String SelectedPath() const;
  // Opens the tree down to Path and selects it; folders on the way are read
  // first, so the selection may arrive a little later (OnChange tells).
  void BrowseTo(const String& Path);
  // While a BrowseTo waits for folders being read.
  bool Browsing() const { return !fPending.isEmpty(); }
  void SetLinkedList(TShellFileList* List) { fList = List; }
  // The height of every row in pixels; 0 gives the font's own.
  int DefaultNodeHeight() const { return fNodeHeight; }
  void SetDefaultNodeHeight(int Pixels);

  TChangeEvent OnChange;
  TEditedEvent OnEdited;

 private:
  void Continue();
  void CurrentChanged(const QModelIndex& Current);

  TShellFolderModel fModel;
  TShellFileList* fList = nullptr;
  String fPending;
  String fLastReported;
  int fNodeHeight = 0;
};

class TShellFileList : public QTreeView {
 public:
  using TRootChangingEvent = std::function<void(TShellFileList* Sender, const String& Folder)>;
  using TItemEvent = std::function<void(TShellFileList* Sender, const TShellEntry& Entry)>;
  using TSelectionEvent = std::function<void(TShellFileList* Sender)>;
  using TEditedEvent = std::function<void(const String& Path, const String& NewName)>;

  using TShellNotifyEvent = std::function<void(TShellFileList* Sender, const String& Folder, bool& Handled)>;
  using TAfterShellNotifyEvent = std::function<void(TShellFileList* Sender, const String& Folder)>;

  explicit TShellFileList(QWidget* Parent = nullptr);
  ~TShellFileList() override;

  TShellListModel& Model() { return fModel; }
  // Shows the objects of Folder. OnRootChanging fires first, with the new
  // folder.
  void BrowseTo(const String& Folder);
  const String& RootFolder() const { return fModel.Folder(); }
  QStringList SelectedPaths() const;
  int SelectedCount() const;
  // Selects the rows of these paths (those that are listed).
  void SelectPaths(const QStringList& Paths);
  // Reads the root folder again (after a change on disk), keeping the
  // selection and the current row where their objects are still there.
  void Refresh();
  // Drops the rows of the objects an operation really moved away, deleted or
  // put in the trash; those it could not handle stay.
  void RemoveHandled(const TFileOpResult& Result);
  void SetLinkedTree(TShellFolderTree* Tree) { fTree = Tree; }
  // The height of every row in pixels; 0 gives the font's own.
  int DefaultNodeHeight() const { return fNodeHeight; }
  void SetDefaultNodeHeight(int Pixels);
  // Watches the root folder through Notifier from now on; a change on disk
  // reaches ShellNotify.
  void SetChangeNotifier(TShellChangeNotifier* Notifier);
  // A change in Folder: OnShellNotify may mark it handled, else the list
  // refreshes when Folder is its root; OnAfterShellNotify follows either way.
  void ShellNotify(const String& Folder);

  TRootChangingEvent OnRootChanging;
  TShellNotifyEvent OnShellNotify;
  TAfterShellNotifyEvent OnAfterShellNotify;
  // A double click or Enter on a file; on a folder the list opens it.
  TItemEvent OnItemDblClick;
  TSelectionEvent OnSelectionChanged;
  TEditedEvent OnEdited;

 private:
  void Activated(const QModelIndex& Index);

  TShellListModel fModel;
  TShellFolderTree* fTree = nullptr;
  QPointer<TShellChangeNotifier> fNotifier;
  // What Refresh puts back once the folder is read again.
  QStringList fKeepSelection;
  String fKeepCurrent;
  int fNodeHeight = 0;
};
