// The HD Photo reader over arbitrary bytes, full and parameters only: a result,
// the abort flag or an EIEException, never an overread, a hang or an
// allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  IEFuzzReadCodec(data, size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Pr, bool ParamsOnly, uint8_t Mode) {
    (void)Mode;
    LoadHDPStream(S, B, P, Pr, ParamsOnly);
  });
  return 0;
}
