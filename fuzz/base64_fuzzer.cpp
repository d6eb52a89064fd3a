// Base64 decoding of arbitrary text, from position 0 (data-URI marker search)
// and from position 1; then the bytes themselves are encoded and must decode
// back unchanged.
#include "imaging/pixel/base64.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void DecodeFrom(const uint8_t* data, size_t size, int64_t start) {
  TReadOnlyMemoryStream src(data, int64_t(size));
  src.SetPosition(start);
  TMemoryStream dst;
  Base64DecodeStream(&src, &dst);
  // Four characters give at most three bytes.
  if (dst.Size() > int64_t(size) * 3 / 4 + 3) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeFrom(data, size, 0);
  if (size > 0) DecodeFrom(data, size, 1);

  const int32_t lineLength = size > 0 ? int32_t(data[0]) - 8 : 76;
  TReadOnlyMemoryStream raw(data, int64_t(size));
  TMemoryStream text;
  Base64EncodeStream(&raw, &text, lineLength);
  text.SetPosition(0);
  TMemoryStream back;
  Base64DecodeStream(&text, &back);
  if (back.Size() != int64_t(size) || (size > 0 && std::memcmp(back.Memory(), data, size) != 0)) __builtin_trap();
  return 0;
}
