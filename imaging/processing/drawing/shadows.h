// Shadows: the soft drop shadow cast by an image's alpha channel under the
// image, the inner shadow that tints the pixels near the transparent border,
// and the frame shadows that image views draw beside, below and around a
// displayed picture. The first two blur the alpha channel with the Gaussian
// blur.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TBitmap;
class TCanvas;
class TIEBitmap;

enum TIEShadowPosition : int32_t {
  iespTopLeft = 0,
  iespTopRight = 1,
  iespBottomLeft = 2,
  iespBottomRight = 3,
  iespAll = 4,
  iespInner = 5
};

// Pixels added to the width and to the height when the canvas grows for a
// shadow: max(2 * max(|OffsetX|, |OffsetY|) + Trunc(5 * Radius), 1), in 64
// bits; EIEException "Invalid shadow radius" for a radius that is not a
// number.
int64_t IEShadowSize(double Radius, int32_t OffsetX, int32_t OffsetY);

// Raise what the workers below would raise for these arguments, before
// anything changes; the workers call them first.
void IECheckSoftShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize);
void IECheckInnerShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY);

// The alpha channel (created opaque when missing), blurred by Radius and
// moved by the offsets, is composed under an ie24RGB or ie1g image in
// ShadowColor; Intensity 0 .. 100 (clamped) keeps from a third to all of the
// shadow's alpha where the image is transparent; alpha values below
// BGAlphaThreshold count as background. Other formats only get the shadow
// as their alpha. With AdaptSize the canvas first grows by IEShadowSize,
// the picture centred: EIEException "Not enough memory for the shadow"
// before anything changes when that size cannot be had.
void IEAddSoftShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t Intensity,
                     bool AdaptSize, const TRGB& ShadowColor, int32_t BGAlphaThreshold,
                     const TIEProgressEvent& OnProgress, TObject* Sender);
// The pixels of an ie24RGB image move towards ShadowColor by (255 - a) / 256
// of the distance, a being the alpha channel blurred by Radius and moved by
// the offsets, with transparency all round the image; the alpha channel
// itself stays. Other formats change nothing visible.
void IEAddInnerShadow(TIEBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, const TRGB& ShadowColor,
                      const TIEProgressEvent& OnProgress, TObject* Sender);

// Darken the strip (x1, y1)-(x2, y2) at the right of, or below, a picture:
// strongest next to the picture, fading outwards. Pixels inside Bitmap (24
// bits a pixel, or null) are changed there, others through Canvas (or not
// at all when it is null).
void IEDrawRightShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void IEDrawBottomShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A blurred shadow in Color (red, green, blue from its low three bytes)
// around the rectangle (x1, y1)-(x2, y2) of a 24-bit Bitmap, Size pixels
// wide, reaching ExtraRight and ExtraBottom further on those sides; the
// inside of the rectangle is left. EIEException "Invalid shadow size" when
// the shadow would be larger than any image.
void IEDrawSoftRectShadow(TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Size,
                          int32_t ExtraRight, int32_t ExtraBottom, TColor Color);
