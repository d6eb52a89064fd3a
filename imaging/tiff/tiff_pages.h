// Whole-file tools on TIFF streams and files: counting pages, deleting pages
// (the file is rewritten compactly, every kept page keeping its image data,
// its out-of-line values and its EXIF, GPS, interoperability and sub-IFD
// directories), inserting a page into a file, and injecting the EXIF and
// main-directory metadata of a TIOParams into one page without touching its
// image data.
//
// The file forms never damage the original: the new content goes to a
// temporary file beside it that replaces it only when complete (safe_save.h);
// on any failure the original stays byte for byte as it was.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParams;
struct TProgressRec;

// Number of pages of the TIFF that starts at the stream's position (0 when it
// is not a TIFF). The stream position is restored. Fits TIECountImageStream.
int32_t TIFFPageCount(TStream* Stream);

// Removes the listed pages (0-based indexes, ascending, each once) from the
// classic TIFF ("II" or "MM") that starts at the stream's position, and
// returns the number of pages kept. The stream then holds the rewritten TIFF
// from that position on, in the source's byte order, its offsets counted from
// the TIFF's start. Not a classic TIFF (BigTIFF included): 0, the stream
// untouched. A damaged file raises EIEException and leaves the stream as it
// was. Sources of 100 MiB or more are rebuilt through a temporary file.
int32_t TIFFDeletePagesStream(TStream* Stream, const int32_t* Pages, int32_t Count);
// The same for one page.
int32_t TIFFDeletePageStream(TStream* Stream, int32_t Index);

// The file forms: the pages kept, or -1 when the file could not be opened or
// replaced (the file then is unchanged). 0 for a file that is not a TIFF
// (unchanged) or whose every page was deleted.
int32_t TIFFDeletePagesFile(const String& FileName, const int32_t* Pages, int32_t Count);
int32_t TIFFDeletePageFile(const String& FileName, int32_t Index);
// Removes page Index of a TIFF file (rewritten safely in place); the number
// of pages kept.
int32_t IEDeleteTIFFPageFromFile(const String& FileName, int32_t Index);

// Inserts Bitmap as page Params->TIFF_ImageIndex() of the little-endian TIFF
// file (SaveTIFFStream with Insert, on a temporary copy that then replaces
// the file). Returns the page count afterwards; 0 with the abort flag set
// when the file is not a little-endian TIFF, cannot be read or replaced, or
// the write was aborted (the file is then unchanged).
int32_t TIFFInsertPageFile(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);

// Copies the EXIF-derived tags (271, 272, 306, 274, 282, 283, 296, 305, 315,
// 318, 531, 319, 529, 532, 33432, 18246, 40091 to 40095) and the EXIF and GPS
// directories that Params produces into page PageIndex of the source TIFF,
// each replacing the page's tag of that number; tags Params does not produce
// leave the page's own in place; nothing is copied when the page does not
// exist or the source is big-endian. The whole TIFF is then written.
// Source: InStream when given, else the file InFileName. Result: OutStream
// when given (from InStream's start position when both are the same stream),
// else the file OutFileName, replaced safely (the same name as InFileName
// works in place). Returns true; failures raise (EIEException for a BigTIFF
// source, EFOpenError for a missing file, EWriteError when the output file
// cannot be replaced).
bool TIFFInjectEXIF(TStream* InStream, TStream* OutStream, const String& InFileName, const String& OutFileName,
                    int32_t PageIndex, TIOParams* Params);
