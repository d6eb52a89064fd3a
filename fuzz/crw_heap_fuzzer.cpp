// The CRW heap walks over arbitrary bytes: metadata (with the thumbnail and
// the maker-note block) and the largest preview. They must end quickly
// whatever the heaps claim, never read outside the bytes, and leave a
// bitmap whose rows can be read.
#include "fuzz/fuzz_support.h"
#include "imaging/io/crw_heap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TReadOnlyMemoryStream stream(data, int64_t(size));
  IsCRWStream(&stream);
  TIOParams params;
  IEFuzzRun([&] { ReadCRWMetadata(&stream, &params); });
  ProgressTakeFailure();
  if (params.EXIF_Bitmap() != nullptr) IEFuzzTouchRows(*params.EXIF_Bitmap());
  stream.SetPosition(0);
  TIEBitmap preview;
  IEFuzzRun([&] { LoadCRWEmbeddedJpeg(&preview, &stream); });
  ProgressTakeFailure();
  IEFuzzTouchRows(preview);
  return 0;
}
