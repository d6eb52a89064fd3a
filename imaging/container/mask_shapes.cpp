// Shape outlines for selection masks: each shape is built in a unit square
// (x to the right, y downwards), oriented by quarter turns through mirror and
// swap flags, turned for other angles, and its bounds stretched onto the box.
#include "imaging/container/mask_shapes.h"

#include "imaging/pixel/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Curve quality: a base angle divided by it gives a step count.
constexpr int32_t kCurveQuality = 4;

// ---- Preferred ratios --------------------------------------------------------

double PreferredRatio(int32_t s) {
  switch (s) {
    case iesMale: return 0.375;
    case iesFemale: case iesBalloon: return 0.45;
    case iesHalfEllipse: case iesMoon: case iesTag2Up: case iesTag2Down: case iesChevronLeft:
    case iesChevronRight: return 0.5;
    case iesMarker: case iesRainDrop: return 2.0 / 3.0;
    case iesFlag: return 0.8;
    case iesMagnifyingGlass: case iesZoomIn: case iesZoomOut: case iesPan: return 0.85;
    case iesPineTree: return 0.9;
    case iesGladiator: return 20.0 / 21.0;
    case iesDoubleHeart: case iesBrooch: return 1.25;
    case iesCrown: case iesEnvelope: return 5.0 / 3.0;
    case iesSmile: case iesRainbow: case iesCandy: case iesHandPointLeft: case iesHandPointRight:
    case iesTag2Left: case iesTag2Right: case iesChevronUp: case iesChevronDown: return 2.0;
    // The shapes that stretch freely to any box.
    case iesEllipse: case iesRectangle: case iesRoundRect: case iesTriangle: case iesCorner: case iesDiamond:
    case iesArrowLeft: case iesArrowRight: case iesArrowUp: case iesArrowDown: case iesArrowLeftRight:
    case iesArrowUpDown: case iesFatArrowLeft: case iesFatArrowRight: case iesFatArrowUp: case iesFatArrowDown:
    case iesExplosion: case iesCustomExplosion: case iesCloud: case iesSpeechBubbleLeftInShort:
    case iesSpeechBubbleLeftOutShort: case iesSpeechBubbleRightInShort: case iesSpeechBubbleRightOutShort:
    case iesSpeechBubbleLeftInLong: case iesSpeechBubbleLeftOutLong: case iesSpeechBubbleRightInLong:
    case iesSpeechBubbleRightOutLong: case iesThoughtBubbleLeft: case iesThoughtBubbleRight: case iesShield:
    case iesNamePlate: case iesFrame: case iesNarrowFrame: case iesFatFrame: case iesCircularFrame: case iesBanner:
    case iesSplat: case iesTagLeft: case iesTagRight: case iesTagUp: case iesTagDown: return 0;
    default: return (s >= 0 && s < kShapeCount) ? 1.0 : 0;
  }
}

// ---- Unit outlines -------------------------------------------------------------

using Outline = std::vector<TDPoint>;

struct Table {
  int32_t Count;
  const TDPoint* Points;
};

constexpr TDPoint kRectangle[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
constexpr TDPoint kTriangle[] = {{0.5, 0}, {1, 1}, {0, 1}, {0.5, 0}};
constexpr TDPoint kCorner[] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
constexpr TDPoint kDiamond[] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0}};
constexpr TDPoint kStar5[] = {{0.5, 0},   {0.62, 0.38}, {1, 0.38},    {0.7, 0.62}, {0.81, 1},  {0.5, 0.77},
                              {0.19, 1},  {0.31, 0.62}, {0, 0.38},    {0.39, 0.38}, {0.5, 0}};
constexpr TDPoint kStar6[] = {{0.5, 0},    {0.625, 0.25}, {0.9, 0.25}, {0.75, 0.5},   {0.9, 0.75},
                              {0.625, 0.75}, {0.5, 1},    {0.375, 0.75}, {0.1, 0.75}, {0.25, 0.5},
                              {0.1, 0.25},  {0.375, 0.25}, {0.5, 0}};
constexpr TDPoint kArrow[] = {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}};
constexpr TDPoint kDoubleArrow[] = {{0.5, 0},    {0, 0.3}, {0.33, 0.3}, {0.33, 0.7},  {0, 0.7},
                                    {0.5, 1},    {1, 0.7}, {0.67, 0.7}, {0.67, 0.3}, {1, 0.3}};
constexpr TDPoint kDiagonalArrow[] = {{0, 0}, {0.4, 0}, {0.3, 0.1}, {1, 0.8}, {0.8, 1}, {0.1, 0.3}, {0, 0.4}, {0, 0}};
constexpr TDPoint kFatArrow[] = {{0.16, 1}, {0.16, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.84, 0.4}, {0.84, 1}};
constexpr TDPoint kShootingArrow[] = {
    {0.85, 1},    {0.8, 0.95},   {0.8, 0.85},   {0.775, 0.825}, {0.775, 0.925}, {0.725, 0.875}, {0.725, 0.775},
    {0.7, 0.75},  {0.7, 0.85},   {0.65, 0.8},   {0.65, 0.7},    {0.15, 0.2},    {0.15, 0.3},    {0, 0.15},
    {0, 0},       {0.15, 0},     {0.3, 0.15},   {0.2, 0.15},    {0.7, 0.65},    {0.8, 0.65},    {0.85, 0.7},
    {0.75, 0.7},  {0.775, 0.725}, {0.875, 0.725}, {0.925, 0.775}, {0.825, 0.775}, {0.85, 0.8},  {0.95, 0.8},
    {1, 0.85},    {0.85, 0.85},  {0.85, 1}};
constexpr TDPoint kLightning[] = {{1, 0.19},    {0.61, 0.01}, {0.41, 0.29}, {0.49, 0.31}, {0.23, 0.55}, {0.33, 0.6},
                                  {0, 1},       {0.51, 0.69}, {0.46, 0.65}, {0.78, 0.45}, {0.66, 0.39}, {1, 0.19}};
constexpr TDPoint kExplosion[] = {{0.33, 0},    {0.5, 0.26},  {0.62, 0.11}, {0.67, 0.28}, {0.99, 0.1},
                                  {0.78, 0.35}, {1, 0.39},    {0.84, 0.54}, {0.99, 0.66}, {0.75, 0.64},
                                  {0.78, 0.81}, {0.65, 0.71}, {0.61, 1},    {0.51, 0.69}, {0.38, 0.89},
                                  {0.35, 0.66}, {0.17, 0.83}, {0.22, 0.59}, {0, 0.61},    {0.19, 0.48},
                                  {0.04, 0.37}, {0.22, 0.34}, {0.16, 0.2},  {0.35, 0.25}, {0.33, 0.01}};
constexpr TDPoint kCross[] = {{0.33, 0},    {0.67, 0},    {0.67, 0.33}, {1, 0.33}, {1, 0.67},
                              {0.67, 0.67}, {0.67, 1},    {0.33, 1},    {0.33, 0.67}, {0, 0.67},
                              {0, 0.33},    {0.33, 0.33}, {0.33, 0}};
constexpr TDPoint kShield[] = {{0, 0},       {0.25, 0.125}, {0.5, 0},   {0.75, 0.125}, {1, 0},     {0.875, 0.25},
                               {1, 0.5},     {0.875, 0.75}, {1, 1},     {0.75, 0.875}, {0.5, 1},   {0.25, 0.875},
                               {0, 1},       {0.125, 0.75}, {0, 0.5},   {0.125, 0.25}};
constexpr TDPoint kBadge[] = {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}, {0.25, 0}};
constexpr TDPoint kEnvelope[] = {{0, 0},   {0, 1},      {1, 1}, {1, 0},     {0, 0},
                                 {0.5, 0.6}, {1, 0}, {1, 0.005}, {0.5, 0.605}, {0, 0.005}};
constexpr TDPoint kTag[] = {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}, {0.5, 0}};
constexpr TDPoint kChevron[] = {{0.5, 0}, {1, 0.77617}, {0.900115, 1}, {0.5, 0.402091}, {0.099885, 1}, {0, 0.77617}};
constexpr TDPoint kSimpleArrow[] = {{0.5, 0},      {1, 0.5},     {0.787836, 0.712164}, {0.65, 0.5742},
                                    {0.65, 1},     {0.35, 1},    {0.35, 0.5742},       {0.212164, 0.712164},
                                    {0, 0.5}};
constexpr TDPoint kSimpleDiagonalArrow[] = {{0, 0},        {1, 0},   {1, 0.3}, {0.512164, 0.3}, {1, 0.787836},
                                            {0.787836, 1}, {0.3, 0.512164}, {0.3, 1}, {0, 1}};

template <size_t N>
Outline FromTable(const TDPoint (&t)[N]) {
  return Outline(t, t + N);
}

// Continues the outline along an ellipse of W x H whose point at angle Start
// is the last point appended; the arc's end is appended, its start not again.
void AppendArc(Outline& o, double Start, double Sweep, double W, double H, int32_t Steps) {
  const double rad = std::numbers::pi / 180;
  const TDPoint last = o.back();
  const double cx = last.X - (W / 2) * std::cos(Start * rad);
  const double cy = last.Y + (H / 2) * std::sin(Start * rad);
  for (int32_t k = 1; k <= Steps; ++k) {
    const double t = (Start + k * Sweep / Steps) * rad;
    o.push_back({cx + (W / 2) * std::cos(t), cy - (H / 2) * std::sin(t)});
  }
}

// An arc of A degrees clockwise from the top of the unit ellipse, closed
// through the centre unless it is the whole ellipse.
Outline EllipseArc(int32_t A) {
  if (A == 0) A = 45;
  if (A > 360) A = 360;
  if (A < -360) throw EIEException("Unexpected SweepAngle");
  const int32_t steps = std::max(2, A / kCurveQuality);
  Outline o{{0.5, 0}};
  AppendArc(o, 90, -A, 1, 1, steps);
  if (A < 360) o.push_back({0.5, 0.5});
  return o;
}

Outline RoundRect(double kx, double ky) {
  const double a = 0.1 * kx, b = 0.1 * ky;
  const int32_t s = std::max(1, 90 / kCurveQuality);
  Outline o{{a / 2, 0}, {1 - a / 2, 0}};
  AppendArc(o, 90, -90, a, b, s);
  o.push_back({1, 1 - b / 2});
  AppendArc(o, 0, -90, a, b, s);
  o.push_back({a / 2, 1});
  AppendArc(o, -90, -90, a, b, s);
  o.push_back({0, b / 2});
  AppendArc(o, -180, -90, a, b, s);
  return o;
}

constexpr double kJitter[30] = {0.82, 0.74, 0.62, 0.99, 0.52, 0.43, 0.99, 0.46, 0.98, 0.7,
                                0.56, 0.76, 0.95, 0.59, 0.35, 0.98, 0.84, 0.44, 0.72, 0.79,
                                0.17, 0.96, 0.07, 0.84, 0.35, 0.58, 0.39, 0.55, 0.27, 0.62};

enum class Regular { Polygon, Star, Explosion };

// Regular polygon, star and explosion of N about the centre of the unit square.
Outline RegularShape(Regular Kind, int32_t N) {
  if (N <= 3) N = Kind == Regular::Explosion ? 12 : 10;
  if (N > 50) N = 50;
  const double step = 360.0 / N, rx = 0.5, ry = 0.5, rad = std::numbers::pi / 180;
  const int32_t count = Kind == Regular::Polygon ? N : (Kind == Regular::Star ? 2 * N : 2 * N + 1);
  Outline o;
  o.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    double px, py, angle;
    if (Kind == Regular::Polygon) {
      px = rx;
      py = ry;
      angle = 90 + i * step;
    } else {
      angle = 270 + i * step / 2;
      if (i % 2 == 0) {
        px = rx / 2;
        py = ry / 2;
      } else if (Kind == Regular::Star) {
        px = rx;
        py = ry;
      } else {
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
    o.push_back({rx + px * std::cos(angle * rad), ry - py * std::sin(angle * rad)});
  }
  return o;
}

Outline Frame(double t, double kx, double ky) {
  const double a = t * kx, b = t * ky;
  return {{0, 0},         {1, 0},     {1 - a, b}, {1 - a, 1 - b}, {1, 1},     {0, 1},         {a, 1 - b}, {a, b},
          {0, 0},         {0, 1},     {a, 1 - b}, {1 - a, 1 - b}, {1, 1},     {1, 0},         {1 - a, b}, {a, b}};
}

Outline Ring(double kx, double ky) {
  const double a = 0.125 * kx, b = 0.125 * ky;
  const int32_t s = std::max(3, std::max(1, 90 / kCurveQuality));
  Outline o{{0.5, 0}};
  AppendArc(o, 90, -90, 1, 1, s);
  o.push_back({1 - a, 0.5});
  AppendArc(o, 0, -90, 1 - 2 * a, 1 - 2 * b, s);
  o.push_back({0.5, 1});
  AppendArc(o, 270, -90, 1, 1, s);
  o.push_back({a, 0.5});
  AppendArc(o, 180, -90, 1 - 2 * a, 1 - 2 * b, s);
  o.push_back({0.5, 0});
  AppendArc(o, 90, 90, 1, 1, s);
  o.push_back({a, 0.5});
  AppendArc(o, 180, 90, 1 - 2 * a, 1 - 2 * b, s);
  o.push_back({0.5, 1});
  AppendArc(o, 270, 90, 1, 1, s);
  o.push_back({1 - a, 0.5});
  AppendArc(o, 0, 90, 1 - 2 * a, 1 - 2 * b, s);
  return o;
}

struct Orientation {
  bool MirrorX = false, MirrorY = false, Swap = false;
};

// The four straight arrow directions over a table that points up.
Orientation AsArrows(int32_t Index) {  // 0 left, 1 right, 2 up, 3 down
  switch (Index) {
    case 0: return {false, false, true};
    case 1: return {false, true, true};
    case 3: return {false, true, false};
    default: return {};
  }
}
// The four diagonal directions over a table that points to the top left.
Orientation AsDiagonals(int32_t Index) {  // 0 NW, 1 NE, 2 SW, 3 SE
  switch (Index) {
    case 1: return {true, false, false};
    case 2: return {false, true, false};
    case 3: return {true, true, false};
    default: return {};
  }
}

// The unit outline of Shape and its own orientation; false when no outline
// is built here.
bool UnitOutline(TIEShape Shape, int32_t ShapeModifier, double kx, double ky, Outline& o, Orientation& own) {
  switch (Shape) {
    case iesHalfEllipse: o = EllipseArc(180); return true;
    case iesQuarterEllipse: o = EllipseArc(90); return true;
    case iesEllipseSegment: o = EllipseArc(ShapeModifier); return true;
    case iesRectangle: o = FromTable(kRectangle); return true;
    case iesTriangle: o = FromTable(kTriangle); return true;
    case iesCorner: o = FromTable(kCorner); return true;
    case iesDiamond: o = FromTable(kDiamond); return true;
    case iesRoundRect: o = RoundRect(kx, ky); return true;
    case iesPentagon: o = RegularShape(Regular::Polygon, 5); return true;
    case iesHexagon: o = RegularShape(Regular::Polygon, 6); return true;
    case iesHeptagon: o = RegularShape(Regular::Polygon, 7); return true;
    case iesOctagon: o = RegularShape(Regular::Polygon, 8); return true;
    case iesCustomShape: o = RegularShape(Regular::Polygon, ShapeModifier); return true;
    case iesStar5: o = FromTable(kStar5); return true;
    case iesStar6: o = FromTable(kStar6); return true;
    case iesCustomStar: o = RegularShape(Regular::Star, ShapeModifier); return true;
    case iesArrowLeft: case iesArrowRight: case iesArrowUp: case iesArrowDown:
      o = FromTable(kArrow);
      own = AsArrows(Shape - iesArrowLeft);
      return true;
    case iesArrowLeftRight: case iesArrowUpDown:
      o = FromTable(kDoubleArrow);
      own.Swap = Shape == iesArrowLeftRight;
      return true;
    case iesArrowNW: case iesArrowNE: case iesArrowSW: case iesArrowSE:
      o = FromTable(kDiagonalArrow);
      own = AsDiagonals(Shape - iesArrowNW);
      return true;
    case iesFatArrowLeft: case iesFatArrowRight: case iesFatArrowUp: case iesFatArrowDown:
      o = FromTable(kFatArrow);
      own = AsArrows(Shape - iesFatArrowLeft);
      return true;
    case iesShootingArrowNW: case iesShootingArrowNE: case iesShootingArrowSW: case iesShootingArrowSE:
      o = FromTable(kShootingArrow);
      own = AsDiagonals(Shape - iesShootingArrowNW);
      return true;
    case iesLightningLeft: case iesLightningRight:
      o = FromTable(kLightning);
      own.MirrorX = Shape == iesLightningRight;
      return true;
    case iesExplosion: o = FromTable(kExplosion); return true;
    case iesCustomExplosion: o = RegularShape(Regular::Explosion, ShapeModifier); return true;
    case iesCross: o = FromTable(kCross); return true;
    case iesShield: o = FromTable(kShield); return true;
    case iesBadge: o = FromTable(kBadge); return true;
    case iesFrame: o = Frame(0.0625, kx, ky); return true;
    case iesNarrowFrame: o = Frame(0.03125, kx, ky); return true;
    case iesFatFrame: o = Frame(0.125, kx, ky); return true;
    case iesCircularFrame: o = Ring(kx, ky); return true;
    case iesEnvelope: o = FromTable(kEnvelope); return true;
    case iesTagLeft: case iesTagRight: case iesTagUp: case iesTagDown:
      o = FromTable(kTag);
      own = AsArrows(Shape - iesTagLeft);
      return true;
    case iesChevronLeft: case iesChevronRight: case iesChevronUp: case iesChevronDown:
      o = FromTable(kChevron);
      own = AsArrows(Shape - iesChevronLeft);
      return true;
    case iesSimpleArrowLeft: case iesSimpleArrowRight: case iesSimpleArrowUp: case iesSimpleArrowDown:
      o = FromTable(kSimpleArrow);
      own = AsArrows(Shape - iesSimpleArrowLeft);
      return true;
    case iesSimpleArrowNW: case iesSimpleArrowNE: case iesSimpleArrowSW: case iesSimpleArrowSE:
      o = FromTable(kSimpleDiagonalArrow);
      own = AsDiagonals(Shape - iesSimpleArrowNW);
      return true;
    default: return false;
  }
}

}  // namespace

double ShapePreferredAspectRatio(TIEShape Shape) { return PreferredRatio(int32_t(Shape)); }

void AdjustRectToShapeAspect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, TIEShape Shape, int32_t Mode,
                             int32_t Angle) {
  const double preferred = ShapePreferredAspectRatio(Shape);
  if (!(Mode == 1 || (Mode == 2 && preferred != 0))) return;
  double r = RotatedAspectRatio(preferred, Angle);
  if (r == 0 || !std::isfinite(r)) r = 1;
  const double w = std::nearbyint(r * 1000);
  const int32_t srcWidth = w > 1e9 ? 1000000000 : int32_t(w);
  FitRectInRectXYWH(srcWidth, 1000, X, Y, Width, Height, true, true, true, true, 0, false);
}

TIEMaskShapeOutline IEMaskShapeOutline(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                       int32_t Angle, int32_t ShapeModifier) {
  if (int32_t(Shape) < 0 || int32_t(Shape) >= kShapeCount)
    throw EIEException(String("Unexpected Shape:%1").arg(int32_t(Shape)));
  TIEMaskShapeOutline result;
  if (Width <= 0 || Height <= 0) return result;

  Angle %= 360;
  if (Angle < 0) Angle += 360;

  // A full ellipse stays the inscribed ellipse whatever the angle, because
  // the bounds of the turned outline are stretched back onto the box.
  if (Shape == iesEllipse) {
    result.IsEllipse = true;
    return result;
  }

  Orientation flags;
  flags.MirrorX = Angle == 180 || Angle == 270;
  flags.MirrorY = Angle == 90 || Angle == 180;
  flags.Swap = Angle == 90 || Angle == 270;

  const double ratio = double(Width) / double(Height);
  const double kx = ratio > 1 ? 1 / ratio : 1;
  const double ky = ratio > 1 ? 1 : ratio;

  Outline unit;
  Orientation own;
  if (!UnitOutline(Shape, ShapeModifier, kx, ky, unit, own)) throw EIEException("Shape outline not available");
  flags.MirrorX ^= own.MirrorX;
  flags.MirrorY ^= own.MirrorY;
  flags.Swap ^= own.Swap;

  // The bolt keeps a square box, centred horizontally.
  double boxX = X, boxW = Width;
  if ((Shape == iesLightningLeft || Shape == iesLightningRight) && Width > Height) {
    boxX = X + double((Width - Height) / 2);
    boxW = Height;
  }

  for (TDPoint& p : unit) {
    if (flags.MirrorX) p.X = 1 - p.X;
    if (flags.MirrorY) p.Y = 1 - p.Y;
    if (flags.Swap) std::swap(p.X, p.Y);
  }

  if (Angle % 90 != 0) {
    // Clockwise on screen, about the unit centre; the stretch below undoes
    // any offset.
    const double t = Angle * std::numbers::pi / 180, c = std::cos(t), s = std::sin(t);
    for (TDPoint& p : unit) {
      const double dx = p.X - 0.5, dy = p.Y - 0.5;
      p = {0.5 + dx * c - dy * s, 0.5 + dx * s + dy * c};
    }
  }

  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  for (const TDPoint& p : unit) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  const double sx = maxX > minX ? boxW / (maxX - minX) : 1;
  const double sy = maxY > minY ? double(Height) / (maxY - minY) : 1;
  result.Points.reserve(unit.size());
  for (const TDPoint& p : unit) result.Points.push_back({boxX + (p.X - minX) * sx, Y + (p.Y - minY) * sy});
  return result;
}
