// TBigPicture, the Viewer's full-screen window: one image of the list it came
// from, maximised on the monitor the window is on, in one of three window
// modes ("Shrink To Fit", "Original Size", "Full Screen View": no frame, no
// bars, the whole monitor), with zoom presets and a zoom gauge, a quick zoom
// under the held button, rotation, the move to the other monitor, stepping
// to the previous and next entry of its list, the rating and label marks
// over the image and the commands on the image shown.
//
// The window is modal: it blocks the main window while it shows, without
// blocking the caller that opened it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;
class TBitmap;
class TCompanionWindows;
class TFullScreenHost;
class TIEBitmap;
class TStatusBar;
class TVazuzAdView;

class TBigPicture : public QWidget {
  Q_OBJECT
 public:
  TBigPicture(TFullScreenHost* Host, TCompanionWindows* Windows, QWidget* Parent = nullptr);
  ~TBigPicture() override;

  // The opener's part: loads Path as the image of the host's current entry,
  // applies the window mode and shows the window. False (the window not
  // shown) when the file holds no image that can be read; the reason is then
  // told to the user.
  bool OpenFile(const String& Path);
  // Shows a frame of the multi-page view (Width x Height as the view reports
  // it) instead of a file's image.
  void ShowFrame(TIEBitmap* Frame, int Width, int Height);

  // Loads Path into the view: the wanted size, the JPEG reduction, the EXIF
  // orientation and the window mode. False, the view blank and the reason
  // in status panel 2, when it fails.
  bool LoadPath(const String& Path);
  // The path of the image shown; empty while the view is blank or shows a frame.
  const String& ShownPath() const { return fShownPath; }
  // The host's row of the entry shown, -1 when none.
  int CurrentRow() const { return fCurrentRow; }

  // Steps through the list the image came from.
  void PreviousImageExecute();
  void NextImageExecute();

  // Window modes.
  void ShrinkToFit1Click();
  void OriginalSize1Click();
  void FullScreenView1Click();
  void Hide1Click();
  void Unhide1Click();
  void ComboBox2Change();
  void ApplyWindowMode();
  // 0 shrink to fit, 1 original size, 2 full screen view.
  int WindowMode() const;
  // The mode the options choose: shown, the window changes to it at once;
  // hidden, it opens in it next time.
  void SetOptionsMode(bool Original, bool WholeScreen);

  // Zoom.
  void BackTo100Size();
  void SetZoomPreset(int Percent);
  void ZoomInStep();
  void ZoomOutStep();
  void GaugeBar2Change();
  void CustomZoom1Click();

  void RotateCW();
  void RotateCCW();
  void RotatebyEXIFOrientation();
  // Monitor Index (0 the first, 1 the second); nothing when the window is
  // on it already or there is no such monitor.
  void GoToMonitor(int Index);
  void UpdateMonitorCommands();
  void ImageMenuEnabled();
  void UpdateFileInfoPanel();
  int GetUsedScaleForFullScreen() const;

  // Rating (5 to 1, -1 none) or label word (empty: none) of the host's selection.
  void RatePhotos(int Rating);
  void LabelPhotos(const String& Word);
  void ShowRatingColorLabels1Click();
  void EditorClick();
  void PlayVideo();
  void MultipageViewClick();
  // The multi-page view closed: its command is released.
  void MultipageViewClosed();

  // Components by the names the window's parts use.
  QToolBar* ToolBar1 = nullptr;
  QScrollBar* GaugeBar2 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QToolButton* ChangeWindowModeButton = nullptr;
  QToolButton* GoToButton = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TVazuzAdView* Image1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QMenu* GoToPopUpMenu = nullptr;
  QMenu* Zoom1 = nullptr;
  QMenu* Rotate1 = nullptr;
  QMenu* SetWallpaper1 = nullptr;
  QMenu* ChangeMode1 = nullptr;
  QMenu* Goto1 = nullptr;
  QMenu* RatingColorLabels1 = nullptr;
  QMenu* Video1 = nullptr;
  // The presets, 1600 % first, as the Zoom menu lists them.
  std::vector<QAction*> ZoomPresets;
  QAction* N1002 = nullptr;  // 100 %
  QAction* CustomZoom1 = nullptr;
  QAction* Fit1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* BackToMain = nullptr;
  QAction* PreviousImage = nullptr;
  QAction* NextImage = nullptr;
  QAction* RotateCW2 = nullptr;
  QAction* RotateCCW2 = nullptr;
  QAction* RotatebyEXIFOrientation1 = nullptr;
  QAction* ShrinkToFit = nullptr;
  QAction* OriginalSize = nullptr;
  QAction* FullScreenView = nullptr;
  QAction* ShrinkToFit1 = nullptr;
  QAction* OriginalSize1 = nullptr;
  QAction* FullScreenView1 = nullptr;
  QAction* Unhide1 = nullptr;
  QAction* UnHideBackToNormal = nullptr;
  QAction* Hide1 = nullptr;
  QAction* GoTo1stMonitor1 = nullptr;
  QAction* GoTo2ndtMonitor1 = nullptr;
  QAction* ImageInfo3 = nullptr;
  QAction* MultipageView3 = nullptr;
  QAction* AddToFavorites2 = nullptr;
  QAction* Editor2 = nullptr;
  QAction* Play2 = nullptr;
  QAction* Help1 = nullptr;
  QAction* ShowRatingColorLabels1 = nullptr;
  // Ratings 5 .. 1 and unrated, then the labels Important .. Later and none.
  std::array<QAction*, 6> RatingActions{};
  std::array<QAction*, 6> LabelActions{};

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void BuildWindow();
  void BuildActions();
  void BuildMenus();
  QAction* Act(const char* Name, const String& Caption, const QList<QKeySequence>& Keys, void (TBigPicture::*Handler)());
  void Step(bool Next);
  void StepFrames(bool Next);
  void StepList(bool Next);
  void ReturnToMainWindow();
  void FitToWindow();
  void FitToScreen();
  void FitSmallOrLarge(bool Small, bool ScreenForm);
  void SetGauge(int Position);
  void ZoomText();
  void CheckOnly(QAction* Preset);
  void UncheckPresets();
  void ApplyUpright(int Orientation);
  // Runs a turn of the image shown under the busy cursor, painting held.
  void Turn(const std::function<void()>& Operation);
  void PlaceOnMonitor();
  void Maximize();
  int MonitorIndex() const;
  void SetFrameless(bool Frameless);
  void Image1DrawBackBuffer();
  void Image1MouseDown(Qt::MouseButton Button, int X, int Y);
  void Image1MouseUp(Qt::MouseButton Button);
  void ShowVideoMarker(bool Show);
  void BlankWithName(const String& Path, const String& Why);

  TFullScreenHost* fHost;
  TCompanionWindows* fWindows;
  String fShownPath;
  int fCurrentRow = -1;
  int fImageWidth = 0;
  int fImageHeight = 0;
  int fJpegScaleUsed = 1;
  int fFileType = 0;
  // The zoom before a quick zoom, 0 while none runs.
  double PrevZoomLevelForFullScreen = 0;
  int ScreenMode = 0;
  bool fSettingGauge = false;
  bool fClosing = false;
  bool fFrameless = false;
};
