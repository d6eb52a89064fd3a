// Colour temperature: each channel scaled by the sRGB colour of a black
// body at a temperature in kelvin (brightest channel 255), so a low
// temperature warms the image and a high one cools it.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <array>
#include <cstdint>

// The black body's colour at Kelvin, limited to 1000 .. 40000 and taken
// from the row of its hundred below (1050 K uses 1000 K).
TRGB IEBlackBodyColor(int32_t Kelvin);

// ie24RGB; other formats stay as they are.
void AdjustTemperatureBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Temperature,
                             const TIEProgressEvent& OnProgress, TObject* Sender);
