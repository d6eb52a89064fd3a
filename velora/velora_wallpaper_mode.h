// Desktop mode: every slide of the show becomes the desktop's wallpaper in
// the placement the "Desktop Mode" tab names, or in the "Smart" placement,
// which tiles small pictures and centres a screen-sized copy of large ones.
// The wallpaper itself is set by the suite's wallpaper window, which the
// context menu's "Set Wallpaper" commands also show.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QImage;
class QRadioButton;
class QWidget;
class TWallpaperForm1;

// What the Smart placement does for one slide; both may happen, the
// centred wallpaper then replacing the tiled one.
struct TSmartWallpaper {
  bool Tiled = false;
  bool Centered = false;
};

// The factors the Smart rule keeps from one slide to the next: a slide
// without a picture decides with the previous slide's factors.
struct TSmartFactors {
  double Scaling = 0;
  double HeightTiling = 0;
  double WidthTiling = 0;
};

// HasPicture: the transition control holds a picture of ImageWidth x
// ImageHeight. Readable: the shown file is of a type the suite reads.
TSmartWallpaper SmartWallpaperChoice(TSmartFactors& Factors, bool HasPicture, int32_t ScreenWidth,
                                     int32_t ScreenHeight, int32_t ImageWidth, int32_t ImageHeight, bool Readable);

class TVeloraWallpaperMode {
 public:
  // Host: the main window the wallpaper window belongs to.
  explicit TVeloraWallpaperMode(QWidget& Host);
  QWidget* Page() const { return fPage; }

  // Writes the picture at a path as the wallpaper file (the host reads
  // every format the show reads, at most Width x Height when they are not 0).
  std::function<bool(const String& Source, int32_t Width, int32_t Height, String& Error)> OnSavePicture;
  // Called by "Enable" before the group shows or hides (the show stops).
  std::function<void()> OnSwitch;
  std::function<void(const String& Message)> OnProblem;

  bool Active() const;
  // The wallpaper window's labels for Mode, when the shown image belongs to
  // the show that plays and is of a type the suite reads; else they stay.
  void UpdateWallpaperLabels(const String& Mode, const String& ShownImage, bool InActiveSource);
  // Every new slide while desktop mode is on.
  void ApplyDesktopMode(const String& ShownImage, bool InActiveSource, bool HasPicture, int32_t ImageWidth,
                        int32_t ImageHeight);
  // The context menu's "Set Wallpaper" commands: the labels, then the
  // window shown for the user to confirm.
  void ShowWallpaperWindow(const String& Mode, const String& ShownImage, bool InActiveSource);
  void ClearWallpaper();
  TWallpaperForm1* Form();

  QCheckBox* SetDesktopMode = nullptr;
  QGroupBox* DesktopModeGroupBox = nullptr;
  QRadioButton* CenteredButton = nullptr;
  QRadioButton* TiledButton = nullptr;
  QRadioButton* StretchedButton = nullptr;
  QRadioButton* SmartButton = nullptr;
  QRadioButton* FittedButton = nullptr;
  QRadioButton* FilledButton = nullptr;

 private:
  void SetDesktopModeClick();
  void Apply();

  QWidget& fHost;
  QWidget* fPage = nullptr;
  TSmartFactors fFactors;
};
