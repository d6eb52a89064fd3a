// TIFF reader: loads one page of a classic TIFF or BigTIFF stream into a
// TIEBitmap and fills the page's TIOParams with its parameters and metadata.
//
// The same entry serves image loading (the I/O front end), parameter queries
// (front end, page counter, the parameter stream of TIOParams), and the EXIF
// block parser, which drives it first in EXIF data mode (the values) and then
// in EXIF thumbnail mode (the thumbnail page of the block).
//
// Failures set Progress's abort flag; exceptions that pass (stream read
// errors, out of memory, inflate errors) leave no state behind.
#pragma once

#include <cstdint>
#include <memory>

class TIEBitmap;
class TIEMask;
class TIOParams;
class TStream;
struct TProgressRec;
struct TTIFFHeader;

// Reads page IOParams->TIFF_ImageIndex() (or its sub-image TIFF_SubIndex, or
// one tile TIFF_GetTile) of the TIFF that Stream holds.
//
// Bitmap        receives the pixels; may be null when ParamsOnly is set.
// Stream        read from its current position; the position is left
//               wherever reading ended.
// numi          out: the number of directories of the main chain; 0 when
//               the stream does not start with a TIFF header.
// IOParams      steers the reading (TIFF_ImageIndex, TIFF_SubIndex,
//               TIFF_GetTile, GetMetaData, NativePixelFormat,
//               TIFF_EnableAdjustOrientation, TIFF_Normalize32fImages) and
//               receives every parameter and metadata value of the page.
// Progress      abort flag set on failure; decoders report progress through it.
// ParamsOnly    parameters and metadata only: no pixel is decoded, Bitmap and
//               AlphaChannel are not touched.
// AlphaChannel  in: a mask or null; out: the mask holding the page's alpha
//               (created here when the page carries alpha and none was
//               given), or null. The caller owns it.
// TranslateBase offsets count from the stream position at the call;
//               otherwise from position 0.
// IgnoreAlpha   no alpha mask is made or written.
// IsExifThumb   EXIF thumbnail mode: a page of zero size is not an error, a
//               page above 1024 pixels in either direction is refused, and
//               the bitmap is cleared to 0 before decoding.
// IsEXIFData    EXIF data mode: the EXIF directory is read relative to the
//               main directory's base, and without an EXIF pointer the main
//               directory itself is taken as the EXIF directory.
// ProvidedHeader a header the caller already read, or null.
void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                    TProgressRec& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaChannel,
                    bool TranslateBase, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                    const TTIFFHeader* ProvidedHeader = nullptr);

// The same without an alpha mask: for callers that pass none and want none
// back (parameter queries, page counting, the EXIF block parser). A mask
// the page would produce is made and dropped unless IgnoreAlpha is set.
void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                    TProgressRec& Progress, bool ParamsOnly, bool TranslateBase, bool IgnoreAlpha,
                    bool IsExifThumb, bool IsEXIFData, const TTIFFHeader* ProvidedHeader = nullptr);

// The flags of the forms above by name, for the callers inside the library:
// LoadTIFFStream(..., {.ParamsOnly = true, .TranslateBase = true}).
struct TTIFFLoadOptions {
  bool ParamsOnly = false;
  bool TranslateBase = false;
  bool IgnoreAlpha = false;
  bool IsExifThumb = false;
  bool IsEXIFData = false;
  const TTIFFHeader* ProvidedHeader = nullptr;
};
// AlphaChannel as in the first form; null as in the form without a mask.
void LoadTIFFStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                    TProgressRec& Progress, const TTIFFLoadOptions& Options,
                    std::unique_ptr<TIEMask>* AlphaChannel = nullptr);

// Registry adapter (fits TIEReadImageStream): reads the page
// IOParams->TIFF_ImageIndex() from the stream position, offsets counted from
// there, the alpha going into the bitmap's alpha channel. A result whose
// TIFF_Compression is ioTIFF_UNKNOWN counts as aborted. Sets ImageCount to
// the number of pages.
void IEReadTIFFImageStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                           bool ParamsOnly);
// The same with the offsets counted from the stream position at the call
// (TranslateBase) or from position 0.
void IEReadTIFFPage(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly,
                    bool TranslateBase);
