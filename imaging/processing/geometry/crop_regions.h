// Region crops and border searches: the turned-rectangle and quadrilateral
// crops (entry points of the container's geometry), the three
// border searches of the automatic crops, and the output size of a
// rotation that is trimmed to its content.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>

// How a rotated image is trimmed: the largest upright rectangle of the page
// before rotation, or the largest centred one of the image's own proportions.
enum TIECropAlgorithm : int32_t { iecaSkewedDocument = 0, iecaAngledPhoto = 1 };

// Width-to-height ratio of the real rectangle whose perspective image is
// the quadrilateral P0..P3 (in order around it), seen from the optical
// centre (CX, CY) with square pixels. Falls back to |P3P2| / |P3P0| when
// the perspective solution does not exist; 0 when that is undefined too.
double QuadAspectRatio(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                       double CX, double CY);

// The output size of CropQuadrilateral on a W x H source; false when the
// crop would change nothing (no vertical side, no finite size, fewer than
// four points).
bool IEQuadrilateralCropSize(const TDPoint* Points, int32_t Count, int32_t W, int32_t H, int32_t& Width,
                             int32_t& Height);

// Inner crop: shrinks the whole-image rectangle side by side while the line
// on that side is mostly background. A single-pixel line is divided by 1
// (its fraction is the match count), so 1-pixel images give the whole image.
void FindAutoCropRect(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& Left, int32_t& Top,
                      int32_t& Right, int32_t& Bottom, double CropThreshold);

// Rows and columns whose brightness sums stay within average / BorderRate
// of the average, two adjacent ones marking each edge. BorderRate must be > 0.
TRect AutoCrop2Rect(TIEBitmap* Bitmap, double BorderRate);

// The size a w x h image is trimmed to after a rotation by Angle degrees
// (already in -180..180). False when the rule gives no positive finite size.
bool IERotateAndCropSize(int32_t w, int32_t h, double Angle, double Rate, TIECropAlgorithm CropAlgorithm,
                         int32_t& W, int32_t& H);
