// The PCX reader over arbitrary bytes, full and parameters only, with the
// image size taken from the stream or cut short by the last byte: a result
// or the abort flag with a reason, never an overread, a hang or an
// allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

namespace {

void LoadOnce(const uint8_t* data, size_t size, bool ParamsOnly, int64_t Size) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  TIEBitmap bitmap;
  TIOParams params;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEFuzzRun([&] { LoadPCXStream(&stream, &bitmap, &params, Size, progress, ParamsOnly); });
  ProgressTakeFailure();
  if (!aborting && !ParamsOnly) IEFuzzTouchRows(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  const int64_t cut = size > 0 && (data[size - 1] & 1) ? int64_t(size) / 2 : int64_t(size) * 2;
  LoadOnce(data, size, true, int64_t(size));
  LoadOnce(data, size, false, int64_t(size));
  LoadOnce(data, size, false, cut);
  return 0;
}
