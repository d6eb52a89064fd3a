// Separation of the objects lying on a uniform background (several photos
// scanned together on a white bed): the image becomes a two-level mask, the
// contours of the background are traced with an 8-direction chain code, and
// the boxes of those contours, merged and filtered by size, are the objects.
// The contour tracer also turns a selection mask into polylines.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"

// An 8-direction chain code ("0" east, "1" north-east, "2" north, ... "7"
// south-east; y grows downwards) traced at the magnification SCALE.
class TIEChainCode {
 public:
  // Scale below 1 is refused (EIEException "Invalid quality value").
  explicit TIEChainCode(int32_t aSCALE);
  int32_t SCALE() const { return fScale; }
  // The codes, one character each ('0' .. '7').
  const std::string& Codes() const { return fCode; }
  int32_t alength() const { return int32_t(fCode.size()); }
  void add(char c) { fCode.push_back(c); }
  // The chain as it would be at magnification 1: a run of SCALE equal codes
  // becomes one code, a run of SCALE - 1 equal codes is dropped, anything
  // else is copied one code at a time.
  TIEChainCode postProcess() const;

 private:
  int32_t fScale;
  std::string fCode;
};

// The separator that comes before every contour and ends the list.
constexpr TPoint kIEContourSeparator{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

// The contours of the set pixels of Mask within the inclusive rectangle
// x1, y1 .. x2, y2, traced at magnification Quality, in mask coordinates:
// each contour starts with kIEContourSeparator and one more ends the list.
// Raises EIEException "Invalid quality value" for a Quality below 1,
// "Invalid rectangle" for a rectangle outside the mask or reversed, and
// "Quality too high for this image" when the tracing grid would not fit.
std::vector<TPoint> TraceMaskContours(TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Quality);

// The bounding rectangles (inclusive, bitmap coordinates) of the objects of
// Bitmap, in the order found. With UseBackgroundRange an ie24RGB pixel whose
// channels all lie between the two colours is background; without it the
// background is what is at least as light as the average.
std::vector<TRect> SeparateObjectsCore(TIEBitmap* Bitmap, bool MergeCommonAreas, int32_t Quality,
                                       bool UseBackgroundRange, const TRGB& BackgroundColorBegin,
                                       const TRGB& BackgroundColorEnd, int32_t MinSize);
