// The SVG reader over arbitrary bytes drawn at a small size, and read as
// layers: a picture (or layers) or a failure with its reason, never a
// crash, a hang or unbounded growth (use expansion, nesting, element and
// point counts are bounded).
#include "fuzz/fuzz_support.h"
#include "imaging/documents/svg_import.h"
#include "imaging/layers/layer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IEFuzzStartup();
  TIEBitmap bitmap;
  TIESVGParser parser;
  const String text = IELoadSVGText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const bool ok = parser.ParseSVGText(text, &bitmap, 64, 64, true, false, false);
  if (!ok && parser.LastError.isEmpty()) std::abort();
  if (ok) IEFuzzTouchRows(bitmap);
  std::vector<std::unique_ptr<TIELayer>> layers;
  try {
    TIESVGParser layerParser;
    if (!layerParser.ParseSVGTextToLayers(text, nullptr, layers) && (!layers.empty() || layerParser.LastError.isEmpty()))
      std::abort();
  } catch (const EIEException&) {
    // A layer past the largest size is refused with a message.
  }
  return 0;
}
