// The WMF and EMF probes over arbitrary bytes, from the start and from an
// offset: a Boolean and the position restored, never an overread.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/metafile_probes.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TReadOnlyMemoryStream stream(data, int64_t(size));
  for (int64_t at : {int64_t(0), int64_t(size / 2)}) {
    stream.SetPosition(at);
    ProbeWMFStream(&stream);
    ProbeEMFStream(&stream);
    if (stream.Position() != at) std::abort();
  }
  return 0;
}
