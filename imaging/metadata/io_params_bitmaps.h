// The one slot through which a parameter record makes the images it keeps:
// its EXIF thumbnail, which an EXIF block holds as a further page of a small
// TIFF, most often an old-style JPEG one. Only the TIFF codec reads and
// writes such a page, and only the container makes an image; both sit higher
// up, so the start-up hands the TIFF codec's thumbnail images down. The
// EXIF block writer adds its thumbnail page through the same slot.
//
// While none is installed, each use raises EIEException "EXIF thumbnails
// need the imaging library's start-up": a pending thumbnail asked for, a
// thumbnail made or renewed, a block written with a thumbnail to encode.
#pragma once

#include <cstdint>
#include <memory>

class TIEBitmap;
class TIEParamsImage;
class TIOParams;
class TStream;
struct TIEPendingExifThumbnail;
struct TProgressRec;

inline constexpr char kIEExifThumbnailsNeedStartup[] = "EXIF thumbnails need the imaging library's start-up";

struct TIEExifThumbnailImages {
  // A new empty image.
  std::unique_ptr<TIEParamsImage> (*NewImage)() = nullptr;
  // Decodes Pending into Bitmap, which arrives empty; a thumbnail that does
  // not decode leaves it empty or raises.
  void (*Decode)(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap) = nullptr;
  // Adds Thumbnail, with Params, as page Params->TIFF_ImageIndex() of the
  // little-endian TIFF in Block (the TIFF writer's insertion); the pages
  // the TIFF holds afterwards, 0 when it was refused. Failures set the abort
  // flag of Progress.
  int32_t (*AppendPage)(TStream* Block, TIEBitmap* Thumbnail, TIOParams* Params, TProgressRec& Progress) = nullptr;
};

// Images is borrowed and must outlive its use; null takes it away again.
void IESetExifThumbnailImages(const TIEExifThumbnailImages* Images);
// The installed ones; raises the message above when there are none.
const TIEExifThumbnailImages& IEExifThumbnailImages();
