// What the fuzz targets share: the process start-up the library needs before
// it decodes anything, and the exceptions that are the expected end of
// hostile bytes (anything else escaping a target is a finding).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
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

// What one decoded image may take while fuzzing: the targets run under a
// 2 GB memory limit, and a file whose data honestly stands for a picture of
// a gigabyte is refused as over budget instead of ending the run.
constexpr int64_t kFuzzImageBlockLimit = int64_t(256) << 20;

// Once per process: the GUI application, then the library's start-up
// sequence (format registry, tables, settings).
inline void IEFuzzStartup() {
  IEFuzzGuiApplication();
  static const bool started = (StaticInitialization(), IESetImageBlockLimit(kFuzzImageBlockLimit), true);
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

// One codec read of Size bytes into a fresh bitmap and record, as a fuzz
// target runs it twice: parameters only, then the whole image. The input's
// last byte is the mode, so one corpus reaches every option; the record's
// native-format switch is its lowest bit. Read(Stream, Bitmap, Params,
// Progress, ParamsOnly, Mode) calls the codec.
template <class Read>
void IEFuzzReadCodec(const uint8_t* Data, size_t Size, Read&& ReadCall) {
  const uint8_t mode = Size > 0 ? Data[Size - 1] : 0;
  for (const bool paramsOnly : {true, false}) {
    TReadOnlyMemoryStream stream(Data, int64_t(Size));
    TIEBitmap bitmap;
    TIOParams params;
    params.NativePixelFormat = (mode & 1) != 0;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    IEFuzzRun([&] { ReadCall(&stream, &bitmap, &params, progress, paramsOnly, mode); });
    ProgressTakeFailure();
    if (!aborting && !paramsOnly) IEFuzzTouchRows(bitmap);
  }
}
