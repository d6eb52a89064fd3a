// The raw container stream read from arbitrary bytes, from a buffer and from
// a stream. A stream that loads must save again and load back to the very
// same bytes: same size, format, header fields, palette, rows and alpha.
#include "imaging/container/ie_bitmap.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Save(TIEBitmap& b) {
  const int32_t size = b.CalcRawSize();
  if (size <= 0) __builtin_trap();
  std::vector<uint8_t> out(static_cast<size_t>(size));
  b.SaveRawToBufferOrStream(out.data(), int64_t(out.size()), nullptr, false);
  return out;
}

void RoundTrip(TIEBitmap& b) {
  const std::vector<uint8_t> saved = Save(b);
  TIEBitmap back;
  if (!back.LoadRawFromBufferOrStream(saved.data(), int64_t(saved.size()), nullptr)) __builtin_trap();
  if (Save(back) != saved) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TIEBitmap fromBuffer;
    const bool bufferLoaded = fromBuffer.LoadRawFromBufferOrStream(data, int64_t(size), nullptr);
    TIEBitmap fromStream;
    TReadOnlyMemoryStream stream(data, int64_t(size));
    const bool streamLoaded = fromStream.LoadRawFromBufferOrStream(nullptr, 0, &stream);
    // Both ways of reading take the same decisions.
    if (bufferLoaded != streamLoaded) __builtin_trap();
    if (bufferLoaded) {
      RoundTrip(fromBuffer);
      if (Save(fromBuffer) != Save(fromStream)) __builtin_trap();
    }
  } catch (const EIEException&) {
    // The container's designed failure (no room for the pixels or alpha).
  }
  return 0;
}
