// The EXIF block: the EXIF data of a TIOParams as a small little-endian TIFF
// ("II", 42), optionally behind the six bytes "Exif\0\0" that JPEG APP1
// segments use. Its first directory holds the EXIF data (with the EXIF, GPS
// and interoperability sub-directories) and, when the record holds a
// thumbnail, a second directory holds it as an old-style JPEG page.
//
// The TIFF of tags is the parameter record's own (imaging/metadata/
// tiff_params.h), so the values are read and written without the TIFF codec;
// the thumbnail page is the TIFF codec's, reached through the record's
// thumbnail images (io_params_bitmaps.h). Callers: the JPEG reader and writer
// (APP1), TIFF EXIF injection, PNG eXIf, Photoshop resources, camera raw
// files and the I/O front end.
//
// Hostile blocks end in a clean result: the parameters keep what the reader
// managed to read, the thumbnail stays empty, and the call still returns true.
#pragma once

#include "imaging/metadata/exif_dir_writer.h"  // TIEExifInPlaceScope
#include "imaging/metadata/exif_fields.h"  // IEIsExifHeader, IEParseExifDate, IEFormatExifDate

#include <cstdint>
#include <vector>

class TIOParams;
class TStream;

// Builds the EXIF block of Params into Block (replaced; empty until the block
// is complete, so a failure hands out nothing). WithHeader puts the six
// bytes "Exif\0\0" before the TIFF part. Memory and stream errors raise, and
// a thumbnail to encode before the library's start-up raises EIEException
// "EXIF thumbnails need the imaging library's start-up".
void IEWriteExifBlock(TIOParams* Params, std::vector<uint8_t>& Block, bool WithHeader);

// Parses Size bytes at Block into Params: every EXIF and GPS field, the maker
// note, EXIF_HasEXIFData := true, and the thumbnail into EXIF_Bitmap (created
// when missing; empty when the block has none that reads), turned upright by
// the block's orientation. The thumbnail is decoded on the first EXIF_Bitmap
// call (the record keeps a copy of the block until then); the values are
// read at once. False only when WithHeader is set and the block does not
// begin with "Exif" and a zero byte; Params is then untouched.
bool IEReadExifBlock(const void* Block, int64_t Size, TIOParams* Params, bool WithHeader);

// Copies every EXIF and GPS field, the EXIF tag list and the maker note from
// Source to Dest, and with CopyBitmap the thumbnail (Dest's is freed first).
// The resolutions and their unit are copied as plain values: Dest's DPI stays.
void IECopyExifData(const TIOParams* Source, TIOParams* Dest, bool CopyBitmap);

// The stream position of the TIFF header of an EXIF block inside a file such
// as a camera raw file, or -1: a header at the stream's position, else the
// last plausible bare TIFF header or the first one behind an "Exif\0"
// marker. The stream position is restored.
int64_t IEFindExifTiffHeader(TStream* Stream);

