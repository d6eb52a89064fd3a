// The layers document reader over arbitrary bytes: recognition, the peek at
// a record, and a whole document read into new layers (with and without an
// owner view, which legacy records need). A document or EIEException, never
// an overread, a hang or an allocation the bytes cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/layers/tests/fake_layer_owner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  {
    TReadOnlyMemoryStream stream(data, int64_t(size));
    (void)IEIsLayersStream(&stream);
    int32_t recordSize = 0;
    TIELayerKind kind = ielkImage;
    std::array<uint8_t, 16> guid{};
    IEFuzzRun([&] { IEPeekLayerHeader(&stream, true, recordSize, kind, guid); });
  }
  for (bool withOwner : {true, false}) {
    TReadOnlyMemoryStream stream(data, int64_t(size));
    FakeLayerOwner owner;
    TIELayerList layers;
    TIELayersDocumentInfo info;
    IEFuzzRun([&] { IELayersLoadFromStream(&stream, withOwner ? &owner : nullptr, layers, info); });
    for (auto& l : layers)
      if (l->Kind() == ielkImage) IEFuzzTouchRows(*static_cast<TIEImageLayer*>(l.get())->Bitmap());
  }
  {
    // One record straight into a layer, as undo snapshots read them.
    TReadOnlyMemoryStream stream(data, int64_t(size));
    FakeLayerOwner owner;
    TIEImageLayer layer(&owner);
    IEFuzzRun([&] { layer.LoadFromStream(&stream); });
    IEFuzzTouchRows(*layer.Bitmap());
  }
  return 0;
}
