// Solid and gradient fills of a rectangle, and the gradient kinds that the
// drawing layer paints besides the two straight ones (the kinds themselves
// are the drawing layer's, gradient_brush.h).
#pragma once

#include "imaging/container/gradient_brush.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"

#include <cstdint>

// Paints columns x1 .. x2-1 and rows y1 .. y2-1 (clamped to the bitmap) in
// Color: ie1g sets the bit when red is not 0, ie8g takes the colour's grey,
// ie24RGB the colour; other formats go through TIEBitmap::FillRect with the
// colour as a platform colour value. The alpha channel is not touched.
void IEFillRectRGB(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TRGB& Color,
                   const TIEProgressEvent& OnProgress, TObject* Sender);

// A gradient of one of the kinds that are neither horizontal nor vertical
// over the same rectangle: the position of each pixel along the kind's
// course picks a mix of the two colours (of the two values for grey and
// palette formats). gpgNone paints nothing.
void IEGradientFillRectKind(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor StartColor,
                            TColor EndColor, TIEGDIPlusGradient Kind);
