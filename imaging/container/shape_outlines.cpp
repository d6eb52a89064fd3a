// The outline engine: the builder primitives, the parametric families
// (ellipse arcs, regular polygons, stars, explosions, rounded rectangles,
// frames, the ring and the radial family of cogs, flowers, suns and rays),
// the dispatch from shape to builder with each shape's own orientation, and
// the placement of the unit outline on the box.
#include "imaging/container/shape_outlines.h"

#include "imaging/pixel/geometry.h"
#include "imaging/pixel/polygons.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- Primitives ----------------------------------------------------------------

TIEShapeBuilder::TIEShapeBuilder(int32_t Length, double AKx, double AKy, int32_t AQuality)
    : Kx(AKx), Ky(AKy), Quality(std::max(1, AQuality)) {
  Points.reserve(size_t(std::max(0, Length)));
}

int32_t TIEShapeBuilder::Steps(int32_t Base, int32_t Minimum) const { return std::max(Minimum, Base / Quality); }

void AppendShapePoint(TIEShapeBuilder& B, double X, double Y) {
  B.Points.push_back({X, Y});
  ++B.Count;
}

void AppendShapeMarkerClosed(TIEShapeBuilder& B) { AppendShapePoint(B, kShapeMarkerClosed, kShapeMarkerClosed); }

void AppendShapeArc(TIEShapeBuilder& B, double Start, double Sweep, double W, double H, int32_t Steps) {
  if (Sweep == 0 || Sweep > 360 || Sweep < -360) throw EIEException("Unexpected SweepAngle");
  const TDPoint last = B.Points.empty() ? TDPoint{0, 0} : B.Points.back();
  const double rad = std::numbers::pi / 180;
  const TDPoint centre{last.X - (W / 2) * std::cos(Start * rad), last.Y + (H / 2) * std::sin(Start * rad)};
  for (int32_t k = 1; k <= Steps; ++k) {
    const TDPoint p = DPointOnEllipse(centre, W / 2, H / 2, Start + k * Sweep / Steps);
    AppendShapePoint(B, p.X, p.Y);
  }
}

void AppendShapeCurve(TIEShapeBuilder& B, double K, double X, double Y, int32_t Steps) {
  const TDPoint last = B.Points.empty() ? TDPoint{0, 0} : B.Points.back();
  double start = 0, sweep = 0, r = 0;
  GetCurveArc(last, {X, Y}, K, start, sweep, r);
  if (r > 0) AppendShapeArc(B, start, sweep, 2 * r, 2 * r, Steps);
}

void CheckShapePointCount(int32_t Appended, int32_t Length) {
  if (Appended != Length)
    throw EIEException(String("Unexpected point count (%1<>%2)").arg(Appended).arg(Length));
}

TIEDPointArray PointTableShapePoints(const TDPoint* Table, int32_t N) {
  return TIEDPointArray(Table, Table + std::max(0, N));
}

TIEDPointArray CurveTableShapePoints(const TIEShapeCurveEntry* Table, int32_t Entries, int32_t PlainCount,
                                     int32_t CurveCount, int32_t Span, int32_t Quality) {
  TIEShapeBuilder b(0, 1, 1, Quality);
  const int32_t steps = b.Steps(Span, 3);
  const int32_t length = PlainCount + CurveCount * steps;
  b.Points.reserve(size_t(std::max(0, length)));
  for (int32_t i = 0; i < Entries; ++i) {
    const TIEShapeCurveEntry& e = Table[i];
    if (e.K == 0)
      AppendShapePoint(b, e.X, e.Y);
    else
      AppendShapeCurve(b, e.K, e.X, e.Y, steps);
  }
  CheckShapePointCount(b.Count, length);
  return std::move(b.Points);
}

int32_t SnapShapeCount(int32_t N) {
  if (N < 2 || N > 30) return 12;
  for (const int32_t d : {3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30})
    if (N <= d) return d;
  return 30;
}

// ---- Parametric families ---------------------------------------------------------

namespace {

// An arc of A degrees clockwise from the top of the unit ellipse (a negative
// A runs counter-clockwise), closed through the centre unless it is whole.
TIEDPointArray EllipseArc(int32_t A, int32_t Q) {
  if (A == 0) A = 45;
  if (A > 360) A = 360;
  // The step count follows the size of the sweep in either direction, so a
  // long counter-clockwise segment is as smooth as a clockwise one.
  const int32_t magnitude = A < 0 ? (A < -360 ? 361 : -A) : A;
  TIEShapeBuilder b(0, 1, 1, Q);
  const int32_t steps = b.Steps(magnitude, 2);
  const int32_t length = A >= 360 ? steps + 1 : steps + 2;
  b.Points.reserve(size_t(length));
  AppendShapePoint(b, 0.5, 0);
  AppendShapeArc(b, 90, -A, 1, 1, steps);
  if (A < 360) AppendShapePoint(b, 0.5, 0.5);
  CheckShapePointCount(b.Count, length);
  return std::move(b.Points);
}

constexpr double kJitter[30] = {0.82, 0.74, 0.62, 0.99, 0.52, 0.43, 0.99, 0.46, 0.98, 0.7,
                                0.56, 0.76, 0.95, 0.59, 0.35, 0.98, 0.84, 0.44, 0.72, 0.79,
                                0.17, 0.96, 0.07, 0.84, 0.35, 0.58, 0.39, 0.55, 0.27, 0.62};

enum class Regular { Polygon, Star, Explosion };

TIEDPointArray RegularShapePoints(Regular Kind, int32_t N) {
  if (N <= 3) N = Kind == Regular::Explosion ? 12 : 10;
  if (N > 50) N = 50;
  const double step = 360.0 / N, rx = 0.5, ry = 0.5;
  const int32_t length = Kind == Regular::Polygon ? N : (Kind == Regular::Star ? 2 * N : 2 * N + 1);
  TIEShapeBuilder b(length);
  for (int32_t i = 0; i < length; ++i) {
    double px = rx, py = ry, angle = 90 + i * step;
    if (Kind != Regular::Polygon) {
      angle = 270 + i * step / 2;
      if (i % 2 == 0) {
        px = rx / 2;
        py = ry / 2;
      } else if (Kind == Regular::Explosion) {
        const double j = kJitter[i % 30];
        if (i % 4 == 3) {
          px = rx - j * rx / 20;
          py = ry - j * ry / 20;
        } else {
          px = rx / 2 + 0.7 * rx / 2 - j * rx / 10;
          py = ry / 2 + 0.7 * ry / 2 - j * ry / 10;
        }
      }
    }
    const TDPoint p = DPointOnEllipse({rx, ry}, px, py, angle);
    AppendShapePoint(b, p.X, p.Y);
  }
  CheckShapePointCount(b.Count, length);
  return std::move(b.Points);
}

TIEDPointArray RoundRect(double kx, double ky, int32_t Q) {
  const double a = 0.1 * kx, b = 0.1 * ky;
  TIEShapeBuilder o(0, kx, ky, Q);
  const int32_t s = o.Steps(90, 1);
  const int32_t length = 4 * s + 5;
  o.Points.reserve(size_t(length));
  AppendShapePoint(o, a / 2, 0);
  AppendShapePoint(o, 1 - a / 2, 0);
  AppendShapeArc(o, 90, -90, a, b, s);
  AppendShapePoint(o, 1, 1 - b / 2);
  AppendShapeArc(o, 0, -90, a, b, s);
  AppendShapePoint(o, a / 2, 1);
  AppendShapeArc(o, -90, -90, a, b, s);
  AppendShapePoint(o, 0, b / 2);
  AppendShapeArc(o, -180, -90, a, b, s);
  CheckShapePointCount(o.Count, length);
  return std::move(o.Points);
}

// One self-overlapping polygon over the band between the outer and the inner
// rectangle, empty inside under either fill rule.
TIEDPointArray Frame(double t, double kx, double ky) {
  const double a = t * kx, b = t * ky;
  return {{0, 0}, {1, 0},     {1 - a, b},     {1 - a, 1 - b}, {1, 1}, {0, 1}, {a, 1 - b},     {a, b},
          {0, 0}, {0, 1},     {a, 1 - b},     {1 - a, 1 - b}, {1, 1}, {1, 0}, {1 - a, b},     {a, b}};
}

TIEDPointArray Ring(double kx, double ky, int32_t Q) {
  const double a = 0.125 * kx, b = 0.125 * ky;
  TIEShapeBuilder o(0, kx, ky, Q);
  const int32_t s = std::max(3, o.Steps(90, 1));
  const int32_t length = 8 * (s + 1);
  o.Points.reserve(size_t(length));
  const double iw = 1 - 2 * a, ih = 1 - 2 * b;
  AppendShapePoint(o, 0.5, 0);
  AppendShapeArc(o, 90, -90, 1, 1, s);
  AppendShapePoint(o, 1 - a, 0.5);
  AppendShapeArc(o, 0, -90, iw, ih, s);
  AppendShapePoint(o, 0.5, 1);
  AppendShapeArc(o, 270, -90, 1, 1, s);
  AppendShapePoint(o, a, 0.5);
  AppendShapeArc(o, 180, -90, iw, ih, s);
  AppendShapePoint(o, 0.5, 0);
  AppendShapeArc(o, 90, 90, 1, 1, s);
  AppendShapePoint(o, a, 0.5);
  AppendShapeArc(o, 180, 90, iw, ih, s);
  AppendShapePoint(o, 0.5, 1);
  AppendShapeArc(o, 270, 90, 1, 1, s);
  AppendShapePoint(o, 1 - a, 0.5);
  AppendShapeArc(o, 0, 90, iw, ih, s);
  CheckShapePointCount(o.Count, length);
  return std::move(o.Points);
}

struct RadialParams {
  double A, B, C, R2;  // R2 0: the same as R1
  bool Radial, Curved;
};

// Teeth spaced evenly about the centre, each C degrees wide where it leaves
// the inner circle of radius B, with gaps of A degrees between them.
TIEDPointArray RadialShapePoints(const RadialParams& P, double kx, double ky, int32_t Q) {
  constexpr double R1 = 0.5;
  const double R2 = P.R2 == 0 ? R1 : P.R2;
  const int32_t toothAngle = int32_t(std::trunc(P.C + P.A));
  const int32_t n = toothAngle > 0 ? 360 / toothAngle : 0;
  TIEShapeBuilder b(0, kx, ky, Q);
  const int32_t m = P.Curved ? b.Steps(180, 2) : 1;
  const int32_t u = std::max(2, int32_t(std::nearbyint(P.A)) / b.Quality);
  const int32_t length = n * (2 + u + m) + (P.Curved ? 1 : 0);
  b.Points.reserve(size_t(std::max(0, length)));
  const TDPoint centre{0.5, 0.5};
  const double S = P.Curved ? -P.A / 2 : P.C / 2;
  double v = S;
  int32_t phase = 1;
  // Two steps per tooth: counting them keeps rounding in v from adding or
  // dropping a step at the end of the turn.
  for (int32_t i = 0; i < 2 * n; ++i) {
    const TDPoint pin = DPointOnEllipse(centre, P.B * kx, P.B * ky, v);
    const double R = ((phase == 2 || phase == 3) && v < 360 - P.C / 2) ? R2 : R1;
    TDPoint pout;
    if (P.Radial) {
      pout = DPointOnEllipse(centre, R * kx, R * ky, v);
    } else {
      const double w = (phase == 0 || phase == 2) ? v + P.C / 2 : v - P.C / 2;
      pout = DPointOnEllipse(pin, (R - P.B) * kx, (R - P.B) * ky, w);
    }
    if (phase == 1 || phase == 3) {
      if (P.Curved && b.Count > 0)
        AppendShapeCurve(b, 1, pout.X, pout.Y, m);
      else
        AppendShapePoint(b, pout.X, pout.Y);
      AppendShapePoint(b, pin.X, pin.Y);
      v += P.A;
    } else {
      AppendShapeArc(b, v - P.A, P.A, 2 * P.B * kx, 2 * P.B * ky, u);
      AppendShapePoint(b, pout.X, pout.Y);
      v += P.C;
    }
    phase = phase == 3 ? 0 : phase + 1;
  }
  if (P.Curved && !b.Points.empty()) {
    const TDPoint first = b.Points.front();
    AppendShapeCurve(b, 1, first.X, first.Y, m);
  }
  CheckShapePointCount(b.Count, length);
  return std::move(b.Points);
}

bool RadialParamsOf(TIEShape Shape, int32_t ShapeModifier, RadialParams& P) {
  const double N = SnapShapeCount(ShapeModifier);
  switch (Shape) {
    case iesCandy: P = {140, 0.25, 40, 0, true, false}; return true;
    case iesSun: P = {11, 0.3, 4, 0.425, false, false}; return true;
    case iesBrooch: P = {140, 0.4, 40, 0, false, false}; return true;
    case iesCog: P = {20, 0.375, 25, 0, false, false}; return true;
    case iesCog2: P = {9, 0.4, 15, 0, false, true}; return true;
    case iesCustomCog: P = {180 / N, 0.375, 180 / N, 0, false, false}; return true;
    case iesAsterisk: P = {5, 0.05, 40, 0.45, false, false}; return true;
    case iesCustomAsterisk: P = {5, 0.05, 360 / N - 5, 0, false, false}; return true;
    case iesClover: P = {5, 0.05, 85, 0, true, true}; return true;
    case iesFlower: P = {5, 0.05, 67, 0, true, true}; return true;
    case iesFlower2: P = {1, 0.5, 59, 0.5, true, true}; return true;
    case iesCustomFlower: P = {1, 0.5, 360 / N - 1, 0.5, true, true}; return true;
    case iesRadiance: P = {5, 0.05, 19, 0, true, true}; return true;
    case iesCustomRadiance: P = {5, 0.05, 360 / N - 5, 0, true, true}; return true;
    case iesCustomRadiance2: P = {5, 0.05, 360 / N - 5, 0.45, true, true}; return true;
    case iesSplat: P = {1, 0.42, 29, 0.42, true, true}; return true;
    default: return false;
  }
}

// ---- Dispatch ------------------------------------------------------------------

struct Orientation {
  bool MirrorX = false, MirrorY = false, Swap = false;
};

// The four straight directions over an outline that points up.
Orientation AsArrows(int32_t Index) {  // 0 left, 1 right, 2 up, 3 down
  switch (Index) {
    case 0: return {false, false, true};
    case 1: return {false, true, true};
    case 3: return {false, true, false};
    default: return {};
  }
}
// The four diagonal directions over an outline that points to the top left.
Orientation AsDiagonals(int32_t Index) {  // 0 NW, 1 NE, 2 SW, 3 SE
  switch (Index) {
    case 1: return {true, false, false};
    case 2: return {false, true, false};
    case 3: return {true, true, false};
    default: return {};
  }
}

Orientation OwnOrientation(TIEShape Shape) {
  switch (Shape) {
    case iesArrowLeft: case iesArrowRight: case iesArrowUp: case iesArrowDown: return AsArrows(Shape - iesArrowLeft);
    case iesArrowLeftRight: return {false, false, true};
    case iesArrowNW: case iesArrowNE: case iesArrowSW: case iesArrowSE: return AsDiagonals(Shape - iesArrowNW);
    case iesFatArrowLeft: case iesFatArrowRight: case iesFatArrowUp: case iesFatArrowDown:
      return AsArrows(Shape - iesFatArrowLeft);
    case iesShootingArrowNW: case iesShootingArrowNE: case iesShootingArrowSW: case iesShootingArrowSE:
      return AsDiagonals(Shape - iesShootingArrowNW);
    case iesLightningRight: case iesThoughtBubbleRight: case iesPinRight: case iesHandPointLeft:
    case iesMagnifyingGlass: case iesZoomIn: case iesZoomOut:
      return {true, false, false};
    case iesSmile: return {false, false, true};
    case iesSpeechBubbleRightInShort: case iesSpeechBubbleRightOutShort: case iesSpeechBubbleRightInLong:
    case iesSpeechBubbleRightOutLong:
      return {true, false, false};
    case iesMarker: return {false, true, false};
    case iesTagLeft: case iesTagRight: case iesTagUp: case iesTagDown: return AsArrows(Shape - iesTagLeft);
    case iesTag2Right: return {true, false, false};
    case iesTag2Up: return {false, false, true};
    case iesTag2Down: return {true, false, true};
    case iesChevronLeft: case iesChevronRight: case iesChevronUp: case iesChevronDown:
      return AsArrows(Shape - iesChevronLeft);
    case iesSimpleArrowLeft: case iesSimpleArrowRight: case iesSimpleArrowUp: case iesSimpleArrowDown:
      return AsArrows(Shape - iesSimpleArrowLeft);
    case iesSimpleArrowNW: case iesSimpleArrowNE: case iesSimpleArrowSW: case iesSimpleArrowSE:
      return AsDiagonals(Shape - iesSimpleArrowNW);
    default: return {};
  }
}

TIEDPointArray UnitOutline(TIEShape Shape, int32_t ShapeModifier, double kx, double ky, int32_t Q) {
  RadialParams radial{};
  if (RadialParamsOf(Shape, ShapeModifier, radial)) return RadialShapePoints(radial, kx, ky, Q);
  switch (Shape) {
    case iesEllipse: return EllipseArc(360, Q);
    case iesHalfEllipse: return EllipseArc(180, Q);
    case iesQuarterEllipse: return EllipseArc(90, Q);
    case iesEllipseSegment: return EllipseArc(ShapeModifier, Q);
    case iesRoundRect: return RoundRect(kx, ky, Q);
    case iesPentagon: return RegularShapePoints(Regular::Polygon, 5);
    case iesHexagon: return RegularShapePoints(Regular::Polygon, 6);
    case iesHeptagon: return RegularShapePoints(Regular::Polygon, 7);
    case iesOctagon: return RegularShapePoints(Regular::Polygon, 8);
    case iesCustomShape: return RegularShapePoints(Regular::Polygon, ShapeModifier);
    case iesCustomStar: return RegularShapePoints(Regular::Star, ShapeModifier);
    case iesCustomExplosion: return RegularShapePoints(Regular::Explosion, ShapeModifier);
    case iesFrame: return Frame(0.0625, kx, ky);
    case iesNarrowFrame: return Frame(0.03125, kx, ky);
    case iesFatFrame: return Frame(0.125, kx, ky);
    case iesCircularFrame: return Ring(kx, ky, Q);
    default: return ShapeCatalogueOutline(Shape, kx, ky, Q);
  }
}

// A name plate coordinate written negative keeps a fixed distance from an
// edge, in units of the shorter side: below -0.5 from the far edge, else
// from the near one.
double EdgeAnchored(double v, double Along, double Across) {
  if (v >= 0) return v;
  if (Along > Across && Along != 0) {
    const double ratio = Across / Along;
    return v < -0.5 ? 1 - (1 - std::fabs(v)) * ratio : std::fabs(v) * ratio;
  }
  return std::fabs(v);
}

}  // namespace

void GetShapePoints(TIEDPointArray& Points, int32_t& PointCount, TIEShape Shape, int32_t X, int32_t Y, int32_t Width,
                    int32_t Height, int32_t Angle, bool KeepAspect, int32_t ShapeModifier, double AspectRatio) {
  if (int32_t(Shape) < 0 || int32_t(Shape) >= kShapeCount)
    throw EIEException(String("Unexpected Shape:%1").arg(int32_t(Shape)));

  Angle %= 360;
  if (Angle < 0) Angle += 360;

  Orientation flags;
  flags.MirrorX = Angle == 180 || Angle == 270;
  flags.MirrorY = Angle == 90 || Angle == 180;
  flags.Swap = Angle == 90 || Angle == 270;

  // An empty box has no proportions of its own: its curves stay round.
  double ratio = AspectRatio;
  if (ratio == 1.0) ratio = (Width > 0 && Height > 0) ? double(Width) / double(Height) : 1.0;
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1.0;
  const double kx = ratio > 1 ? 1 / ratio : 1;
  const double ky = ratio > 1 ? 1 : ratio;

  const int32_t quality = std::max(1, IEGetGlobalSettings()->LayerCurveQuality());
  TIEDPointArray unit = UnitOutline(Shape, ShapeModifier, kx, ky, quality);
  const Orientation own = OwnOrientation(Shape);
  flags.MirrorX ^= own.MirrorX;
  flags.MirrorY ^= own.MirrorY;
  flags.Swap ^= own.Swap;

  // The bolt keeps a square box, centred horizontally (in 64 bits: the box
  // is the caller's and may span the whole integer range).
  double left = X;
  int64_t width = Width;
  if ((Shape == iesLightningLeft || Shape == iesLightningRight) && Width > Height) {
    left += double((int64_t(Width) - Height) / 2);
    width = Height;
  }
  const double w1 = double(width) - 1, h1 = double(Height) - 1;

  for (TDPoint& p : unit) {
    if (IsDPointSeparator(p)) {
      if (!(p.X == kShapeMarkerClosed && p.Y == kShapeMarkerClosed)) p = {kShapeMarkerMoveTo, kShapeMarkerMoveTo};
      continue;
    }
    if (Shape == iesNamePlate) {
      if (w1 > h1) p.X = EdgeAnchored(p.X, w1, h1);
      else if (p.X < 0) p.X = std::fabs(p.X);
      if (h1 > w1) p.Y = EdgeAnchored(p.Y, h1, w1);
      else if (p.Y < 0) p.Y = std::fabs(p.Y);
    }
    if (flags.MirrorX) p.X = 1 - p.X;
    if (flags.MirrorY) p.Y = 1 - p.Y;
    if (flags.Swap) std::swap(p.X, p.Y);
  }

  const int32_t count = int32_t(unit.size());
  const bool turned = Angle % 90 != 0;
  if (turned) RotateDPoints(unit, count - 1, -Angle, left + w1 / 2, Y + h1 / 2);
  ScaleDPointsToRect(unit, count, left, Y, left + w1, Y + h1, turned && KeepAspect);

  Points = std::move(unit);
  PointCount = count;
}
