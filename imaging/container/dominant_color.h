// The most frequent colour of a rectangle of an image and its share of the
// rectangle's pixels in percent. 24-bit images count every exact colour in a
// chained hash tally whose visiting order decides ties; 1-bit images only
// compare black with white (a tie gives white).
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

// Rectangle x1, y1 inclusive, x2, y2 exclusive; an x2 (y2) of 0 means the
// width (height). Count below 0: one colour into Color and its share into
// Share (-1 and Color untouched for an empty rectangle, -1 and black when
// every colour is excluded). Count 0 or more: up to Count colours into
// DominantColors[0 .. Count - 1], most frequent first, the rest clNone;
// the result is how many were stored. A colour already anywhere in the
// DominantLength entries of the array (as it stands) is not chosen again. ExcludeColors (ExcludeCount entries)
// are never chosen; a lightness limit of -1 switches that test off.
int32_t IEDominantColorBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor& Color,
                              double& Share, int32_t Count, TColor* DominantColors, int32_t DominantLength,
                              const TColor* ExcludeColors, int32_t ExcludeCount, double ExcludeLighterThan,
                              double ExcludeDarkerThan);

// The container's blank-page test: the whole bitmap, any format (others than
// ie1g and ie24RGB are counted on a 24-bit copy).
double IEDominantColorOfBitmap(TIEBitmap* Bitmap, TRGB& Color);
