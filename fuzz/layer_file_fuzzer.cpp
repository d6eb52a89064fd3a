// The layer file readers over arbitrary bytes: the head with its stored
// thumbnail, the whole document flattened into one image as a component
// without a view loads it, and the same bytes as the layers of an image
// file's annotation block drawn over a picture. A picture or EIEException,
// never an overread, a hang or an allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/view/layer_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  // Merging holds about eight work bitmaps of a layer's size at once (its
  // rendering, the copy, their alpha planes, the growing result), and a
  // soft shadow blurs and resizes all of it: one layer gets a sixty-fourth
  // of the budget a decoded picture gets (a million pixels), so that a
  // shadowed layer the bytes may state is drawn within the unit's time.
  static const bool budget = (IESetImageBlockLimit(kFuzzImageBlockLimit / 64), true);
  (void)budget;
  {
    TReadOnlyMemoryStream stream(data, int64_t(size));
    TIOParams params;
    TIEBitmap thumbnail;
    IEFuzzRun([&] { IEReadLayerFileHeader(&stream, &params, &thumbnail); });
    IEFuzzTouchRows(thumbnail);
  }
  IEFuzzReadCodec(data, size, [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, bool ParamsOnly,
                                 uint8_t) { IELayerFileFormat().Read(S, B, P, Progress, ParamsOnly); });
  {
    TIOParams params;
    TIEVazuzAdAnnot* block = params.VazuzAdAnnot();
    block->SetLayersData(std::vector<uint8_t>(data, data + size));
    TIEBitmap picture;
    picture.Allocate(32, 24, clWhite, 255);
    IEFuzzRun([&] { block->DrawToBitmap(&picture, true); });
    IEFuzzTouchRows(picture);
  }
  return 0;
}
