// The per-frame parameter reader of the multi-image component over arbitrary
// bytes: the parameters of every frame a stream claims, read frame by frame
// without pixels, by detection or for a named format. It ends in true, or in
// false with a reason, never in an overread, a hang or a list sized by a
// count the bytes cannot back.
#include "fuzz/fuzz_support.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/mio/vazuzad_mio.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr TIOFileType kFormats[] = {ioUnknown, ioTIFF, ioGIF, ioICO, ioCUR, ioDCX, ioDICOM, ioPCX, ioBMP, ioPNG};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 20)) return 0;
  const TIOFileType format = kFormats[Data[0] % std::size(kFormats)];
  TVazuzAdMIO mio;
  IEFuzzRun([&] {
    if (mio.ParamsFromBuffer(Data + 1, int32_t(Size - 1), format)) {
      if (mio.ParamsCount() < 1) __builtin_trap();  // a success reads at least one frame
    } else if (mio.LastError().isEmpty()) {
      __builtin_trap();  // every failure says why
    }
  });
  return 0;
}
