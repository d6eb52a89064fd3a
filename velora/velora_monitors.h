// The window commands of Velora's main window that deal with the desktop
// round it: moving the window to the first or second monitor, the tray
// icon, and dragging the window by its picture in the border-only view.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QPoint>

#include <cstdint>
#include <functional>

class QCheckBox;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// Moves Window to monitor Monitor (0 the first) unless it is there already
// or there is no such monitor: a maximised window is maximised there, a
// normal one keeps its size and its offset from the monitor's corner.
// True when it moved.
bool GoToMonitor(QWidget& Window, int32_t Monitor);

// The note "Show Tray Icon" carries where the desktop has no tray.
inline const String NoTrayNote = QStringLiteral("This desktop has no notification area (system tray) to show the icon in");

class TVeloraTray {
 public:
  // Menu: the window's context menu, opened by a click on the icon.
  TVeloraTray(QWidget& Window, QMenu& Menu);
  ~TVeloraTray();
  // The option's check box; disabled with a note where there is no tray.
  void Attach(QCheckBox* ShowTrayIcon);
  // The icon shows exactly while the option is checked.
  void ShowTrayIconClick();
  // Brings the application back (after a move or the border-only view).
  void ShowApplication();
  // The icon's tip: the shown and the coming slide, as the status bar's.
  void SetHint(const String& Hint);

 private:
  QWidget& fWindow;
  QMenu& fMenu;
  QCheckBox* fOption = nullptr;
  QSystemTrayIcon* fIcon = nullptr;
};

// Dragging the window by its picture: the press position, then each move
// with the left button held moves the window by the distance travelled.
class TPictureDrag {
 public:
  void Press(const QPoint& Global) {
    fLast = Global;
    fMoved = false;
  }
  // True when the window moved.
  bool Move(QWidget& Window, const QPoint& Global);
  bool Moved() const { return fMoved; }

 private:
  QPoint fLast;
  bool fMoved = false;
};
