// The TIFF reader over arbitrary bytes: every page mode (pixels, parameters
// only, EXIF data and EXIF thumbnail) must end in a result, the abort flag
// or an EIEException / stream error, never an overread, a hang or an
// allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_reader.h"
#include "platform/rtl/streams.h"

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
  IEFuzzRun([&] {
    LoadTIFFStream(&bitmap, &stream, pages, &params, progress, ParamsOnly, mask, true, Thumb, Thumb, ExifData);
  });
  if (!aborting) IEFuzzTouchRows(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  // The last byte picks the mode, so one corpus reaches all of them.
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  LoadOnce(data, size, mode & 1, (mode & 6) == 2, (mode & 6) == 4, (mode & 6) == 6, (mode & 8) != 0);
  return 0;
}
