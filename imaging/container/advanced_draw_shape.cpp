#include "imaging/container/advanced_draw_shape.h"

#include "imaging/container/mask_shapes.h"
#include "imaging/container/shape_names.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/ie_canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

int32_t ClampedEnd(int32_t Start, int32_t Size) {
  return int32_t(std::min<int64_t>(int64_t(Start) + Size, INT32_MAX));
}

double Opacity01(double Value) {
  if (!(Value >= 0)) return 0;  // NaN too
  return std::min(Value, 1.0);
}

QColor ColourOf(TColor Color, double Opacity) {
  const uint32_t rgb = uint32_t(ColorToRGB(Color));
  QColor c(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
  c.setAlphaF(float(Opacity));
  return c;
}

}  // namespace

TRect AdvancedDrawShape(TIECanvas* Canvas, int32_t X, int32_t Y, int32_t W, int32_t H, TIEShape Shape,
                        int32_t ShapeModifier, int32_t ShapeAngle, TColor BorderColor, int32_t BorderWidth,
                        double BorderOpacity, TColor FillColor, TColor FillColor2, TIEGDIPlusGradient FillGradient,
                        double FillOpacity, bool UsePreferedAR, bool AntiAlias, bool CalculateOnly) {
  if (UsePreferedAR && W > 0 && H > 0) AdjustRectToShapeAspect(X, Y, W, H, Shape, 2, ShapeAngle);
  // The outline first, for a measurement as for a drawing: a shape that
  // cannot be drawn raises before any pixel changes.
  const TIEMaskShapeOutline outline = IEMaskShapeOutline(Shape, X, Y, W, H, ShapeAngle, ShapeModifier);
  if (W <= 0 || H <= 0) return TRect{X, Y, X, Y};
  const TRect covered{X, Y, ClampedEnd(X, W), ClampedEnd(Y, H)};
  if (CalculateOnly || !Canvas || !Canvas->GDICanvas()) return covered;

  const bool filled = FillColor != clNone;
  const bool bordered = BorderColor != clNone && BorderWidth > 0;
  if (!filled && !bordered) return covered;

  const QRectF box(X, Y, W, H);
  QPainterPath path = IEMaskShapePath(outline, X, Y, W, H);
  if (bordered) {
    // The pen runs along the outline shrunk by half its width, so the whole
    // border lies inside the box and the shape covers no more than a fill.
    const double half = std::min({BorderWidth / 2.0, W / 2.0, H / 2.0});
    QTransform inset;
    inset.translate(X + half, Y + half);
    inset.scale((W - 2 * half) / W, (H - 2 * half) / H);
    inset.translate(-X, -Y);
    path = inset.map(path);
  }

  TCanvas::TPainter painter(Canvas->GDICanvas());
  if (!painter.IsActive()) return covered;
  QPainter& p = painter.Painter();
  p.setRenderHint(QPainter::Antialiasing, AntiAlias);
  p.setCompositionMode(Canvas->CompositingMode() == ieCompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                                 : QPainter::CompositionMode_SourceOver);
  p.setTransform(Canvas->Transform());
  if (filled) {
    const double opacity = Opacity01(FillOpacity);
    p.fillPath(path, IEGradientBrush(FillGradient, box, ColourOf(FillColor, opacity),
                                     FillColor2 != clNone ? ColourOf(FillColor2, opacity) : QColor(),
                                     FillColor2 != clNone));
  }
  if (bordered) {
    QPen pen(ColourOf(BorderColor, Opacity01(BorderOpacity)), BorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.strokePath(path, pen);
  }
  return covered;
}
