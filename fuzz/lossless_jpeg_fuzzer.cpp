// The lossless JPEG decoder over arbitrary bytes, into 8-bit and 16-bit
// outputs of a size the last two bytes choose: true or false with a reason,
// never a write past the output or a read past the data.
#include "fuzz/fuzz_support.h"
#include "imaging/dicom/lossless_jpeg.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t samples = size >= 2 ? size_t(data[size - 1]) * 64 + data[size - 2] + 1 : 1;
  std::vector<uint8_t> out8(samples);
  std::vector<uint16_t> out16(samples);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  std::string error;
  const std::span<const uint8_t> bytes(data, size);
  IEDecodeLosslessJPEGBuffer(bytes, {}, out8, progress, error);
  IEDecodeLosslessJPEGBuffer(bytes, out16, {}, progress, error);
  IEDecodeLosslessJPEGBuffer(bytes, out16, out8, progress, error);
  return 0;
}
