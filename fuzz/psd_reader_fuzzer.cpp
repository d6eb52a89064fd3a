// The PSD probe and reader over arbitrary bytes: parameters only, the merged
// image, and the layers with and without a merged image asked for. A result
// or the abort flag with a reason, never an overread, a hang or an
// allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

namespace {

void LoadOnce(const uint8_t* data, size_t size, bool Merged, bool Layers, bool Native) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  ProbePSDStream(&stream);
  TIEBitmap bitmap;
  TIOParams params;
  params.NativePixelFormat = Native;
  TIEDocLayerList layers;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEFuzzRun([&] { LoadPSDStream(&stream, Merged ? &bitmap : nullptr, &params, progress, Layers, &layers); });
  ProgressTakeFailure();
  if (!aborting && Merged) IEFuzzTouchRows(bitmap);
  for (auto& l : layers)
    if (TIEDocImageLayer* img = l->AsImageLayer()) IEFuzzTouchRows(*img->GetBitmap());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  const bool native = size > 0 && (data[size - 1] & 1);
  LoadOnce(data, size, false, false, native);
  LoadOnce(data, size, true, false, native);
  LoadOnce(data, size, true, true, native);
  return 0;
}
