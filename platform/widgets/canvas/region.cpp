#include "platform/widgets/canvas/region.h"

#include "platform/graphics/bitmap.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

TRegion TRegion::Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (Right <= Left || Bottom <= Top) return TRegion();
  return TRegion(QRegion(Left, Top, Right - Left, Bottom - Top));
}

TRegion TRegion::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return RoundRect(Left, Top, Right, Bottom, Right - Left, Bottom - Top);
}

TRegion TRegion::RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t EllipseWidth,
                           int32_t EllipseHeight) {
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  const int32_t w = Right - Left, h = Bottom - Top;
  if (w <= 0 || h <= 0) return TRegion();
  const double rx = std::clamp(std::abs(EllipseWidth), 0, w) / 2.0;
  const double ry = std::clamp(std::abs(EllipseHeight), 0, h) / 2.0;
  if (rx < 0.5 || ry < 0.5) return Rect(Left, Top, Right, Bottom);
  // One span per row, measured at the row's centre against the corner
  // ellipses whose centres sit rx, ry inside the corners.
  QRegion region;
  int32_t runStart = Top, runLeft = 0, runRight = -1;
  auto flush = [&](int32_t y) {
    if (runRight > runLeft) region += QRegion(runLeft, runStart, runRight - runLeft, y - runStart);
  };
  for (int32_t y = 0; y < h; ++y) {
    const double cy = y + 0.5;
    double dy = 0;
    if (cy < ry) dy = ry - cy;
    else if (cy > h - ry) dy = cy - (h - ry);
    double inset = 0;
    if (dy > 0) {
      const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
      inset = rx - rx * std::sqrt(t);
    }
    const int32_t l = Left + int32_t(std::lround(inset));
    const int32_t r = Right - int32_t(std::lround(inset));
    if (l != runLeft || r != runRight) {
      flush(Top + y);
      runStart = Top + y;
      runLeft = l;
      runRight = r;
    }
  }
  flush(Bottom);
  return TRegion(region);
}

TRegion TRegion::Polygon(const std::vector<TPoint>& Points, TPolyFillMode Mode) {
  if (Points.size() < 3) return TRegion();
  QPolygon polygon;
  polygon.reserve(qsizetype(Points.size()));
  for (const TPoint& p : Points) polygon << QPoint(p.X, p.Y);
  return TRegion(QRegion(polygon, Mode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill));
}

TRegion TRegion::FromRects(const std::vector<TRect>& Rects) {
  std::vector<QRect> rects;
  rects.reserve(Rects.size());
  for (const TRect& r : Rects)
    if (!r.IsEmpty()) rects.emplace_back(r.Left, r.Top, r.Width(), r.Height());
  // Rectangles may overlap, which QRegion::setRects does not allow.
  QRegion united;
  for (const QRect& r : rects) united += r;
  return TRegion(united);
}

TRegion& TRegion::Combine(const TRegion& Other, TRegionOp Op) {
  switch (Op) {
    case rgnAnd: fRegion = fRegion.intersected(Other.fRegion); break;
    case rgnOr: fRegion = fRegion.united(Other.fRegion); break;
    case rgnXor: fRegion = fRegion.xored(Other.fRegion); break;
    case rgnDiff: fRegion = fRegion.subtracted(Other.fRegion); break;
    case rgnCopy: fRegion = Other.fRegion; break;
  }
  return *this;
}

TRegion TRegion::Combined(const TRegion& A, const TRegion& B, TRegionOp Op) {
  TRegion r = A;
  return r.Combine(B, Op);
}

TRect TRegion::Bounds() const {
  const QRect b = fRegion.boundingRect();
  if (b.isEmpty()) return TRect();
  return TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
}

void TRegionBuilder::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const TRect r(Left, Top, Right, Bottom);
  if (fRects.empty()) {
    fBounds = r;
  } else {
    fBounds.Left = std::min(fBounds.Left, Left);
    fBounds.Top = std::min(fBounds.Top, Top);
    fBounds.Right = std::max(fBounds.Right, Right);
    fBounds.Bottom = std::max(fBounds.Bottom, Bottom);
  }
  fRects.push_back(r);
}

void TRegionBuilder::Clear() {
  fRects.clear();
  fBounds = TRect();
}

std::optional<TRegion> TRegionBuilder::Build() const {
  if (fRects.empty()) return std::nullopt;
  return TRegion::FromRects(fRects);
}

void CopyThroughRegion(TBitmap& Dest, TBitmap& Source, const TRegion& Clip) {
  if (Dest.Empty() || Source.Empty() || Clip.IsEmpty()) return;
  QImage source = Source.AsQImage();
  QImage* target = nullptr;
  QImage dest = Dest.AsQImage();
  const bool direct = Dest.PixelFormat() == pf32bit || Dest.PixelFormat() == pf24bit || Dest.PixelFormat() == pfDevice;
  if (direct) target = &dest;
  QImage work;
  if (!direct) {
    work = dest.convertToFormat(QImage::Format_ARGB32);
    target = &work;
  }
  {
    QPainter p(target);
    p.setClipRegion(Clip.Region());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, source);
  }
  if (!direct) {
    const TPixelFormat format = Dest.PixelFormat();
    Dest.AssignQImage(work);
    Dest.SetPixelFormat(format);
  }
}
