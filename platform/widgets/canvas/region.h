// Regions: sets of pixels made of rectangles, ellipses, rounded rectangles
// and polygons, combined by and, or, exclusive or and difference, and used
// as the clip of a copy. Right and bottom edges lie outside, as with every
// rectangle of the platform. TRegionBuilder gathers many rectangles and
// makes one region of them at once.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QRegion>

#include <optional>
#include <vector>

class TBitmap;

enum TRegionOp { rgnAnd, rgnOr, rgnXor, rgnDiff, rgnCopy };
enum TPolyFillMode { pfAlternate, pfWinding };

class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(const QRegion& Region) : fRegion(Region) {}

  static TRegion Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // The ellipse inside the bounding box.
  static TRegion Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // A rectangle whose corners are quarter-ellipses of the full size
  // EllipseWidth x EllipseHeight (clamped to the rectangle).
  static TRegion RoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t EllipseWidth,
                           int32_t EllipseHeight);
  static TRegion Polygon(const std::vector<TPoint>& Points, TPolyFillMode Mode = pfWinding);
  // The union of Rects (empty ones add nothing).
  static TRegion FromRects(const std::vector<TRect>& Rects);

  // This region becomes itself Op Other (rgnCopy: Other).
  TRegion& Combine(const TRegion& Other, TRegionOp Op);
  static TRegion Combined(const TRegion& A, const TRegion& B, TRegionOp Op);
  void Offset(int32_t DX, int32_t DY) { fRegion.translate(DX, DY); }

  bool IsEmpty() const { return fRegion.isEmpty(); }
  TRect Bounds() const;
  bool Contains(int32_t X, int32_t Y) const { return fRegion.contains(QPoint(X, Y)); }
  int32_t RectCount() const { return int32_t(fRegion.rectCount()); }
  const QRegion& Region() const { return fRegion; }

 private:
  QRegion fRegion;
};

// Rectangles gathered for one region. Build gives no region when nothing was
// added, and an empty region when only empty rectangles were.
class TRegionBuilder {
 public:
  void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void AddRect(const TRect& R) { AddRect(R.Left, R.Top, R.Right, R.Bottom); }
  void Clear();
  int32_t Count() const { return int32_t(fRects.size()); }
  // The box around every added rectangle, empty ones included.
  TRect Bounds() const { return fBounds; }
  std::optional<TRegion> Build() const;

 private:
  std::vector<TRect> fRects;
  TRect fBounds;
};

// Copies the pixels of Source that lie in Clip to the same places of Dest
// (the rest of Dest stays): the clip-and-copy of the transitions. Both
// bitmaps keep their formats; Source is converted as it is copied.
void CopyThroughRegion(TBitmap& Dest, TBitmap& Source, const TRegion& Clip);
