// The GIF LZW decoder reads frame data from GIF files and old-style TIFF LZW
// strips: hostile codes must end in a put-back stream or a partial image,
// never an overread or a hang. What decodes is encoded again and must
// decode back to itself.
//
// Input: byte 0 flags (bit 0 interlaced, bit 1 TIFF mode); byte 1 the width
// less one, byte 2 the height less one; the rest is the LZW data (GIF mode:
// from the minimum-code-size byte on).
#include "imaging/codecs/gif_lzw.h"
#include "platform/rtl/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool interlaced = (data[0] & 1) != 0;
  const bool tiffMode = (data[0] & 2) != 0;
  const int32_t width = int32_t(data[1]) + 1;
  const int32_t height = int32_t(data[2]) + 1;
  const std::vector<uint8_t> lzw(data + 3, data + size);
  TReadOnlyMemoryStream s(lzw.data(), int64_t(lzw.size()));
  std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
  DecodeLZWData(&s, height, width, interlaced, pixels.data(), tiffMode);
  if (s.Position() < 0 || s.Position() > int64_t(lzw.size())) abort();

  TMemoryStream coded;
  EncodeGIFLZWData(&coded, height, width, interlaced, pixels.data(), 8);
  coded.SetPosition(0);
  std::vector<uint8_t> back(pixels.size(), 0xFF);
  DecodeLZWData(&coded, height, width, interlaced, back.data(), false);
  if (coded.Position() != coded.Size() || back != pixels) abort();
  return 0;
}
