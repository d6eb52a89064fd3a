// Selections drawn into a mask: every figure is reduced to horizontal spans
// written by FillSpan, which also keeps the Full flag; each operation keeps
// the bounding rectangle as an upper bound of what it wrote. Shapes are
// drawn by the drawing layer onto a grey copy of the mask and copied back.
#include "imaging/container/ie_mask.h"

#include "imaging/container/advanced_draw_shape.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_names.h"
#include "imaging/pixel/polygons.h"
#include "imaging/pixel/rect_helpers.h"
#include "platform/graphics/ie_canvas.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kBitWeight[8] = {128, 64, 32, 16, 8, 4, 2, 1};

// An edge of the polygon fill: it covers rows from its upper end up to, not
// including, its lower end.
struct PolyEdge {
  int64_t x;     // at the current row
  int64_t yEnd;  // row of the lower end
  int64_t dx;    // lower x - upper x
  int64_t dy;    // lower y - upper y, > 0
  int64_t err;
  int64_t yTop;  // row of the upper end
  int64_t order; // creation order
};

// Steps an edge K rows on at once, as K single steps would: with
// q = dx div dy and r = dx - q dy, every step adds q to x and 2r to the
// error, and the error is brought back into (-dy, dy] (dx > 0) or [-dy, dy)
// (dx < 0) by one extra unit of x each time it leaves that range.
void AdvanceEdge(PolyEdge& e, int64_t K) {
  if (e.dx == 0 || K <= 0) return;
  using Wide = __int128;
  const Wide q = e.dx / e.dy, r = e.dx - q * e.dy, dy = e.dy;
  const Wide grown = Wide(e.err) + 2 * r * K;
  auto ceilDiv = [](Wide a, Wide b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); };
  Wide m;
  if (e.dx > 0) {
    m = ceilDiv(grown - dy, 2 * dy);
    e.x = int64_t(Wide(e.x) + q * K + m);
    e.err = int64_t(grown - 2 * dy * m);
  } else {
    m = ceilDiv(-grown - dy, 2 * dy);
    e.x = int64_t(Wide(e.x) + q * K - m);
    e.err = int64_t(grown + 2 * dy * m);
  }
}

}  // namespace

int32_t TIEMask::FillSpan(int32_t Alpha, int32_t x1, int32_t x2, int32_t y) {
  EnsureBits();
  if (!fBits) return 0;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, fWidth - 1);
  // Rows outside the mask are not written (a figure reaching above the mask
  // must not select pixels of the top row that it does not cover).
  if (y < 0 || y >= fHeight) return 0;
  if (fFull) fFull = fBitsperpixel == 1 ? Alpha == 1 : Alpha == 255;
  if (x1 > x2) return 0;
  uint8_t* row = Row(y);
  if (fBitsperpixel == 8) {
    std::memset(row + x1, uint8_t(Alpha), size_t(x2 - x1 + 1));
  } else {
    const bool set = Alpha == 1;
    int32_t x = x1;
    // Bits up to the next whole byte, whole bytes, then the last bits.
    for (; x <= x2 && (x & 7) != 0; ++x)
      row[x >> 3] = set ? uint8_t(row[x >> 3] | kBitWeight[x & 7]) : uint8_t(row[x >> 3] & ~kBitWeight[x & 7]);
    if (x + 7 <= x2) {
      const int32_t bytes = (x2 - x + 1) / 8;
      std::memset(row + (x >> 3), set ? 0xFF : 0x00, size_t(bytes));
      x += bytes * 8;
    }
    for (; x <= x2; ++x)
      row[x >> 3] = set ? uint8_t(row[x >> 3] | kBitWeight[x & 7]) : uint8_t(row[x >> 3] & ~kBitWeight[x & 7]);
  }
  return x2 - x1 + 1;
}

void TIEMask::SetRectangle(const TRect& Rect, int32_t Alpha) {
  EnsureBits();
  // Only the rows inside the mask can be written.
  const int32_t top = std::max(Rect.Top, 0), bottom = std::min(Rect.Bottom, fHeight - 1);
  for (int32_t y = top; y <= bottom; ++y) FillSpan(Alpha, Rect.Left, Rect.Right, y);
  if (Rect.Left < fX1) fX1 = std::max(0, Rect.Left);
  if (Rect.Right > fX2) fX2 = std::min(fWidth - 1, Rect.Right);
  if (Rect.Top < fY1) fY1 = std::max(0, Rect.Top);
  if (Rect.Bottom > fY2) fY2 = std::min(fHeight - 1, Rect.Bottom);
}

void TIEMask::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Alpha) {
  SetRectangle(TRect(x1, y1, x2, y2), Alpha);
}

void TIEMask::SetEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, int32_t Alpha) {
  EnsureBits();
  const int64_t a = Width / 2, b = Height / 2;
  const int64_t cx = CenterX, cy = CenterY;
  fX1 = int32_t(std::max<int64_t>(0, std::min<int64_t>(cx - a, fX1)));
  fX2 = int32_t(std::min<int64_t>(int64_t(fWidth) - 1, std::max<int64_t>(cx + a, fX2)));
  fY1 = int32_t(std::max<int64_t>(0, std::min<int64_t>(cy - b, fY1)));
  fY2 = int32_t(std::min<int64_t>(int64_t(fHeight) - 1, std::max<int64_t>(cy + b, fY2)));

  // Span of columns cx - x .. cx + x on row cy + dy, clamped to 32 bits
  // (FillSpan cuts them to the mask).
  auto span = [&](int64_t x, int64_t dy) {
    const int64_t row = cy + dy;
    if (row < 0 || row >= fHeight) return;
    const int64_t l = std::clamp<int64_t>(cx - x, INT32_MIN, INT32_MAX);
    const int64_t r = std::clamp<int64_t>(cx + x, INT32_MIN, INT32_MAX);
    FillSpan(Alpha, int32_t(l), int32_t(r), int32_t(row));
  };

  // Both half-axes 0: the loops below would not advance; the centre pixel is
  // the whole ellipse.
  if (a == 0 && b == 0) {
    span(0, 0);
    return;
  }

  // The error terms reach a^2 b; 128-bit integers hold them for any size.
  using Wide = __int128;
  const Wide A2 = 2 * Wide(a) * a, B2 = 2 * Wide(b) * b;
  {
    Wide x = a, y = 0, xChange = Wide(b) * b * (1 - 2 * Wide(a)), yChange = Wide(a) * a, err = 0;
    Wide stopX = B2 * a, stopY = 0;
    while (stopX >= stopY) {
      span(int64_t(x), int64_t(y));
      span(int64_t(x), -int64_t(y));
      ++y;
      stopY += A2;
      err += yChange;
      yChange += A2;
      if (2 * err + xChange > 0) {
        --x;
        stopX -= B2;
        err += xChange;
        xChange += B2;
      }
    }
  }
  {
    Wide x = 0, y = b, xChange = Wide(b) * b, yChange = Wide(a) * a * (1 - 2 * Wide(b)), err = 0;
    Wide stopX = 0, stopY = A2 * b;
    while (stopX <= stopY) {
      span(int64_t(x), int64_t(y));
      span(int64_t(x), -int64_t(y));
      ++x;
      stopX += B2;
      err += xChange;
      xChange += B2;
      if (2 * err + yChange > 0) {
        --y;
        stopY -= A2;
        err += yChange;
        yChange += A2;
      }
    }
  }
}

void TIEMask::FillPolygon(int32_t Value, const TPoint* Points, int32_t Count) {
  if (Count < 1 || !Points) return;
  EnsureBits();
  int64_t ymin = Points[0].Y, ymax = Points[0].Y;
  for (int32_t i = 1; i < Count; ++i) {
    ymin = std::min<int64_t>(ymin, Points[i].Y);
    ymax = std::max<int64_t>(ymax, Points[i].Y);
  }
  ymax = std::max<int64_t>(ymax, 0);

  // The rectangle is widened from the points; when nothing gets written it
  // goes back to what it was.
  const int32_t oldX1 = fX1, oldY1 = fY1, oldX2 = fX2, oldY2 = fY2;
  if (Value != 0) {
    for (int32_t i = 0; i < Count; ++i) {
      const TPoint& p = Points[i];
      if (p.X < fX1) fX1 = p.X;
      if (p.X > fX2) fX2 = p.X - 1;
      if (p.Y < fY1) fY1 = p.Y;
      if (p.Y > fY2) fY2 = p.Y - 1;
    }
    fX1 = std::max(fX1, 0);
    fY1 = std::max(fY1, 0);
    fX2 = std::min(fX2, fWidth - 1);
    fY2 = std::min(fY2, fHeight - 1);
  }

  // Edges by their upper row; within one row the later edge comes first.
  std::vector<PolyEdge> edges;
  edges.reserve(size_t(Count));
  for (int32_t i = 0; i < Count; ++i) {
    const TPoint& p = Points[i];
    const TPoint& q = Points[(i + 1) % Count];
    if (p.Y == q.Y) continue;
    const TPoint& upper = p.Y < q.Y ? p : q;
    const TPoint& lower = p.Y < q.Y ? q : p;
    edges.push_back({upper.X, lower.Y, int64_t(lower.X) - upper.X, int64_t(lower.Y) - upper.Y, 0, upper.Y, i});
  }
  std::sort(edges.begin(), edges.end(), [](const PolyEdge& l, const PolyEdge& r) {
    return l.yTop != r.yTop ? l.yTop < r.yTop : l.order > r.order;
  });

  std::vector<PolyEdge> active;
  size_t next = 0;
  int64_t written = 0;
  // Rows below the mask can write nothing: the scan stops at its last row.
  const int64_t lastRow = std::min<int64_t>(ymax, int64_t(fHeight) - 1);
  for (int64_t y = ymin; y <= lastRow; ++y) {
    // Rows without edges are skipped at once.
    if (active.empty()) {
      if (next == edges.size()) break;
      y = std::max(y, edges[next].yTop);
      if (y > lastRow) break;
    }
    // Drop the edges that end here and step the others to this row.
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      PolyEdge e = active[i];
      if (e.yEnd == y) continue;
      if (e.dx != 0) {
        const int64_t q = e.dx / e.dy;
        e.x += q;
        e.err += 2 * e.dx - 2 * q * e.dy;
        if (e.err > e.dy || e.err < -e.dy) {
          if (e.dx > 0) {
            e.x += 1;
            e.err -= 2 * e.dy;
          } else {
            e.x -= 1;
            e.err += 2 * e.dy;
          }
        }
      }
      active[kept++] = e;
    }
    active.resize(kept);
    // Insert this row's edges: after every edge left of them, and among
    // equal x after those of smaller slope.
    for (; next < edges.size() && edges[next].yTop == y; ++next) {
      PolyEdge e = edges[next];
      e.err = 0;
      size_t at = 0;
      while (at < active.size() &&
             (active[at].x < e.x ||
              (active[at].x == e.x && __int128(e.dy) * active[at].dx < __int128(e.dx) * active[at].dy)))
        ++at;
      active.insert(active.begin() + int64_t(at), e);
    }
    if (y < 0) {
      // Rows above the mask write nothing: jump to the next row where an
      // edge starts or ends, or to row 0, stepping the edges all at once.
      int64_t target = 0;
      if (next < edges.size()) target = std::min(target, edges[next].yTop);
      for (const PolyEdge& e : active) target = std::min(target, e.yEnd);
      const int64_t skipped = target - 1 - y;
      if (skipped > 0) {
        for (PolyEdge& e : active) AdvanceEdge(e, skipped);
        y = target - 1;
      }
      continue;
    }
    for (size_t i = 0; i + 1 < active.size(); i += 2) {
      const int64_t xa = active[i].x, xb = active[i + 1].x;
      if (xa > xb - 1) continue;
      const int32_t l = int32_t(std::clamp<int64_t>(xa, INT32_MIN, INT32_MAX));
      const int32_t r = int32_t(std::clamp<int64_t>(xb - 1, INT32_MIN, INT32_MAX));
      written += FillSpan(Value, l, r, int32_t(y));
    }
  }
  if (written == 0) {
    fX1 = oldX1;
    fY1 = oldY1;
    fX2 = oldX2;
    fY2 = oldY2;
  }
}

void TIEMask::DrawPolygon(int32_t Alpha, const int32_t* Alphas, int32_t AlphasCount, const TPoint* Pts,
                          int32_t PtsCount) {
  EnsureBits();
  int32_t start = 0, polygon = 0;
  auto flush = [&](int32_t end) {
    const int32_t value = (Alphas && polygon < AlphasCount) ? Alphas[polygon] : Alpha;
    FillPolygon(value, Pts + start, end - start);
    ++polygon;
  };
  for (int32_t i = 0; Pts && i < PtsCount; ++i) {
    if (Pts[i].X == kPointSeparatorMoveTo || Pts[i].X == kPointSeparatorClosed) {
      flush(i);
      start = i + 1;
    }
  }
  if (Pts && PtsCount > 0) flush(PtsCount);
  SyncFull();
}

void TIEMask::DrawPolygon(int32_t Alpha, const TPoint* Pts, int32_t PtsCount) {
  DrawPolygon(Alpha, nullptr, 0, Pts, PtsCount);
}

void TIEMask::SetShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEShape Shape, bool AdjustAspectRatio,
                       int32_t Angle, int32_t ShapeModifier, bool AntiAlias) {
  EnsureBits();
  SortRectCorners(x1, y1, x2, y2);
  int32_t w = int32_t(std::clamp<int64_t>(int64_t(x2) - x1, 0, INT32_MAX));
  int32_t h = int32_t(std::clamp<int64_t>(int64_t(y2) - y1, 0, INT32_MAX));
  if (AdjustAspectRatio) AdjustRectToShapeAspect(x1, y1, w, h, Shape, 1, Angle);
  auto drawShape = [&](TIECanvas* Canvas) {
    AdvancedDrawShape(Canvas, x1, y1, w, h, Shape, ShapeModifier, Angle, clNone, 0, 1.0, clWhite, clNone, gpgNone,
                      1.0, false, AntiAlias, false);
  };

  // A grey copy of the part of the mask the box covers (a set bit is 255),
  // with a pixel to spare for antialiased edges, painted white and copied
  // back: what is selected stays selected. Only that part is copied, since
  // the shape cannot reach beyond its box.
  const int32_t rx1 = int32_t(std::clamp<int64_t>(int64_t(x1) - 1, 0, fWidth));
  const int32_t ry1 = int32_t(std::clamp<int64_t>(int64_t(y1) - 1, 0, fHeight));
  const int32_t rx2 = int32_t(std::clamp<int64_t>(int64_t(x1) + w + 1, 0, fWidth));
  const int32_t ry2 = int32_t(std::clamp<int64_t>(int64_t(y1) + h + 1, 0, fHeight));
  if (!fBits || rx1 >= rx2 || ry1 >= ry2 || w <= 0 || h <= 0) {
    // Nothing to paint on; an unknown shape still raises.
    drawShape(nullptr);
    SyncRect();
    return;
  }
  TIEBitmap work;
  if (!work.Allocate(rx2 - rx1, ry2 - ry1, ie8g)) throw EOutOfMemory("Out of memory");
  for (int32_t y = ry1; y < ry2; ++y) {
    const uint8_t* src = Row(y);
    auto* dst = static_cast<uint8_t*>(work.GetScanline(y - ry1));
    if (!dst) throw EOutOfMemory("Out of memory");
    if (fBitsperpixel == 1) {
      for (int32_t x = rx1; x < rx2; ++x) dst[x - rx1] = (src[x >> 3] & kBitWeight[x & 7]) ? 255 : 0;
    } else {
      std::memcpy(dst, src + rx1, size_t(rx2 - rx1));
    }
  }
  work.UnmapAllRows();
  TIECanvas* canvas = work.IECanvas();
  if (canvas) canvas->TranslateTransform(-rx1, -ry1);
  drawShape(canvas);
  for (int32_t y = ry1; y < ry2; ++y) {
    const auto* src = static_cast<const uint8_t*>(work.GetScanline(y - ry1));
    uint8_t* dst = Row(y);
    if (!src) continue;
    if (fBitsperpixel == 1) {
      // An antialiased edge pixel counts as selected from half strength up.
      for (int32_t x = rx1; x < rx2; ++x)
        if (src[x - rx1] >= 128) dst[x >> 3] |= kBitWeight[x & 7];
    } else {
      std::memcpy(dst + rx1, src, size_t(rx2 - rx1));
    }
  }
  SyncRect();
}
