// Per-pixel colour and tone adjustments of ie24RGB bitmaps: saturation
// about the luma, tint (a turn of the colour-difference plane), brightness
// with contrast and saturation in one pass, contrast about a movable
// pivot, and a triangular intensity bump over a band of levels. Each
// worker changes the whole bitmap it is given; other formats are left
// alone.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

// Amount 100 keeps the colours, 0 gives grey, 200 doubles every channel's
// distance from the luma. Reports Progress.tot + Trunc(y / height *
// Progress.per1 * 100) after every row y.
void AdjustSaturationBitmap(TIEBitmap* Bitmap, int32_t Amount, const TProgressRec& Progress);
// Amount in degrees. With UseRange, a pixel whose three channels all lie
// within RangeStart..RangeEnd stays as it is.
void AdjustTintBitmap(TIEBitmap* Bitmap, int32_t Amount, bool UseRange, const TRGB& RangeStart, const TRGB& RangeEnd,
                      const TIEProgressEvent& OnProgress, TObject* Sender);
// Factors of 256 for "unchanged"; a Contrast of 100 is taken as 99.
void AdjustBrightnessContrastSaturationBitmap(TIEBitmap* Bitmap, int32_t BrightFactor, int32_t Contrast,
                                              int32_t SatFactor, const TIEProgressEvent& OnProgress, TObject* Sender);
// Change 0 does nothing; Change is kept in -255..255, Midpoint in -100..100
// (the pivot level is Midpoint + 100).
void Contrast3Bitmap(TIEBitmap* Bitmap, int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue,
                     const TIEProgressEvent& OnProgress, TObject* Sender);
// The limits are kept in 0..255; a band of fewer than three levels or a
// Change of 0 does nothing.
void IntensityBitmap(TIEBitmap* Bitmap, int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB,
                     bool DoRed, bool DoGreen, bool DoBlue, const TIEProgressEvent& OnProgress, TObject* Sender);
