// Mirroring a whole image in place.
#pragma once

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// Mirrors the image (and its alpha channel) in place; fdNone does nothing.
void IEFlipBitmap(TIEBitmap* Bitmap, TFlipDir Dir);
