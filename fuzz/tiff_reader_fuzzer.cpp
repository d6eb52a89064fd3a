// The TIFF reader over arbitrary bytes: every page mode (pixels, parameters
// only, EXIF data and EXIF thumbnail) must end in a result, the abort flag
// or an EIEException / stream error, never an overread, a hang or an
// allocation the bytes cannot justify.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_startup.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_reader.h"
#include "platform/rtl/streams.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void LoadOnce(const uint8_t* data, size_t size, int32_t Page, bool ParamsOnly, bool Thumb, bool ExifData,
              bool Native) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEBitmap bitmap;
  TIOParams params;
  params.SetTIFF_ImageIndex(Page);
  params.NativePixelFormat = Native;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  std::unique_ptr<TIEMask> mask;
  int32_t pages = 0;
  try {
    LoadTIFFStream(&bitmap, &stream, pages, &params, progress, ParamsOnly, mask, true, Thumb, Thumb, ExifData);
  } catch (const EIEException&) {
  } catch (const EStreamError&) {
  }
  if (!aborting && bitmap.Width() > 0 && bitmap.Height() > 0) {
    // Every row the reader hands back must be readable.
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < bitmap.Height(); ++y) sink = sink + *static_cast<const uint8_t*>(bitmap.Scanline(y));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  static bool started = (StaticInitialization(), true);
  (void)app;
  (void)started;
  // The last byte picks the mode, so one corpus reaches all of them.
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  LoadOnce(data, size, mode & 1, (mode & 6) == 2, (mode & 6) == 4, (mode & 6) == 6, (mode & 8) != 0);
  return 0;
}
