// Search's window: the criteria on four tabs (names and places, dates, sizes
// and attributes, metadata rules, options), the run of the file finder in
// the window's thread with Stop, the result list with its preview, the
// background refresh of a finished result, the commands on the selection
// (hand-over, Open With, copy and move, favourites, ratings and labels)
// and Search.ini.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "search/core/metadata_rules.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTimeEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TActivityIndicator;
class TAppIniFileStorage;
class TFindFile;
class TShellChangeNotifier;
class TShellFileOperations;
class TVazuzAdView;
struct TFileDetails;
struct TRuleRowsState;

inline const String SearchGuardName = QStringLiteral("{51F02A95-4DCF-47A5-B4F7-2F25E9E06211}+Search_x64");
inline const String SearchIniName = QStringLiteral("Search.ini");
inline const String SearchColumnStatesName = QStringLiteral("SearchColumnStates.ini");

// Result list columns, by index.
enum TResultColumn : int {
  rcName, rcSize, rcType, rcModified, rcAttributes, rcAccessed, rcCreated, rcDosName, rcPath, rcCount
};

class TSearchFilesForm : public QMainWindow {
 public:
  // Arguments: the command line without the program. Settings: the folder
  // of Search.ini (the suite's settings folder by default).
  explicit TSearchFilesForm(const QStringList& Arguments, const String& Settings = String(),
                            QWidget* Parent = nullptr);
  ~TSearchFilesForm() override;

  // ---- Criteria ----
  QTabWidget* PageControl = nullptr;
  QComboBox* Edit_Filename = nullptr;
  QComboBox* Edit_Location = nullptr;
  QPushButton* Button_Browse = nullptr;
  QPushButton* Button_Filename_Add = nullptr;
  QPushButton* Button_Filename_Remove = nullptr;
  QPushButton* Button_Location_Add = nullptr;
  QPushButton* Button_Location_Remove = nullptr;
  QCheckBox* CheckBox_IncludeSubfolders = nullptr;
  QCheckBox* CheckBox_IncludeImagesOnly = nullptr;
  QCheckBox* CheckBox_EnableFilters = nullptr;
  QPlainTextEdit* Memo_Filters = nullptr;
  QRadioButton* DateCreated = nullptr;   // item 0 of the date kind
  QRadioButton* DateModified = nullptr;  // item 1
  QCheckBox* CheckBox_FromDate = nullptr;
  QCheckBox* CheckBox_FromTime = nullptr;
  QCheckBox* CheckBox_ToDate = nullptr;
  QCheckBox* CheckBox_ToTime = nullptr;
  QDateEdit* DateTimePicker_FromDate = nullptr;
  QTimeEdit* DateTimePicker_FromTime = nullptr;
  QDateEdit* DateTimePicker_ToDate = nullptr;
  QTimeEdit* DateTimePicker_ToTime = nullptr;
  QSpinBox* SpinEdit_SizeMin = nullptr;
  QSpinBox* SpinEdit_SizeMax = nullptr;
  // In the order the search applies them: Archive, Readonly, Hidden,
  // Compressed, Encrypted, Offline, ReparsePoint, SparseFile, Normal,
  // Virtual, NotContentIndexed.
  std::array<QCheckBox*, 11> AttributeBoxes{};
  QCheckBox* Hidden_attribute = nullptr;

  // ---- Metadata rules ----
  QWidget* MetadataPanel = nullptr;
  std::array<QComboBox*, 6> MetadataRuleBox{};
  std::array<QComboBox*, 6> MetadataRuleOperatorBox{};
  std::array<QLineEdit*, 6> MetadataRuleValue{};
  QPushButton* AddRuleButton = nullptr;
  QPushButton* RemoveRuleButton = nullptr;
  QGroupBox* MetadataMatchGroup = nullptr;
  QRadioButton* MatchAll = nullptr;
  QRadioButton* MatchAny = nullptr;
  QLineEdit* MemoHelp = nullptr;

  // ---- Options ----
  QLabel* FontName = nullptr;
  QLabel* FontSize = nullptr;
  QPushButton* SelectFontButton = nullptr;
  QPushButton* DefaultFontButton = nullptr;
  QSpinBox* FileListNodeHeightEdit = nullptr;
  QCheckBox* UseColorManagementSystem = nullptr;
  QCheckBox* RotatebyEXIFOrientation = nullptr;
  QComboBox* MouseInteractForPreview = nullptr;
  QComboBox* StyleComboBox = nullptr;

  // ---- Run ----
  QPushButton* Button_Find = nullptr;
  QPushButton* Button_Stop = nullptr;
  QPushButton* Button_Reset = nullptr;
  TActivityIndicator* ActivityIndicator = nullptr;
  QLabel* StatusText = nullptr;
  // Why the selected file shows no preview; empty while it shows.
  QLabel* PreviewStatus = nullptr;

  // ---- Results ----
  QTreeWidget* SearchResult = nullptr;
  QToolBar* MiddleToolBar = nullptr;
  QToolBar* PreviewToolBar = nullptr;
  QWidget* PreviewPanel = nullptr;
  TVazuzAdView* PreviewImage = nullptr;
  QMenu* PopupMenuForSearchResult = nullptr;
  QMenu* SelectPopupMenu1 = nullptr;

  QAction* SelectAllButton = nullptr;
  QAction* SaveFavoritesButton = nullptr;
  QAction* VeloraButton1 = nullptr;
  QAction* EditorButton1 = nullptr;
  QAction* Velora1 = nullptr;
  QAction* Editor1 = nullptr;
  QAction* TesselineViewer1 = nullptr;
  QMenu* RatingColorLabels1 = nullptr;
  std::array<QAction*, 6> RatingActions{};  // 5, 4, 3, 2, 1, unrated
  std::array<QAction*, 6> LabelActions{};   // Important, Work, Personal, ToDo, Later, Uncolored
  QAction* RotateCWButton = nullptr;
  QAction* RotateCCWButton = nullptr;
  QAction* DisplayNextImageButton = nullptr;
  QAction* DisplayPreviousImageButton = nullptr;
  std::array<QAction*, 9> OpenWithProgram{};
  QAction* ChooseExternalPrograms1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* SelectAllImages1 = nullptr;
  QAction* InvertSelection1 = nullptr;
  QAction* DeselectAll1 = nullptr;
  QAction* CopyTo1 = nullptr;
  QAction* MoveTo1 = nullptr;
  QAction* OpenFileExplorerHere1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* About1 = nullptr;

  // ---- Commands ----
  void Button_FindClick();
  void Button_StopClick();
  void Button_ResetClick();
  void Button_BrowseClick();
  void AddRuleButtonClick();
  void RemoveRuleButtonClick();
  void SetRating(int32_t Rating);
  void SetColorLabel(const String& LabelText);
  void UpdateSelectionActions();
  void SelectAll1Click();
  void SelectAllImages1Click();
  void InvertSelection1Click();
  void DeselectAll1Click();
  void ShowPreview();
  void DisplayNextImageButtonClick();
  void DisplayPreviousImageButtonClick();
  void HandToVeloraClick();
  void HandToEditorClick();
  void HandToTesselineViewerClick();
  void RunOpenWithProgram(int N);
  void CopyOrMoveTo(bool Move);
  void SaveFavoritesButtonClick();
  void OpenFileExplorerHere1Click();
  void RotatePreview(int Angle);

  // The full paths of the selected rows, in list order.
  QStringList SelectedPaths() const;
  bool Searching() const;
  bool CompleteSearchResultExists() const { return fCompleteSearchResultExists; }
  // A folder the change watch reported (also called by tests).
  void SearchResultShellNotify(const String& Path);
  // Whether the change watch of the last result is still being set up: that
  // is done after the list is shown, a slice at a time.
  bool WatchSetUpPending() const;
  // Writes Search.ini now (also done when the window goes); false with a
  // message shown when the file could not be written.
  bool SaveOptions();
  String SettingsFolder() const { return fSettings; }

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void BuildWindow();
  // Enter as the default button takes it: a search, unless one runs.
  void DefaultButtonPressed();
  QWidget* BuildNamePage();
  QWidget* BuildDatePage();
  QWidget* BuildRulesPage();
  QWidget* BuildOptionsPage();
  void BuildResults(QWidget* Host);
  void BuildMenus();
  void SetRowVisible(int Row, bool Visible);
  int ShownRuleRows() const;
  TMetadataRuleSet RulesFromControls() const;
  TRuleRowsState RuleRowsFromControls() const;
  void RuleRowsToControls(const TRuleRowsState& State);
  void ReadOptions();
  void ApplyListFont();
  void AddHistory(QComboBox* Box);
  void RemoveHistory(QComboBox* Box);

  void FindFileSearchBegin();
  void FindFileFolderChange(const String& Folder);
  void FindFileMatch(const TFileDetails& FileInfo);
  void FindFileSearchFinish();
  // Switches the list's sorting back on after a search has added its rows.
  void EnableSorting();
  // Folder ends in '/'; Path is Folder and the file's name.
  void AddResult(const String& Folder, const String& Path, const TFileDetails& FileInfo);
  void AddPendingResults();
  void HandleEventsNow();
  void SetSearchRunning(bool Running);
  void SaveSearchColumnStates();
  void RestoreColumnStates();
  void WatchResultFolders();
  void WatchSlice();
  void StopWatchSetUp();
  void RefreshChangedFolder();
  void BackgroundSearchFinish();
  bool InsideSearchedLocation(const String& Path) const;
  void SelectRow(QTreeWidgetItem* Item);

  struct TColumnState {
    int Visible, Index, Position, Width;
    bool operator==(const TColumnState&) const = default;
  };
  std::vector<TColumnState> fSavedColumns;
  // What the last write of the column states' file put there, and the file
  // as it stood after it (identity, size, time): the same states over a
  // file nobody touched since are not written again.
  std::vector<TColumnState> fWrittenColumns;
  std::array<int64_t, 5> fWrittenColumnsFile{};
  QStringList fArguments;
  String fSettings;
  std::unique_ptr<TAppIniFileStorage> fStorage;
  std::unique_ptr<TFindFile> fFindFile;
  TMetadataRuleFilter fRuleFilter;
  // The paths listed, so that a file is never listed twice. A search of one
  // location cannot find a file twice, so it leaves this to be made from the
  // rows when a refresh first asks (fListedPathsKnown false until then).
  QSet<String> fSortedSearchResults;
  bool fListedPathsKnown = true;
  const QSet<String>& ListedPaths();
  // The rows a search has found so far, added to the list at its end: a
  // tree view lays out all its rows again whenever rows came between two
  // turns of the event loop, which made a search of many files slow down
  // with every row it had already found.
  std::vector<std::unique_ptr<QTreeWidgetItem>> fPendingResults;
  QStringList fBackgroundUpdatedPaths;
  // The folder of the last file found, as the finder gave it and with its
  // delimiter.
  String fMatchLocation, fMatchFolder;
  bool fMatchFolderListed = false;
  // The folders of the running search's rows as they came (one that comes
  // back after another is named again).
  QStringList fResultFolders;
  QStringList fSearchRoots;
  bool fCompleteSearchResultExists = false;
  bool fBackgroundSearch = false;
  bool fClosing = false;
  int32_t fFolderCount = 0;
  QStringList fUnreadFolders;  // the reasons, one a folder, of the running search
  // When the search last let the window handle its events (Stop, painting,
  // closing): often enough to feel at once, not for every folder and file,
  // which cost more than the search itself in a tree of small folders.
  QElapsedTimer fSinceEvents;
  // When the search began, in ms since the epoch; a folder changed since
  // then may have changed after the search read it, before it was watched.
  int64_t fStartTime = 0;
  int fPreviewTempWidth = 0;
  std::unique_ptr<TShellChangeNotifier> fNotifier;
  // One key a watched folder (the watch tells views apart by address); the
  // folders of the last result still to be watched; the keys of the
  // previous result still to be let go. Handing thousands of folders to the
  // watch costs more than the search itself, so it is done in slices after
  // the list has been shown.
  std::deque<std::unique_ptr<const String>> fWatchKeys, fUnwatchKeys;
  QStringList fWatchQueue;
  qsizetype fWatchNext = 0;
  QTimer* fWatchTimer = nullptr;
  std::unique_ptr<TShellFileOperations> fFileOperations;
};
