// The Targa probe and reader over arbitrary bytes, full and parameters
// only, with and without alpha: a result or the abort flag with a reason,
// never an overread, a hang or an allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/tga_codec.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void LoadOnce(const uint8_t* data, size_t size, bool ParamsOnly, bool IgnoreAlpha) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  ProbeTGAStream(&stream);
  TIEBitmap bitmap;
  TIOParams params;
  std::unique_ptr<TIEMask> mask;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEFuzzRun([&] { LoadTGAStream(&stream, &bitmap, &params, progress, ParamsOnly, mask, IgnoreAlpha); });
  ProgressTakeFailure();
  if (!aborting && !ParamsOnly) IEFuzzTouchRows(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  const bool ignoreAlpha = size > 0 && (data[size - 1] & 1);
  LoadOnce(data, size, true, ignoreAlpha);
  LoadOnce(data, size, false, ignoreAlpha);
  return 0;
}
