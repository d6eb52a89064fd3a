// Deflate blocks of TIFF strips and PNG chunks are inflated whole: damaged
// data must end quietly with a prefix, never an overread. What inflates is
// deflated again and must inflate back to itself.
#include "imaging/codecs/inflate_buffer.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> in(data, data + size);
  std::vector<uint8_t> out;
  int32_t outSize = 0;
  try {
    IEInflateBuffer(in.data(), int32_t(in.size()), out, outSize, 0);
  } catch (const EZDecompressionError&) {
    return 0;
  }
  if (size_t(outSize) != out.size()) abort();
  if (out.empty()) return 0;

  uLongf packedSize = compressBound(uLong(out.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, out.data(), uLong(out.size()), 1) != Z_OK) abort();
  packed.resize(packedSize);
  std::vector<uint8_t> back;
  int32_t backSize = 0;
  IEInflateBuffer(packed.data(), int32_t(packed.size()), back, backSize, 0);
  if (back != out) abort();
  return 0;
}
