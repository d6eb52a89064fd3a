// The TIFF codec's passes that the EXIF block reader and writer run. An EXIF
// block is a small TIFF, parsed and built by the TIFF codec in its EXIF
// modes; the codec stands over the EXIF block code, so the start-up hands its
// passes down. Without them no block is built (IEWriteExifBlock gives an
// empty one) and a block parses to no values and no thumbnail.
#pragma once

#include <cstdint>

class TIEBitmap;
class TIOParams;
class TStream;
struct TProgressRec;

struct TIEExifTiffCodec {
  // One reader pass from the stream's position, offsets counted from there
  // and alpha ignored (LoadTIFFStream with TranslateBase and IgnoreAlpha).
  void (*Read)(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* Params, TProgressRec& Progress,
               bool ParamsOnly, bool IsExifThumb, bool IsEXIFData) = nullptr;
  // The writer (SaveTIFFStream): Params' tags without an image, or with
  // Insert the page of Bitmap added to the TIFF in Stream.
  int32_t (*Write)(TStream* Stream, bool Insert, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) =
      nullptr;
};

// An empty table takes the passes away again.
void IESetExifTiffCodec(const TIEExifTiffCodec& Codec);
