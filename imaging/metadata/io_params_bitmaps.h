// The slots through which a parameter record makes the images it keeps: the
// decoder of the EXIF thumbnails it keeps pending, and the maker of an empty
// image to hold one. The EXIF block reader knows how to decode a thumbnail
// and the container what an image is; both sit higher up, so the start-up
// hands them down. Without a decoder a pending thumbnail decodes to an empty
// image; without a maker a record that has no thumbnail image makes none.
#pragma once

#include <memory>

class TIEBitmap;
class TIEParamsImage;
struct TIEPendingExifThumbnail;

// Decodes Pending into Bitmap, which arrives empty; a thumbnail that does not
// decode leaves it empty or raises.
using TIEExifThumbnailDecoder = void (*)(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap);
// Null takes the decoder away again.
void IESetExifThumbnailDecoder(TIEExifThumbnailDecoder Decoder);

// A new empty image.
using TIEParamsImageFactory = std::unique_ptr<TIEParamsImage> (*)();
// Null takes the maker away again.
void IESetParamsImageFactory(TIEParamsImageFactory Factory);
