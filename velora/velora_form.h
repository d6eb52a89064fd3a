// Velora's main window: the picture with its transitions, the tabs of show
// settings, the toolbar, the status bar and the context menu, and the show
// engine behind them (the pause timer, the choice of the next style, the
// preparation of the next slide while the current one comes in).
#pragma once

#include "platform/rtl/rtl_types.h"
#include "velora/core/velora_options.h"
#include "velora/show_timer.h"
#include "velora/slide_preparation.h"

#include <QDateTime>
#include <QMainWindow>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QTimer;
class QToolButton;
class TTransitionView;
class TBitmap;
class TShellChangeNotifier;
class TVazuzAdIO;
class QLineEdit;

inline const String VeloraGuardName = QStringLiteral("{17221E3C-B17F-4EF0-804A-9266CD325FEB}+Velora_x64");
inline const String VeloraCaption = QStringLiteral("Orlenta Velora");
// The file mask of the folder scan.
extern const String VeloraPictureMask;

class TVeloraForm : public QMainWindow {
 public:
  // Arguments: the command line without the program name.
  explicit TVeloraForm(const QStringList& Arguments, QWidget* Parent = nullptr);
  ~TVeloraForm() override;

  // The start-up of the window once it is first shown: options, the show's
  // source, the launch view, the automatic start.
  void FormShow();

  // ---- The show ----
  void StartShow1Click(QObject* Sender = nullptr);
  void StopShow1Click(QObject* Sender = nullptr);
  void StopShowActionExecute();
  void AdvanceSlide();
  void LoadNextImage();
  void UpdateTimerState();
  void ShowPauseChange();
  void ReloadFoldersClick();
  void TransitionViewClick();
  void ChangeNextImage(bool Forward);
  void BackToStart1Click();

  // ---- Views ----
  void FullScreenView1Click();
  void NormalView1Click();

  // ---- Options ----
  void ReadFromAppStorage();
  void WriteToAppStorage();
  // The explicit save of the options; it may replace a file that did not
  // parse.
  void SaveOptionsClick();

  const QStringList& Pictures() const { return fPictures; }
  int32_t Index() const { return fIndex; }

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void CreateActions();
  QAction* AddAction(const char* Name, const String& Caption, const QKeySequence& Key = {});
  void NotAvailable(const String& Command);
  void TransitionViewStart(TBitmap* Picture);
  void TransitionViewStop();
  void SetShown(const String& Path);
  void SetStatusForDirection();
  bool PrepareEntry(int32_t At, String& Error);
  bool ApplyCustomEntry(const String& Entry, String& Error);
  void ScanFolders(const String& Folders);
  void SelectFolderClick();
  void LoadCustomShowFile(const String& FileName, bool Replace);
  void ApplyCustomShow();
  void ClearOldImageClick();
  void CreateBrowseMenu(QWidget* Browse);
  void WatchFolderChangesClick();
  void FolderChanged();
  void ClearListOnlyFilters();
  void ListOnlyClick(bool Created, int32_t Minutes);
  void SetBrowsingFilterClick();
  void CreateImageInfoTab();
  void DrawImageInfo(TBitmap* Picture);
  void CheckFolderHandOver();
  void AutoRunwhenWindowsStartsClick();
  void StyleComboBoxChange();
  void SetRunning(bool Running);
  void Report(const String& Message, bool Warning = true);

  QStringList fArguments;
  bool fShown = false;
  TVeloraOptions fOptions;
  TShowTimer fTimer;
  std::mt19937_64 fRandom;

  // The show's state.
  QStringList fPictures;
  QStringList fOriginalPicturesOrder;
  int32_t fIndex = -1;
  bool fLoadNextImageOk = true;
  bool fLastImage = false;
  bool fStartLastPosition = false;
  bool fCustomShowApplied = false;
  String fShownImage;
  String fLoadedImage;
  String fFullImageNameBeforeSplit;
  int32_t fCurrentWidth = 0;
  int32_t fCurrentHeight = 0;
  String fShownPositionInfo;
  String fShownImageBasicInfo;
  String fCurrentCaption;
  bool fCurrentImageReloaded = false;
  bool fPrepared = false;
  Qt::WindowStates fFormState = Qt::WindowNoState;
  QRect fFormBounds;

  // Controls, named as the options file names them.
  TTransitionView* TransitionView = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QLabel* SkippedPanel = nullptr;
  QComboBox* Edit_CurrentFolders = nullptr;
  QPushButton* SelectFolder = nullptr;
  QCheckBox* SubFolders = nullptr;
  QCheckBox* Auto = nullptr;
  QRadioButton* TurnChangeSet = nullptr;
  QRadioButton* RandomChangeSet = nullptr;
  QRadioButton* ShuffleChangeSet = nullptr;
  QRadioButton* ReverseChangeSet = nullptr;
  QSpinBox* ShowPause = nullptr;
  QToolButton* TimeButton = nullptr;
  QCheckBox* ClearOldImage = nullptr;
  QCheckBox* NonStop = nullptr;
  QSpinBox* Style = nullptr;
  QRadioButton* ManualStyle = nullptr;
  QRadioButton* TurnStyle = nullptr;
  QRadioButton* RandomStyle = nullptr;
  QRadioButton* CustomStyle = nullptr;
  QSpinBox* Step = nullptr;
  QSpinBox* Delay = nullptr;
  QCheckBox* SetTransitionMode = nullptr;
  QCheckBox* ExactTiming = nullptr;
  QCheckBox* RotatebyEXIFOrientation = nullptr;
  QCheckBox* AutoFitSmallImage = nullptr;
  QCheckBox* AutoFillSmallImage = nullptr;
  QCheckBox* AutoStartShow = nullptr;
  QCheckBox* StartfromLastImage = nullptr;
  QCheckBox* SuppressNoImagesFound = nullptr;
  QCheckBox* SuppressImageLoadingWarnings = nullptr;
  QCheckBox* LaunchAsMaximized = nullptr;
  QCheckBox* LaunchInFullScreenView = nullptr;
  QCheckBox* AutoRunwhenWindowsStarts = nullptr;
  QCheckBox* StopVeloraIfInActive = nullptr;
  QComboBox* StyleComboBox = nullptr;
  QTimer* fHandOverTimer = nullptr;
  QDateTime fIniTime;
  QListWidget* CustomShowListBox1 = nullptr;
  QPushButton* CreateCustomButton1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* ReloadPopupMenu = nullptr;
  QCheckBox* SetImageInfo = nullptr;
  QLineEdit* ImageInfoMask = nullptr;
  QPushButton* InsertButton = nullptr;
  QMenu* ImageInfoPopupMenu = nullptr;
  QSpinBox* FontSize = nullptr;
  QComboBox* ImageInfoPosition = nullptr;
  QCheckBox* FontTransparent = nullptr;
  QCheckBox* HideImageInfo = nullptr;
  std::unique_ptr<TVazuzAdIO> fInfoIO;  // the shown image's parameters for the overlay
  String fImageInfoText;
  QToolButton* AppendToCurrentFolders = nullptr;
  QCheckBox* SetBrowsingFilter = nullptr;
  QAction* WatchFolderChanges = nullptr;
  QAction* AutoStartShowafterFolderChanges = nullptr;
  QAction* ListOnlyNewest = nullptr;
  QAction* ListOnlyLast = nullptr;
  std::vector<QAction*> fListOnlyItems;  // both menus' minute entries
  std::unique_ptr<TShellChangeNotifier> fWatch;
  std::vector<char> fWatchKeys;  // one address per watched folder
  std::map<String, QAction*> fActions;
  QAction* Act(const char* Name) const;
};
