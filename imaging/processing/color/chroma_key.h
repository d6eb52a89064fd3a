// Transparency from colours: a colour range that receives a given alpha,
// and chroma keying, where pixels whose chroma (the Cb, Cr pair of JPEG's
// YCbCr, scaled to 0..1) lies near a key colour's, and whose HSV saturation
// passes a test, become transparent. The key can be guessed as the average
// of the most uniform of nine regions of the image. Rectangles: x1, y1
// inclusive, x2, y2 exclusive, unless a routine says otherwise.
#pragma once

#include <cstdint>

#include "imaging/container/color_range_alpha.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/pixel/progress.h"

class TIEMask;

// The tolerance reported when nothing was measured.
inline constexpr double kIEDefaultChromaTolerance = 210;
// A key with saturation (0..99) at most this is treated as low-saturated.
inline constexpr int32_t kIELowSaturationKey = 20;

// Cb and Cr of a pixel, each about 0..1.
void IERGBToCbCr(const TRGB& c, double& Cb, double& Cr);
// sqrt((dCb^2 + dCr^2) / 2).
double IEChromaDistance(const TRGB& a, const TRGB& b);

// SetAlphaOfColorRange, which gives a colour range an alpha, lives in the
// container (color_range_alpha.h): TIEBitmap::SetTransparentColors uses it.

// 3 times the largest chroma distance to Key in the rectangle, counting
// only pixels inside Mask when one is given and not empty (the rectangle
// being relative to the mask's bounding box); 0 when no pixel counted.
double IEMaxChromaDistance(TIEBitmap* Bitmap, TIEMask* Mask, const TRGB& Key, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2);

// The average colour of the most uniform (smallest hue spread) of nine
// regions of the whole bitmap; with WantTolerance, Tolerance becomes the
// measured distance of that region (ie24RGB), else it is 210.
void IEGuessChromaKey(TIEBitmap* Bitmap, TRGB& Key, bool WantTolerance, double& Tolerance);

// Whole ie24RGB bitmap. Without a mask: key pixels become transparent white,
// with HueReduction > 0 the others have their saturation pulled down the
// nearer their hue is to the key's (and become opaque); then the alpha may
// be cleaned of specks (RemoveNoise) and feathered (FeatherEdges > 0).
// With a mask: only marks key pixels (the others with Invert) in the mask
// with MaskValue; pixels and alpha stay.
struct TChromaKeyRemoval {
  TRGB Key;
  double Tolerance = 0;
  int32_t Saturation = 0;
  int32_t FeatherEdges = 0;
  int32_t HueReduction = 0;
  bool RemoveNoise = false;
  int32_t MaskValue = 0;  // with a mask only
  bool Invert = false;    // with a mask only
};
void RemoveChromaKeyBitmap(TIEBitmap* Bitmap, TIEMask* Mask, const TChromaKeyRemoval& Removal,
                           const TIEProgressEvent& OnProgress, TObject* Sender);

// Rect inclusive; with Elliptic only its inscribed ellipse. Key pixels take
// AlphaValue, then the rectangle grown by FeatherWidth is feathered. ie24RGB.
void RemoveChromaKeyRect(TIEBitmap* Bitmap, const TRect& Rect, bool Elliptic, const TRGB& Key, double Tolerance,
                         int32_t Saturation, int32_t FeatherWidth, uint8_t AlphaValue);
