// Turning an image upright from its EXIF orientation and squaring
// non-square pixels, for the codecs and the I/O front end.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;
class TIOParams;

// Turns the image (and its alpha channel) so that it shows as the EXIF/TIFF
// Orientation value says it should be seen: 2 mirror horizontally, 3 rotate
// 180, 4 mirror vertically, 5 transpose, 6 rotate 90 clockwise, 7
// transverse, 8 rotate 270 clockwise; 1 and any other value change nothing.
// Pixels move exactly (no resampling); the palette stays.
void IEApplyExifOrientation(TIEBitmap* Bitmap, int32_t Orientation);

// Stretches the image so that its pixels are square, when the record's two
// resolutions differ and are positive and the record and the bitmap have a
// size: the longer side of the record keeps its length, the other is scaled
// by the ratio of the resolutions, and the record's size and resolution
// follow. Filtered resamples a 24-bit copy with the global default filter;
// otherwise a nearest-neighbour stretch keeps the pixel format.
void IEResampleToSquarePixels(TIEBitmap* Bitmap, TIOParams* Params, bool Filtered);

