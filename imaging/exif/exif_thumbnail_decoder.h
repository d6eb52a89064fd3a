// The decoder of pending EXIF thumbnails, defined with the EXIF block reader
// and handed to the parameter records at start-up (imaging/metadata/io_params_bitmaps.h).
#pragma once

class TIEBitmap;
struct TIEPendingExifThumbnail;

// Decodes Pending into Bitmap, which arrives empty; a thumbnail that does not
// decode leaves it empty or raises.
void IEDecodePendingExifThumbnail(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap);
