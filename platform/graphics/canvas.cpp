// TCanvas: surfaces, pens and brushes, lines and shapes with the platform's
// pixel rules, pixels, clipping and the copies between surfaces.
#include "platform/graphics/canvas.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/bitmap_pixels.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace bitmap_pixels;

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

TRect Normalized(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  return TRect(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// Dash patterns of thin pens, in pixels on and off.
std::vector<int> DashPattern(TPenStyle Style) {
  switch (Style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

QPainter::CompositionMode PenModeComposition(TPenMode Mode) {
  switch (Mode) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// The composition of a copy mode that combines source and destination.
QPainter::CompositionMode CopyModeComposition(TCopyMode Mode) {
  switch (Mode) {
    case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case cmSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
    case cmNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case cmMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_Source;
  }
}

double RayAngle(double cx, double cy, int32_t x, int32_t y) {
  // Screen Y grows downwards; angles grow counter-clockwise on the screen.
  return std::atan2(cy - y, x - cx) * 180.0 / std::numbers::pi;
}

}  // namespace

TCanvas::TCanvas() = default;

TCanvas::TCanvas(QPaintDevice* Device) : fDevice(Device) {}

TCanvas::TCanvas(QImage* Image) : fDevice(Image), fImage(Image) {}

TCanvas::TCanvas(TBitmap* Owner) : fOwner(Owner) {}

TCanvas::~TCanvas() = default;

TSize TCanvas::Size() const {
  if (fOwner) return TSize(fOwner->Width(), fOwner->Height());
  if (fDevice) return TSize(fDevice->width(), fDevice->height());
  return TSize();
}

TRect TCanvas::ClipRect() const {
  const TSize s = Size();
  const TRect surface(0, 0, s.cx, s.cy);
  return fClip ? Intersect(surface, *fClip) : surface;
}

void TCanvas::SetClipRect(const TRect& Rect) { fClip = Rect; }

void TCanvas::IntersectClipRect(const TRect& Rect) { fClip = fClip ? Intersect(*fClip, Rect) : Rect; }

bool TCanvas::Begin(QPainter& Painter) {
  QPaintDevice* device = fOwner ? fOwner->BeginPaint() : fDevice;
  if (device == nullptr || !Painter.begin(device)) {
    if (fOwner && device) fOwner->EndPaint();
    return false;
  }
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (fClip) Painter.setClipRect(ToQRect(*fClip));
  return true;
}

void TCanvas::End(QPainter& Painter) {
  Painter.end();
  if (fOwner) fOwner->EndPaint();
}

std::optional<QImage> TCanvas::ReadableImage() const {
  if (fOwner) return fOwner->SourceImage();
  if (fImage) return *fImage;
  return std::nullopt;
}

QColor TCanvas::ColorOf(TColor Color) const {
  // A palette-index colour names an entry of an indexed bitmap's table.
  if ((uint32_t(Color) >> 24) == 0x01u && fOwner) {
    const uint32_t index = uint32_t(Color) & 0xFFFFu;
    if (index < fOwner->fColorTable.size()) return QColor(QuadToRgb(fOwner->fColorTable[index]));
  }
  return TColorToQColor(Color);
}

void TCanvas::ApplyPenMode(QPainter& Painter) const { Painter.setCompositionMode(PenModeComposition(fPen.Mode)); }

QPen TCanvas::MakePen() const {
  if (fPen.Style == psClear || fPen.Mode == pmNop) return QPen(Qt::NoPen);
  QColor color = fPen.Mode == pmBlack ? QColor(Qt::black) : fPen.Mode == pmWhite ? QColor(Qt::white) : ColorOf(fPen.Color);
  QPen pen(color);
  if (fPen.Width > 1) {
    pen.setWidth(fPen.Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }
  pen.setCosmetic(true);
  pen.setWidth(1);
  pen.setJoinStyle(Qt::MiterJoin);
  const std::vector<int> dashes = DashPattern(fPen.Style);
  if (dashes.empty()) {
    pen.setCapStyle(Qt::SquareCap);
  } else {
    QList<qreal> pattern;
    for (int d : dashes) pattern.append(qreal(d));
    pen.setDashPattern(pattern);
    pen.setCapStyle(Qt::FlatCap);
  }
  return pen;
}

QBrush TCanvas::MakeBrush() const {
  const QColor c = ColorOf(fBrush.Color);
  switch (fBrush.Style) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c);
  }
}

void TCanvas::ApplyBackgroundMode(QPainter& Painter) const {
  // A solid brush is also the background of dashed lines; hatches show
  // what is beneath them.
  if (fBrush.Style == bsSolid) {
    Painter.setBackgroundMode(Qt::OpaqueMode);
    Painter.setBackground(QBrush(ColorOf(fBrush.Color)));
  } else {
    Painter.setBackgroundMode(Qt::TransparentMode);
  }
}

void TCanvas::StepLine(QPainter& Painter, TPoint A, TPoint B) {
  if (fPen.Style == psClear || fPen.Mode == pmNop) return;
  const int64_t dx = int64_t(B.X) - A.X, dy = int64_t(B.Y) - A.Y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t steps = std::max(adx, ady);
  if (steps == 0) return;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;

  // Only the steps whose major coordinate can land on the surface are
  // walked, so far-away end points cost nothing.
  const TRect bounds = ClipRect();
  const int64_t lo = (xMajor ? bounds.Left : bounds.Top) - 1;
  const int64_t hi = (xMajor ? bounds.Right : bounds.Bottom) + 1;
  const int64_t start = xMajor ? A.X : A.Y;
  const int s = xMajor ? sx : sy;
  int64_t first = s > 0 ? lo - start : start - hi;
  int64_t last = s > 0 ? hi - start : start - lo;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, steps - 1);
  if (first > last) return;

  const std::vector<int> dashes = DashPattern(fPen.Style);
  int period = 0;
  for (int d : dashes) period += d;
  QPolygon on, off;
  for (int64_t i = first; i <= last; ++i) {
    // The minor coordinate rounds the exact line half up.
    const int64_t m = int64_t((2 * __int128(i) * minor + major) / (2 * __int128(major)));
    const int64_t x = A.X + (xMajor ? sx * i : sx * m);
    const int64_t y = A.Y + (xMajor ? sy * m : sy * i);
    bool drawn = true;
    if (period > 0) {
      int64_t phase = (fDashPhase + i) % period;
      for (size_t k = 0; k < dashes.size(); ++k) {
        if (phase < dashes[k]) {
          drawn = (k % 2) == 0;
          break;
        }
        phase -= dashes[k];
      }
    }
    (drawn ? on : off).append(QPoint(int(x), int(y)));
  }
  if (period > 0) fDashPhase = int((fDashPhase + steps) % period);

  QPen pen(fPen.Mode == pmBlack ? QColor(Qt::black) : fPen.Mode == pmWhite ? QColor(Qt::white) : ColorOf(fPen.Color));
  pen.setCosmetic(true);
  pen.setWidth(1);
  Painter.setPen(pen);
  if (!on.isEmpty()) Painter.drawPoints(on);
  if (!off.isEmpty() && fBrush.Style == bsSolid) {
    pen.setColor(ColorOf(fBrush.Color));
    Painter.setPen(pen);
    Painter.drawPoints(off);
  }
}

void TCanvas::DrawSegments(const std::vector<TPoint>& Points, bool Closed) {
  if (Points.size() < 2 || fPen.Style == psClear || fPen.Mode == pmNop) return;
  QPainter p;
  if (!Begin(p)) return;
  ApplyPenMode(p);
  if (fPen.Width > 1) {
    QPolygon poly;
    for (const TPoint& pt : Points) poly.append(QPoint(pt.X, pt.Y));
    p.setPen(MakePen());
    p.setBrush(Qt::NoBrush);
    if (Closed)
      p.drawPolygon(poly);
    else
      p.drawPolyline(poly);
  } else {
    fDashPhase = 0;
    for (size_t i = 0; i + 1 < Points.size(); ++i) StepLine(p, Points[i], Points[i + 1]);
    if (Closed) StepLine(p, Points.back(), Points.front());
  }
  End(p);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  DrawSegments({fPenPos, TPoint(X, Y)}, false);
  fPenPos = {X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) { DrawSegments(Points, false); }

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (Points.size() < 2) return;
  if (fBrush.Style != bsClear && fPen.Mode != pmNop) {
    QPainter p;
    if (Begin(p)) {
      ApplyPenMode(p);
      ApplyBackgroundMode(p);
      QPolygon poly;
      for (const TPoint& pt : Points) poly.append(QPoint(pt.X, pt.Y));
      p.setPen(Qt::NoPen);
      p.setBrush(MakeBrush());
      p.drawPolygon(poly, Qt::OddEvenFill);
      End(p);
    }
  }
  DrawSegments(Points, true);
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  if (Points.size() < 4 || fPen.Style == psClear || fPen.Mode == pmNop) return;
  QPainterPath path(QPointF(Points[0].X, Points[0].Y));
  for (size_t i = 1; i + 2 < Points.size(); i += 3)
    path.cubicTo(QPointF(Points[i].X, Points[i].Y), QPointF(Points[i + 1].X, Points[i + 1].Y),
                 QPointF(Points[i + 2].X, Points[i + 2].Y));
  QPainter p;
  if (!Begin(p)) return;
  ApplyPenMode(p);
  ApplyBackgroundMode(p);
  p.setPen(MakePen());
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  End(p);
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const TRect r = Normalized(X1, Y1, X2, Y2);
  const int32_t w = r.Width(), h = r.Height();
  if (w == 0 || h == 0 || fPen.Mode == pmNop) return;
  QPainter p;
  if (!Begin(p)) return;
  ApplyPenMode(p);
  ApplyBackgroundMode(p);
  const bool penShown = fPen.Style != psClear;
  if (!penShown) {
    // Without a pen the platform fills one pixel less on the right and bottom.
    if (fBrush.Style != bsClear && w > 1 && h > 1) p.fillRect(QRect(r.Left, r.Top, w - 1, h - 1), MakeBrush());
  } else if (w == 1 || h == 1) {
    p.fillRect(QRect(r.Left, r.Top, w, h), MakePen().color());
  } else {
    if (fBrush.Style != bsClear) {
      const int inset = fPen.Width > 1 ? 0 : 1;
      const QRect inner(r.Left + inset, r.Top + inset, w - 2 * inset, h - 2 * inset);
      if (!inner.isEmpty()) p.fillRect(inner, MakeBrush());
    }
    p.setPen(MakePen());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(r.Left, r.Top, w - 1, h - 1));
  }
  End(p);
}

void TCanvas::DrawShape(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                        const std::function<void(QPainter&, const QRectF&)>& Draw) {
  // The outline's pixels run from the left to the right edge minus one, as
  // with Rectangle.
  const TRect r = Normalized(X1, Y1, X2, Y2);
  if (r.Width() < 2 || r.Height() < 2 || fPen.Mode == pmNop) return;
  QPainter p;
  if (!Begin(p)) return;
  ApplyPenMode(p);
  ApplyBackgroundMode(p);
  p.setPen(MakePen());
  p.setBrush(Filled ? MakeBrush() : QBrush(Qt::NoBrush));
  Draw(p, QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  End(p);
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  DrawShape(X1, Y1, X2, Y2, true, [&](QPainter& p, const QRectF& box) {
    p.drawRoundedRect(box, std::abs(X3) / 2.0, std::abs(Y3) / 2.0, Qt::AbsoluteSize);
  });
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  DrawShape(X1, Y1, X2, Y2, true, [](QPainter& p, const QRectF& box) { p.drawEllipse(box); });
}

void TCanvas::ArcShape(int Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                       int32_t Y4) {
  const TRect r = Normalized(X1, Y1, X2, Y2);
  const double cx = (r.Left + r.Right - 1) / 2.0, cy = (r.Top + r.Bottom - 1) / 2.0;
  const double start = RayAngle(cx, cy, X3, Y3);
  double span = RayAngle(cx, cy, X4, Y4) - start;
  while (span <= 0) span += 360.0;
  const int a = int(std::lround(start * 16)), s = int(std::lround(span * 16));
  DrawShape(X1, Y1, X2, Y2, Kind != 0, [&](QPainter& p, const QRectF& box) {
    if (Kind == 0)
      p.drawArc(box, a, s);
    else if (Kind == 1)
      p.drawPie(box, a, s);
    else
      p.drawChord(box, a, s);
  });
}

void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  ArcShape(0, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  ArcShape(1, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvas::Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  ArcShape(2, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TCanvas::FillRect(const TRect& Rect) {
  if (Rect.IsEmpty() || fBrush.Style == bsClear) return;
  if (fBrush.Style == bsSolid && fBrush.Color == clNone && fOwner && fOwner->fPixelFormat == pf32bit && fOwner->fBits) {
    // Transparent white is written as bytes: Qt's premultiplied pipeline
    // would keep only the transparency.
    const TRect r = Intersect(Rect, ClipRect());
    fOwner->FlushWork();
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      uint8_t* row = fOwner->fBits.get() + int64_t(y) * fOwner->fStride;
      for (int32_t x = r.Left; x < r.Right; ++x) WriteRgb(row, x, pf32bit, qRgba(255, 255, 255, 0));
    }
    fOwner->Changed();
    return;
  }
  QPainter p;
  if (!Begin(p)) return;
  // A solid fill replaces what is there (so clNone leaves transparent
  // white on 32-bit pixels); a hatch lets the gaps show through.
  p.setCompositionMode(fBrush.Style == bsSolid ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
  p.fillRect(ToQRect(Rect), MakeBrush());
  End(p);
}

void TCanvas::FrameRect(const TRect& Rect) {
  if (Rect.IsEmpty() || fBrush.Style == bsClear) return;
  QPainter p;
  if (!Begin(p)) return;
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QBrush brush = MakeBrush();
  const int32_t w = Rect.Width(), h = Rect.Height();
  p.fillRect(QRect(Rect.Left, Rect.Top, w, 1), brush);
  if (h > 1) p.fillRect(QRect(Rect.Left, Rect.Bottom - 1, w, 1), brush);
  if (h > 2) {
    p.fillRect(QRect(Rect.Left, Rect.Top + 1, 1, h - 2), brush);
    if (w > 1) p.fillRect(QRect(Rect.Right - 1, Rect.Top + 1, 1, h - 2), brush);
  }
  End(p);
}

void TCanvas::FillRectBlended(const TRect& Rect, TColor Color, uint8_t Opacity) {
  if (Rect.IsEmpty() || Opacity == 0) return;
  QPainter p;
  if (!Begin(p)) return;
  p.setOpacity(Opacity / 255.0);
  p.fillRect(ToQRect(Rect), ColorOf(Color));
  End(p);
}

void TCanvas::GradientFill(const TRect& Rect, TColor Color1, TColor Color2, bool Vertical) {
  if (Rect.IsEmpty()) return;
  QLinearGradient g(QPointF(Rect.Left, Rect.Top), Vertical ? QPointF(Rect.Left, Rect.Bottom) : QPointF(Rect.Right, Rect.Top));
  g.setColorAt(0, ColorOf(Color1));
  g.setColorAt(1, ColorOf(Color2));
  QPainter p;
  if (!Begin(p)) return;
  p.fillRect(ToQRect(Rect), QBrush(g));
  End(p);
}

void TCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle) {
  if (fBrush.Style == bsClear) return;
  std::optional<QImage> image = ReadableImage();
  if (!image || image->isNull()) return;
  const QImage pixels = image->convertToFormat(QImage::Format_RGB32);
  image.reset();
  const int w = pixels.width(), h = pixels.height();
  const TRect clip = ClipRect();
  if (X < clip.Left || Y < clip.Top || X >= clip.Right || Y >= clip.Bottom) return;
  const QRgb target = TColorToQColor(Color).rgb() & 0xFFFFFFu;
  auto inside = [&](int x, int y) {
    const QRgb c = reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x] & 0xFFFFFFu;
    return FillStyle == fsSurface ? c == target : c != target;
  };
  if (!inside(X, Y)) return;
  // Span fill over a mask of the pixels reached.
  QImage overlay(w, h, QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  std::vector<uint8_t> done(size_t(w) * size_t(h), 0);
  std::vector<QPoint> stack{QPoint(X, Y)};
  while (!stack.empty()) {
    const QPoint s = stack.back();
    stack.pop_back();
    int x0 = s.x();
    const int y = s.y();
    if (done[size_t(y) * size_t(w) + size_t(x0)] || !inside(x0, y)) continue;
    while (x0 > clip.Left && !done[size_t(y) * size_t(w) + size_t(x0 - 1)] && inside(x0 - 1, y)) --x0;
    int x1 = s.x();
    while (x1 + 1 < clip.Right && !done[size_t(y) * size_t(w) + size_t(x1 + 1)] && inside(x1 + 1, y)) ++x1;
    for (int x = x0; x <= x1; ++x) {
      done[size_t(y) * size_t(w) + size_t(x)] = 1;
      for (int ny : {y - 1, y + 1})
        if (ny >= clip.Top && ny < clip.Bottom && !done[size_t(ny) * size_t(w) + size_t(x)] && inside(x, ny))
          stack.push_back(QPoint(x, ny));
    }
  }
  {
    QPainter o(&overlay);
    o.fillRect(overlay.rect(), MakeBrush());
  }
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(overlay.scanLine(y));
    for (int x = 0; x < w; ++x)
      if (!done[size_t(y) * size_t(w) + size_t(x)]) row[x] = 0;
  }
  QPainter p;
  if (!Begin(p)) return;
  p.drawImage(0, 0, overlay);
  End(p);
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) {
  if (fOwner) return fOwner->GetPixelColor(X, Y);
  if (fImage && X >= 0 && Y >= 0 && X < fImage->width() && Y < fImage->height())
    return QColorToTColor(fImage->pixelColor(X, Y));
  return -1;
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
  const TRect clip = ClipRect();
  if (X < clip.Left || Y < clip.Top || X >= clip.Right || Y >= clip.Bottom) return;
  if (fOwner) {
    fOwner->SetPixelColor(X, Y, Color);
    return;
  }
  const QColor c = ColorOf(Color);
  if (fImage) {
    if (fImage->format() == QImage::Format_Indexed8 || fImage->format() == QImage::Format_Mono ||
        fImage->format() == QImage::Format_MonoLSB) {
      std::vector<TRGBQuad> table;
      for (QRgb e : fImage->colorTable()) table.push_back(RgbToQuad(e));
      if (!table.empty()) fImage->setPixel(X, Y, NearestIndex(table)(c.rgb()));
    } else {
      fImage->setPixelColor(X, Y, c);
    }
    return;
  }
  QPainter p;
  if (!Begin(p)) return;
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setPen(QPen(c, 1));
  p.drawPoint(X, Y);
  End(p);
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  Graphic->Draw(this, TRect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  Graphic->Draw(this, Rect);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (Canvas == nullptr) return;
  if (Canvas->fOwner) {
    Blit(Dest, Canvas->fOwner->SourceImage(), Source, Canvas->fOwner, false);
  } else if (Canvas->fImage) {
    Blit(Dest, *Canvas->fImage, Source, nullptr, false);
  }
}

void TCanvas::StretchBlt(const TRect& Dest, const QImage& Source, const TRect& SourceRect) {
  Blit(Dest, Source, SourceRect, nullptr, false);
}

bool TCanvas::BlitSameFormat(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect) {
  // Byte-exact copies (the fourth byte of 32-bit pixels included) between
  // bitmaps that share a layout, as a platform block transfer does.
  TBitmap& target = *fOwner;
  const auto layout = [](TPixelFormat f) { return f == pfDevice ? pf24bit : f; };
  if (layout(target.fPixelFormat) != layout(Source.fPixelFormat) || !target.fBits || !Source.fBits) return false;
  if (IsIndexed(target.fPixelFormat) && target.fColorTable != Source.fColorTable) return false;
  const int32_t dw = Dest.Right - Dest.Left, dh = Dest.Bottom - Dest.Top;
  const int32_t sw = SourceRect.Right - SourceRect.Left, sh = SourceRect.Bottom - SourceRect.Top;
  const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  const TRect d = Normalized(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);
  const TRect s = Normalized(SourceRect.Left, SourceRect.Top, SourceRect.Right, SourceRect.Bottom);
  const int64_t dW = d.Width(), dH = d.Height(), sW = s.Width(), sH = s.Height();
  Source.FlushWork();
  target.FlushWork();
  // A copy within one bitmap reads from a snapshot of it.
  std::vector<uint8_t> snapshot;
  const uint8_t* srcBits = Source.fBits.get();
  if (&Source == &target) {
    snapshot.assign(srcBits, srcBits + Source.ImageSize());
    srcBits = snapshot.data();
  }
  const int bits = target.BitsPerPixel();
  const int bytes = bits / 8;
  const TRect visible = Intersect(d, ClipRect());
  for (int32_t y = visible.Top; y < visible.Bottom; ++y) {
    int64_t oy = (2 * int64_t(y - d.Top) + 1) * sH / (2 * dH);
    const int64_t sy = flipY ? s.Bottom - 1 - oy : s.Top + oy;
    if (sy < 0 || sy >= Source.fHeight) continue;
    const uint8_t* srcRow = srcBits + sy * Source.fStride;
    uint8_t* dstRow = target.fBits.get() + int64_t(y) * target.fStride;
    for (int32_t x = visible.Left; x < visible.Right; ++x) {
      const int64_t ox = (2 * int64_t(x - d.Left) + 1) * sW / (2 * dW);
      const int64_t sx = flipX ? s.Right - 1 - ox : s.Left + ox;
      if (sx < 0 || sx >= Source.fWidth) continue;
      if (bytes == 0)
        WriteIndex(dstRow, x, bits, ReadIndex(srcRow, int32_t(sx), bits));
      else
        std::memcpy(dstRow + int64_t(x) * bytes, srcRow + sx * bytes, size_t(bytes));
    }
  }
  target.Changed();
  return true;
}

void TCanvas::Blit(const TRect& Dest, const QImage& Source, const TRect& SourceRect, TBitmap* SourceBitmap, bool Blend) {
  const int32_t dw = Dest.Right - Dest.Left, dh = Dest.Bottom - Dest.Top;
  const int32_t sw = SourceRect.Right - SourceRect.Left, sh = SourceRect.Bottom - SourceRect.Top;
  if (dw == 0 || dh == 0) return;
  const TRect d = Normalized(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);

  // Copy modes that do not read the source.
  if (!Blend && (fCopyMode == cmBlackness || fCopyMode == cmWhiteness || fCopyMode == cmDstInvert ||
                 fCopyMode == cmPatCopy || fCopyMode == cmPatInvert)) {
    QPainter p;
    if (!Begin(p)) return;
    if (fCopyMode == cmBlackness || fCopyMode == cmWhiteness) {
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(ToQRect(d), fCopyMode == cmBlackness ? Qt::black : Qt::white);
    } else if (fCopyMode == cmDstInvert) {
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.fillRect(ToQRect(d), Qt::black);
    } else {
      p.setCompositionMode(fCopyMode == cmPatInvert ? QPainter::RasterOp_SourceXorDestination
                                                    : QPainter::CompositionMode_Source);
      p.fillRect(ToQRect(d), MakeBrush());
    }
    End(p);
    return;
  }
  if (sw == 0 || sh == 0 || Source.isNull()) return;
  if (!Blend && fCopyMode == cmSrcCopy && fOwner && SourceBitmap && BlitSameFormat(Dest, *SourceBitmap, SourceRect))
    return;

  const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  const TRect s = Normalized(SourceRect.Left, SourceRect.Top, SourceRect.Right, SourceRect.Bottom);
  // Only the part of the source rectangle inside the image is drawn, at the
  // place the whole rectangle maps it to.
  const TRect inImage = Intersect(s, TRect(0, 0, Source.width(), Source.height()));
  if (inImage.IsEmpty()) return;
  const double kx = double(d.Width()) / s.Width(), ky = double(d.Height()) / s.Height();
  const double left = flipX ? d.Left + (s.Right - inImage.Right) * kx : d.Left + (inImage.Left - s.Left) * kx;
  const double top = flipY ? d.Top + (s.Bottom - inImage.Bottom) * ky : d.Top + (inImage.Top - s.Top) * ky;
  const QRectF target(left, top, inImage.Width() * kx, inImage.Height() * ky);

  // Mirrored parts, and parts of the surface being drawn on, are copied out first.
  const bool sameSurface = (SourceBitmap != nullptr && SourceBitmap == fOwner) ||
                           (fImage != nullptr && !fImage->isNull() && Source.constBits() == fImage->constBits());
  QImage part;
  QRectF from;
  if (flipX || flipY || sameSurface) {
    part = Source.copy(ToQRect(inImage));
    if (flipX || flipY) part = part.mirrored(flipX, flipY);
    from = QRectF(0, 0, part.width(), part.height());
  }
  QPainter p;
  if (!Begin(p)) return;
  p.setCompositionMode(Blend ? QPainter::CompositionMode_SourceOver : CopyModeComposition(fCopyMode));
  if (part.isNull())
    p.drawImage(target, Source, QRectF(ToQRect(inImage)));
  else
    p.drawImage(target, part, from);
  End(p);
}

TCanvas::TPainter::TPainter(TCanvas* Canvas) : fCanvas(Canvas) {
  if (fCanvas && !fCanvas->Begin(fPainter)) fCanvas = nullptr;
}

TCanvas::TPainter::~TPainter() {
  if (fCanvas) fCanvas->End(fPainter);
}
