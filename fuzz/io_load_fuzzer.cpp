// The load path as programs call it, over arbitrary bytes: the component's
// buffer and stream loads with format detection, the load of a format the
// caller names, the per-format stream loaders, and the bitmap's own loads.
// Every codec that registers is reached from here. A load ends in true, in
// false with the abort flag, or in the library's exception, never in an
// overread, a hang or an allocation the bytes cannot justify; what a load
// hands back has every row it claims.
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace {

// The formats a caller may name: the built-in codes and the ones only the
// registry knows.
constexpr TIOFileType kNamedFormats[] = {ioTIFF, ioGIF, ioJPEG,  ioPCX,  ioBMP,  ioICO, ioCUR,    ioPNG,
                                         ioTGA,  ioPXM, ioJP2,   ioJ2K,  ioWBMP, ioDCX, ioRAW,    ioBMPRAW,
                                         ioPSD,  ioDICOM, ioSVG, ioWEBP, ioSYSTEM, ioWMF, ioEMF,  ioPDF};

using TStreamLoad = std::function<void(TVazuzAdIO&, TStream*)>;
const TStreamLoad kFormatLoads[] = {
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamGIF(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamDCX(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamPCX(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamTIFF(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamTGA(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamBMP(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamJpeg(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamPNG(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamDICOM(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamCUR(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamICO(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamPXM(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamJP2(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamJ2K(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamWBMP(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamRAW(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamBMPRAW(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamPSD(s); },
    [](TVazuzAdIO& io, TStream* s) { io.LoadFromStreamWebP(s); },
};

// Runs Load on a fresh component and checks what it left in its bitmap.
void Loaded(const std::function<void(TVazuzAdIO&)>& Load) {
  TVazuzAdIO io;
  IEFuzzRun([&] { Load(io); });
  IEFuzzTouchRows(*io.IEBitmap());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 22)) return 0;
  // The first byte picks the road; the rest is the file.
  const uint8_t road = Data[0];
  const uint8_t* file = Data + 1;
  const int32_t size = int32_t(Size - 1);
  TReadOnlyMemoryStream stream(file, size);

  switch (road % 6) {
    case 0:
      Loaded([&](TVazuzAdIO& io) { io.LoadFromBuffer(file, size); });
      break;
    case 1:
      Loaded([&](TVazuzAdIO& io) { io.LoadFromStream(&stream); });
      break;
    case 2: {
      const TIOFileType format = kNamedFormats[(road / 6) % std::size(kNamedFormats)];
      Loaded([&](TVazuzAdIO& io) { io.LoadFromStreamFormat(&stream, format); });
      break;
    }
    case 3: {
      const TStreamLoad& load = kFormatLoads[(road / 6) % std::size(kFormatLoads)];
      Loaded([&](TVazuzAdIO& io) { load(io, &stream); });
      break;
    }
    case 4: {
      TIEBitmap bitmap;
      IEFuzzRun([&] { bitmap.LoadFromBuffer(file, size); });
      IEFuzzTouchRows(bitmap);
      break;
    }
    default: {
      TIEBitmap bitmap;
      IEFuzzRun([&] { bitmap.LoadFromStream(&stream); });
      IEFuzzTouchRows(bitmap);
      break;
    }
  }
  return 0;
}
