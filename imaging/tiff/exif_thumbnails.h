// The TIFF codec's side of EXIF thumbnails: an EXIF block keeps its
// thumbnail as a further page of its small TIFF, most often an old-style
// JPEG one, which this codec reads and writes. The parameter records and the
// EXIF block writer reach these through the slot the start-up fills
// (imaging/metadata/io_params_bitmaps.h); the camera raw reader calls the
// stream form directly.
#pragma once

#include "imaging/metadata/io_params_bitmaps.h"

class TIEBitmap;
class TIOParams;
class TStream;
struct TIEPendingExifThumbnail;

// The thumbnail images for the slot: new images are container bitmaps,
// pending thumbnails decode through the TIFF reader's thumbnail mode and
// new thumbnail pages go in through the TIFF writer's insertion. Lives for
// the whole program.
const TIEExifThumbnailImages& IETIFFExifThumbnailImages();

// Decodes the thumbnail an EXIF block kept pending into Bitmap (empty when
// the block has none that reads), turned upright by the orientation the
// record had when the block was parsed.
void IEDecodePendingExifThumbnail(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap);

// Reads the EXIF TIFF structure that begins at the stream's position into
// Params: the values (EXIF_HasEXIFData := true), with ReadXMP the XMP packet,
// and as thumbnail the narrower usable image of the first two directories.
// Always true; the stream position is restored.
bool IEReadExifFromStream(TStream* Stream, TIOParams* Params, bool ReadXMP);
