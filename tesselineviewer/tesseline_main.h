// TesselineViewer's list window: an ordered list of image paths whose
// selected entry shows at once in up to five image windows.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QSplitter;
class QSocketNotifier;
class QMenu;
class QTimer;
class QToolButton;
class TAppIniFileStorage;
class TListBox;
class TOptionsForm;
class TScreenForm;
class TVirtualExplorerEasyListview;
struct TScreenLayout;

inline const String TesselineTitle = QStringLiteral("Orlenta Tesseline Viewer");
inline const String TesselineGuardName = QStringLiteral("{6D1EBD9D-2583-4E06-B57F-5094A2B06BB5}+TesselineViewer_x64");

struct TImagePlacement {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0, State = 0;
};

class TTesselineMain : public QMainWindow {
  Q_OBJECT
 public:
  // Arguments: the command line without the program name.
  explicit TTesselineMain(const QStringList& Arguments = {}, QWidget* Parent = nullptr);
  ~TTesselineMain() override;

  TListBox* JvListBox1 = nullptr;
  QComboBox* ZoomComboBox = nullptr;
  QAction *RotateCWButton = nullptr, *RotateCCWButton = nullptr, *ZoomInButton = nullptr, *ZoomOutButton = nullptr;
  QToolButton* GoToButton1 = nullptr;
  QAction *LoadFavorites1 = nullptr, *SaveFavorites1 = nullptr, *AddToFavoritesButton1 = nullptr,
          *ClearAllButton1 = nullptr, *ClearSelectionButton1 = nullptr, *SpeedButton1 = nullptr,
          *SpeedButton2 = nullptr, *Editor1 = nullptr, *Search1 = nullptr, *BrowseAll1 = nullptr,
          *Reload1 = nullptr, *SelectAll1 = nullptr, *ChooseExternalPrograms1 = nullptr, *FileExitItem = nullptr,
          *Quobbin1 = nullptr, *Options1 = nullptr, *About1 = nullptr;
  QAction *ImageWindowstoFullScreen1 = nullptr, *ImageWindowstoFullScreen2 = nullptr,
          *RestoreSavedPositions1 = nullptr, *RestoreSavedPositions2 = nullptr,
          *RestoreDefaultPositions1 = nullptr, *RestoreDefaultPositions2 = nullptr, *GoTo1 = nullptr;
  std::array<QAction*, 9> OpenWithProgram{};
  QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
  TOptionsForm* OptionsForm = nullptr;
  // The Browse All view beside the list, and the splitter between them.
  TVirtualExplorerEasyListview* VirtualExplorerEasyListview1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  // The window size to return to when Browse All is turned off.
  int TesselineMainOrgWidth = 0;
  int TesselineMainOrgHeight = 0;

  std::array<TImagePlacement, 5> Placement{};

  // The image windows, created hidden on first use.
  TScreenForm* GetScreenForm(int32_t N);
  bool ScreenFormExists(int32_t N) const { return fScreens[size_t(N - 1)] != nullptr; }
  // Monitors as the image windows see them (tests give a layout of their own).
  TScreenLayout Screens() const;
  // Runs Step on each image window that shows, 1 to 5.
  void ForShowing(const std::function<void(TScreenForm&)>& Step);
  std::function<TScreenLayout()> ScreenSource;

  // The list path of an entry: the text before the first "|".
  static String EntryPath(const String& Entry);
  QStringList Entries() const;
  void AddEntries(const QStringList& Paths);

  // Picks up the hand-over file once its writer is done with it: Closed says
  // that the system just reported it closed after writing (or moved into
  // place); otherwise it must have lain unchanged for a while.
  void LoadHandOverList(bool Closed = false);
  // Adds the readable images among Arguments (a command line, this start's
  // or a later one's) to the list.
  void OpenArguments(const QStringList& Arguments);
  void JvListBox1Click();
  void UpdateCaption();
  void UpdateSelectionControls();
  void UpdateListControls();
  void EnableWindowCommands(bool Enabled);
  static void SortDialogFiles(QStringList& Files);

  void AddToFavoritesButton1Click();
  void LoadFavorites1Click();
  void SaveFavorites1Click();
  void ClearAllButton1Click();
  void ClearSelectionButton1Click();
  void SelectAll1Click();
  void BrowseAll1Click();
  void Reload1Click();
  void VirtualExplorerEasyListview1ItemSelectionChanged();

  void ZoomComboBoxChange();
  void ZoomInButtonClick();
  void ZoomOutButtonClick();
  void RotateCWButtonClick();
  void RotateCCWButtonClick();

  void ImageWindowstoFullScreen1Click();
  void RestoreSavedPositions1Click();
  void RestoreDefaultPositions1Click();
  bool FullScreen() const;

  void Editor1Click();
  void Search1Click();
  void OpenWithProgramClick(int32_t N);
  void ChooseExternalPrograms1Click();

  void ReadFromAppStorage();
  void WriteToAppStorage();
  void ImageWindowsReadFromAppStorage();
  void ImageWindowsWriteToAppStorage();
  void ReportSettingsNotSaved(const TAppIniFileStorage& Ini);
  // The end steps: placements and settings written, portable copy-back.
  void FormDestroy();

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildMenus();
  void WatchHandOverFolder();
  void ReadHandOverNotices();
  void SetFullScreenCaptions(bool Full);
  void BuildBrowseAllView();
  void FillBrowseAllView();
  void BrowseAllOff();
  std::array<TScreenForm*, 5> fScreens{};
  QStringList fArguments;
  int fNotifyFd = -1;
  QSocketNotifier* fNotifier = nullptr;
  QTimer* fHandOverTimer = nullptr;
  bool fShown = false;
  bool fDestroyed = false;
  bool fSettingsFailureShown = false;
};
