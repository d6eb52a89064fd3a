// The GIF reader (frame picked by the mode byte) over arbitrary bytes, full
// and parameters only, into the RGB and native forms, and with a mode bit
// frame after frame through one frame index: a result, the abort flag or an
// EIEException, never an overread, a hang or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/codecs/gif_reader.h"
#include "imaging/container/ie_bitmap.h"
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
    int32_t frames = 0;
    P->SetGIF_ImageIndex((Mode >> 1) % 4);
    LoadGIFStream(S, B, frames, P, Pr, ParamsOnly, mask, false);
    if (!(Mode & 0x10)) return;
    // The frames again, one after another through one frame index, as the
    // composing loaders read them.
    TGIFFrameIndex index;
    for (int32_t i = 0; i < 4; ++i) {
      S->SetPosition(0);
      TIEBitmap frame;
      TIOParams params;
      params.SetGIF_ImageIndex(i);
      bool aborting = false;
      TProgressRec progress = ProgressInitAbortOnly(aborting, true);
      std::unique_ptr<TIEMask> frameMask;
      int32_t count = 0;
      LoadGIFStream(S, &frame, count, &params, progress, ParamsOnly, frameMask, false, &index);
      ProgressTakeFailure();
    }
  });
  return 0;
}
