// PNG writer: a TIEBitmap as a PNG stream through libpng. Colour type and
// depth follow BitsPerSample and SamplesPerPixel of the parameters (1-bit
// grey, 8- and 16-bit grey, 8-bit palette, 8- and 16-bit RGB, with alpha
// where the bitmap has a not fully opaque alpha channel); the palette comes
// from the image's own palette or the colour quantiser. Written with the
// image: interlacing, the background colour, the resolution, the row filters
// and deflate level asked for, the text pairs, EXIF (eXIf), XMP (iTXt) and
// the input ICC profile (iCCP).
#pragma once

#include "imaging/pixel/progress.h"

class TStream;
class TIEBitmap;
class TIOParams;

// Writes at Stream's position. An empty bitmap raises EInvalidGraphic
// "Invalid bitmap"; a libpng error raises EInvalidGraphic "Error on creating
// PNG". A short write or an abort through the progress record sets the abort
// flag (with a reason) and stops the writing.
// BitsPerSample and SamplesPerPixel keep the values the writer settles on
// (above 8 bits becomes 16; one sample with a depth other than 1, 8 or 16
// becomes 8).
void SavePNGStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress);
