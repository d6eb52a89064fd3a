// TIFF metadata reading: copies a page's tags, and those of its EXIF, GPS and
// interoperability directories, into the page's TIOParams. The TIFF reader
// calls ReadTIFFMetadata once per page, after the directories are read and
// its layout fields are set, before any pixel is decoded, in every mode
// (parameters only included). Because the EXIF blocks of JPEG, PNG and PSD
// files go through the TIFF reader in EXIF data mode, this is also how every
// EXIF and GPS value of the library reaches TIOParams.
//
// Absent tags give the defaults of their fields: a numeric EXIF value of -1
// (-1000 for brightness, exposure bias and maximum aperture, 0 for a few
// counts) means the tag was not there. Bad values give what the directory
// reader returns; nothing here raises of its own. Stream errors and failures
// of the block loaders (IPTC, annotations, ICC) pass to the caller.
#pragma once

#include "imaging/settings/format_options.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

class TIETIFFIFDReader;
class TIETagsHandler;
class TIOParams;

// What the TIFF reader knows of the page when the metadata is read. The
// directory readers are borrowed; a null sub-directory reads as one without
// tags.
struct TTIFFMetadataSource {
  TIETIFFIFDReader* MainIFD = nullptr;
  TIETIFFIFDReader* ExifIFD = nullptr;
  TIETIFFIFDReader* GpsIFD = nullptr;
  TIETIFFIFDReader* InteropIFD = nullptr;
  // Page size (the tile size when one tile is requested).
  int32_t ImageWidth = 0, ImageHeight = 0;
  int32_t BitsPerSample = 1, SamplesPerPixel = 1;
  bool LittleEndian = true;
  // Pages of the main chain.
  int32_t numi = 0;
  // Layout tags as the reader resolved them (with its defaults).
  int32_t Orientation = 1;
  int32_t Compression = 1;
  int32_t T4Options = 0;
  int32_t PhotometricInterpretation = 2;
  int32_t PlanarConfiguration = 1;
  int32_t FillOrder = 1;
  AnsiString Software;  // tag 305 up to its first NUL
  // The palette of tag 320 (ColorMap_Num entries), null when none.
  const TRGB* ColorMap = nullptr;
  int32_t ColorMap_Num = 0;
};

// The whole mapping, in order: IPTC and XMP (only with GetMetaData), the
// Photoshop blocks, annotations and ICC profile, the basic and TIFF values,
// the EXIF values of the main and the EXIF directory, user comment and maker
// note, the GPS values (when the GPS directory has entries), the
// interoperability texts, the palette and the resolution. A resolution in
// centimetres (unit 3) is converted to inches here, once, for both the DPI
// and EXIF_XResolution / EXIF_YResolution; EXIF_ResolutionUnit keeps 3.
void ReadTIFFMetadata(const TTIFFMetadataSource& Source, TIOParams* IOParams);

// Compression tag value -> TIOTIFFCompression (unknown values: ioTIFF_UNKNOWN).
TIOTIFFCompression TIFFCompressionFromTag(int32_t Value);
// PhotometricInterpretation value -> TIOTIFFPhotometInterpret (0 and unknown
// values: ioTIFF_WHITEISZERO).
TIOTIFFPhotometInterpret TIFFPhotometricFromTag(int32_t Value);

// The block readers, each on one directory.
// Tag 33723: IPTC_Info cleared, then loaded from the tag's bytes.
void ReadTIFFIPTC(TIETIFFIFDReader* IFD, TIOParams* IOParams);
// Tag 700 of type BYTE or UNDEFINED: XMP_Info (empty otherwise).
void ReadTIFFXMP(TIETIFFIFDReader* IFD, TIOParams* IOParams);
// Tag 32932 into ImagingAnnot; absent leaves it as it was.
void ReadTIFFImagingAnnotations(TIETIFFIFDReader* IFD, TIOParams* IOParams);
// The tag of the global setting ObjectsTIFFTag into VazuzAdAnnot.
void ReadTIFFAnnotationObjects(TIETIFFIFDReader* IFD, TIOParams* IOParams);
// Tag 34675 into InputICCProfile; nothing when IOParams is null.
void ReadTIFFICCProfile(TIETIFFIFDReader* IFD, TIOParams* IOParams);
// Tag 37500 into Handler, as the global setting EXIFMakerNotesHandling says.
void ReadTIFFMakerNote(TIETIFFIFDReader* IFD, TIETagsHandler* Handler);
// Tag 37510 into EXIF_UserCommentCode and EXIF_UserComment.
void ReadTIFFUserComment(TIETIFFIFDReader* IFD, TIOParams* IOParams);

// GPS version bytes as "2.2.0.0"; an empty input gives "2.2.0.0".
AnsiString GPSVersionToString(const std::vector<uint8_t>& Bytes);
