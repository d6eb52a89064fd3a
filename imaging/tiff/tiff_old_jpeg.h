// TIFF old-style JPEG (compression 6, or JPEG interchange data named by tag
// 513): rebuilds decodable JPEG streams from what such pages hold and
// decodes them with the JPEG reader. Per strip (interchange header, the
// first strip's leading marker segment and the strip's data), for the whole
// page (the interchange data or the first strip), or, with only table tags
// and tiles, from a JFIF stream built from the old table tags. EXIF
// thumbnails (compression 6 with tags 513 and 514) are read this way.
#pragma once

#include <cstdint>

class TIEBitmap;
class TIETIFFIFDReader;
class TMemoryStream;
class TStream;
class TTIFFReaderContext;
struct TProgressRec;

// Decodes the page into Bitmap (allocated here, at the JPEG reader's format).
void ReadOldStyleJPEG(TIETIFFIFDReader& IFD, TTIFFReaderContext& Ctx, TIEBitmap* Bitmap, TProgressRec& Progress);

// Writes the JFIF stream built from the old JPEG table tags and the first
// tile's data into Stream.
void BuildOldJPEGStream(TIETIFFIFDReader& IFD, TTIFFReaderContext& Ctx, TMemoryStream& Stream);

// FF, the marker byte and, when Length > 0, the length Length + 2 (16-bit
// big-endian) and Length bytes of Data.
void WriteJPEGSegment(TStream& Stream, uint8_t Marker, int32_t Length, const uint8_t* Data);

// The number of symbols of an old Huffman table: the sum of its 16 counts.
int32_t SumHuffmanCounts(const uint8_t* Counts);
