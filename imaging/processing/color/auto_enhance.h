// Two automatic enhancements of 24-bit images:
// - local contrast: every pixel of a reduced copy is compared with every
//   other one, channel by channel, the differences clipped by a slope and
//   weighted by the inverse distance; the responses are stretched to
//   0 .. 255 and carried back to full size by a local value transfer;
// - multi-scale retinex with colour restoration: the logarithm of the image
//   minus that of its blurred copies (third-order recursive Gaussians),
//   averaged over several scales and stretched over mean +- Variance
//   deviations; with Luminance only Y of YCbCr changes.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// The local-contrast run costs (reduced pixels)^2 per channel: reduced
// copies above this many pixels are refused.
constexpr int64_t kIEMaxEnhanceReducedPixels = 20000;

// The reduction factor of the local-contrast enhancement for a W x H image:
// Trunc(W / SubsampledSize), at least 1 and at most the smaller side (so
// the reduced copy keeps a row and a column).
int32_t IEEnhanceReductionFactor(int32_t W, int32_t H, int32_t SubsampledSize);
// Raises EIEException when the parameters cannot run on a W x H image:
// "Invalid subsampled size" (below 1), "Invalid neighbour" (below 0),
// "Subsampled size too large for the image" (a reduced copy above
// kIEMaxEnhanceReducedPixels).
void IECheckAutoEnhance1(int32_t W, int32_t H, int32_t SubsampledSize, int32_t Neighbour);

// ie24RGB in place (other formats are left alone); the parameters are
// checked by IECheckAutoEnhance1 first.
void AutoVazuzAdhance1Bitmap(TIEBitmap* Bitmap, int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour,
                             const TIEProgressEvent& OnProgress, TObject* Sender);
// The transfer to full size: each full-size value is placed between the
// nearest reduced values of a window of 3 rows and 2 Neighbour + 1 columns
// and takes the matching share between their enhanced values. Progress
// runs from Base to Base + Span.
void UpsampleEnhancementBitmap(TIEBitmap* Reduced, TIEBitmap* Enhanced, TIEBitmap* Bitmap, int32_t Neighbour,
                               const TIEProgressEvent& OnProgress, TObject* Sender, int32_t Base, double Span);

// The retinex's limits: 1 .. 256 scales.
constexpr int32_t kIEMaxRetinexScales = 256;
// Raises EIEException "Invalid scale count" outside 1 .. kIEMaxRetinexScales.
void IECheckAutoEnhance2(int32_t ScaleCount);
// ie24RGB in place (other formats are left alone).
void AutoVazuzAdhance2Bitmap(TIEBitmap* Bitmap, int32_t ScaleCount, int32_t ScaleCurve, float Variance,
                             int32_t ScaleHigh, bool Luminance, const TIEProgressEvent& OnProgress, TObject* Sender);

// ---- Building blocks of the retinex, exposed for their own checks ----

struct TIERecursiveGaussian {
  float b0 = 0, b1 = 0, b2 = 0, b3 = 0, B = 0;
};
TIERecursiveGaussian RecursiveGaussianCoefficients(float Sigma);
// Blurs Count samples, Stride apart, from In into Out (which may be In);
// Buffer holds at least 3 * Count floats.
void RecursiveGaussianLineStrided(const float* In, int64_t InStride, float* Out, int64_t OutStride, float* Buffer,
                                  int32_t Count, const TIERecursiveGaussian& K);
// The scale table of the retinex: ScaleCount + 1 entries.
std::vector<float> RetinexScales(int32_t ScaleCount, int32_t ScaleCurve, int32_t ScaleHigh);
