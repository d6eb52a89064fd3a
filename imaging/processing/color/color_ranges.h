// Colour ranges, merging and bump mapping: pixels picked by an RGB box or by
// an HSV box and recoloured, a second image blended in by a share or by a
// grey mask, and the image lit by a lamp over its own relief. ie24RGB
// workers on x1, y1 inclusive, x2, y2 exclusive (clipped to the bitmap);
// other formats are left alone.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

class TIEBitmap;

// A pixel whose red, green and blue each lie in [BeginColor, EndColor]
// becomes CastColor.
void IECastColorRangeBitmap(TIEBitmap* Bitmap, const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                            int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress);
// The number of pixels whose hue (0..359), saturation and value (0..99) lie
// in the closed ranges (no wrap-around of the hue); matched pixels take
// MatchColor when ColorizeMatched, the others NonMatchColor when
// ColorizeNonMatched. 0 for other formats.
int32_t IEMatchHSVRangeBitmap(TIEBitmap* Bitmap, int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd,
                              int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor,
                              bool ColorizeNonMatched, const TRGB& NonMatchColor, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, const TProgressRec& Progress);
// The whole Source (any format) stretched over the rectangle and blended
// in: pcf is the share of the current image in percent (100 keeps it, 0
// gives the source).
void IEMergeBitmaps(TIEBitmap* Bitmap, TIEBitmap* Source, int32_t pcf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TProgressRec& Progress);
// Source blended in where the ie8g Mask says (255 all source, 0 none);
// nothing unless Bitmap and Source are ie24RGB and all three share a size.
void IEMergeWithMask(TIEBitmap* Bitmap, TIEBitmap* Source, TIEBitmap* Mask, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2);
// A lamp of LampX x LampY pixels at (LightX, LightY) over the grey relief;
// pcf is the share of the pixel kept, the rest is the lamp's Color. Nothing
// when LampX or LampY is 0.
void IEBumpMappingBitmap(TIEBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf,
                         const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const TProgressRec& Progress);
