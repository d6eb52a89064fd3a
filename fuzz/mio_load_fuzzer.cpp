// The multi-image loaders over arbitrary bytes: detection and dispatch, and
// each per-format frame walk (GIF composition, TIFF pages, icons, cursors,
// DCX, DICOM). A load ends in true, or in false with a reason, never in an
// overread, a hang or an allocation the bytes cannot justify; every frame it
// keeps has every row it claims.
#include "fuzz/fuzz_support.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

using TLoad = std::function<bool(TVazuzAdMIO&, TStream*)>;
const TLoad kLoads[] = {
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStream(s, ioUnknown); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamGIF(s); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamTIFF(s); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamICO(s); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamCUR(s); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamDCX(s); },
    [](TVazuzAdMIO& m, TStream* s) { return m.LoadFromStreamDICOM(s); },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 20)) return 0;
  const uint8_t road = Data[0];
  TReadOnlyMemoryStream stream(Data + 1, int64_t(Size - 1));
  TVazuzAdMIO mio;
  mio.SetNativePixelFormat(road & 0x80);
  mio.SetAllowMalformedPages(road & 0x40);
  bool ok = false;
  IEFuzzRun([&] { ok = kLoads[(road & 0x3F) % std::size(kLoads)](mio, &stream); });
  if (!ok && mio.Aborting() && mio.LastError().isEmpty()) __builtin_trap();  // every failure says why
  TIECustomMultiBitmap* m = mio.IEMBitmap();
  for (int32_t i = 0; i < m->Count(); ++i) {
    TIEBitmap frame;
    IEFuzzRun([&] { m->CopyToIEBitmap(i, &frame); });
    IEFuzzTouchRows(frame);
  }
  return 0;
}
