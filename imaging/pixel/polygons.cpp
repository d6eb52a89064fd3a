// Point lists: separators, bounds and scaling, centroid and inside test, the
// bending arc, the perspective aspect ratio and the two simplifiers.
#include "imaging/pixel/polygons.h"

#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/rect_helpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using namespace ie_geometry;

namespace {

// A count handed in beside a span never reaches past the span.
size_t HeldCount(size_t Size, int32_t Count) {
  if (Count <= 0) return 0;
  return std::min(Size, static_cast<size_t>(Count));
}

}  // namespace

// --- Separators --------------------------------------------------------------

bool IsSeparatorCoord(int32_t V) { return V == kPointSeparatorMoveTo || V == kPointSeparatorClosed; }

bool IsPointSeparator(const TPoint& P) { return IsSeparatorCoord(P.X) && IsSeparatorCoord(P.Y); }

bool IsDPointSeparator(const TDPoint& P) {
  constexpr double kMoveTo = kPointSeparatorMoveTo;
  constexpr double kClosed = kPointSeparatorClosed;
  return (P.X == kMoveTo || P.X == kClosed) && (P.Y == kMoveTo || P.Y == kClosed);
}

// --- Bounds and scaling ------------------------------------------------------

namespace {

// The largest values leave out separator coordinates (which `Separator`
// finds); the smallest take every coordinate as it stands.
template <typename Point, typename Value, typename Separator>
void PointsBounds(std::span<const Point> Points, int32_t Count, Value& MinX, Value& MinY, Value& MaxX, Value& MaxY,
                  Value Far, Separator separator) {
  MinX = MinY = MaxX = MaxY = 0;
  const size_t n = HeldCount(Points.size(), Count);
  if (n == 0) return;
  MinX = MinY = Far;
  MaxX = MaxY = -Far;
  for (size_t i = 0; i < n; ++i) {
    const Point& p = Points[i];
    const auto [skipX, skipY] = separator(p);
    if (!skipX && p.X > MaxX) MaxX = p.X;
    if (p.X < MinX) MinX = p.X;
    if (!skipY && p.Y > MaxY) MaxY = p.Y;
    if (p.Y < MinY) MinY = p.Y;
  }
}

}  // namespace

void GetPointsBounds(std::span<const TPoint> Points, int32_t Count, int32_t& MinX, int32_t& MinY, int32_t& MaxX,
                     int32_t& MaxY) {
  // Integer lists test each coordinate on its own.
  PointsBounds(Points, Count, MinX, MinY, MaxX, MaxY, int32_t(2147483647),
               [](const TPoint& p) { return std::pair{IsSeparatorCoord(p.X), IsSeparatorCoord(p.Y)}; });
}

void GetDPointsBounds(std::span<const TDPoint> Points, int32_t Count, double& MinX, double& MinY, double& MaxX,
                      double& MaxY) {
  PointsBounds(Points, Count, MinX, MinY, MaxX, MaxY, 2147483647.0, [](const TDPoint& p) {
    const bool marker = IsDPointSeparator(p);
    return std::pair{marker, marker};
  });
}

void ScalePointsToRect(std::span<TPoint> Points, int32_t Count, int32_t Left, int32_t Top, int32_t Right,
                       int32_t Bottom, bool KeepAspect) {
  const size_t n = HeldCount(Points.size(), Count);
  if (n == 0) return;
  int32_t minX, minY, maxX, maxY;
  GetPointsBounds(Points, static_cast<int32_t>(n), minX, minY, maxX, maxY);

  // Every integer below stays far inside the 53 bits a double holds exactly,
  // so the arithmetic in doubles is the integer arithmetic without overflow.
  const double srcW = double(maxX) - minX, srcH = double(maxY) - minY;
  const double dstW = double(Right) - Left, dstH = double(Bottom) - Top;
  double sx = (dstW == 0 || srcW == 0) ? 1.0 : dstW / srcW;
  double sy = (dstH == 0 || srcH == 0) ? 1.0 : dstH / srcH;
  double ox = double(Left) - minX;
  double oy = double(Top) - minY;
  if (KeepAspect) {
    if (sx < sy) {
      oy += std::trunc((dstH - std::nearbyint(srcH * sx)) / 2);
      sy = sx;
    } else {
      ox += std::trunc((dstW - std::nearbyint(srcW * sy)) / 2);
      sx = sy;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    TPoint& p = Points[i];
    if (IsPointSeparator(p)) continue;
    p.X = HoldToInt32(ox + minX + std::nearbyint((double(p.X) - minX) * sx));
    p.Y = HoldToInt32(oy + minY + std::nearbyint((double(p.Y) - minY) * sy));
  }
}

void ScaleDPointsToRect(std::span<TDPoint> Points, int32_t Count, double Left, double Top, double Right,
                        double Bottom, bool KeepAspect) {
  const size_t n = HeldCount(Points.size(), Count);
  if (n == 0) return;
  double minX, minY, maxX, maxY;
  GetDPointsBounds(Points, static_cast<int32_t>(n), minX, minY, maxX, maxY);

  const double srcW = maxX - minX, srcH = maxY - minY;
  const double dstW = Right - Left, dstH = Bottom - Top;
  double sx = (dstW == 0 || srcW == 0) ? 1.0 : dstW / srcW;
  double sy = (dstH == 0 || srcH == 0) ? 1.0 : dstH / srcH;
  double ox = Left - minX;
  double oy = Top - minY;
  if (KeepAspect) {
    if (sx < sy) {
      oy += (dstH - srcH * sx) / 2;
      sy = sx;
    } else {
      ox += (dstW - srcW * sy) / 2;
      sx = sy;
    }
  }
  // Nothing to do: leave the points bit for bit as they are.
  if (sx == 1 && sy == 1 && ox == 0 && oy == 0) return;
  for (size_t i = 0; i < n; ++i) {
    TDPoint& p = Points[i];
    if (IsDPointSeparator(p)) continue;
    p.X = ox + minX + (p.X - minX) * sx;
    p.Y = oy + minY + (p.Y - minY) * sy;
  }
}

// --- Polygons ----------------------------------------------------------------

TDPoint PolygonCentroid(std::span<const TDPoint> Points, int32_t High) {
  const size_t n = HeldCount(Points.size(), High < 0 ? 0 : High + 1);
  double a2 = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < n; ++i) {
    const TDPoint& pi = Points[i];
    const TDPoint& pj = Points[i == 0 ? n - 1 : i - 1];
    const double h = pj.X * pi.Y - pi.X * pj.Y;
    a2 += h;
    cx += (pi.X + pj.X) * h;
    cy += (pi.Y + pj.Y) * h;
  }
  if (a2 == 0) return {0, 0};
  return {cx / (3 * a2), cy / (3 * a2)};
}

namespace {

// Even-odd crossing test. The crossing is computed in doubles: exact wherever
// a 32-bit product would be, and no wrap where it would not.
template <typename Point, typename Coord>
bool PointInside(Coord X, Coord Y, std::span<const Point> Polygon) {
  const size_t n = Polygon.size();
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& pi = Polygon[i];
    const Point& pj = Polygon[j];
    if ((pi.Y <= Y && Y < pj.Y) || (pj.Y <= Y && Y < pi.Y)) {
      const double xc = (double(pj.X) - pi.X) * (double(Y) - pi.Y) / (double(pj.Y) - pi.Y) + pi.X;
      if (xc > X) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

bool PointInPolygon(int32_t X, int32_t Y, std::span<const TPoint> Polygon) { return PointInside(X, Y, Polygon); }

bool PointInDPolygon(double X, double Y, std::span<const TDPoint> Polygon) { return PointInside(X, Y, Polygon); }

// --- Curves and shapes -------------------------------------------------------

namespace {

// Direction from A to B in degrees, 0 <= angle < 360, counter-clockwise on
// screen with 0 pointing right and 90 up. Taken on the coordinates in
// thousandths rounded to whole numbers, so nearly equal points give 0.
double DirectionAngle(const TDPoint& A, const TDPoint& B) {
  double dy = std::nearbyint(A.Y * 1000) - std::nearbyint(B.Y * 1000);
  double dx = std::nearbyint(B.X * 1000) - std::nearbyint(A.X * 1000);
  if (std::fabs(dx) < 1e-8) dx = 0;
  if (std::fabs(dy) < 1e-8) dy = 0;
  if (dx == 0 && dy == 0) return 0;
  double a = std::atan2(dy, dx) * 180 / std::numbers::pi;
  if (a < 0) a += 360;
  if (a >= 360) a -= 360;
  return a;
}

}  // namespace

void GetCurveArc(const TDPoint& P1, const TDPoint& P2, double Curvature, double& StartAngle, double& SweepAngle,
                 double& Radius) {
  Radius = std::hypot(P2.X - P1.X, P2.Y - P1.Y) / 2;
  // A curvature that is no number bends nothing, as 0 does.
  if (Curvature == 0 || !std::isfinite(Curvature) || Radius == 0) return;

  TDPoint c{std::min(P1.X, P2.X) + std::fabs(P1.X - P2.X) / 2, std::min(P1.Y, P2.Y) + std::fabs(P1.Y - P2.Y) / 2};
  const double k = std::fabs(Curvature);
  if (k != 1) {
    const double u = DirectionAngle(P2, P1);
    const double v = k < 1 ? (1 / k - 1) * 5 / 8 : -(k - 1);
    const double d = Radius * v;
    const double w = (u + 90) * std::numbers::pi / 180;
    if (Curvature < 0) {
      c.X -= d * std::cos(w);
      c.Y += d * std::sin(w);
    } else {
      c.X += d * std::cos(w);
      c.Y -= d * std::sin(w);
    }
    Radius = std::hypot(P1.X - c.X, P1.Y - c.Y);
  }

  StartAngle = DirectionAngle(c, P1);
  SweepAngle = DirectionAngle(c, P2) - StartAngle;
  if (Curvature < 0 && SweepAngle > 0) SweepAngle -= 360;
  if (Curvature > 0 && SweepAngle <= 0) SweepAngle += 360;
}

void GetCurveArcInt(const TPoint& P1, const TPoint& P2, double Curvature, double& StartAngle, double& SweepAngle,
                    double& Radius) {
  GetCurveArc(TDPoint{double(P1.X), double(P1.Y)}, TDPoint{double(P2.X), double(P2.Y)}, Curvature, StartAngle,
              SweepAngle, Radius);
}

double PerspectiveRectAspectRatio(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                  double Y4, double CX, double CY) {
  X1 -= CX, X2 -= CX, X3 -= CX, X4 -= CX;
  Y1 -= CY, Y2 -= CY, Y3 -= CY, Y4 -= CY;

  const double ka = ((Y4 - Y2) * X1 - (X4 - X2) * Y1 + X4 * Y2 - Y4 * X2) /
                    ((Y3 - Y2) * X1 - (X3 - X2) * Y1 + X3 * Y2 - Y3 * X2);
  const double kb = ((Y4 - Y2) * X3 - (X4 - X2) * Y3 + X4 * Y2 - Y4 * X2) /
                    ((Y1 - Y2) * X3 - (X1 - X2) * Y3 + X1 * Y2 - Y1 * X2);

  double result = 0;
  // A factor of 1 (a pair of parallel sides) leaves the focal length unknown.
  if (ka != 1 && kb != 1) {
    // The squared focal length.
    const double f = -((kb * Y1 - Y4) * (ka * Y3 - Y4) + (kb * X1 - X4) * (ka * X3 - X4)) / ((kb - 1) * (ka - 1));
    const double r = ((ka - 1) * (ka - 1) + ((ka * X3 - X4) * (ka * X3 - X4) + (ka * Y3 - Y4) * (ka * Y3 - Y4)) / f) /
                     ((kb - 1) * (kb - 1) + ((kb * X1 - X4) * (kb * X1 - X4) + (kb * Y1 - Y4) * (kb * Y1 - Y4)) / f);
    if (r > 0) result = std::sqrt(r);
    if (!std::isfinite(result)) result = 0;
  }
  if (result == 0) {
    const double height = std::hypot(X1 - X4, Y1 - Y4);
    const double width = std::hypot(X3 - X4, Y3 - Y4);
    result = height > 0 ? width / height : 0;
    if (!std::isfinite(result)) result = 0;
  }
  return result;
}

// --- Simplification ----------------------------------------------------------

double LineToSquaredDistance(const TDPoint& P, const TDPoint& A, const TDPoint& B) {
  if (SameDPoint(A, B)) return (P.X - A.X) * (P.X - A.X) + (P.Y - A.Y) * (P.Y - A.Y);
  const double dx = B.X - A.X, dy = B.Y - A.Y;
  const double cross = (P.X - A.X) * dy - dx * (P.Y - A.Y);
  return cross * cross / (dx * dx + dy * dy);
}

TIEDPointArray SimplifyDPolyline(const TIEDPointArray& Points, double Tolerance, bool Closed) {
  const size_t minimum = Closed ? 3 : 2;
  const size_t n = Points.size();
  if (n < minimum) return {};

  // A ring of nodes over the points; removal only relinks.
  struct Node {
    size_t prev, next;
    double value;
    bool fixed;
  };
  std::vector<Node> ring(n);
  for (size_t i = 0; i < n; ++i) {
    ring[i].prev = i == 0 ? n - 1 : i - 1;
    ring[i].next = i == n - 1 ? 0 : i + 1;
    ring[i].fixed = false;
  }
  auto measure = [&](size_t i) {
    ring[i].value = LineToSquaredDistance(Points[i], Points[ring[i].prev], Points[ring[i].next]);
  };
  for (size_t i = 0; i < n; ++i) measure(i);
  if (!Closed) {
    for (size_t i : {size_t(0), n - 1}) {
      ring[i].value = DBL_MAX;
      ring[i].fixed = true;
    }
  }

  const double tol2 = Tolerance * Tolerance;
  size_t count = n;
  size_t cur = 0;
  size_t stop = ring[0].prev;
  while (cur != stop) {
    Node& node = ring[cur];
    if (node.fixed || node.value > tol2 || node.value > ring[node.next].value) {
      cur = node.next;
      continue;
    }
    const size_t p = node.prev, q = node.next;
    ring[p].next = q;
    ring[q].prev = p;
    --count;
    stop = p;
    if (ring[p].prev == ring[p].next) break;  // two nodes left
    measure(p);
    measure(q);
    cur = q;
  }

  TIEDPointArray result;
  if (count < minimum) return result;
  result.reserve(count);
  size_t i = Closed ? cur : 0;
  for (size_t k = 0; k < count; ++k, i = ring[i].next) result.push_back(Points[i]);
  return result;
}

namespace {

double SquaredDistance(const TPoint& A, const TPoint& B) {
  const double dx = double(A.X) - B.X, dy = double(A.Y) - B.Y;
  return dx * dx + dy * dy;
}

// One pass at tolerance T: a radial pass that drops points nearer than T to
// the last kept one, then Douglas-Peucker on what is left. Beside the result
// it reports the smallest radial distance met and the smallest distance that
// split a range, both squared: while T * T stays at most the first and below
// the second, a pass that left the list alone would leave it alone again.
TIEArrayOfTPoint SimplificationPass(const TIEArrayOfTPoint& P, double T, double& RadialMin, double& SplitMin) {
  const double t2 = T * T;
  RadialMin = DBL_MAX;
  SplitMin = DBL_MAX;

  TIEArrayOfTPoint q;
  q.reserve(P.size());
  q.push_back(P[0]);
  bool lastKept = false;
  for (size_t k = 1; k < P.size(); ++k) {
    const double d2 = SquaredDistance(P[k], q.back());
    RadialMin = std::min(RadialMin, d2);
    lastKept = d2 >= t2;
    if (lastKept) q.push_back(P[k]);
  }
  if (!lastKept) q.push_back(P.back());

  // Douglas-Peucker with an explicit stack: long lists must not run out of
  // call stack.
  const size_t m = q.size();
  std::vector<bool> marked(m, false);
  marked[0] = marked[m - 1] = true;
  std::vector<std::pair<size_t, size_t>> ranges{{0, m - 1}};
  while (!ranges.empty()) {
    const auto [a, b] = ranges.back();
    ranges.pop_back();
    if (a + 1 >= b) continue;
    const double sx = double(q[b].X) - q[a].X, sy = double(q[b].Y) - q[a].Y;
    const double len = sx * sx + sy * sy;
    size_t best = a;
    double bestD = -1;
    for (size_t k = a + 1; k < b; ++k) {
      const double px = double(q[k].X) - q[a].X, py = double(q[k].Y) - q[a].Y;
      const double t = px * sx + py * sy;
      double d;
      if (t <= 0) {
        d = px * px + py * py;
      } else if (len <= t) {
        d = SquaredDistance(q[k], q[b]);
      } else {
        const double f = t / len;
        const double ex = px - sx * f, ey = py - sy * f;
        d = ex * ex + ey * ey;
      }
      if (d > bestD) {
        bestD = d;
        best = k;
      }
    }
    if (bestD > t2) {
      SplitMin = std::min(SplitMin, bestD);
      marked[best] = true;
      ranges.emplace_back(a, best);
      ranges.emplace_back(best, b);
    }
  }

  TIEArrayOfTPoint result;
  result.reserve(m);
  for (size_t k = 0; k < m; ++k)
    if (marked[k]) result.push_back(q[k]);
  return result;
}

}  // namespace

void SimplifyPolylineToCount(int32_t MaxPoints, TIEArrayOfTPoint& Points) {
  if (Points.size() <= 2) return;
  const size_t target = static_cast<size_t>(std::max(MaxPoints, 2));
  constexpr double kStep = 0.1;
  double t = kStep;
  do {
    double radialMin, splitMin;
    TIEArrayOfTPoint next = SimplificationPass(Points, t, radialMin, splitMin);
    const bool unchanged = next.size() == Points.size();  // a pass only drops points
    Points = std::move(next);
    t += kStep;
    if (unchanged && Points.size() > target) {
      // Passes that would change nothing are skipped; the tolerance still
      // grows by the same additions. Points spread over billions of units
      // would need billions of those, so a long way is crossed in one
      // multiplication that stops well short of where a pass next acts.
      const double limit = std::min(radialMin, splitMin);
      const double steps = (std::sqrt(limit) - t) / kStep;
      if (steps > 1e6) t += std::floor(steps - 1000) * kStep;
      while (t * t <= radialMin && t * t < splitMin) t += kStep;
    }
  } while (Points.size() > target);
}
