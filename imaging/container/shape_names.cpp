// Shape names, preferred ratios, box fitting, integer outlines and regions.
#include "imaging/container/shape_names.h"

#include "imaging/pixel/geometry.h"
#include "imaging/pixel/polygons.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

const char* const kShapeNames[kShapeCount] = {
    "Ellipse", "Half Ellipse", "Quarter Ellipse", "Ellipse Segment", "Rectangle", "Round Rectangle", "Triangle",
    "Corner", "Diamond", "Pentagon", "Hexagon", "Heptagon", "Octagon", "Custom Shape", "5-Point Star", "6-Point Star",
    "Custom Star", "Arrow Left", "Arrow Right", "Arrow Up", "Arrow Down", "Arrow Left and Right", "Arrow Up and Down",
    "Arrow NW", "Arrow NE", "Arrow SW", "Arrow SE", "Fat Arrow Left", "Fat Arrow Right", "Fat Arrow Up",
    "Fat Arrow Down", "Shooting Arrow NW", "Shooting Arrow NE", "Shooting Arrow SW", "Shooting Arrow SE",
    "Lightning Left", "Lightning Right", "Explosion", "Custom Explosion", "Cross", "Heart", "Double Heart", "Cloud",
    "Moon", "Left Speech Bubble In", "Left Speech Bubble Out", "Right Speech Bubble In", "Right Speech Bubble Out",
    "Left Caption Bubble In", "Left Caption Bubble Out", "Right Caption Bubble In", "Right Caption Bubble Out",
    "Left Thought Bubble", "Right Thought Bubble", "Shield", "Badge", "Name Plate", "Frame", "Narrow Frame",
    "Fat Frame", "Circular Frame", "Pin Left", "Pin Right", "Marker", "Rain Drop", "Banner", "Female", "Male",
    "Music", "Power", "Smile", "Rainbow", "Candy", "Sun", "Brooch", "Cog", "Cog 2", "Custom Cog", "Asterisk",
    "Custom Asterisk", "Clover", "Flower", "Flower 2", "Custom Flower", "Radiance", "Custom Radiance",
    "Custom Radiance 2", "Splat", "Crown", "Envelope", "Hand Pointing Left", "Hand Pointing Right", "Tag Left",
    "Tag Right", "Tag Up", "Tag Down", "Shopping Tag Left", "Shopping Tag Right", "Shopping Tag Up",
    "Shopping Tag Down", "Chevron Left", "Chevron Right", "Chevron Up", "Chevron Down", "Simple Arrow Left",
    "Simple Arrow Right", "Simple Arrow Up", "Simple Arrow Down", "Simple Arrow NW", "Simple Arrow NE",
    "Simple Arrow SW", "Simple Arrow SE", "Flag", "Dinosaur", "Pine Tree", "Palm Tree", "Balloon", "Gladiator",
    "Link", "Earth", "Magnifying Glass", "Zoom In", "Zoom Out", "Pan",
};

}  // namespace

String ShapeToName(TIEShape Shape) {
  const int32_t s = int32_t(Shape);
  return (s >= 0 && s < kShapeCount) ? String::fromLatin1(kShapeNames[s]) : String();
}

double ShapePreferredAspectRatio(TIEShape Shape) {
  switch (Shape) {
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
    default: return (int32_t(Shape) >= 0 && int32_t(Shape) < kShapeCount) ? 1.0 : 0;
  }
}

void AdjustRectToShapeAspect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, TIEShape Shape, int32_t Mode,
                             int32_t Angle) {
  const double preferred = ShapePreferredAspectRatio(Shape);
  if (!(Mode == 1 || (Mode == 2 && preferred != 0))) return;
  double r = RotatedAspectRatio(preferred, Angle);
  if (r == 0 || !std::isfinite(r)) r = 1;
  const double w = std::nearbyint(r * 1000);
  const int32_t srcWidth = w > 1e9 ? 1000000000 : (w < 1 ? 1 : int32_t(w));
  FitRectInRectXYWH(srcWidth, 1000, X, Y, Width, Height);
}

void GetShapeIntPoints(std::span<TPoint> Points, int32_t& PointCount, TIEShape Shape, int32_t X, int32_t Y,
                       int32_t Width, int32_t Height, int32_t Angle, bool KeepAspect, int32_t ShapeModifier,
                       double AspectRatio) {
  TIEDPointArray outline;
  int32_t count = 0;
  GetShapePoints(outline, count, Shape, X, Y, Width, Height, Angle, KeepAspect, ShapeModifier, AspectRatio);
  if (count > kMaxShapeIntPoints || size_t(count) > Points.size()) throw Exception("Point count exceeded");
  for (int32_t i = 0; i < count; ++i) {
    const TDPoint& p = outline[size_t(i)];
    if (IsDPointSeparator(p)) {
      const int32_t m = p.X == kShapeMarkerClosed ? kPointSeparatorClosed : kPointSeparatorMoveTo;
      Points[size_t(i)] = {m, m};
      continue;
    }
    // A box near the ends of the integer range can put a turned outline
    // beyond them: held there rather than wrapped.
    auto toInt = [](double v) {
      return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
    };
    Points[size_t(i)] = {toInt(p.X), toInt(p.Y)};
  }
  PointCount = count;
}

TRegion CreateShapeRegion(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Mode,
                          int32_t Angle, int32_t ShapeModifier) {
  Angle = (360 - Angle % 360) % 360;
  AdjustRectToShapeAspect(X, Y, Width, Height, Shape, Mode, Angle);
  const int64_t right = int64_t(X) + Width, bottom = int64_t(Y) + Height;
  if (right > INT32_MAX || bottom > INT32_MAX) return TRegion();
  if (Shape == iesEllipse) return TRegion::Ellipse(X, Y, int32_t(right), int32_t(bottom));
  if (Shape == iesRectangle && Angle % 90 == 0) return TRegion::Rect(X, Y, int32_t(right), int32_t(bottom));

  std::vector<TPoint> points(static_cast<size_t>(kMaxShapeIntPoints));
  int32_t count = 0;
  GetShapeIntPoints(points, count, Shape, X, Y, Width, Height, Angle, false, ShapeModifier, 1.0);
  TRegion region;
  std::vector<TPoint> part;
  auto flush = [&] {
    if (part.size() >= 3) region.Combine(TRegion::Polygon(part, pfWinding), rgnXor);
    part.clear();
  };
  for (int32_t i = 0; i < count; ++i) {
    if (IsPointSeparator(points[size_t(i)]))
      flush();
    else
      part.push_back(points[size_t(i)]);
  }
  flush();
  return region;
}

TRegion CreateShapeRegionRect(TIEShape Shape, const TRect& Rect, int32_t Mode, int32_t Angle, int32_t ShapeModifier) {
  const int64_t w = int64_t(Rect.Right) - Rect.Left, h = int64_t(Rect.Bottom) - Rect.Top;
  if (w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX) return TRegion();
  return CreateShapeRegion(Shape, Rect.Left, Rect.Top, int32_t(w), int32_t(h), Mode, Angle, ShapeModifier);
}
