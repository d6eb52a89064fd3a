#include "platform/graphics/ie_canvas.h"

#include "platform/graphics/colors.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

QColor ToQColor(TColor Color, double Opacity) {
  const uint32_t rgb = uint32_t(ColorToRGB(Color));
  QColor c(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
  c.setAlphaF(float(Opacity));
  return c;
}

double Clamp01(double Value) {
  if (!(Value >= 0)) return 0;  // NaN too
  return std::min(Value, 1.0);
}

}  // namespace

TIECanvas::TIECanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus, TBitmap* Bitmap)
    : fCanvas(Canvas), fBitmap(Bitmap), fAntiAlias(AntiAlias), fUseGDIPlus(UseGDIPlus) {}

TIECanvas::~TIECanvas() {
  if (OnDestroy) {
    auto handler = std::move(OnDestroy);
    handler(this);
  }
}

void TIECanvas::SetCompositingMode(TIECompositingMode Mode, TIECompositingQuality Quality) {
  fCompositingMode = Mode;
  fCompositingQuality = Quality;
}

void TIECanvas::TranslateTransform(double Dx, double Dy) {
  // The new offset applies in the current world coordinates.
  fTransform = QTransform::fromTranslate(Dx, Dy) * fTransform;
}

void TIECanvas::SetPenOpacity(double Value) { fPenOpacity = Clamp01(Value); }
void TIECanvas::SetBrushOpacity(double Value) { fBrushOpacity = Clamp01(Value); }

void TIECanvas::Paint(bool Outline, bool Filled, const std::function<void(QPainter&)>& Draw) {
  if (!fCanvas) return;
  TCanvas::TPainter painter(fCanvas);
  if (!painter.IsActive()) return;
  QPainter& p = painter.Painter();
  p.setRenderHint(QPainter::Antialiasing, fAntiAlias);
  p.setRenderHint(QPainter::TextAntialiasing, fAntiAlias);
  p.setCompositionMode(fCompositingMode == ieCompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                        : QPainter::CompositionMode_SourceOver);
  p.setTransform(fTransform);
  const TPen& pen = *fCanvas->Pen();
  if (Outline && pen.Style != psClear) {
    QPen qpen(ToQColor(pen.Color, fPenOpacity));
    qpen.setWidthF(std::max(1, pen.Width));
    switch (pen.Style) {
      case psDash: qpen.setStyle(Qt::DashLine); break;
      case psDot: qpen.setStyle(Qt::DotLine); break;
      case psDashDot: qpen.setStyle(Qt::DashDotLine); break;
      case psDashDotDot: qpen.setStyle(Qt::DashDotDotLine); break;
      default: qpen.setStyle(Qt::SolidLine); break;
    }
    p.setPen(qpen);
  } else {
    p.setPen(Qt::NoPen);
  }
  const TBrush& brush = *fCanvas->Brush();
  if (Filled && brush.Style != bsClear)
    p.setBrush(ToQColor(brush.Color, fBrushOpacity));
  else
    p.setBrush(Qt::NoBrush);
  Draw(p);
}

void TIECanvas::DrawLine(double X1, double Y1, double X2, double Y2) {
  Paint(true, false, [&](QPainter& p) { p.drawLine(QPointF(X1, Y1), QPointF(X2, Y2)); });
}

void TIECanvas::Rectangle(double X1, double Y1, double X2, double Y2) {
  Paint(true, true, [&](QPainter& p) { p.drawRect(QRectF(QPointF(X1, Y1), QPointF(X2, Y2)).normalized()); });
}

void TIECanvas::Ellipse(double X1, double Y1, double X2, double Y2) {
  Paint(true, true, [&](QPainter& p) { p.drawEllipse(QRectF(QPointF(X1, Y1), QPointF(X2, Y2)).normalized()); });
}

namespace {
QPolygonF ToPolygon(const std::vector<TPoint>& Points) {
  QPolygonF poly;
  poly.reserve(qsizetype(Points.size()));
  for (const TPoint& pt : Points) poly << QPointF(pt.X, pt.Y);
  return poly;
}
}  // namespace

void TIECanvas::Polygon(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  Paint(true, true, [&](QPainter& p) { p.drawPolygon(ToPolygon(Points)); });
}

void TIECanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.size() < 2) return;
  Paint(true, false, [&](QPainter& p) { p.drawPolyline(ToPolygon(Points)); });
}

void TIECanvas::FillRect(double X1, double Y1, double X2, double Y2) {
  Paint(false, true, [&](QPainter& p) { p.drawRect(QRectF(QPointF(X1, Y1), QPointF(X2, Y2)).normalized()); });
}

void TIECanvas::TextOut(double X, double Y, const String& Text) {
  Paint(true, false, [&](QPainter& p) {
    p.setFont(fCanvas->Font()->ToQFont());
    p.setPen(ToQColor(fCanvas->Font()->Color, fPenOpacity));
    p.drawText(QRectF(X, Y, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Text);
  });
}

// ---- Measured and turned text ----

TSize TIECanvas::MeasureText(const String& Text) {
  if (!fCanvas) return TSize{0, 0};
  return fCanvas->TextExtent(Text);
}

void TIECanvas::DrawText(const String& Text, double X, double Y, double Angle) {
  DrawTextClipped(Text, X, Y, Angle, nullptr);
}

void TIECanvas::DrawText(const String& Text, const TRect& Rect, double Angle) {
  DrawTextClipped(Text, Rect.Left, Rect.Top, Angle, &Rect);
}

void TIECanvas::DrawTextClipped(const String& Text, double X, double Y, double Angle, const TRect* Clip) {
  if (!fCanvas || Text.isEmpty() || !std::isfinite(Angle) || !std::isfinite(X) || !std::isfinite(Y)) return;
  const TSize extent = MeasureText(Text);
  const bool smooth = fAntiAlias && fTextRenderingHint != 2;
  Paint(true, false, [&](QPainter& p) {
    QFont font = fCanvas->Font()->ToQFont();
    if (!smooth) font.setStyleStrategy(QFont::NoAntialias);
    p.setRenderHint(QPainter::TextAntialiasing, smooth);
    p.setFont(font);
    p.setPen(ToQColor(fCanvas->Font()->Color, fPenOpacity));
    if (Clip) p.setClipRect(QRectF(Clip->Left, Clip->Top, Clip->Right - Clip->Left, Clip->Bottom - Clip->Top));
    const QRectF box(0, 0, extent.cx, extent.cy);
    const QRectF turned = QTransform().rotate(Angle).mapRect(box);
    p.translate(X - turned.left(), Y - turned.top());
    p.rotate(Angle);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Text);
  });
}
