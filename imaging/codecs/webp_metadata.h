// The metadata chunks of a WebP file: the RIFF container is walked here, not
// by the image decoder, so that every chunk length is checked against the
// bytes that are there before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TIOParams;

struct TWebPChunk {
  std::string FourCC;  // "EXIF", "XMP ", "ICCP", "VP8X", ...
  size_t Offset = 0;   // of the payload in the file
  size_t Size = 0;     // of the payload
};

// The chunks of a RIFF "WEBP" file in their order; empty when Data is not
// one. A chunk that claims more than the file (or the RIFF size) holds ends
// the list: the chunks before it are kept.
std::vector<TWebPChunk> IEWebPChunks(const uint8_t* Data, size_t Size);

// EXIF (with or without an "Exif\0\0" prefix), XMP and the ICC profile into
// Params, as the PNG and JPEG readers store them. A chunk that does not
// parse is left out; the image stays readable.
void ReadWebPMetadata(const uint8_t* Data, size_t Size, TIOParams* Params);
