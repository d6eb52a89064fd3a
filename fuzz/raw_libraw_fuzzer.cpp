// The camera raw decode through LibRaw's processor over arbitrary bytes:
// parameters only, the full decode (half size or not, quick or full
// interpolation, colours adjusted from the preview), and the embedded
// preview alone. A load ends in an image or a reason, never in an overread
// or an allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/io/camera_raw/camera_raw.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size > (1u << 20)) return 0;
  IEFuzzReadCodec(Data, Size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool Only, uint8_t Mode) {
    P->RAW_HalfSize = (Mode & 2) != 0;
    P->RAW_QuickInterpolate = (Mode & 4) != 0;
    P->RAW_AutoAdjustColors = (Mode & 8) != 0;
    P->RAW_GetEmbeddedJpeg = (Mode & 16) != 0;
    P->RAW_GetExifThumbnail = (Mode & 32) != 0;
    LoadRAWStreamLib(S, B, P, R, Only, (Mode & 64) != 0);
  });
  return 0;
}
