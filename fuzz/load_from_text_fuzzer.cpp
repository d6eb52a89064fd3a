// Images as text over arbitrary bytes: the Pascal array, hexadecimal,
// Base64 and ASCII-art forms the component writes and reads back. The first
// byte picks the form. An image or a reason, never an overread or an
// allocation the text cannot justify.
#include "fuzz/fuzz_support.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  IEFuzzStartup();
  if (Size < 1 || Size > (1u << 20)) return 0;
  const TIETextFormat form = TIETextFormat(Data[0] % 4);
  TReadOnlyMemoryStream stream(Data + 1, int64_t(Size - 1));
  TVazuzAdIO io;
  IEFuzzRun([&] { io.LoadFromText(&stream, form); });
  IEFuzzTouchRows(*io.IEBitmap());
  return 0;
}
