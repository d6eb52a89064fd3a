// User filter files are outside bytes: any of them must give a kernel or
// leave the filter alone, and a kernel read from them (any values, any
// divisor) is applied to a small image without overflow or crash.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "imaging/processing/filter/convolution.h"
#include "imaging/processing/filter/filter_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.Write(data, int64_t(size));
  stream.SetPosition(0);
  TGraphFilter filter;
  if (!IEReadFilterStream(stream, filter)) return 0;
  TIEBitmap image(9, 5, ie24RGB, 0.0);
  for (int32_t x = 0; x < 9; ++x) image.SetPixels_ie24RGB(x, 2, TRGB{uint8_t(x * 29), uint8_t(255 - x), 255});
  ApplyFilterBitmap(&image, filter, 0, 0, 9, 5, ProgressInit(nullptr, nullptr, nullptr));
  return 0;
}
