// The decoder of the EXIF thumbnails a parameter record keeps pending. The
// EXIF block reader, one layer up, knows how to decode one; the start-up
// hands it down. Without a decoder a pending thumbnail decodes to an empty
// image.
#pragma once

class TIEBitmap;
struct TIEPendingExifThumbnail;

// Decodes Pending into Bitmap, which arrives empty; a thumbnail that does not
// decode leaves it empty or raises.
using TIEExifThumbnailDecoder = void (*)(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap);
// Null takes the decoder away again.
void IESetExifThumbnailDecoder(TIEExifThumbnailDecoder Decoder);
