// The JPEG start search over arbitrary bytes, from the first and from a later
// position, with and without the search: the answer lies in the searched
// window and points at FF D8 FF, and the stream position comes back.
#include "imaging/jpeg/jpeg_markers.h"

#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

namespace {

void SearchFrom(const uint8_t* data, size_t size, int64_t start, bool search) {
  TReadOnlyMemoryStream stream(data, int64_t(size));
  stream.SetPosition(start);
  const int64_t found = FindJPEGStart(&stream, search);
  if (stream.Position() != start) __builtin_trap();
  if (found < 0) return;
  if (found < start || found >= start + (search ? kIEJpegStartSearch : 1)) __builtin_trap();
  if (found + 3 > int64_t(size)) __builtin_trap();
  if (data[found] != 0xFF || data[found + 1] != 0xD8 || data[found + 2] != 0xFF) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool search : {true, false}) {
    SearchFrom(data, size, 0, search);
    if (size > 0) SearchFrom(data, size, int64_t(data[0] % (size + 1)), search);
  }
  return 0;
}
