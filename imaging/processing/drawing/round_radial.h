// Two shape workers: corners made transparent outside quarter curves
// (rounded corners), and a radial remap about the centre with one cubic
// polynomial per colour channel (lens distortion and colour fringes).
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// Each curve has RoundWidth + RoundHeight points; no more than this.
constexpr int64_t kIEMaxCornerPoints = int64_t(1) << 22;
// Raises EIEException "Invalid corner size" for a negative size or two
// whose sum passes kIEMaxCornerPoints.
void IECheckCornerSize(int32_t RoundWidth, int32_t RoundHeight);

// Any format: alpha 0 outside the four corner curves of RoundWidth x
// RoundHeight pixels (an alpha channel is made when missing). Either size 0
// does nothing; sizes are checked by IECheckCornerSize before anything
// changes.
void RoundImageBitmap(TIEBitmap* Bitmap, int32_t RoundWidth, int32_t RoundHeight);

// ie24RGB only (other formats are left alone). Each channel of the pixel at
// offset (dx, dy) from the centre is read from (dx, dy) * f(r), f(r) =
// ((A r + B) r + C) r + D, r the distance over half the smaller side; a
// source outside the image gives 0 (and alpha 0 with an alpha channel).
void RadialStretchBitmap(TIEBitmap* Bitmap, double ARed, double BRed, double CRed, double DRed, double AGreen,
                         double BGreen, double CGreen, double DGreen, double ABlue, double BBlue, double CBlue,
                         double DBlue, const TIEProgressEvent& OnProgress, TObject* Sender);
