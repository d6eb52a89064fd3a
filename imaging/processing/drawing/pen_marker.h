// One dab of a marker pen: a round spot of a colour that covers only the
// pixels close to a background (paper) colour, so that darker content under
// a stroke stays untouched.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

// On an ie24RGB bitmap, around (x, y) inside it: every pixel of the disc of
// radius Width div 2 whose channels each differ from Background by at most
// Tolerance becomes Color (alpha 255 when the bitmap has an alpha channel).
// The disc is drawn as rings of points; points beyond the image land on its
// border pixels. False (nothing painted) for another format or a centre
// outside the image.
bool IEPaintPenMarker(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t Width, const TRGB& Color,
                      const TRGB& Background, int32_t Tolerance);
