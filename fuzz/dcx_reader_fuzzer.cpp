// The DCX probe, page count and page reader over arbitrary bytes, at the
// page the last byte picks, and page insertion into the same bytes: a
// result or the abort flag, never an overread or a hang.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  const int32_t index = size > 0 ? data[size - 1] % 8 : 0;
  {
    TReadOnlyMemoryStream stream(data, int64_t(size));
    ProbeDCXStream(&stream);
    DCXPageCount(&stream);
    TIEBitmap bitmap;
    TIOParams params;
    params.SetImageIndex(index);
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    IEFuzzRun([&] { LoadDCXStream(&stream, &bitmap, &params, progress, false); });
    ProgressTakeFailure();
    if (!aborting) IEFuzzTouchRows(bitmap);
  }
  if (size < 4096) {
    TMemoryStream stream;
    stream.WriteBuffer(data, int64_t(size));
    stream.SetPosition(0);
    TIEBitmap page(3, 2, ie24RGB);
    TIOParams params;
    params.SetImageIndex(index);
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    IEFuzzRun([&] { SaveDCXStream(&stream, &page, &params, progress); });
    ProgressTakeFailure();
  }
  return 0;
}
