// The parameters a TIFF page's tags hold, without its pixels: the header, the
// page's directory with its EXIF, GPS and interoperability directories, the
// layout tags the record keeps, and every parameter and metadata value (the
// mapping of tiff_metadata.h). The TIFF reader reads every page's parameters
// through here before it decodes pixels; the EXIF block and the parameter
// stream read their small TIFFs through here alone, and write them through
// IEWriteTIFFParams, so neither needs the TIFF codec.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TIETIFFIFDReader;
class TIETIFFIFDWriter;
class TIOParams;
class TStream;
struct TTIFFHeader;

// Reads the TIFF header at the stream's position, or takes the facts from
// Header when one is supplied (then the stream is not read; classic only).
// True when the byte order is "II" or "MM", a BigTIFF header has offset size
// 8 followed by 0, and FirstIFD lies inside the stream (> 0 unless a header
// was supplied). The stream is left after the header.
bool ReadTIFFHeader(TStream* Stream, const TTIFFHeader* Header, bool& LittleEndian, bool& IsBigTIFF,
                    int32_t& OffsetSize, int64_t& FirstIFD);

// The values of Tag into Values (ReadArrayIntegers) when the stream can
// really hold them: a count of values of an unknown type (no size) or more
// values than the stream has bytes is not believed, so no array is sized by
// it. The number of values, 0 for none.
int32_t ReadTIFFArray(TIETIFFIFDReader& IFD, std::vector<int64_t>& Values, uint16_t Tag);

// The layout tags of a page as the record keeps them, with the defaults a
// reader takes for absent ones.
struct TTIFFPageLayout {
  // The tile size (-1 when the page is not tiled) and the tile asked for
  // (TIFF_GetTile, -1 for the whole page, which an untiled page always is).
  int32_t TileWidth = -1, TileLength = -1;
  int32_t GetTile = -1;
  // The page's size, or the tile's when one tile is asked for.
  int32_t ImageWidth = 0, ImageHeight = 0;
  int32_t SamplesPerPixel = 1, BitsPerSample = 1;
  // The samples of a pixel have different depths: no reader decodes that.
  bool BitsDiffer = false;
  // A one-sample 1-bit page coded for fax or uncompressed that says RGB is
  // taken as white-is-zero.
  uint16_t PhotometricInterpretation = 2;
  uint16_t PlanarConfiguration = 1;
  uint16_t Orientation = 1;
  uint16_t Compression = 1;
  int32_t T4Options = 0;
  // 1 or 2; anything else reads as 1.
  int32_t FillOrder = 1;
  AnsiString Software;  // tag 305 up to its first NUL
  // The palette of tag 320: 2^BitsPerSample entries (up to 16 bits), empty
  // when the page has none.
  std::vector<TRGB> ColorMap;
};
// Reads the layout of the page whose directory Main holds; RequestedTile is
// the record's TIFF_GetTile.
void ReadTIFFPageLayout(TIETIFFIFDReader& Main, int32_t RequestedTile, TTIFFPageLayout& Layout);

// The directories of one page, the caller's: Main with its Stream and
// StreamBase set; the others are filled from it.
struct TTIFFPageDirectories {
  TIETIFFIFDReader& Main;
  TIETIFFIFDReader& Exif;
  TIETIFFIFDReader& Gps;
  TIETIFFIFDReader& Interop;
};

// How far a page's parameters were read.
enum class TTIFFPageRead {
  NoHeader,    // no TIFF header at the stream's position
  NoPage,      // the chain has no page TIFF_ImageIndex
  BitsDiffer,  // samples of different depths: the layout was read, no value
  NoSize,      // every value was read, but the page has no width or height
  Done,        // every value was read
};

// What a page read is for.
struct TTIFFPageRequest {
  // A header the caller already read, or null.
  const TTIFFHeader* ProvidedHeader = nullptr;
  // EXIF data mode: without an EXIF pointer the main directory itself is
  // taken as the EXIF directory (a block whose first directory holds the
  // EXIF tags).
  bool IsEXIFData = false;
  // EXIF thumbnail mode: a page of zero size is not short of anything, and
  // the tags the record does not model stay those of the image's pass.
  bool IsExifThumb = false;
};

// Reads the header at the stream's position, page IOParams->TIFF_ImageIndex()
// (or its sub-image TIFF_SubIndex) and its sub-directories into Dirs, the
// page's layout into Layout, and every parameter and metadata value of the
// page into IOParams, the EXIF and GPS tags it does not model included
// (EXIF_Unmodelled). numi receives the pages of the main chain (0 without a
// header). Stream errors and failures of the block loaders pass.
TTIFFPageRead ReadTIFFPageParams(const TTIFFPageDirectories& Dirs, TIOParams* IOParams,
                                 const TTIFFPageRequest& Request, int32_t& numi, TTIFFPageLayout& Layout);

// The parameters of page Params->TIFF_ImageIndex() of the TIFF at the
// stream's position into Params, without a pixel: what the TIFF reader's
// parameters-only mode gives. TranslateBase: offsets count from the stream's
// position, else from 0. The pages of the main chain (0 without a TIFF
// header). Stream errors pass; the position is left wherever reading ended.
int32_t IEReadTIFFParams(TStream* Stream, TIOParams* Params, bool TranslateBase, bool IsEXIFData);

// An ASCII value with its terminating NUL: in the entry up to 3 characters,
// else out of line in Stream. Nothing for an empty text.
void WriteTIFFAscii(TIETIFFIFDWriter& Writer, TStream* Stream, uint16_t Tag, const AnsiString& Text,
                    bool& Aborting);

// The main-directory tags a page's record gives whatever its pixels: with
// EXIF data (EXIF_HasEXIFData) the whole EXIF group with its sub-directories
// (exif_dir_writer.h), else the description and the resolution in dots per
// inch. Out-of-line values go to Stream. ExifBlock: the tags are an EXIF
// block's, not a page's (WriteTIFFEXIFDirectories).
void WriteTIFFDescriptionTags(TIETIFFIFDWriter& Writer, TStream* Stream, TIOParams& Params, bool ExifBlock,
                              bool& Aborting);

// Params' tags alone, without an image, as a new little-endian TIFF at the
// stream's position: the header, the one directory, and its values behind
// it (the TIFF writer's form without a bitmap). Offsets count from position
// 0 of the stream. Short writes set Aborting; offsets beyond 32 bits raise
// EIEException "DWord out of range".
void IEWriteTIFFParams(TStream* Stream, TIOParams& Params, bool& Aborting);
