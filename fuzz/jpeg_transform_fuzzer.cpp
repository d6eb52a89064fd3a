// The lossless JPEG transform over arbitrary bytes: every transform code,
// with and without dropping colour, a crop taken from the bytes. A result or
// the abort flag, never an overread, a hang or an allocation the bytes
// cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/jpeg/jpeg_transform.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  // The last bytes pick the transform and the crop.
  const uint8_t mode = size > 0 ? data[size - 1] : 0;
  const uint8_t crop = size > 1 ? data[size - 2] : 0;
  TReadOnlyMemoryStream in(data, int64_t(size));
  TMemoryStream out;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  TRect rect(crop & 15, crop >> 4, (crop & 15) + 31, (crop >> 4) + 23);
  IEFuzzRun([&] {
    IETransformJPEGStream(&in, &out, progress, uint8_t(mode % 9), uint8_t(mode & 16), uint8_t((mode >> 5) % 3), rect,
                          false);
  });
  return 0;
}
