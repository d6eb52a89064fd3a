// The BMP reader (with and without file header, alpha kept or ignored) over arbitrary bytes, full and parameters
// only, into the RGB and native forms: a result, the abort flag or an
// EIEException, never an overread, a hang or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/bmp_reader.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void LoadOnce(const uint8_t* data, size_t size, bool ParamsOnly, uint8_t Mode) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = (Mode & 1) != 0;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEFuzzRun([&] {
    std::unique_ptr<TIEMask> mask;
    LoadBMPStream(&stream, &bitmap, 0, &params, progress, ParamsOnly, (Mode & 2) != 0, mask, (Mode & 4) != 0);
  });
  ProgressTakeFailure();
  if (!aborting && !ParamsOnly) IEFuzzTouchRows(bitmap);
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
