// The DICOM reader over arbitrary bytes: tags, then one frame by the mode
// byte (the frame index and the range mode), through every transfer syntax
// the bytes name. A result or the abort flag with a reason, never an
// overread, a hang, unbounded recursion or an allocation the bytes cannot
// justify.
#include "fuzz/fuzz_support.h"
#include "imaging/dicom/dicom_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  IEFuzzReadCodec(data, size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool ParamsOnly,
                                 uint8_t Mode) {
    P->SetImageIndex((Mode >> 1) & 3);
    P->DICOM_Range = (Mode & 8) != 0 ? iedrSetBlackWhite : iedrAdjust;
    IEReadDicomStream(S, B, P, R, ParamsOnly);
  });
  TReadOnlyMemoryStream stream(data, int64_t(size));
  IEDicomStreamImageCount(&stream);
  return 0;
}
