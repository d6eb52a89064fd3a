// The Viewer's main window: the folder tree over the file list on the left,
// the preview and the thumbnail view on tabs on the right, the address box,
// the filter and the folder buttons above, and four status panels below.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/widgets/shell/folder_history.h"
#include "suite/suite_helpers.h"
#include "viewer/core/mark_glyphs.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class TImageInfoForm;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TAppIniFileStorage;
class QHelpEvent;
class TCompanionWindows;
class TFullScreenHost;
class TMemIniFile;
class TShellAddressBox;
class TShellChangeNotifier;
class TShellFileList;
struct TFileListing;
class TShellFileOperations;
class TShellFolderTree;
class TShellToolbar;
class TStatusBar;
class TVazuzAdView;
class TVirtualExplorerEasyListview;
class TViewerOptions;
class TViewColorsStyle;
struct TFileOpResult;
struct TPhotoMarkResult;
class TPhotoMarksCache;
class QPainter;
class QRect;


inline const String ViewerTitle = QStringLiteral("Orlenta Viewer");
inline const String ViewerGuardName = QStringLiteral("{F926EC72-DA75-4851-BE2E-D0FDB8C876D5}+Viewer_x64");
inline const String ViewerIniName = QStringLiteral("Viewer.ini");
inline const String ViewerMRUName = QStringLiteral("ViewerMRU.cfg");
inline const String ViewerToolBarName = QStringLiteral("ViewerToolBarSettings.cfg");
// The size from which the imaging library keeps an image in a temporary
// file instead of memory (256 MiB).
inline constexpr int64_t ViewerMinFileSize = 268435456;

// The preview width when the window starts maximised without a remembered
// width, for a screen ScreenWidth pixels wide.
int PreviewWidthForScreen(int ScreenWidth);
// Whether a settings file is there but is no INI file: too large, binary,
// or holding lines that are neither sections, keys nor comments.
bool IsDamagedSettingsFile(const String& FileName);
// "Selected: 3 (3 KB)": the selection text of the status bar.
String SelectionStatusText(int Count, int64_t Bytes);
// Compares the first Count characters of both texts without regard to case.
int CompareNamePrefix(const String& Typed, const String& Name, int Count);

// Sums the sizes of the files directly in a folder on a thread of its own,
// so that a folder of many files or on a slow disk never holds the window.
// A new folder cancels the one in hand; the result reaches Done on the GUI
// thread, and only for the folder asked last.
class TFolderSizer : public QObject {
 public:
  explicit TFolderSizer(QObject* Parent = nullptr) : QObject(Parent) {}
  ~TFolderSizer() override;
  void Start(const String& Folder);
  void Cancel();
  std::function<void(const String& Folder, int64_t Bytes, int Files)> Done;

 private:
  std::thread fWorker;
  std::shared_ptr<std::atomic<bool>> fCancel;
  uint64_t fTicket = 0;
};

class TMainForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // Arguments: the command line without the program.
  explicit TMainForm1(const QStringList& Arguments, QWidget* Parent = nullptr);
  ~TMainForm1() override;

  TAppIniFileStorage& ViewerIni() { return *fViewerIni; }
  TViewerOptions* Options() const { return fOptions.get(); }

  // The state kept between runs (recent folders, folder buttons, options,
  // the window's own keys, column states), each file written once. Runs at
  // the close and when the session ends; later calls write nothing again.
  void SaveState();
  // A later start handed these arguments over.
  void OpenArguments(const QStringList& Arguments);

  void Exit1Click();
  void Options1Click();
  void About1Click();
  // The suite's help: the help file beside the program, else the help page.
  void ViewerHelp1Click();
  void Back1Click();
  void Forward1Click();
  void UpFolder1Click();
  // Browses the views to Path: a folder, or the folder of a file (which is
  // then selected once the list has read its folder).
  void BrowseTo(const String& Path);

  // Filter.
  void FilterComboBox1Change();
  void ChooseFilterPreset(int Index);
  void ShowFilterButtonClick();
  void EditFilterEnter();
  // Tabs and modes.
  void TabControl1Change();
  void ModeSwitch1Execute();
  void ModeSwitch2Execute();
  void ExpandedView2Click();
  // Selection and preview.
  void VirtualExplorerListview1Click();
  void ShowSelectedFileStatus();
  void UpdateSelectionCommands();
  void ImageMenuEnabled();
  // The image commands on the Thumbview tab, for the selected thumbnail.
  void ThumbviewImageMenuEnabled();
  // The twelve rating and label commands together.
  void RatingMenuEnabled(bool Enabled);
  // The command bar's buttons follow their menu entries.
  void UpdateCommandButtons();
  void ResetPreviewZoom();
  void SetPreviewZoom(int Percent);
  void FitPreview();
  void ZoomStepIn();
  void ZoomStepOut();
  void GaugeBar1Change();
  void RotateCWButtonClick();
  void RotateCCWButtonClick();
  void RotatebyEXIFOrientation1Click();
  void DisplayNextImageButton1Click();
  void DisplayPreviousImageButton1Click();
  void Image1DblClick();
  // The companion windows on the active list's selection.
  void OpenFullScreen();
  void OpenVideo();
  void MultipageView1Click();
  // Compares the two selected files in the compare window.
  void CompareImages1Click();
  // Loads CompareFile1 and CompareFile2 into the compare window and shows it
  // modally over Opener, maximised when asked (the favourites window asks).
  void ShowCompareWindow(QWidget* Opener, bool Maximised);
  // The files the compare window shows, left and right.
  String CompareFile1;
  String CompareFile2;
  TCompanionWindows& Companions();
  // File operations.
  void CutToolButton1Click();
  void CopyToolButton2Click();
  void PasteToolButton3Click();
  void Delete1Click();
  // To the trash, or (ForGood, after a question) deleted.
  void DeleteSelection(bool ForGood);
  void Rename1Click();
  void Folder1Click();
  void Properties1Click();
  void SelectAll1Click();
  void DeselectAll1Click();
  void InvertSelection1Click();
  void OpenFileExplorerHere1Click();
  void AddShellToolBarButtonClick();
  void RemoveShellToolBarButtonsClick();
  void RemoveShellToolbarButton(int Index);
  void RemoveAllButtons1Click();
  // A thumbnail-size preset (0 leaves that side as it is).
  void SetThumbnailSize(int Width, int Height);
  void ThumbSizeButtonClick();
  // The visual style of the options' style list at Index (0 the system's
  // own look); applied once, after the options are read.
  void SetStyle(int Index);
  // Fits the file list's columns to their contents when the option asks for
  // it and the Preview tab is shown.
  void AutoFitFileListColumns();
  // The menu's check of the glyphs option, copied into the option.
  void ShowRatingColorLabels1Click();
  void Refresh1Click();
  // The metadata windows, on the active list's selection. The image
  // information opens docked beside the preview or as a window of its own
  // (the "Dockable" option), closes again on a second click, and follows
  // the selection while it shows.
  void ImageInfo1Click();
  bool ImageInfoShowing() const;
  // Fills the image information for the selected image (the favourites
  // entry while that window shows); false when there is none to describe.
  bool LoadandShowImageInfo(String* Error = nullptr);
  // The dockable option usable only with room for a panel and no panel or
  // expanded view on.
  void SetImageInfoandMultipageViewDockable();
  // The expanded view offered only while no panel is open.
  void CheckExpandedView();
  void CloseImageInfoandMultipageView();
  QDockWidget* ImageInfoDock = nullptr;
  void RenameSelected1Click();
  void SetImageInfo1Click();
  // The set image info dialog on Files.
  void ShowSetImageInfo(const QStringList& Files);
  void AddToFavorites1Click();
  void Favorites1Click();
  void EmailSelected1Click();
  // A metadata window wrote FileName: what shows it reads it again.
  void MetadataWritten(const String& FileName);
  // The exports: a save dialog, then the selection (or the shown list) written.
  void GenerateImageInfotoCSV1Click();
  void SaveContent1Click();
  // The wallpaper window on the active list's first selected file.
  void ShowWallpaperForm(const String& Mode);
  // The hand-over to the suite's programs: the Editor and TesselineViewer
  // on the active list's selection, Velora and Search on the folder chosen
  // in the tree.
  void Editor1Click();
  void TesselineViewer1Click();
  void VeloraButton1Click();
  void FileSearch1Click();
  // The external program of the chooser's row N (1 to 9), on the first
  // selected file when it is an image.
  void OpenWithProgramClick(int N);
  void ChooseExternalPrograms1Click();
  // Hides, in Window, the commands of the suite's programs that are not
  // beside the Viewer.
  void HideMissingPrograms(QWidget* Window);
  // What a rating or label command did, told to the user.
  void ShowMarkResult(const TPhotoMarkResult& Result);
  // Styles and sorting of the thumbnail list.
  void ViewStyleComboBox1Click();
  // Style Index (0 icon .. 7 film strip), from any of its three entries.
  void ChooseViewStyle(int Index);
  void ViewStyleButton1Click();
  // Sort command Command: 0 name, 1 size, 2 date modified; ascending or not.
  void SortThumbnails(int Command, bool Ascending);
  void SortAscendingClick();
  void SortDescendingClick();
  void VirtualExplorerEasyListview1AfterShellNotify();
  // Draws the rating and label glyphs of a photo over its thumbnail.
  void VirtualExplorerEasyListview1ItemThumbnailDraw(const String& Path, QPainter& Canvas, const QRect& ThumbRect);
  // The marks the thumbnails draw, read once per version of each photo.
  const TPhotoMarksCache& PhotoMarks() const;

  // The file list's selection in the list's own order.
  QStringList SelectedPaths() const;
  String SelectedPath() const;
  // The selection of the list the tab shows: the file list or the thumbnails.
  QStringList ActiveSelection() const;
  // The file list's visible columns and rows as it shows them.
  TFileListing VisibleListing() const;
  // The five arrangements of the wallpaper, each an item of its own.
  QMenu* MakeWallpaperMenu(const char* Name, const char* Suffix);
  bool PreviewEmpty() const;

  // Components, by the names the window's parts use.
  QWidget* Panel1 = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* Panel3 = nullptr;
  QSplitter* FormMiddleSplitter = nullptr;
  QSplitter* FormLeftMiddleSplitter = nullptr;
  QTabWidget* TabControl1 = nullptr;
  TShellFolderTree* VirtualExplorerTreeview1 = nullptr;
  TShellFileList* VirtualExplorerListview1 = nullptr;
  TShellAddressBox* VirtualExplorerCombobox1 = nullptr;
  TShellToolbar* VirtualShellToolbar1 = nullptr;
  TVazuzAdView* Image1 = nullptr;
  QWidget* ThumbPage = nullptr;
  TVirtualExplorerEasyListview* VirtualExplorerEasyListview1 = nullptr;
  QGroupBox* GroupBoxFilter = nullptr;
  QComboBox* FilterComboBox1 = nullptr;
  QLineEdit* EditFilter = nullptr;
  QToolButton* ShowFilterButton = nullptr;
  QMenu* FilterPopupMenu = nullptr;
  std::vector<QAction*> FilterEntries;  // entry N is preset N - 1
  QComboBox* ViewStyleComboBox1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolBar* ToolBar4 = nullptr;
  QScrollBar* GaugeBar1 = nullptr;
  QMenu* Zoom1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QMenu* PopupMenuNew = nullptr;
  QMenu* PopupMenuMRU = nullptr;
  std::vector<QAction*> ZoomEntries;  // the ladder's entries, smallest first
  QAction* CustomZoom3 = nullptr;
  QAction* Fit1 = nullptr;
  QAction* Back1 = nullptr;
  QAction* Forward1 = nullptr;
  QAction* UpFolder1 = nullptr;
  QAction* Options1 = nullptr;
  QAction* About1 = nullptr;
  QAction* ViewerHelp1 = nullptr;
  QAction* CheckforUpdates1 = nullptr;
  QAction* FollowusonFacebook1 = nullptr;
  QAction* FollowusonTwitter1 = nullptr;
  QAction* Quobbin1 = nullptr;
  QAction* Editor1 = nullptr;
  QAction* TesselineViewer1 = nullptr;
  QAction* Velora1 = nullptr;
  QAction* FileSearch1 = nullptr;
  QAction* EditorButton1 = nullptr;
  QAction* VeloraButton1 = nullptr;
  QAction* FileSearch2 = nullptr;
  QAction* CompareButton1 = nullptr;
  QAction* RenameSelected = nullptr;
  QAction* AddToFavoritesButton1 = nullptr;
  QAction* FavoritesButton1 = nullptr;
  std::array<QAction*, 9> OpenWithProgram{};
  QAction* ChooseExternalPrograms1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* Rename1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* DeselectAll1 = nullptr;
  QAction* InvertSelection1 = nullptr;
  QAction* Folder1 = nullptr;
  QAction* Properties1 = nullptr;
  QAction* OpenFileExplorerHere1 = nullptr;
  QAction* Refresh1 = nullptr;
  QAction* AddShellToolBarButton = nullptr;
  QAction* RemoveShellToolBarButtons = nullptr;
  QAction* RemoveAllButtons1 = nullptr;
  std::vector<QAction*> RemoveShellButtons;  // "1." .. "20."
  QAction* ModeSwitch1 = nullptr;
  QAction* ModeSwitch2 = nullptr;
  QAction* ExpandedView1 = nullptr;
  QAction* FullScreen1 = nullptr;
  QAction* RotateCW1 = nullptr;
  QAction* RotateCCW1 = nullptr;
  QAction* RotatebyEXIFOrientation1 = nullptr;
  QAction* NextImage1 = nullptr;
  QAction* PreviousImage1 = nullptr;
  QAction* ImageInfo1 = nullptr;
  QAction* MultipageView1 = nullptr;
  QAction* Video2 = nullptr;
  QAction* CompareImages1 = nullptr;
  QAction* EmailSelected1 = nullptr;
  QAction* SetImageInfo1 = nullptr;
  QAction* RenameSelected1 = nullptr;
  QAction* AddToFavorites1 = nullptr;
  QAction* Favorites1 = nullptr;
  QAction* SetWallpaper1 = nullptr;
  QAction* SetWallpaper2 = nullptr;
  QAction* GenerateImageInfotoCSV1 = nullptr;
  QAction* SaveFileList1 = nullptr;
  QMenu* RatingMenu = nullptr;
  QMenu* ThumbSizeMenu = nullptr;
  QMenu* StylePopupMenu1 = nullptr;
  QMenu* ChangeView1 = nullptr;
  QMenu* ChangeView2 = nullptr;
  QMenu* SortPopupMenu1 = nullptr;
  QMenu* SortAscending1 = nullptr;
  QMenu* SortDescending1 = nullptr;
  QMenu* SortAscending2 = nullptr;
  QMenu* SortDescending2 = nullptr;
  QToolBar* ThumbToolBar = nullptr;
  QToolButton* ViewStyleButton1 = nullptr;
  QToolButton* SortAscending = nullptr;
  QToolButton* SortDescending = nullptr;
  QToolButton* ThumbSizeButton = nullptr;
  QAction* ShowRatingColorLabels1 = nullptr;
  // The style entries: [style][copy], copy 0 the pop-up's, 1 the View
  // menu's, 2 the context menu's.
  std::array<std::array<QAction*, 3>, 8> StyleEntries{};
  // The sort entries: [command * 2 + (descending ? 1 : 0)][copy], as above.
  std::array<std::array<QAction*, 3>, 6> SortEntries{};
  TShellMRU VirtualShellMRU1;
  TShellHistory History;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // With "Show Detailed Hint" on, the thumbnail under the mouse is described
  // by its name, type, dimensions, size and date; false leaves the plain hint.
  bool ShowThumbnailHint(QHelpEvent* Event);

 private:
  void BuildWindow();
  void BuildMenus();
  void BuildHandOverActions();
  // The bar of the commands on the selection and of the suite's programs.
  void BuildCommandBar();
  // The nine "Open With" entries as the options keep them, and back.
  void ReadOpenWithEntries();
  void KeepOpenWithEntries();
  void BuildPreview();
  void BuildFilter();
  void BuildThumbSizeMenu(QMenu* Menu);
  void BuildStyleMenus(QMenu* View);
  void ShowStyleMenus(bool Thumbview);
  void FormShow();
  void StartLayout();
  // The preview width the start chose, applied again as the window
  // reaches its size.
  void ApplyStartPreviewWidth();
  // Opens the start image full screen once the list of Tab has it.
  void OpenFullScreenAtStart(int Tab);
  void SetPreviewWidth(int Width);
  int PreviewWidth() const;
  void FolderChanged(const String& Folder);
  TImageInfoForm* InfoForm();
  // Whether the window is wide enough for a panel beside the preview.
  bool RoomForPanels() const;
  String ImageInfoSource() const;
  void PlaceImageInfo(bool Docked);
  void ImageInfoClosed();
  void FollowSelectionInImageInfo();
  // Cells of the image information changed and not saved.
  bool ImageInfoEdited() const;
  // The image information read again when it shows one of Changed.
  void RefreshImageInfo(const QStringList& Changed);
  void FolderListed(bool Ok, const String& Error);
  void SelectionChanged();
  void UpdateNavigation();
  void FillHistoryMenu();
  void ApplyFilter();
  void ReportSaveError(const String& What, const String& Error);
  String ReadOption(const String& Key, const String& Default);
  int OptionIndex(const String& Name) const;
  bool OptionChecked(const String& Name) const;
  void LoadPreview(const String& Path);
  void BlankPreview();
  void ApplyUpright(int Orientation);
  void RotatePreview(double Angle);
  void CheckZoomEntry(int Percent);
  // Decodes a JPEG shown reduced again, finer, when Zoom (counted in the
  // picture as first decoded) would magnify its pixels.
  void RefinePreviewDecode(double Zoom);
  // The view's zoom for a zoom counted in the picture as first decoded,
  // and back.
  double ViewZoomFor(double Zoom) const;
  double ShownZoom() const;
  void PreviewResized();
  // The window reached the screen: a start-up load held back runs now.
  void WindowExposed();
  // Whether the window has been shown but is not on the screen yet, and
  // so not at the size it starts with.
  bool AwaitsFirstExpose() const;
  // Whether the file holds more than one frame, counted once per version;
  // Loaded is the format a load found in it (ioUnknown: none yet).
  bool SeveralFrames(const String& Path, int Loaded = 0);
  void UncheckZoomEntries();
  void SetGauge(int Position);
  void UpdateZoomText();
  void OperationFinished(const TFileOpResult& Result);
  void RenameEdited(const String& Path, const String& NewName);
  void ApplyOptionEffects();
  void ApplyAlbumOptions();
  void ApplyColorOptions();
  // The preview's or the full-screen view's options (Page "ForPreview" or
  // "ForFullScreen") on View.
  void ApplyViewOptions(TVazuzAdView* View, const String& Page);
  // The full-screen page's options on the full-screen window, once it exists.
  void ApplyFullScreenOptions();
  // The handlers of the option controls whose effect is an act (a hint shown,
  // columns fitted, a selection cleared) rather than a state.
  void ConnectOptionHandlers();
  void DisableOptionsWithoutCounterpart();
  // Whether the recent folders and the history take Folder: a folder on a
  // network share or a removable disk only when the options say so.
  bool KeepInFolderLists(const String& Folder) const;
  void StepPreview(bool Next);
  QWidget* FocusedView() const;
  // What the focused view has selected: the list's files or the tree's folder.
  QStringList FocusedSelection() const;

  QStringList fArguments;
  bool fPortable = false;
  bool fViewerIniDamaged = false;
  bool fColumnStatesDamaged = false;
  std::unique_ptr<TAppIniFileStorage> fViewerIni;
  std::unique_ptr<TMemIniFile> fColumnStates;
  std::unique_ptr<TViewerOptions> fOptions;
  TShellChangeNotifier* fNotifier = nullptr;
  TShellFileOperations* fOperations = nullptr;
  TFolderSizer* fSizer = nullptr;
  bool fShown = false;
  bool fFullScreenAtStart = false;
  QPointer<TImageInfoForm> fInfoForm;
  // The window mode last given to the full-screen window (-1: none yet).
  int fFullScreenMode = -1;
  bool fSaved = false;
  bool fNavigating = false;
  bool fSwitching = false;
  QStringList fSaveErrors;
  // The folder the views show (the list's root once it has taken it).
  String fShownFolder;
  // What the list selects once it has read its folder.
  String fPendingSelection;
  // The filter split once per change, for the many files of a folder.
  QStringList fFilterPatterns;
  String fCustomFilter;
  bool fFilterStarForm = true;
  bool fShowFolders = true;
  bool fShowFiles = true;
  // Status texts of the folder: its object count and the size of its files.
  String fObjects = QStringLiteral("0");
  String fDirectorySize = QStringLiteral("0 KB");
  TSizeFormatType FSizeFormat = sfAuto;
  int64_t CompleteSelFileSize = 0;
  int TabWidth = 0;
  // The preview's width before the image information docked beside it
  // (0 while it is not docked): the width it gets back when the panel goes.
  int TabWidthImageInfo = 0;
  // How the preview's width is chosen until the user moves the splitter:
  // half the window, the screen's table, or a width in pixels.
  struct TStartPreviewWidth {
    enum { None, Half, Screen, Fixed } Rule = None;
    int Width = 0;
  } fStartPreviewWidth;
  String NodeHasFocus;
  // The preview's load clock and state.
  qint64 fLoadStart = 0;
  String fPreviewPath;
  // Shows the row the file list's type-ahead chose once the typing stops.
  QTimer* fTypeAheadPreview = nullptr;
  int fPreviewWidth = 0;
  int fPreviewHeight = 0;
  int fPreviewScale = 1;
  int fPreviewOrientation = 1;
  // The reduction the shown pixels were decoded at: finer than
  // fPreviewScale once a zoom asked for more detail.
  int fDecodedScale = 1;
  // The picture shows at its fit, not at a zoom the user chose.
  bool fPreviewFitted = false;
  bool fPreviewResizePending = false;
  // The file named at the start is loaded once the window is on the
  // screen: before that the window has not grown to its size, and a
  // picture decoded for the smaller pane would be read again at once.
  bool fWindowExposed = false;
  bool fPreviewWaitsForWindow = false;
  // The frame count of the file asked last.
  struct TFrameCount {
    String Path;
    int64_t Size = -1;
    QDateTime Modified;
    bool Several = false;
    bool ByName = false;  // judged by the name's format, not yet by a load
  } fFrames;
  double PrevZoomLevelForPreview = 0;
  bool fSettingGauge = false;
  // A visual style other than the system's own is active: its colours
  // replace the colour options.
  bool fStyled = false;
  // Draws the colour options' parts of the views the desktop's style draws.
  TViewColorsStyle* fViewColors = nullptr;
  // The marks of the photos the thumbnails show, read once per file version.
  std::unique_ptr<TPhotoMarksCache> fMarks;
  // The full-screen, multi-page and video windows, and what they see of this one.
  std::unique_ptr<TFullScreenHost> fFullScreenHost;
  std::unique_ptr<TCompanionWindows> fCompanions;
  friend class TMainFullScreenHost;
};
