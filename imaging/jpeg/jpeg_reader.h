// JPEG reader: one JPEG image from a stream into a TIEBitmap, with the JPEG,
// DPI and metadata fields of its TIOParams (markers kept for re-saving, IPTC,
// EXIF, XMP, annotations, ICC profile, resolution, orientation).
//
// Failures set the abort flag of the progress record (no JPEG start within
// the 150 positions searched, library errors during header, start, rows or
// finish, an image larger than its data could hold, a read that ended
// early); the caller judges success by that flag. The parameters already
// filled stay; the container keeps the rows decoded so far. When the header
// itself is damaged, the metadata of the markers read before the damage is
// still parsed.
#pragma once

#include "imaging/jpeg/jpeg_adapter.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIOParams;

// How the samples of a three-component frame are coded when the stream
// itself does not say (no JFIF or Adobe marker), as a container holding the
// stream may know: a DICOM frame's photometric interpretation does.
// FromStream leaves the decoder's guess from the component identifiers. A
// stream that carries a marker is read as the marker says.
enum class TJPEGStoredColorSpace : uint8_t { FromStream, RGB, YCbCr };

// How one JPEG read behaves. The defaults are the I/O front end's settings
// (NativePixelFormat aside, which the front end takes from the record).
struct TJPEGReadOptions {
  // A separate abbreviated stream holding only tables (TIFF JPEGTables), or
  // null; read only when it differs from the image stream and ParamsOnly is
  // off.
  TStream* TableStream = nullptr;
  // Header and metadata only; Width/Height hold the full size.
  bool ParamsOnly = false;
  // Leave YCbCr unconverted, exchange red and blue of RGB-coded data (TIFF
  // photometric RGB).
  bool Raw = false;
  // Parse IPTC, EXIF, XMP and annotations from the markers (also needs
  // IOParams->GetMetaData).
  bool ReadMetadata = true;
  // Invert CMYK samples before converting them to RGB.
  bool InvertCMYK = false;
  // When colour management converted the pixels, drop the profile's APP2
  // markers afterwards.
  bool ConsumeProfile = true;
  // Collect an ICC profile from APP2 chunks first.
  bool ReadICCProfile = true;
  // Stop after this many rows (not a failure when the image has more);
  // negative: the whole image.
  int32_t MaxRows = -1;
  // Keep grey (ie8g) and CMYK (ieCMYK) instead of ie24RGB.
  bool NativePixelFormat = false;
  TJPEGStoredColorSpace StoredColorSpace = TJPEGStoredColorSpace::FromStream;
};

// Reads the JPEG at Stream's position (or up to 149 bytes after it) into
// Bitmap and IOParams. Returns the number of rows decoded (0 for parameter
// reads, the EXIF-thumbnail shortcut and a failure before decoding).
int32_t LoadJPEGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                       const TJPEGReadOptions& Options);

// LoadJPEGStream with a codec object the caller may keep between calls (the
// TIFF reader, so that JPEGTables are parsed once per image). A Codec set on
// entry is used as it is (its tables stay loaded; the table stream is then
// not read); with KeepCodec the codec object is handed back in Codec,
// otherwise it is freed and Codec becomes null.
int32_t LoadJPEGStreamEx(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                         const TJPEGReadOptions& Options, std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec);

// The same reads with the options written out one by one, in the order of
// TJPEGReadOptions (the TIFF reader's call shape).
int32_t LoadJPEGStream(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                       TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                       bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat);
int32_t LoadJPEGStreamEx(TStream* Stream, TStream* TableStream, TIEBitmap* Bitmap, TIOParams* IOParams,
                         TProgressRec& Progress, bool ParamsOnly, bool Raw, bool ReadMetadata, bool InvertCMYK,
                         bool ConsumeProfile, bool ReadICCProfile, int32_t MaxRows, bool NativePixelFormat,
                         std::unique_ptr<TIEGenericJPEG>& Codec, bool KeepCodec);

// The reduction (1, 2, 4 or 8) the automatic scale picks for an image of
// ImageWidth x ImageHeight shown at LoadToWidth x LoadToHeight: the largest
// that still covers the requested size; 1 when either request is below 1.
int32_t IEJpegAutoScale(int32_t ImageWidth, int32_t ImageHeight, int32_t LoadToWidth, int32_t LoadToHeight);

// The largest image, in pixels of the decoded output, a read decodes; above
// it the read fails with "JPEG image too large". 2000 megapixels unless set;
// 0 removes the limit (the memory checks stay); a negative value restores the
// default. Process-wide: set it before loads start.
int64_t IEJpegMaxPixels();
void IESetJpegMaxPixels(int64_t Limit);

// The format registry's read function for JPEG (file type 3): LoadJPEGStream
// with the default options and the record's NativePixelFormat.
void IEReadJpegStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool ParamsOnly);
