// Channel statistics of a bitmap or a rectangle of it: exact, sampled and
// border-point average colours, standard deviations and per-channel means
// of any pixel format. Rectangles: x1, y1 inclusive, x2, y2 exclusive. A
// mask, when given and not empty, is read at the pixel plus its X1, Y1 (the
// bitmap being a copy of the mask's rectangle).
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TBitmap;
class TIEBitmap;
class TIEMask;

// ie24RGB only; black when no pixel counts.
TRGB IECalcExactAverageColor(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A grid of about SampleCount points (at least 5 a side, at most the size).
TRGB IECalcAverageColor(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t& HueRange, int32_t SampleCount, bool InsideCircle);
// The eight border and middle points, the centre left out.
TRGB IECalcBorderSampleAverage(TIEBitmap* Bitmap);
// Per channel (red, green, blue) around the whole bitmap's means.
void IECalcChannelStdDev(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& R,
                         double& G, double& B);
double IECalcStdDev(TIEBitmap* Bitmap, TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Means of every row's integer mean, any format; 128 each for an empty
// bitmap or one that cannot be read.
void IEAverageChannels(TIEBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B);
// Whether an alpha channel holds a value other than 0 and 255.
bool IEHasPartialAlpha(TIEBitmap* Bitmap);
// Whether entry i of the platform bitmap's colour table (at most 256) is
// grey level i; True for an empty table.
bool DIBIsGrayPalette(TBitmap* Bitmap);
