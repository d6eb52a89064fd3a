// The metadata boxes of a JP2 file: the box tree is walked here, not by the
// image decoder, so that every box length is checked against the bytes that
// are there before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TIOParams;

struct TJP2Box {
  std::string Type;   // "jp2h", "colr", "uuid", ...
  size_t Offset = 0;  // of the payload in the data
  size_t Size = 0;    // of the payload
};

// The boxes in Size bytes at Data, in their order. A length of zero runs to
// the end of the data; a box that claims more than the data holds, or a
// length shorter than its own header, ends the list: the boxes before it are
// kept.
std::vector<TJP2Box> IEJP2Boxes(const uint8_t* Data, size_t Size);

// The ICC profile of the header's "colr" box, XMP from the XMP "uuid" box and
// EXIF from the "JpgTiffExif->JP2" uuid box or an "Exif" box into Params, as
// the PNG and JPEG readers store them. Nothing happens unless Data begins
// with the JP2 signature. A box that does not parse is left out; the image
// stays readable.
void ReadJP2Metadata(const uint8_t* Data, size_t Size, TIOParams* Params);
