// Hidden data is read from pixels that come from outside: any samples must
// give a count and a text within what the image can carry, never an
// overread of the caller's buffer or an allocation the pixels cannot back.
#include "fuzz/fuzz_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  if (size < 2) return 0;
  // The first byte sets the width (1 to 64 pixels), the rest the samples.
  const int32_t w = 1 + data[0] % 64;
  const size_t rowBytes = size_t(w) * 3;
  const int32_t h = int32_t(std::min<size_t>((size - 1 + rowBytes - 1) / rowBytes, 256));
  TIEBitmap image(w, h, ie24RGB, 0.0);
  for (int32_t y = 0; y < h; ++y) {
    const size_t at = 1 + size_t(y) * rowBytes;
    if (at >= size) break;
    std::memcpy(image.Scanline(y), data + at, std::min(rowBytes, size - at));
  }
  auto proc = TVazuzAdProc::CreateFromBitmap(&image);
  const AnsiString text = proc->ReadHiddenText();
  if (int64_t(text.size()) > int64_t(w) * h * 3 / 8) __builtin_trap();
  char buffer[16];
  proc->ReadHiddenData(buffer, sizeof buffer);
  proc->ReadHiddenData(nullptr, 0);
  return 0;
}
