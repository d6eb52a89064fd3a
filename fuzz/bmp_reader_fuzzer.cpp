// The BMP reader (with and without file header, alpha kept or ignored) over arbitrary bytes, full and parameters
// only, into the RGB and native forms: a result, the abort flag or an
// EIEException, never an overread, a hang or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/bmp_reader.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  IEFuzzReadCodec(data, size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Pr, bool ParamsOnly, uint8_t Mode) {
    std::unique_ptr<TIEMask> mask;
    LoadBMPStream(S, B, 0, P, Pr, ParamsOnly, (Mode & 2) != 0, mask, (Mode & 4) != 0);
  });
  return 0;
}
