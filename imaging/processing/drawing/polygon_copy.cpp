// Polygon copies: the region of each sub-polygon, by the even-odd rule,
// split into the rectangles Qt gives for it, each copied on its own.
#include "imaging/processing/drawing/polygon_copy.h"

#include "imaging/pixel/polygons.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <vector>

namespace {

// Bounding boxes beyond this size are refused: no bitmap of ours holds them.
constexpr int64_t kMaxPolygonExtent = int64_t(1) << 20;

struct TBox {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The box of the points that are not separators; false when there are none
// or the box is beyond reach.
bool BoundingBox(const TPoint* Polygon, int32_t PolygonLen, TBox& Box) {
  bool any = false;
  for (int32_t i = 0; i < PolygonLen; ++i) {
    const TPoint& p = Polygon[i];
    if (IsSeparatorCoord(p.X)) continue;
    if (!any) {
      Box = {p.X, p.Y, p.X, p.Y};
      any = true;
    }
    Box.x1 = std::min<int64_t>(Box.x1, p.X);
    Box.y1 = std::min<int64_t>(Box.y1, p.Y);
    Box.x2 = std::max<int64_t>(Box.x2, p.X);
    Box.y2 = std::max<int64_t>(Box.y2, p.Y);
  }
  return any && Box.x2 - Box.x1 <= kMaxPolygonExtent && Box.y2 - Box.y1 <= kMaxPolygonExtent;
}

// Each sub-polygon's points moved by (dx, dy), for Visit(region).
template <typename Visit>
void ForEachSubPolygon(const TPoint* Polygon, int32_t PolygonLen, int64_t dx, int64_t dy, Visit&& VisitRegion) {
  QPolygon current;
  auto flush = [&] {
    if (current.size() >= 3) VisitRegion(QRegion(current, Qt::OddEvenFill));
    current.clear();
  };
  for (int32_t i = 0; i < PolygonLen; ++i) {
    const TPoint& p = Polygon[i];
    if (IsSeparatorCoord(p.X)) {
      flush();
      continue;
    }
    current << QPoint(int(p.X + dx), int(p.Y + dy));
  }
  flush();
}

// Dest grows (keeping its pixels) to Width x Height when smaller.
void GrowTo(TBitmap* Dest, int64_t Width, int64_t Height) {
  const int32_t w = int32_t(std::max<int64_t>(Dest->Width(), Width));
  const int32_t h = int32_t(std::max<int64_t>(Dest->Height(), Height));
  if (w != Dest->Width() || h != Dest->Height()) Dest->SetSize(w, h);
}

// Copies the part of Region inside the destination rectangle, taking each
// pixel from Source at the same place moved by (sx, sy).
void CopyRegion(TBitmap* Source, TBitmap* Dest, const QRegion& Region, const QRect& DestRect, int64_t sx,
                int64_t sy) {
  // Only what lies inside both bitmaps is copied.
  constexpr int64_t kFar = int64_t(1) << 30;
  const QRect sourceInDest(int(std::clamp<int64_t>(-sx, -kFar, kFar)), int(std::clamp<int64_t>(-sy, -kFar, kFar)),
                           Source->Width(), Source->Height());
  const QRegion clipped =
      Region.intersected(DestRect & QRect(0, 0, Dest->Width(), Dest->Height()) & sourceInDest);
  TCanvas* dst = Dest->Canvas();
  TCanvas* src = Source->Canvas();
  for (const QRect& r : clipped) {
    const TRect to(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    const TRect from(int32_t(to.Left + sx), int32_t(to.Top + sy), int32_t(to.Right + sx), int32_t(to.Bottom + sy));
    dst->CopyRect(to, src, from);
  }
}

}  // namespace

void IECopyPolygonFrom(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen, TBitmap* Dest,
                       const TPoint& Position) {
  if (!Source || !Dest || !Polygon || PolygonLen < 3 || Source == Dest) return;
  TBox b;
  if (!BoundingBox(Polygon, PolygonLen, b)) return;
  const int64_t right = int64_t(Position.X) + (b.x2 - b.x1), bottom = int64_t(Position.Y) + (b.y2 - b.y1);
  if (right > kMaxPolygonExtent || bottom > kMaxPolygonExtent) return;
  GrowTo(Dest, right, bottom);
  const QRect destRect(Position.X, Position.Y, int(b.x2 - b.x1), int(b.y2 - b.y1));
  const int64_t dx = int64_t(Position.X) - b.x1, dy = int64_t(Position.Y) - b.y1;
  ForEachSubPolygon(Polygon, PolygonLen, dx, dy,
                    [&](const QRegion& region) { CopyRegion(Source, Dest, region, destRect, -dx, -dy); });
}

void IECopyPolygonTo(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen, TBitmap* Dest,
                     const TPoint& Position) {
  if (!Source || !Dest || !Polygon || PolygonLen < 3 || Source == Dest) return;
  TBox b;
  if (!BoundingBox(Polygon, PolygonLen, b) || b.x2 > kMaxPolygonExtent || b.y2 > kMaxPolygonExtent) return;
  GrowTo(Dest, b.x2, b.y2);
  const QRect destRect(int(b.x1), int(b.y1), int(b.x2 - b.x1), int(b.y2 - b.y1));
  const int64_t sx = int64_t(Position.X) - b.x1, sy = int64_t(Position.Y) - b.y1;
  ForEachSubPolygon(Polygon, PolygonLen, 0, 0,
                    [&](const QRegion& region) { CopyRegion(Source, Dest, region, destRect, sx, sy); });
}
