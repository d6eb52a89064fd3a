// The Editor's main window: a multiple-document frame whose every open image
// is a document window (TMDIChild) in the client area, with the menus, the
// two tool bars, the status bar with its progress bar, the document tabs and
// the tray icon. Files reach it through the hand-over list EditorFiles.txt:
// the command line of a later start, other programs of the suite, File >
// Open and dropped files all go that way.
//
// The menu commands are wired in one place per menu (editor_menus.cpp); a
// command whose work is not built yet says so in a message box.
#pragma once

#include "imaging/container/image_effect.h"
#include "platform/rtl/rtl_types.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFileSystemWatcher;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTabBar;
class QTimer;
class QToolBar;
class TMDIChild;
class TLayerPanel;
class TAppIniFileStorage;
class TFormStorage;
class TOptionsForm;
class TVazuzAdProc;
class TSelectionCommands;
class TBrushCommands;
class TLayerTools;
class TCaptureCommands;

inline const String EditorTitle = QStringLiteral("Orlenta Editor");
inline const String EditorGuardName = QStringLiteral("{72ECF35D-8D28-4A3F-B7C8-217CC3A4562F}+Editor_x64");

// The zoom steps of the zoom list, "Fit" first.
const QStringList& ZoomSteps();

class TMainForm : public QMainWindow {
  Q_OBJECT
  // The captions of the document windows in the order they were opened,
  // joined by "|".
  Q_PROPERTY(QString Documents READ DocumentCaptions)
 public:
  // Arguments: the command line without the program name.
  TMainForm(TOptionsForm& Options, const QStringList& Arguments = {}, QWidget* Parent = nullptr);
  ~TMainForm() override;

  QMdiArea* MdiArea = nullptr;
  QTabBar* FormTabsBar = nullptr;
  QToolBar *TopToolBar1 = nullptr, *LeftToolBar1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  QMenu *File1 = nullptr, *Edit1 = nullptr, *Image1 = nullptr, *Layer1 = nullptr, *Select1 = nullptr,
        *Capture1 = nullptr, *Tools1 = nullptr, *View1 = nullptr, *Window1 = nullptr, *Help1 = nullptr;
  QMenu* CapturePopupMenu = nullptr;
  // The document view's context menu and the zoom tool button's
  // (view_popup_menu.*).
  QMenu* PopupMenu1 = nullptr;
  QMenu* ZoomPopupMenu1 = nullptr;
  QAction *HorizontalGuide1 = nullptr, *VerticalGuide1 = nullptr, *FullScreenwithMenu1 = nullptr,
          *FullScreenwithTools1 = nullptr, *CancelOpeningAction = nullptr;
  TOptionsForm& OptionsForm;
  // Layers (layer_panel.*, layer_commands.*): the panel on the right.
  TLayerPanel* LayerPanel = nullptr;

  // Set by Esc while a list of files is opened.
  bool CancelOpening = false;
  // Guide positions in window pixels.
  int32_t guideposH = 350, guideposV = 350;

  TMDIChild* ActiveChild() const;
  std::vector<TMDIChild*> Children() const;
  String DocumentCaptions() const;

  // Makes one document window: a blank 800 x 600 image when New, else the
  // file Path. Null, with the reason in Error, when the file does not open
  // (no window is left behind then).
  TMDIChild* OpenFile(const String& Path, bool New, String* Error = nullptr);
  // Opens Paths in order, the menus disabled and Esc live meanwhile; files
  // that do not open are named with their reasons in one message at the end.
  void OpenPaths(const QStringList& Paths, bool CheckReadable = true);
  // Takes the hand-over list when there is one: claimed, read, its files
  // opened, and removed only after the last of them was opened or reported.
  void OpenHandOverList();
  // The readable images of a command line (this start's or a later one's).
  void OpenArguments(const QStringList& Arguments);

  void FileNewItemClick();
  // File > New Multi-Page: a document with the page strip and one blank page.
  void Multipage1Click();
  TMDIChild* NewMultiPageDocument(const String& Name);
  void FileOpenItemClick();
  void FileSaveAsItemClick();
  // Runs Save As on Child; true when it was saved.
  bool SaveDocument(TMDIChild* Child);
  void FileCloseItemClick();
  void CloseAll1Click();
  void Search1Click();
  void Options1Click();
  void About1Click();

  void ZoomIn1Click();
  void ZoomOut1Click();
  // A step of the zoom list: "Fit" or a percentage.
  void ZoomStep(const String& Item);
  void FitonScreen1Click();
  void FullScreenwithMenu1Click();
  void FullScreenwithTools1Click();
  void HorizontalGuide1Click();
  void VerticalGuide1Click();

  // editor_image_commands.cpp
  void Undo1Click();
  void Redo1Click();
  void RotateCW1Click();
  void RotateCCW1Click();
  void Verticalflip1Click();
  void Horizontalflip1Click();
  void Negative1Click();
  void Grayscale1Click();
  void Sepia1Click();
  void Clear1Click();
  void Autoluminosity1Click();
  void Autosharpness1Click();
  void AutoWhiteBalance1Click();
  void AutoWhiteBalanceGrayWorld1Click();
  // Undo's and Redo's captions and states from the active document's store.
  void UpdateMenu();

  // Lossless JPEG transform, metadata, ratings and colour labels, frame
  // masks, GIF optimisation and crop to the visible area
  // (lossless_transform_form, metadata_commands, frame_mask_form,
  // gif_and_crop_commands). The file names are the active document's, read
  // from its caption when the command starts.
  String OpenedFileName, TransformFileName;
  QAction *UpdateExifThumbnail1 = nullptr, *UpdateEXIFOrientation1 = nullptr;
  void FrameMask1Click();
  void OptimizeGIFImage1Click();
  void CropVisibleArea1Click();

  // enhance_commands.cpp: the previews dialog and the enhancement dialogs.
  void ColorAdjust1Click();
  void Effects1Click();
  void Curves1Click();
  void AutoVazuzAdhance1Click();
  void MatchColor1Click();
  void RunPreviewsCommand(TPreviewEffects Pages);

  // The menu rule: document commands follow whether a document is open.
  void ActiveFormChange();
  // Child's view made a selection or lost its last one.
  void SelectionChanged(TMDIChild* Child);
  void DisableMainMenu();
  void EnableMainMenu();
  void SetCaptureMenuEnabled(bool Enabled);
  // Progress of the running work in percent; below 0 resets and hides.
  void ShowProgress(int32_t Percent);
  // The message of a command whose work is not built yet.
  static void NotAvailable(const String& Command);
  void SetStyle(int32_t Index);
  void ShowTray(bool Shown);
  void FormDestroy();

  // Select menu (selection_commands.*); Capture menu, clipboard commands and
  // the Print Screen keys (capture_commands.*). Both are children of the
  // window and build their menus from its builders.
  TSelectionCommands* Selection = nullptr;
  TCaptureCommands* Capture = nullptr;
  // The left tool bar's brushes, clone tool and transparency picker
  // (brush_commands.*), made with the selection commands.
  TBrushCommands* Brushes = nullptr;
  // The layer tools' mouse work (layer_tools.*).
  TLayerTools* LayerTools = nullptr;
  friend class TSelectionCommands;
  friend class TCaptureCommands;

 protected:
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  // Batch conversion (batch_runner.cpp) works the documents as the commands do.
  friend class TBatchRunner;
  // The image operation commands (ops_commands.cpp) run through the
  // command frame and the menu builder.
  friend class TImageOps;
  // editor_menus.cpp: one builder per menu.
  void BuildMenus();
  void BuildFileMenu();
  void BuildEditMenu();
  void BuildImageMenu();
  void BuildLayerMenu();
  void BuildSelectMenu();
  void BuildCaptureMenu();
  void BuildToolsMenu();
  void BuildViewMenu();
  void BuildWindowMenu();
  void BuildHelpMenu();
  void BuildToolBars();
  // An item of Menu; Slot empty: the command is not available yet. Needs:
  // enabled only while a document is open.
  QAction* AddItem(QMenu* Menu, const char* Name, const String& Caption, std::function<void()> Slot,
                   bool NeedsDocument = true, const QKeySequence& Shortcut = {});
  // The Tools items of the lossless transform, metadata and GIF commands.
  void BuildMetadataTools();
  void BuildViewPopupMenu();
  // The Layer menu's Arrange sub-menu under Parent, its item names ending
  // in Twin ('1' in the Layer menu, '2' in the view's context menu).
  void AddArrangeMenu(QMenu* Parent, QChar Twin);
  // Window > Tile: the open documents side by side or one above the other.
  void TileDocuments(Qt::Orientation Orientation);
  void SyncTabs();
  // One operation on the active document's image; SizeChanges renews the
  // caption's size.
  void RunImageCommand(const String& UndoCaption, const std::function<void(TVazuzAdProc&)>& Operation,
                       bool SizeChanges = false);
  void WatchHandOverFile();
  bool ApplyZoom(TMDIChild* Child, const String& Item);
  // The window's size and place in Editor.ini.
  std::unique_ptr<TAppIniFileStorage> fIni;
  TFormStorage* fFormStorage = nullptr;
  std::vector<QAction*> fDocumentActions;
  // Sub-menus that, like the commands, need a document.
  std::vector<QMenu*> fDocumentMenus;
  std::vector<QMenu*> fTopMenus;
  QStringList fArguments;
  QFileSystemWatcher* fWatcher = nullptr;
  // The document last opened until it has been the active one while the
  // Editor was active (OpenFile).
  QPointer<QMdiSubWindow> fPendingActive;
  QTimer* fHandOverTimer = nullptr;
  bool fShown = false;
  bool fDestroyed = false;
  bool fOpening = false;
  bool fMenusDisabled = false;
};
