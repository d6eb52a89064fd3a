// The icon and cursor reader (entry picked by the mode byte) over arbitrary bytes, full and parameters
// only, into the RGB and native forms: a result, the abort flag or an
// EIEException, never an overread, a hang or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/ico_reader.h"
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
    P->SetICO_ImageIndex((Mode >> 1) % 3);
    P->SetCUR_ImageIndex((Mode >> 1) % 3);
    P->IsResource = (Mode & 8) != 0;
    if (Mode & 4)
      LoadCURStream(S, B, P, ParamsOnly, Pr, mask, false);
    else
      LoadICOStream(S, B, P, ParamsOnly, Pr, mask, false, (Mode >> 4) % 3);
  });
  return 0;
}
