// Automatic sharpening: each pixel is pushed away from the mean of its
// neighbourhood by an amount that is largest where a softened edge map is
// dark (0) and nothing where it is bright (255).
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// ie24RGB Bitmap sharpened in place by an ie8g Map of its size (anything
// else leaves it alone): amount = Round((255 - map) / 255 * Intensity) in
// tenths, against the mean of the 5 x 5 window without the pixel's own row
// and column (cut by the borders).
void AutoSharpByMap(TIEBitmap* Bitmap, TIEBitmap* Map, int32_t Intensity, const TIEProgressEvent& OnProgress,
                    TObject* Sender);

// ie24RGB in place (other formats are left alone): the map is the image's
// edge map (Shen-Castan with ratio Rate, smoothing 0.9, window 7, no
// thinning, hysteresis) as 8-bit grey, blurred with radius 4. A Rate that
// is not a finite number raises what the edge detector raises.
void AutoSharpBitmap(TIEBitmap* Bitmap, int32_t Intensity, double Rate, const TIEProgressEvent& OnProgress,
                     TObject* Sender);
