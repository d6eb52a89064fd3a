// The metadata of an HD Photo file: its TIFF-like first directory is read
// here, not by the image decoder, so that every entry and value is checked
// against the bytes that are there before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TIOParams;

struct THDPEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  size_t Offset = 0;  // of the value in the file (inside the entry when it fits)
  size_t Size = 0;    // of the value in bytes; 0 when the type is unknown
};

// The entries of the first directory of Size bytes at Data ("II" 0xBC and a
// version byte, then the directory offset). Empty when Data is not HD Photo
// or the directory is not all there; an entry whose value lies outside the
// data is left out.
std::vector<THDPEntry> IEHDPEntries(const uint8_t* Data, size_t Size);

// The XMP packet (tag 0x02BC), the ICC profile (0x8773) and the EXIF data
// (the descriptive tags of the directory and its EXIF and GPS directories)
// into Params, as the PNG and JPEG readers store them. A value that does not
// parse is left out; the image stays readable.
void ReadHDPMetadata(const uint8_t* Data, size_t Size, TIOParams* Params);
