// The AVI header reader over arbitrary bytes: a header or a reason, never an
// overread, a hang or a stream list the bytes cannot hold.
#include "fuzz/fuzz_support.h"
#include "imaging/mio/avi_header.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIEAVIHeader header;
  String error;
  const bool ok = ReadAVIHeader(data, size, header, error);
  // Either a header without a reason, or a reason.
  if (ok != error.isEmpty()) std::abort();
  // Every stream record stands in the bytes: at least a list and a header each.
  if (header.StreamList.size() > kIEAVIMaximumStreams || header.StreamList.size() * 68 > size) std::abort();
  return 0;
}
