// The TIFF writer: one image, a TIEBitmap with its TIOParams, as a classic
// little-endian TIFF ("II", 42, 32-bit offsets, strips, one image per
// directory). The file holds the header, then every out-of-line tag value and
// the image data in the order they are produced, and last the directory with
// its entries sorted by tag. Values longer than four bytes start at even
// positions.
//
// Three uses:
// - a new file at the stream's position (Insert false);
// - a further page linked into an existing little-endian TIFF at page
//   TIFF_ImageIndex (Insert true; the data goes to the stream's end);
// - a tags-only TIFF without a bitmap, which the EXIF block writer builds and
//   then extends with its thumbnail as an old-style JPEG page.
//
// The writer normalises BitsPerSample, SamplesPerPixel, TIFF_PhotometInterpret
// and TIFF_Compression of the parameters in place, so the caller sees what
// was written. Failures (short writes, a stream that is not a little-endian
// TIFF when inserting) set the abort flag of the progress record; the caller
// judges success by that flag.
#pragma once

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;
struct TProgressRec;

// Writes the page and returns the number of pages the file holds afterwards:
// 1 for a new file, the directories found plus one after an insertion, 0 when
// an insertion is refused (nothing written, abort flag set). Bitmap may be
// null (tags only). The bitmap is only read; a converted copy is made when the
// file needs another layout. Offsets beyond 32 bits raise EIEException
// "DWord out of range".
int32_t SaveTIFFStream(TStream* Stream, bool Insert, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// The format registry's writer for code 1 (fits TIEWriteImageStream): a new
// TIFF of Bitmap at the stream's position.
void IEWriteTIFFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress);
