// The two filters a selection mask runs on its 8-bit pixels: the Gaussian
// blur of a rectangle (feathering) and the antialiasing by resampling to
// twice the size and back. They work on a plane of bytes given by its first
// row and the signed distance between rows, so that the mask's bottom-up
// block is filtered in place; IEBlurGrayRect is the same blur on an ie8g
// container.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

// A plane of Width x Height bytes; row y starts at Row0 + y * Stride.
struct TIEBytePlane {
  uint8_t* Row0 = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t* Row(int32_t y) const { return Row0 + y * Stride; }
};

// Blurs x1..x2 x y1..y2 (inclusive, each corner clamped into the plane),
// first along rows, then along columns, with a Gaussian of standard
// deviation Radius: integer taps summing to about 65536, trimmed while both
// end taps are 0, and taps beyond the rectangle reading its nearest edge
// pixel. Nothing for Radius < 1 (or not a number).
void IEBlurGrayPlane(const TIEBytePlane& Plane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);

// The same on an ie8g container; any other format is left alone.
void IEBlurGrayRect(TIEBitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);

// Doubles every pixel of the plane (nearest neighbour), then resamples the
// doubled plane back to the plane's size with Filter through the separable
// resampler with 1/256 integer weights. The kernels rfTriangle .. rfLinear
// are applied; for the other filters the round trip keeps the pixels as
// they are (twice the size by nearest neighbour and back by area gives the
// original).
void IEAntialiasPlaneBy2x(const TIEBytePlane& Plane, TResampleFilter Filter);
