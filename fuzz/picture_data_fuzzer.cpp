// The picture adapters over arbitrary bytes: the form-file form (a byte
// count, then the image), the clipboard's packed DIB, and the image as
// Base64 text. Each ends in a loaded picture, EInvalidGraphic or the
// library's exception, never in an overread or a read past the picture's
// own bytes.
#include "fuzz/fuzz_support.h"
#include "imaging/io/picture_adapters.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 20)) return 0;
  const uint8_t road = Data[0];
  const uint8_t* bytes = Data + 1;
  const auto size = int32_t(Size - 1);
  switch (road % 3) {
    case 0: {
      TIEGraphicBase graphic;
      TReadOnlyMemoryStream stream(bytes, size);
      // A picture that cannot be read says so by EInvalidGraphic.
      IEFuzzRun([&] {
        try {
          graphic.ReadData(&stream);
        } catch (const EInvalidGraphic&) {
        }
      });
      IEFuzzTouchRows(*graphic.IEBitmap());
      break;
    }
    case 1: {
      TIEBMPImage graphic;
      const std::vector<uint8_t> dib(bytes, bytes + size);
      IEFuzzRun([&] { graphic.LoadFromClipboardFormat(8, dib); });
      IEFuzzTouchRows(*graphic.IEBitmap());
      break;
    }
    default: {
      TIEBitmap bitmap;
      TVazuzAdIO io;
      io.SetAttachedIEBitmap(&bitmap);
      TReadOnlyMemoryStream stream(bytes, size);
      IEFuzzRun([&] { io.LoadFromText(&stream, ietfBase64); });
      IEFuzzTouchRows(bitmap);
      break;
    }
  }
  return 0;
}
