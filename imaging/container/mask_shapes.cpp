// Shape outlines as the drawing layer fills them. The outline engine
// places an outline on pixel centres (X .. X + Width - 1); a drawn shape covers
// whole pixels, so the outline is asked for a box one pixel larger.
#include "imaging/container/mask_shapes.h"

#include "imaging/pixel/polygons.h"

#include <QPolygonF>

TIEMaskShapeOutline IEMaskShapeOutline(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                       int32_t Angle, int32_t ShapeModifier) {
  if (int32_t(Shape) < 0 || int32_t(Shape) >= kShapeCount)
    throw EIEException(String("Unexpected Shape:%1").arg(int32_t(Shape)));
  TIEMaskShapeOutline result;
  if (Width <= 0 || Height <= 0 || Width == INT32_MAX || Height == INT32_MAX) return result;

  // A full ellipse stays the inscribed ellipse whatever the angle, because
  // the bounds of the turned outline are stretched back onto the box.
  if (Shape == iesEllipse) {
    result.IsEllipse = true;
    return result;
  }
  int32_t count = 0;
  GetShapePoints(result.Points, count, Shape, X, Y, Width + 1, Height + 1, Angle, false, ShapeModifier, 1.0);
  return result;
}

QPainterPath IEMaskShapePath(const TIEMaskShapeOutline& Outline, double X, double Y, double Width, double Height) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  if (Outline.IsEllipse) {
    path.addEllipse(QRectF(X, Y, Width, Height));
    return path;
  }
  QPolygonF part;
  auto flush = [&] {
    if (part.size() >= 3) {
      path.addPolygon(part);
      path.closeSubpath();
    }
    part.clear();
  };
  for (const TDPoint& p : Outline.Points) {
    if (IsDPointSeparator(p))
      flush();
    else
      part << QPointF(p.X, p.Y);
  }
  flush();
  return path;
}
