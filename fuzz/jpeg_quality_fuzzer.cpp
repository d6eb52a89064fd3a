// The JPEG quality estimate over arbitrary bytes: the quantisation tables
// read from the markers and the estimate made from them. It ends in a
// number, never an overread or a hang, and leaves no more estimates than
// it counts, each between 0 (tables far coarser than the reference) and 100.
#include "fuzz/fuzz_support.h"
#include "imaging/jpeg/jpeg_quality.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size > (1u << 22)) return 0;
  {
    TReadOnlyMemoryStream stream(Data, int64_t(Size));
    std::vector<int32_t> qualities;
    IEFuzzRun([&] {
      const int32_t n = IEReadJpegQuantTables(&stream, qualities);
      if (n < 0 || n > kIEMaxQuantEstimates || qualities.size() != size_t(n)) abort();
      for (const int32_t q : qualities)
        if (q < 0 || q > 100) abort();
    });
  }
  TReadOnlyMemoryStream stream(Data, int64_t(Size));
  IEFuzzRun([&] { IEEstimateJpegStreamQuality(&stream); });
  return 0;
}
