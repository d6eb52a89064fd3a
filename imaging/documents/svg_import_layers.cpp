// The layer destination of the SVG reader: each drawable element becomes a
// layer of its kind at the place the drawing gives it.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_element_sink.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/polyline_layer.h"
#include "imaging/layers/shape_layer.h"
#include "imaging/layers/text_layer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

TColor ToTColor(const QColor& C) { return TColor(uint32_t(C.red()) | uint32_t(C.green()) << 8 | uint32_t(C.blue()) << 16); }

// How much the transform stretches lengths (stroke widths, font sizes).
double LengthScale(const QTransform& T) { return std::sqrt(std::abs(T.determinant())); }

// The clockwise turn of the transform in degrees.
double TurnOf(const QTransform& T) { return std::atan2(T.m12(), T.m11()) * 180 / std::numbers::pi; }

int32_t Px(double V) { return std::isfinite(V) ? int32_t(std::nearbyint(std::clamp(V, -1.0e9, 1.0e9))) : 0; }

class TLayerBuilder : public TSVGElementSink {
 public:
  TLayerBuilder(TIELayerOwner* Owner, std::vector<std::unique_ptr<TIELayer>>& Layers, int32_t MaxLayerSize)
      : fOwner(Owner), fLayers(Layers), fMaxLayerSize(MaxLayerSize) {}

  void Shape(const String& Element, const QPainterPath& Path, const QTransform& T,
             const TSVGElementPaint& Paint) override {
    const double stroke = Paint.Stroked ? Paint.StrokeWidth * LengthScale(T) : 0;
    const bool box = Element == QLatin1String("rect") || Element == QLatin1String("circle") ||
                     Element == QLatin1String("ellipse");
    // A shape only moved and sized stays a shape; turned or skewed, its
    // outline is kept as a polyline.
    if (box && T.type() <= QTransform::TxScale) {
      const QRectF r = T.mapRect(Path.boundingRect());
      Check(r.width(), r.height());
      auto l = std::make_unique<TIEShapeLayer>(fOwner);
      const bool rounded = Element == QLatin1String("rect") && Path.elementCount() > 5;
      l->SetShape(Element == QLatin1String("rect") ? (rounded ? iesRoundRect : iesRectangle) : iesEllipse);
      l->SetLayerRect(TRect{Px(r.left()), Px(r.top()), Px(r.right()), Px(r.bottom())});
      SetPaint(*l, Paint, stroke);
      fLayers.push_back(std::move(l));
      return;
    }
    if (Element == QLatin1String("line")) {
      const QPointF a = T.map(Path.elementAt(0)), b = T.map(Path.elementAt(Path.elementCount() - 1));
      Check(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
      auto l = std::make_unique<TIELineLayer>(fOwner);
      l->SetPointsD({{a.x(), a.y()}, {b.x(), b.y()}}, iepbBitmap);
      l->SetBorderWidth(std::max(1, Px(stroke)));
      l->SetBorderColor(Paint.Stroked ? ToTColor(Paint.Stroke) : clNone);
      l->SetOpacity(Paint.Opacity * (Paint.Stroked ? Paint.Stroke.alphaF() : 1.0));
      fLayers.push_back(std::move(l));
      return;
    }
    const QList<QPolygonF> runs = T.map(Path).toSubpathPolygons();
    std::vector<TDPoint> points;
    bool closed = Paint.Filled;
    for (const QPolygonF& run : runs) {
      if (run.size() < 2) continue;
      if (!points.empty()) points.push_back(TDPoint{double(kIEPointMoveTo), double(kIEPointMoveTo)});
      for (const QPointF& p : run) points.push_back(TDPoint{p.x(), p.y()});
      closed |= run.isClosed() && run.size() > 2;
    }
    if (points.size() < 2) return;
    const QRectF bounds = T.map(Path).boundingRect();
    Check(bounds.width(), bounds.height());
    auto l = std::make_unique<TIEPolylineLayer>(fOwner);
    l->SetPointsD(points, int32_t(points.size()), iepbBitmap);
    l->SetPolylineClosed(closed);
    SetPaint(*l, Paint, stroke);
    l->Update(false);
    fLayers.push_back(std::move(l));
  }

  void Text(const String& Text, const QFont& Font, double X, double Y, const String& Anchor, const QTransform& T,
            const TSVGElementPaint& Paint) override {
    const QFontMetricsF m(Font);
    const double advance = m.horizontalAdvance(Text);
    double left = X;
    if (Anchor == QLatin1String("middle")) left -= advance / 2;
    else if (Anchor == QLatin1String("end")) left -= advance;
    const double scale = LengthScale(T);
    const QPointF origin = T.map(QPointF(left, Y - m.ascent()));
    const double w = advance * scale + 2, h = m.height() * scale + 1;
    Check(w, h);
    auto l = std::make_unique<TIETextLayer>(fOwner);
    TFont* f = l->Font();
    QFont scaled = Font;
    scaled.setPixelSize(std::max(1, Px(Font.pixelSize() * scale)));
    f->AssignQFont(scaled);
    f->Color = ToTColor(Paint.Fill);
    l->SetText(Text);
    l->SetBorderColor(clNone);
    l->SetFillColor(clNone);
    l->SetLayerRect(TRect{Px(origin.x()), Px(origin.y()), Px(origin.x() + w), Px(origin.y() + h)});
    const double turn = TurnOf(T);
    if (std::abs(turn) > 0.01) l->SetRotate(-turn);
    l->SetOpacity(Paint.Opacity * Paint.Fill.alphaF());
    fLayers.push_back(std::move(l));
  }

  void Image(const QImage& Picture, const QRectF& Box, const QTransform& T, double Opacity) override {
    const QRectF r = T.mapRect(Box);
    Check(r.width(), r.height());
    const QImage src = Picture.convertToFormat(QImage::Format_ARGB32);
    auto b = std::make_unique<TIEBitmap>(src.width(), src.height(), ie24RGB);
    TIEBitmap* alpha = src.hasAlphaChannel() ? b->AlphaChannel() : nullptr;
    for (int32_t y = 0; y < src.height(); ++y) {
      const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      auto* d = static_cast<uint8_t*>(b->Scanline(y));
      auto* a = alpha ? static_cast<uint8_t*>(alpha->Scanline(y)) : nullptr;
      for (int32_t x = 0; x < src.width(); ++x) {
        d[x * 3] = uint8_t(qBlue(s[x])), d[x * 3 + 1] = uint8_t(qGreen(s[x])), d[x * 3 + 2] = uint8_t(qRed(s[x]));
        if (a) a[x] = uint8_t(qAlpha(s[x]));
      }
    }
    if (alpha) alpha->SetFull(false);
    auto l = std::make_unique<TIEImageLayer>(fOwner, std::move(b));
    l->SetBorderWidth(0);
    l->SetLayerRect(TRect{Px(r.left()), Px(r.top()), Px(r.right()), Px(r.bottom())});
    l->SetOpacity(Opacity);
    fLayers.push_back(std::move(l));
  }

 private:
  void Check(double W, double H) const {
    if (!(W <= fMaxLayerSize && H <= fMaxLayerSize)) throw EIEException("Layer exceeds maximum size");
  }

  static void SetPaint(TIELayer& L, const TSVGElementPaint& Paint, double Stroke) {
    L.SetBorderColor(Paint.Stroked ? ToTColor(Paint.Stroke) : clNone);
    L.SetBorderWidth(Paint.Stroked ? std::max(1, Px(Stroke)) : 0);
    L.SetFillColor(Paint.Filled ? ToTColor(Paint.Fill) : clNone);
    // One opacity per layer: the paint that shows most carries it.
    const double alpha = Paint.Filled ? Paint.Fill.alphaF() : Paint.Stroked ? Paint.Stroke.alphaF() : 1.0;
    L.SetOpacity(Paint.Opacity * alpha);
  }

  TIELayerOwner* fOwner;
  std::vector<std::unique_ptr<TIELayer>>& fLayers;
  int32_t fMaxLayerSize;
};

}  // namespace

std::unique_ptr<TSVGElementSink> IENewSVGLayerBuilder(TIELayerOwner* Owner,
                                                      std::vector<std::unique_ptr<TIELayer>>& Layers,
                                                      int32_t MaxLayerSize) {
  return std::make_unique<TLayerBuilder>(Owner, Layers, MaxLayerSize);
}
