// Spatial effects that move or average pixels: a one-directional motion
// blur with Gaussian weights, block pixelisation and a swirl about a
// centre. The workers take a bitmap directly (the retouching brush calls
// them); the TVazuzAdProc commands wrap them in the processing bracket.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TIEMask;

// The normalised tap weights: max(2 * Radius + 1, 3) of them, three
// samples per tap. Empty when Sigma < 1.
std::vector<double> IEMotionBlurWeights(int32_t Radius, int32_t Sigma);

// ie8g and ie24RGB (other formats stay as they are). Sigma < 1, an angle
// that is not a finite number or a radius above kMaxMotionBlurRadius
// changes nothing. An alpha channel is blurred the same way.
constexpr int32_t kMaxMotionBlurRadius = 1 << 20;
void MotionBlurBitmap(TIEBitmap* Bitmap, double Angle, int32_t Radius, int32_t Sigma,
                      const TIEProgressEvent& OnProgress, TObject* Sender);

// ie24RGB: the blocks of BlockSize pixels from (x1, y1) up to the
// exclusive bounds (x2, y2) take their mean colour, where Mask (image
// coordinates; null or empty for all) holds the pixel. BlockSize < 2
// changes nothing.
void PixelizeBitmap(TIEBitmap* Bitmap, TIEMask* Mask, int32_t BlockSize, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, const TIEProgressEvent& OnProgress, TObject* Sender);

// Twists the disc of radius Radius about (CenterX, CenterY) by Twists full
// turns at the centre, none at the rim; -1 picks the image's centre or the
// largest radius. The bitmap becomes ie24RGB. A radius or centre that is
// not a finite number, or a radius below 1, changes nothing.
void SwirlBitmap(TIEBitmap* Bitmap, float CenterX, float CenterY, float Radius, float Twists,
                 const TIEProgressEvent& OnProgress, TObject* Sender);
