// The portable pixmap reader over arbitrary bytes, full and parameters
// only, into the RGB and native forms: a result, the abort flag or an
// EIEException, never an overread, a hang or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/pxm_codec.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  IEFuzzReadCodec(data, size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Pr, bool ParamsOnly, uint8_t Mode) {
    (void)Mode;
    LoadPXMStream(S, B, P, Pr, ParamsOnly);
  });
  return 0;
}
