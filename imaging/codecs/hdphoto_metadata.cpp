// Reads the first directory of an HD Photo file and hands its XMP, ICC and
// EXIF data to the parameter record.
#include "imaging/codecs/hdphoto_metadata.h"

#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"

#include <cstring>
#include <exception>
#include <limits>

namespace {

const uint16_t kTagXMP = 0x02BC, kTagICC = 0x8773;

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes per value of the TIFF field types; 0 for types we do not know.
size_t TypeSize(uint16_t Type) {
  switch (Type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

}  // namespace

std::vector<THDPEntry> IEHDPEntries(const uint8_t* Data, size_t Size) {
  std::vector<THDPEntry> entries;
  if (!Data || Size < 8 || Data[0] != 'I' || Data[1] != 'I' || Data[2] != 0xBC) return entries;
  const size_t ifd = LE32(Data + 4);
  if (ifd > Size || Size - ifd < 2) return entries;
  const size_t count = LE16(Data + ifd);
  if ((Size - ifd - 2) / 12 < count) return entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = Data + ifd + 2 + 12 * i;
    THDPEntry x;
    x.Tag = LE16(e);
    x.Type = LE16(e + 2);
    x.Count = LE32(e + 4);
    const size_t unit = TypeSize(x.Type);
    if (unit && x.Count <= std::numeric_limits<size_t>::max() / unit) x.Size = unit * x.Count;
    x.Offset = x.Size <= 4 ? size_t(e + 8 - Data) : size_t(LE32(e + 8));
    if (x.Offset > Size || x.Size > Size - x.Offset) continue;
    entries.push_back(x);
  }
  return entries;
}

void ReadHDPMetadata(const uint8_t* Data, size_t Size, TIOParams* Params) {
  if (!Params) return;
  bool exif = false;
  for (const THDPEntry& e : IEHDPEntries(Data, Size)) {
    const uint8_t* v = Data + e.Offset;
    if (e.Tag == kTagXMP && e.Size > 0) {
      Params->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), e.Size)));
    } else if (e.Tag == kTagICC && e.Size > 0 && e.Size <= size_t(std::numeric_limits<int32_t>::max())) {
      Params->InputICCProfile()->LoadFromBuffer(v, int32_t(e.Size));
    } else if ((e.Tag >> 8) != 0xBC) {
      // Anything but the image's own 0xBCxx tags is descriptive (Make,
      // Artist, ...) or a pointer to the EXIF or GPS directory.
      exif = true;
    }
  }
  if (!exif || Size > size_t(std::numeric_limits<int64_t>::max())) return;
  // The directory is laid out as in TIFF with offsets from the file start:
  // under a TIFF header it reads as an EXIF block.
  std::vector<uint8_t> block(Data, Data + Size);
  block[2] = 42;
  block[3] = 0;
  try {
    IEReadExifBlock(block.data(), int64_t(block.size()), Params, false);
  } catch (const std::exception&) {
    // EXIF data that does not parse leaves the image readable.
  }
}
