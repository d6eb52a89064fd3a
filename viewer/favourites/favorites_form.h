// The favourites window: a list of entries (full paths, or custom-show lines
// whose first field is the path) that the user collects while browsing and
// then loads, saves, cleans, copies, moves or hands to the suite's programs
// as one set. One window per program, kept until the program ends; closing
// it only hides it, and the list lives as long as the program does.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class TShellFileOperations;
class TVirtualExplorerEasyListview;
struct TFileOpResult;

class TFavoritesForm1 : public QDialog {
  Q_OBJECT

 public:
  explicit TFavoritesForm1(QWidget* Parent = nullptr);
  ~TFavoritesForm1() override;

  // Appends entries at the end, as the add-to-favourites commands do; video
  // files never stay in the list.
  void AddEntries(const QStringList& Entries);
  QStringList Entries() const;
  // The selected entries in list order.
  QStringList SelectedEntries() const;

  // Set by the main window: compare two files (left, right), and show a
  // folder in its file list. Without them the commands say so.
  std::function<void(const String& File1, const String& File2)> OnCompare;
  std::function<void(const String& Folder)> OnGoToFolder;
  // Show one entry's file in the main window's preview (only while it shows
  // its preview tab), switch the main window's tab, open the set image info
  // dialog on the selected entries, and open the help.
  std::function<void(const String& File)> OnPreview;
  std::function<void()> OnModeSwitch;
  std::function<void(const QStringList& Files)> OnSetImageInfo;
  std::function<void()> OnHelp;
  // Show the current entry full screen (a double click or Enter on it); the
  // full-screen window then steps through this list.
  std::function<void(const String& File)> OnFullScreen;
  // The entry the main window's preview may show left the list or the
  // selection moves on: the preview is emptied. The window closed: the main
  // window's preview and status go back to its own selection.
  std::function<void()> OnBlankPreview;
  std::function<void()> OnClosed;

  // The list as the full-screen window steps through it: each entry's file,
  // the current row (-1 without a selection) and a row made the one selected.
  int EntryCount() const;
  String EntryPath(int Row) const;
  int CurrentEntryRow() const;
  void SelectEntry(int Row);
  // The full-screen hand-over of the current entry; the list takes one
  // selection at a time until the full-screen window closes on Row
  // (FullScreenClosed).
  void FullScreenHandOver();
  void FullScreenClosed(int Row);

  // Handlers of the commands.
  void LoadFavorites1Click();
  void SaveFavorites1Click();
  void ClearAllButton1Click();
  void ClearSelectionButton1Click();
  void SpeedButton1Click();  // move selected up
  void SpeedButton2Click();  // move selected down
  void SelectAll1Click();
  void RemoveDuplicates1Click();
  void RemoveNonExistentImages1Click();
  void CopyAllTo1Click();
  void MoveAllTo1Click();
  void DeleteAll1Click();
  void CompareButton1Click();
  void VeloraButton1Click();
  void EditorButton1Click();
  void TesselineViewer1Click();
  void GotoImagefolder1Click();
  // Browse-all mode: every entry as a thumbnail beside the list (a toggle).
  void BrowseAll1Click();
  bool BrowseAllMode() const;
  void Reload1Click();
  // The image information of every entry as comma text.
  void GenerateImageInfotoCSV1Click();

  // True while a copy, move or delete is running.
  bool Busy() const;

  QListWidget* JvListBox1 = nullptr;
  QToolBar* TopToolBar = nullptr;
  QToolBar* BottomToolBar = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QAction* LoadFavoritesButton2 = nullptr;
  QAction* SaveFavoritesButton1 = nullptr;
  QAction* ClearAllButton1 = nullptr;
  QAction* ClearSelectionButton1 = nullptr;
  QAction* SpeedButton1 = nullptr;
  QAction* SpeedButton2 = nullptr;
  QAction* VeloraButton1 = nullptr;
  QAction* EditorButton1 = nullptr;
  QAction* CompareButton1 = nullptr;
  QAction* CopyMoveDeleteButton1 = nullptr;
  QAction* CloseButton1 = nullptr;
  QAction* GotoImagefolder1 = nullptr;
  QAction* RemoveDuplicates1 = nullptr;
  QAction* RemoveNonExistentImages1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* LoadFavorites1 = nullptr;
  QAction* SaveFavorites1 = nullptr;
  QAction* Velora1 = nullptr;
  QAction* Editor1 = nullptr;
  QAction* TesselineViewer1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* CopyAllTo1 = nullptr;
  QAction* MoveAllTo1 = nullptr;
  QAction* DeleteAll1 = nullptr;
  QAction* BrowseAll1 = nullptr;
  QAction* BrowseAll2 = nullptr;
  QAction* Reload1 = nullptr;
  QAction* Reload2 = nullptr;
  QAction* GenerateImageInfotoCSV1 = nullptr;
  QAction* SetImageInfo1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  TVirtualExplorerEasyListview* VirtualExplorerEasyListview2 = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildCommands();
  void ShowListPosition();
  void ListMenuEnabled();
  void SelectionMenuEnabled();
  void CompareRule();
  void AfterSelectionChange();
  void RemoveRows(const QList<int>& Rows);
  void RunFileOperation(int Kind, const String& Folder);
  void FileOperationFinished(const TFileOpResult& Result);
  void LeaveBrowseAll();
  void FillThumbnails();
  void ThumbnailSelected();
  void ListClicked();

  // The window's size before browse-all mode enlarged it.
  QSize fOriginalSize;

  TShellFileOperations* fFileOps = nullptr;
  QStringList fOperationEntries;  // the selected entries an operation started on
};

// The one favourites window, created on the first call.
TFavoritesForm1* GetFavoritesForm1(QWidget* Parent = nullptr);
// The favourites window while it shows, else null (nothing is created).
TFavoritesForm1* ShowingFavoritesForm1();

// True for names the list refuses: the video types.
bool IsFavouriteVideoEntry(const String& Entry);
