// The wallpaper setter: the picture is written as Viewer.bmp in the local
// settings folder, and the desktop is told through its own interface to
// show that file in the chosen placement (GNOME, Cinnamon and MATE through
// gsettings, KDE Plasma through its scripting interface over D-Bus, Xfce
// through xfconf-query). The programs are started by argument list.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QImage;
class QLabel;
class QPushButton;

inline const String WallpaperFileName = QStringLiteral("Viewer.bmp");

enum class TDesktopKind { Unknown, Gnome, Cinnamon, Mate, Plasma, Xfce };

// The desktop named by XDG_CURRENT_DESKTOP (a ':'-separated list, the first
// known name wins).
TDesktopKind DetectDesktop(const String& CurrentDesktop);
TDesktopKind DetectDesktop();

struct TProgramCall {
  String Program;
  QStringList Arguments;
  // A call whose failure does not matter (a key older desktops lack).
  bool Optional = false;
  friend bool operator==(const TProgramCall&, const TProgramCall&) = default;
};

// The calls that show Path with the placement style (0 tiled, 1 centred,
// 2 stretched, 6 fitted, 10 filled; an empty path clears the wallpaper).
// Xfce's calls need the property names its backdrop has (XfceProperties,
// the output of "xfconf-query -c xfce4-desktop -l"). Empty for an unknown
// desktop.
std::vector<TProgramCall> WallpaperCalls(TDesktopKind Desktop, const String& Path, int32_t Style,
                                         const QStringList& XfceProperties = {});

// Runs the calls for the current desktop. False, with the reason, when the
// desktop is unknown or a call fails.
bool SetDesktopWallpaper(const String& Path, int32_t Style, String* Error = nullptr);

// The wallpaper file's path (local settings folder).
String WallpaperImagePath();
// Writes Image atomically as the wallpaper file: the old file stays whole
// when anything fails. False, with the reason.
bool SaveWallpaperImage(const QImage& Image, String* Error = nullptr);

class TWallpaperForm1 : public QDialog {
  Q_OBJECT
 public:
  explicit TWallpaperForm1(QWidget* Parent = nullptr);

  QLabel* PictureValueLabel = nullptr;
  QLabel* inValueLabel = nullptr;
  QLabel* ModeValueLabel = nullptr;
  QPushButton* SetWallpaperButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Writes the picture at Source as the wallpaper file; the host supplies it
  // (it reads every format the suite reads). False, with the reason. Without
  // one, Qt's own readers load the picture.
  std::function<bool(const String& Source, String& Error)> OnSaveWallpaperImage;

  void SetWallpaperButtonClick();
};

// The dialog of this program, created on first use as a dialog of Host.
TWallpaperForm1* GetWallpaperForm1(QWidget* Host);
