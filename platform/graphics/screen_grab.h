// Reading the desktop's pixels on X11: the virtual desktop, its monitors, the
// active window and its frame, the mouse cursor. The grabber holds a display
// connection of its own, so it works whatever platform Qt runs on and may be
// used from a background thread (one grabber per thread).
//
// Coordinates are those of the virtual desktop (the root window). Windows
// cannot be asked to paint themselves here: a window is read from the screen
// at its place, with whatever covers it.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QImage>
#include <cstdint>
#include <vector>

struct TScreenWindowInfo {
  TRect Frame;   // the window with the frame the window manager put round it
  TRect Client;  // the window's own area
  bool Maximized = false;
  // Thickness of the side and of the bottom frame border (0 without a frame).
  int32_t BorderX = 0;
  int32_t BorderY = 0;
};

class TScreenGrabber {
 public:
  // Opens the display named by DISPLAY. On Wayland, or without a display,
  // Available() is false and Error() says why.
  TScreenGrabber();
  ~TScreenGrabber();
  TScreenGrabber(const TScreenGrabber&) = delete;
  TScreenGrabber& operator=(const TScreenGrabber&) = delete;

  bool Available() const { return fDisplay != nullptr; }
  const String& Error() const { return fError; }

  // The whole desktop over every monitor.
  TRect VirtualScreen() const;
  // The monitors, the primary one first. Qt's screen list when Qt runs on
  // X11, else the whole desktop as the one monitor.
  std::vector<TRect> Monitors() const;
  // The window the window manager reports as active; 0 when there is none.
  uint64_t ActiveWindow() const;
  // False when Window is 0 or not a window of this display.
  bool WindowInfo(uint64_t Window, TScreenWindowInfo& Info) const;
  TPoint CursorPos() const;

  // The pixels of Area as Format_RGB32; what lies outside the desktop is
  // black. A null image when Area is empty or the read failed.
  QImage Grab(const TRect& Area) const;
  // Draws the mouse cursor where it is, into Image whose top-left corner
  // lies at Origin on the desktop: the cursor as it looks now when the
  // display has the XFixes extension, a standard arrow otherwise.
  void DrawCursor(QImage& Image, TPoint Origin) const;

 private:
  struct _XDisplay* fDisplay = nullptr;
  String fError;
};
