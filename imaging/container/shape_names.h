// Companions of the shape outline engine for callers that show, fit or fill
// a shape: display names, the width-to-height ratio at which each shape looks
// undistorted and the fitting of a box to it, the outline in integer points,
// and a region of the shape.
#pragma once

#include "imaging/container/shape_outlines.h"
#include "platform/widgets/canvas/region.h"

#include <cstdint>
#include <span>

// The most points GetShapeIntPoints hands out.
constexpr int32_t kMaxShapeIntPoints = 5000;

// The display name; empty outside 0 .. 123.
String ShapeToName(TIEShape Shape);

// Width over height at which the shape looks undistorted; 0 for shapes
// without one and for values outside 0 .. 123.
double ShapePreferredAspectRatio(TIEShape Shape);

// Mode 1 always, Mode 2 only for shapes with a preferred ratio: the box
// becomes the largest box of that ratio (turned by Angle; 1:1 without a
// ratio) that fits inside it, centred. Mode 0 leaves the box alone.
void AdjustRectToShapeAspect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, TIEShape Shape, int32_t Mode,
                             int32_t Angle);

// GetShapePoints rounded to integer points (halves to even) into the
// caller's array; markers arrive with both coordinates 1048575 or 1048558.
// Exception "Point count exceeded" when the outline has more than 5000
// points or more than Points holds; Points is then left alone.
void GetShapeIntPoints(std::span<TPoint> Points, int32_t& PointCount, TIEShape Shape, int32_t X, int32_t Y,
                       int32_t Width, int32_t Height, int32_t Angle, bool KeepAspect, int32_t ShapeModifier,
                       double AspectRatio);

// A region of the shape in the box, fitted to the shape's ratio by Mode
// (as AdjustRectToShapeAspect) and turned the opposite way from
// GetShapePoints for the same Angle. An ellipse stays upright; the
// sub-paths of an outline with markers are combined so that overlaps cancel,
// as when the outline is filled.
TRegion CreateShapeRegion(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Mode,
                          int32_t Angle, int32_t ShapeModifier);
TRegion CreateShapeRegionRect(TIEShape Shape, const TRect& Rect, int32_t Mode, int32_t Angle, int32_t ShapeModifier);
