// Platform bitmaps load BMP files handed to them from outside (files, the
// clipboard): a hostile header must end in EInvalidGraphic or a stream
// error, never an overread or a runaway allocation.
#include "fuzz/fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzGuiApplication();

  TReadOnlyMemoryStream stream(data, int64_t(size));
  TBitmap bitmap;
  try {
    bitmap.LoadFromStream(&stream);
  } catch (const EInvalidGraphic&) {
  } catch (const EStreamError&) {
  } catch (const EOutOfMemory&) {
  }
  if (bitmap.Width() > 0 && bitmap.Height() > 0) {
    // Every row the loader claims must be readable.
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < bitmap.Height(); ++y) sink = sink + *static_cast<const uint8_t*>(bitmap.ScanLine(y));
  }
  return 0;
}
