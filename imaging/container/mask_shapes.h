// The outline the drawing layer paints for a shape (advanced_draw_shape.h):
// the real shape outline (shape_outlines.h) placed so that a box of
// Width x Height pixels is covered edge to edge, and turned into a painter
// path.
#pragma once

#include "imaging/container/shape_names.h"
#include "imaging/pixel/ie_types.h"

#include <QPainterPath>

#include <cstdint>
#include <vector>

// How a shape's outline is to be filled.
struct TIEMaskShapeOutline {
  // A true ellipse inscribed in the box (Points then unused).
  bool IsEllipse = false;
  // Polygons, filled even-odd, in continuous coordinates whose unit is one
  // pixel: the box (X, Y, Width, Height) covers X .. X + Width. Marker
  // points (shape_outlines.h) separate the sub-paths.
  std::vector<TDPoint> Points;
};

// The outline of Shape in the pixel box (X, Y, Width, Height), turned by
// Angle degrees (quarter turns exactly; other angles turn the outline and
// stretch its bounds onto the box). An empty outline for an empty box.
// EIEException "Unexpected Shape:<n>" outside 0 .. 123 and "Unexpected
// SweepAngle" for an ellipse segment below -360 degrees.
TIEMaskShapeOutline IEMaskShapeOutline(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                       int32_t Angle, int32_t ShapeModifier);

// The outline as a path of closed sub-paths, even-odd filled; an ellipse
// outline is the ellipse inscribed in the box (X, Y, Width, Height).
QPainterPath IEMaskShapePath(const TIEMaskShapeOutline& Outline, double X, double Y, double Width, double Height);
