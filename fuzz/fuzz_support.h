// What the fuzz targets share: the process start-up the library needs before
// it decodes anything, and the exceptions that are the expected end of
// hostile bytes (anything else escaping a target is a finding).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/startup/ie_startup.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/exceptions.h"

#include <QGuiApplication>

#include <cstdint>
#include <utility>

// Once per process: the GUI application that fonts, images and the
// clipboard formats need. It lives until the process ends.
inline void IEFuzzGuiApplication() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// Once per process: the GUI application, then the library's start-up
// sequence (format registry, tables, settings).
inline void IEFuzzStartup() {
  IEFuzzGuiApplication();
  static const bool started = (StaticInitialization(), true);
  (void)started;
}

// Runs Work; EIEException and the stream exceptions are the expected
// outcome of bad bytes and end it quietly. True when Work ran to its end.
template <class Work>
bool IEFuzzRun(Work&& work) {
  try {
    std::forward<Work>(work)();
    return true;
  } catch (const EIEException&) {
  } catch (const EStreamError&) {
  }
  return false;
}

// Reads the first byte of every row a loader hands back, so that a row it
// claims but did not allocate shows as an overread.
inline void IEFuzzTouchRows(TIEBitmap& Bitmap) {
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) return;
  volatile uint8_t sink = 0;
  for (int32_t y = 0; y < Bitmap.Height(); ++y) sink = sink + *static_cast<const uint8_t*>(Bitmap.Scanline(y));
}
