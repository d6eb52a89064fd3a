// The JPEG reader over arbitrary bytes, with the I/O front end's settings,
// full and parameters only, at full size or reduced, into RGB or the native
// grey and CMYK formats, with and without turning by the EXIF orientation:
// a result, the abort flag or an EIEException, never an overread, a hang or
// an allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

namespace {

void LoadOnce(const uint8_t* data, size_t size, bool ParamsOnly, uint8_t Mode) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = (Mode & 1) != 0;
  params.JPEG_Scale = TIOJPEGScale((Mode >> 1) % 5);
  params.LoadToWidth = 64;
  params.LoadToHeight = 64;
  params.JPEG_EnableAdjustOrientation = (Mode & 16) != 0;
  params.SetJPEG_GetExifThumbnail((Mode & 32) != 0);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  int32_t rows = 0;
  IEFuzzRun([&] {
    TJPEGReadOptions options;
    options.ParamsOnly = ParamsOnly;
    options.NativePixelFormat = params.NativePixelFormat;
    rows = LoadJPEGStream(&stream, &bitmap, &params, progress, options);
  });
  if (ParamsOnly && rows != 0) __builtin_trap();
  if (!aborting) IEFuzzTouchRows(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  // The last byte picks the mode, so one corpus reaches all of them.
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  LoadOnce(data, size, true, mode);
  LoadOnce(data, size, false, mode);
  return 0;
}
