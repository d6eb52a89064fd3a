// Automatic enhancement by local luminance adaptation: each pixel's
// luminance is compared with a blurred copy of the luminance (the local
// adaptation level) in two cycles at two blur radii, the colours are rebuilt
// from the adapted luminance through two gamma curves and the saturation is
// scaled at the end. Shadows brighten and highlights are held back.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/container/ie_bitmap.h"

// Changes the ie24RGB Bitmap in place (other formats are left alone); its
// size, format and alpha channel stay. Saturation 100 keeps the colours,
// 0 gives grey. Raises EIEException "Invalid Gamma value" unless Gamma is
// above 0, before anything changes. Reports 0 .. 98 through OnProgress
// (the caller reports the final 100).
void AutoVazuzAdhance3Bitmap(TIEBitmap* Bitmap, double Gamma, int32_t Saturation, const TIEProgressEvent& OnProgress,
                             TObject* Sender);

namespace luminance_adaptation {

// The coefficients of the third-order recursive Gaussian of radius Sigma.
struct TRecursiveGauss {
  double a1, a2, a3, B;
  double M[9];  // boundary matrix of the backward sweep, row by row
};
TRecursiveGauss RecursiveGaussCoefficients(double Sigma);

// The 256-entry table round(255 x (i / 255)^(1 / Gamma)), held to 0 .. 255.
std::vector<uint8_t> GammaTable(double Gamma);

// The filter of one line in double precision (forward then backward sweep).
std::vector<double> FilterLine(const TRecursiveGauss& g, const std::vector<double>& x);

}  // namespace luminance_adaptation
