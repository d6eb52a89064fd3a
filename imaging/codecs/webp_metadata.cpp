// Walks the RIFF chunks of a WebP file and hands its EXIF, XMP and ICC
// chunks to the parameter record.
#include "imaging/codecs/webp_metadata.h"

#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"

#include <cstring>
#include <exception>
#include <limits>

namespace {

uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::vector<TWebPChunk> IEWebPChunks(const uint8_t* Data, size_t Size) {
  std::vector<TWebPChunk> chunks;
  if (!Data || Size < 12 || std::memcmp(Data, "RIFF", 4) != 0 || std::memcmp(Data + 8, "WEBP", 4) != 0)
    return chunks;
  // The RIFF size counts from byte 8; a file may carry bytes after it.
  const uint64_t riffEnd = uint64_t(LE32(Data + 4)) + 8;
  const size_t end = riffEnd < Size ? size_t(riffEnd) : Size;
  size_t at = 12;
  while (end - at >= 8) {
    TWebPChunk c;
    c.FourCC.assign(reinterpret_cast<const char*>(Data + at), 4);
    const uint32_t size = LE32(Data + at + 4);
    c.Offset = at + 8;
    if (size > end - c.Offset) break;
    c.Size = size;
    chunks.push_back(c);
    // Payloads are padded to an even length.
    const size_t next = c.Offset + c.Size + (c.Size & 1);
    if (next > end) break;
    at = next;
  }
  return chunks;
}

void ReadWebPMetadata(const uint8_t* Data, size_t Size, TIOParams* Params) {
  if (!Params) return;
  for (const TWebPChunk& c : IEWebPChunks(Data, Size)) {
    const uint8_t* body = Data + c.Offset;
    if (c.Size == 0) continue;
    if (c.FourCC == "EXIF") {
      try {
        // Writers differ: most store the TIFF part alone, some with the
        // JPEG segment's "Exif\0\0" before it.
        IEReadExifBlock(body, int64_t(c.Size), Params, IEIsExifHeader(body, int64_t(c.Size)));
      } catch (const std::exception&) {
        // An EXIF block that does not parse leaves the image readable.
      }
    } else if (c.FourCC == "XMP ") {
      Params->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(body), strnlen(reinterpret_cast<const char*>(body), c.Size)));
    } else if (c.FourCC == "ICCP" && c.Size <= size_t(std::numeric_limits<int32_t>::max())) {
      Params->InputICCProfile()->LoadFromBuffer(body, int32_t(c.Size));
    }
  }
}
