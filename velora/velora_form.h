// Velora's main window: the picture with its transitions, the tabs of show
// settings, the toolbar, the status bar and the context menu, and the show
// engine behind them (the pause timer, the choice of the next style, the
// preparation of the next slide while the current one comes in).
#pragma once

#include "platform/rtl/rtl_types.h"
#include "velora/core/velora_options.h"
#include "velora/show_timer.h"
#include "velora/slide_preparation.h"
#include "velora/velora_monitors.h"
#include "velora/velora_screensaver.h"
#include "velora/remote/remote_host.h"
#include "velora/windows/velora_window_host.h"

#include <QDateTime>
#include <QMainWindow>

#include <cstdint>
#include <functional>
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
class TOfficeColorButton;
class TVeloraLayout;
class TVeloraRotateSettings;
class TVeloraMultimedia;
class TVeloraTray;
class TVeloraWallpaperMode;
class TShellChangeNotifier;
class TVazuzAdIO;
class TExternalProgramsChooserForm;
class TIOParams;
class QLineEdit;

inline const String VeloraGuardName = QStringLiteral("{17221E3C-B17F-4EF0-804A-9266CD325FEB}+Velora_x64");
inline const String VeloraCaption = QStringLiteral("Orlenta Velora");
// The file mask of the folder scan.
extern const String VeloraPictureMask;

class TControlBoxForm;
class TVeloraDesktop;
class TVeloraRemoteServer;
class TZoomViewForm;

class TVeloraForm : public QMainWindow, public TVeloraWindowHost, public TVeloraRemoteHost {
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
  void TransitionViewClick() override;
  void ChangeNextImage(bool Forward);
  void BackToStart1Click();

  // ---- Views ----
  void FullScreenView1Click();
  void NormalView1Click();
  void BorderOnlyView1Click();
  bool BorderOnly() const;
  // Monitor 0 is the first.
  void GoToMonitorClick(int32_t Monitor);

  // ---- Options ----
  void ReadFromAppStorage();
  void WriteToAppStorage();
  // The explicit save of the options; it may replace a file that did not
  // parse.
  void SaveOptionsClick();

  // ---- What the secondary windows ask of the main window ----
  QStringList Pictures() const override { return fPictures; }
  int32_t Index() const override { return fIndex; }
  void SetIndex(int32_t Value) override { fIndex = Value; }
  String ChangeDirection() const override { return fChangeDirection; }
  bool AutoStartShow() const override;
  bool TransitionIsEmpty() const override;
  void StopShow() override { StopShow1Click(this); }
  String ShownImage() const override { return fShownImage; }
  QScreen* MainScreen() const override;
  int32_t ZoomViewMouseInteract() const override;
  QStringList CustomShowList() const override;
  String FolderText() const override;
  void SetCustomApplyVisible(bool Visible) override;
  void ApplyCustomShow(const QStringList& Lines) override;
  void ClearCustomShow() override;
  String BackgroundCustomColors() const override;
  String FrameCustomColors() const override;
  void Help() override;
  QAction* Action(const String& Name) const override;
  QMenu* Menu(const String& Name) const override;
  void SetSubFolders(bool Checked) override;
  void SetAppendToCurrentFolders(bool Down) override;
  void SelectFolder() override { SelectFolderClick(); }
  void ReloadFolders() override { ReloadFoldersClick(); }
  void LoadCustomShow() override;
  void ShowCursor() override;
  void HideCursor() override;
  void ShowDesktop() override;
  void HideDesktop() override;
  String PauseUnit() const override;
  void SetShowPause(int32_t Value) override;
  void ExitProgram() override { close(); }

  // ---- What the remote control asks of it ----
  void StartShow() override { StartShow1Click(this); }
  void PreviousImage() override { ChangeNextImage(false); }
  void NextImage() override { ChangeNextImage(true); }
  void MarkImage() override { MarkImage1Click(); }
  void RotateCW() override;
  void RotateCCW() override;
  void RotateZero() override;
  void FullScreenView() override;
  void NormalView() override;
  void Auto2() override;
  void TurnChangeSet2() override;
  void RandomChangeSet2() override;
  void ShuffleChangeSet2() override;
  void ReverseChangeSet2() override;
  TVeloraRemoteFlags RemoteShowFlags() const override;
  TVeloraRemoteImages RemoteImages(bool WithPathsAndGps) const override;
  void RemoteStatusChanged(const String& ClientStatus, const String& ServerStatus) override;
  void ShowRemotePairingCode(const String& Code) override;
  void RemoteListenProblem(const String& Message) override;
  void RemoteFailed(const String& Message) override;

  // ---- Commands that open the secondary windows ----
  void ControlBox1Click();
  void JumpToSpecificImage1Click();
  void ZoomView1Click();
  void ListEditor1Click();
  void ChooseProgramsButtonClick();
  void MarkImage1Click();
  void EditorOrSearch(bool Editor);
  void RemoteActiveCheckBoxClick();
  void SetRemoteModeClick();
  // Turns: 1 clockwise, -1 counter-clockwise, 0 back to the file's own.
  void RotateShown(int32_t QuarterTurns);
  // Ctrl+N: the shown image upright by its EXIF orientation.
  void RotatebyEXIFOrientation1Click();
  // Passes over Count images (negative: backward) and shows the next.
  void SkipImages(int32_t Count);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void CreateActions();
  QAction* AddAction(const char* Name, const String& Caption, const QKeySequence& Key = {});
  // Screen is what the transition starts from; both are the control's
  // working copies for this transition.
  void TransitionViewStart(TBitmap* Picture, TBitmap* Screen);
  void ShowPrepared();
  void TurnShown(int32_t QuarterTurns, bool ByExif);
  void PublishRemote();
  // The control box's status panel: the shown image's name and size.
  void ShowInControlBox();
  void TransitionViewStop();
  void SetShown(const String& Path);
  void SetStatusForDirection();
  bool PrepareEntry(int32_t At, String& Error);
  TSlideRequest SlideRequest(const String& Path) const;
  void ForEachOptionControl(const std::function<void(const TVeloraOptionKey&, const String&, QObject*)>& Each);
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
  void UpdateScreenSaver();
  void CreateFeatureTabs();
  void CreateWindowCommands();
  void SetTransitionModeClick();
  bool ShownInActiveSource() const;
  bool SaveWallpaperPicture(const String& Source, int32_t Width, int32_t Height, String& Error);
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
  int32_t fShownIndex = -1;  // the entry on screen (valid while fShownImage is set)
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
  QPushButton* SelectFolderButton = nullptr;
  QCheckBox* SubFolders = nullptr;
  QCheckBox* Auto = nullptr;
  QRadioButton* TurnChangeSet = nullptr;
  QRadioButton* RandomChangeSet = nullptr;
  QRadioButton* ShuffleChangeSet = nullptr;
  QRadioButton* ReverseChangeSet = nullptr;
  QSpinBox* ShowPause = nullptr;
  QToolButton* TimeButton = nullptr;
  QCheckBox* ClearOldImage = nullptr;
  QCheckBox* ResizeImagetoFullScreen = nullptr;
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
  QCheckBox* ReverseStyle = nullptr;
  QCheckBox* HideCursorInFullScreenView = nullptr;
  QCheckBox* HideDesktopInFullScreenView = nullptr;
  QCheckBox* RotatebyEXIFOrientation = nullptr;
  QCheckBox* AutoFitSmallImage = nullptr;
  QCheckBox* AutoFillSmallImage = nullptr;
  QCheckBox* AutoStartShowBox = nullptr;
  QCheckBox* StartfromLastImage = nullptr;
  QCheckBox* SuppressNoImagesFound = nullptr;
  QCheckBox* SuppressImageLoadingWarnings = nullptr;
  QCheckBox* LaunchAsMaximized = nullptr;
  QCheckBox* LaunchInFullScreenView = nullptr;
  QCheckBox* LaunchInBorderOnlyView = nullptr;
  QCheckBox* AutoRunwhenWindowsStarts = nullptr;
  QCheckBox* StopVeloraIfInActive = nullptr;
  QComboBox* StyleComboBox = nullptr;
  QTimer* fHandOverTimer = nullptr;
  // The Remote tab's switch and the settings it shows.
  QCheckBox* SetRemoteMode = nullptr;
  QWidget* RemoteGroupBox = nullptr;
  QCheckBox* RemoteActiveCheckBox = nullptr;
  QCheckBox* RemoteShareDetails = nullptr;
  QLabel* ClientStatusLabel = nullptr;
  QLabel* ServerStatusLabel = nullptr;
  String fChangeDirection;
  bool fRotatedCW = false;
  bool fRotatedCCW = false;
  std::unique_ptr<TControlBoxForm> fControlBox;
  std::unique_ptr<TZoomViewForm> fZoomView;
  std::unique_ptr<TVeloraDesktop> fDesktop;
  std::unique_ptr<TVeloraRemoteServer> fRemote;
  const TIOParams* fInfoParams = nullptr;  // the overlay's last parameters, or null
  QDateTime fIniTime;
  QListWidget* CustomShowListBox1 = nullptr;
  QPushButton* CreateCustomButton1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* NextImagePopupMenu = nullptr;
  QMenu* PreviousImagePopupMenu = nullptr;
  QMenu* Cursor1 = nullptr;
  QMenu* Desktop1 = nullptr;
  QMenu* ReloadPopupMenu = nullptr;
  QMenu* fMarksMenu = nullptr;
  QMenu* fOpenWithMenu = nullptr;
  TExternalProgramsChooserForm* fPrograms = nullptr;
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
  // The feature tabs and window commands that live in their own files.
  std::unique_ptr<TVeloraLayout> fLayout;
  std::unique_ptr<TVeloraRotateSettings> fRotate;
  std::unique_ptr<TVeloraWallpaperMode> fWallpaper;
  std::unique_ptr<TVeloraMultimedia> fMultimedia;
  std::unique_ptr<TVeloraTray> fTray;
  TScreenSaverInhibitor fScreenSaver;
  TPictureDrag fDrag;
  QCheckBox* ShowTrayIcon = nullptr;
  TOfficeColorButton* FontColor = nullptr;
  QWidget* ImageTransitionSettingsPanel = nullptr;
  QWidget* ImageInfoPanel = nullptr;
  QMenu* fWallpaperMenu = nullptr;
  QMenu* fGoToMenu = nullptr;
  int32_t fShownWidth = 0;  // the picture on screen, upright, before fitting
  int32_t fShownHeight = 0;
  TColor fPreparedColor = clDefault;  // the prepared slide's own background colour
  Qt::WindowFlags fFlagsBeforeBorderOnly;
  QPoint fLastPopupAt;
  QAction* Act(const char* Name) const;
};
