// The SVG reader over arbitrary bytes drawn at a small size: a picture or a
// failure with its reason, never a crash, a hang or unbounded growth (use
// expansion, nesting, element and point counts are bounded).
#include "fuzz/fuzz_support.h"
#include "imaging/documents/svg_import.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TIEBitmap bitmap;
  TIESVGParser parser;
  const String text = IELoadSVGText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const bool ok = parser.ParseSVGText(text, &bitmap, 64, 64, true, false, false);
  if (!ok && parser.LastError.isEmpty()) std::abort();
  if (ok) IEFuzzTouchRows(bitmap);
  return 0;
}
