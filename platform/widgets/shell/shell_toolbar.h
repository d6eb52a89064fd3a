// A bar of folder buttons: each shows a folder's name (its path as the hint)
// and browses there when clicked. Buttons are added by code or by dropping
// folders onto the bar, laid out in rows of equal width, and kept between
// runs in a folder list file. At most MaxButtons (20 unless set) are held;
// more are refused, and a stored list with more keeps its first ones.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QToolButton;
class TShellFolderTree;

class TShellToolbar : public QWidget {
 public:
  using TClickEvent = std::function<void(TShellToolbar* Sender, const String& Folder)>;
  using TNotifyEvent = std::function<void(TShellToolbar* Sender)>;

  explicit TShellToolbar(QWidget* Parent = nullptr);

  int Count() const { return int(fFolders.size()); }
  String Folder(int Index) const { return fFolders.value(Index); }
  String Caption(int Index) const;
  // Appends a button for an existing folder; false at the limit or for a
  // path that is not a folder.
  bool Add(const String& Folder);
  bool Delete(int Index);
  void Clear();
  int MaxButtons() const { return fMax; }
  void SetMaxButtons(int Max);

  // Changes between these rebuild the buttons once, at EndUpdate.
  void BeginUpdate() { ++fUpdating; }
  void EndUpdate();
  // With automatic sizing the bar asks for the height its rows need;
  // without, it keeps the height it is given. Its width is always the one
  // its parent gives it, and the buttons fill it in rows of equal columns.
  void SetAutoSize(bool On);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool AutoSize() const { return fAutoSize; }

  bool SaveToFile(const String& FileName, String& Error) const;
  bool LoadFromFile(const String& FileName, String& Error);

  // A click browses the linked tree there, then tells OnClick.
  void SetLinkedTree(TShellFolderTree* Tree) { fTree = Tree; }
  // The button at Index, for tests and menus; null when out of range.
  QToolButton* Button(int Index) const;

  TClickEvent OnClick;
  // After the buttons were built anew.
  TNotifyEvent OnCreateButtons;

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Rebuild();
  // Puts the buttons in as many columns as the width holds.
  void Arrange();
  void Changed();
  QStringList DroppedFolders(const class QMimeData* Data) const;

  QStringList fFolders;
  std::vector<QToolButton*> fButtons;  // owned by the widget tree
  QGridLayout* fGrid;
  TShellFolderTree* fTree = nullptr;
  int fMax = 20;
  int fUpdating = 0;
  bool fDirty = false;
  bool fAutoSize = true;
  int fColumns = 0;  // of the rows the buttons stand in now
};
