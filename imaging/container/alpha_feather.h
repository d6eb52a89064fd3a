// Soft edges for the opaque areas of an alpha channel.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIEBitmap;

// Inside Rect (inclusive, cut to the channel), four ramp passes (rows left
// to right and back, columns top to bottom and back) let the alpha climb by
// at most 256 div Width per pixel after a transparent run, so opaque areas
// get an edge about Width pixels wide; alpha only ever goes down. With
// Smooth, or Width 0, every non-zero alpha then becomes the mean of its four
// neighbours (taken before the pass; the image's edges count as the pixel
// itself). Nothing happens without an alpha channel. The channel is no
// longer full afterwards.
void FeatherAlphaRect(TIEBitmap* Bitmap, const TRect& Rect, int32_t Width, bool Smooth);
