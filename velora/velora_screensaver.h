// Keeps the desktop's screensaver from starting while a show plays in the
// active window, through the session's org.freedesktop.ScreenSaver service.
// Where there is no such service (or no D-Bus at all) nothing is kept
// back: a line in the log says so once, and the show plays as before.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TScreenSaverInhibitor {
 public:
  TScreenSaverInhibitor() = default;
  ~TScreenSaverInhibitor();
  TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
  TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

  // On: asks once for the screensaver to wait; off: gives the request back.
  void SetInhibited(bool On);
  bool Inhibited() const { return fInhibited; }

 private:
  bool fInhibited = false;
  uint32_t fCookie = 0;
  bool fSaidMissing = false;
};
