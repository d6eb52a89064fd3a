// Walks the boxes of a JP2 file and hands its ICC profile, XMP packet and
// EXIF block to the parameter record.
#include "imaging/codecs/jp2_metadata.h"

#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"

#include <cstring>
#include <exception>
#include <limits>

namespace {

const uint8_t kSignature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                              0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
const char kExifUuid[17] = "JpgTiffExif->JP2";

uint32_t BE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool IsTiffHeader(const uint8_t* p, size_t n) {
  return n >= 8 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                    (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

void ReadExif(const uint8_t* p, size_t n, TIOParams* Params) {
  if (n > size_t(std::numeric_limits<int32_t>::max())) return;
  // Writers differ: the TIFF part alone, behind "Exif\0\0", or (the ISO box)
  // behind a four-byte offset to the TIFF header.
  if (!IEIsExifHeader(p, int64_t(n)) && !IsTiffHeader(p, n) && n >= 4) {
    const uint32_t skip = BE32(p);
    if (skip <= n - 4 && IsTiffHeader(p + 4 + skip, n - 4 - skip)) p += 4 + skip, n -= 4 + size_t(skip);
    else return;
  }
  try {
    IEReadExifBlock(p, int64_t(n), Params, IEIsExifHeader(p, int64_t(n)));
  } catch (const std::exception&) {
    // An EXIF block that does not parse leaves the image readable.
  }
}

void ReadColour(const uint8_t* p, size_t n, TIOParams* Params) {
  // Method 2 is a restricted ICC profile, 3 any ICC profile; both follow the
  // method, precedence and approximation bytes.
  if (n <= 3 || (p[0] != 2 && p[0] != 3) || n - 3 > size_t(std::numeric_limits<int32_t>::max())) return;
  Params->InputICCProfile()->LoadFromBuffer(p + 3, int32_t(n - 3));
}

}  // namespace

std::vector<TJP2Box> IEJP2Boxes(const uint8_t* Data, size_t Size) {
  std::vector<TJP2Box> boxes;
  if (!Data) return boxes;
  size_t at = 0;
  while (Size - at >= 8) {
    TJP2Box b;
    b.Type.assign(reinterpret_cast<const char*>(Data + at + 4), 4);
    uint64_t length = BE32(Data + at);
    size_t header = 8;
    if (length == 1) {
      if (Size - at < 16) break;
      length = uint64_t(BE32(Data + at + 8)) << 32 | BE32(Data + at + 12);
      header = 16;
    } else if (length == 0) {
      length = Size - at;
    }
    if (length < header || length > Size - at) break;
    b.Offset = at + header;
    b.Size = size_t(length) - header;
    boxes.push_back(b);
    at += size_t(length);
  }
  return boxes;
}

void ReadJP2Metadata(const uint8_t* Data, size_t Size, TIOParams* Params) {
  if (!Params || !Data || Size < sizeof kSignature || std::memcmp(Data, kSignature, sizeof kSignature) != 0) return;
  bool haveProfile = false;
  for (const TJP2Box& b : IEJP2Boxes(Data, Size)) {
    const uint8_t* body = Data + b.Offset;
    if (b.Type == "jp2h") {
      // Only the first colour box counts: later ones are alternatives.
      for (const TJP2Box& h : IEJP2Boxes(body, b.Size))
        if (h.Type == "colr" && !haveProfile) {
          haveProfile = true;
          ReadColour(body + h.Offset, h.Size, Params);
        }
    } else if (b.Type == "uuid" && b.Size > 16) {
      const uint8_t* p = body + 16;
      const size_t n = b.Size - 16;
      if (std::memcmp(body, kXmpUuid, 16) == 0)
        Params->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)));
      else if (std::memcmp(body, kExifUuid, 16) == 0)
        ReadExif(p, n, Params);
    } else if (b.Type == "Exif" && b.Size > 0) {
      ReadExif(body, b.Size, Params);
    }
  }
}
