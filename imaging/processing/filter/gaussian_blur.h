// A separable Gaussian blur on integer taps (16 fraction bits) for whole
// ie8g and ie24RGB images. (Rectangles of masks and 8-bit images are
// blurred by the container's IEBlurGrayRect, with the same kernel.)
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

struct TIEGaussianKernel {
  int32_t HalfWidth = 1;  // taps used on each side of the centre, 1 .. 100
  int32_t Taps[201] = {};  // index -100 .. 100 stored at 0 .. 200
  int32_t Tap(int32_t k) const { return Taps[k + 100]; }
};

// The kernel of radius Radius (> 0).
void IEMakeGaussianKernel(TIEGaussianKernel& Kernel, double Radius);
// One line of Count pixels (3 bytes or 1 byte each) from Src into Dst; the
// ends repeat the first and the last pixel.
void IEGaussianRow24(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count);
void IEGaussianRow8(const TIEGaussianKernel& Kernel, const uint8_t* Src, uint8_t* Dst, int32_t Count);
// The whole bitmap in place; other formats, radii of 0 or less and empty
// images are left as they are.
void IEGaussianBlur(TIEBitmap* Bitmap, double Radius, const TIEProgressEvent& OnProgress, TObject* Sender);
