// Colorize: every pixel (or palette entry) becomes the HSV colour of one
// hue and saturation whose value is its grey level times a factor.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// Hue is wrapped once into 0..359, Saturation clamped to 0..99 and the
// value Trunc(grey * Luminosity) to 0..99, grey being
// (r*cR + g*cG + b*cB) shr 8 with the global grey weights (0..99 with the
// default ones). ie8p changes all 256 palette entries (no progress),
// ie24RGB every pixel; other formats are left alone. A Luminosity that is
// not finite gives value 0.
void ColorizeBitmap(TIEBitmap* Bitmap, int32_t Hue, int32_t Saturation, double Luminosity,
                    const TIEProgressEvent& OnProgress, TObject* Sender);
