// The hue/saturation/lightness and hue/saturation/value shifts. Rectangles:
// x1, y1 inclusive, x2, y2 exclusive, clamped to the bitmap.
#pragma once

#include "imaging/pixel/progress.h"

#include <cstdint>

class TIEBitmap;

// ie24RGB and ie32RGB (the fourth byte stays).
void IEHSLvar(TIEBitmap* Bitmap, int32_t Hue, int32_t Sat, int32_t Lum, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const TProgressRec& Progress);
void IEHSVvar(TIEBitmap* Bitmap, int32_t Hue, int32_t Sat, int32_t Val, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const TProgressRec& Progress);
