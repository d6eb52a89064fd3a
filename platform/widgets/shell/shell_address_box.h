// The address box: the path of the folder shown, editable, completing
// folders and files of the file system as one types, with the recent folders
// in its drop-down list. Enter on an existing folder browses there (the
// linked tree follows); on a file, to its folder, with the file named to
// OnFileChosen. Anything else is answered with a message through the dialog
// hook and changes nothing. "~" at the start stands for the home folder.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QComboBox>

#include <functional>

class QFileSystemModel;
class TShellFolderTree;
class TShellMRU;

class TShellAddressBox : public QComboBox {
 public:
  using TPathEvent = std::function<void(TShellAddressBox* Sender, const String& Path)>;

  explicit TShellAddressBox(QWidget* Parent = nullptr);

  // Shows Folder as the current path (a view browsed there).
  void SetPath(const String& Folder);
  String Path() const { return fPath; }
  // Takes what the user typed as if Enter was pressed; false when it names
  // nothing that exists.
  bool Go(const String& Text);
  // The drop-down list shows these folders, the latest first.
  void SetRecentFolders(const TShellMRU& MRU);
  void SetLinkedTree(TShellFolderTree* Tree) { fTree = Tree; }

  // The path the text names: "~" expanded, relative paths taken from the
  // current path, ".." resolved.
  String Resolve(const String& Text) const;

  TPathEvent OnPathChosen;  // an existing folder
  TPathEvent OnFileChosen;  // an existing file (its folder was chosen first)

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QFileSystemModel* fCompletion;
  TShellFolderTree* fTree = nullptr;
  String fPath;
};
