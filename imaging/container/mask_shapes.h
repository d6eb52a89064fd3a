// The shapes a selection mask draws: the TIEShape enumeration, the preferred
// width-to-height ratios and the fitting of a box to them, and the outlines
// of the shapes built from regular figures and point tables (ellipse arcs,
// rectangles, polygons, stars, explosions, arrows, frames, tags, chevrons).
// The pictograms and curve-table shapes (hearts, bubbles, clouds, cogs,
// flowers, trees, ...) have no outline here yet; asking for one raises.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <vector>

// Ordinals 0 .. 123, stored by layers and settings.
enum TIEShape : int32_t {
  iesEllipse, iesHalfEllipse, iesQuarterEllipse, iesEllipseSegment, iesRectangle, iesRoundRect, iesTriangle,
  iesCorner, iesDiamond, iesPentagon, iesHexagon, iesHeptagon, iesOctagon, iesCustomShape, iesStar5, iesStar6,
  iesCustomStar, iesArrowLeft, iesArrowRight, iesArrowUp, iesArrowDown, iesArrowLeftRight, iesArrowUpDown,
  iesArrowNW, iesArrowNE, iesArrowSW, iesArrowSE, iesFatArrowLeft, iesFatArrowRight, iesFatArrowUp,
  iesFatArrowDown, iesShootingArrowNW, iesShootingArrowNE, iesShootingArrowSW, iesShootingArrowSE,
  iesLightningLeft, iesLightningRight, iesExplosion, iesCustomExplosion, iesCross, iesHeart, iesDoubleHeart,
  iesCloud, iesMoon, iesSpeechBubbleLeftInShort, iesSpeechBubbleLeftOutShort, iesSpeechBubbleRightInShort,
  iesSpeechBubbleRightOutShort, iesSpeechBubbleLeftInLong, iesSpeechBubbleLeftOutLong, iesSpeechBubbleRightInLong,
  iesSpeechBubbleRightOutLong, iesThoughtBubbleLeft, iesThoughtBubbleRight, iesShield, iesBadge, iesNamePlate,
  iesFrame, iesNarrowFrame, iesFatFrame, iesCircularFrame, iesPinLeft, iesPinRight, iesMarker, iesRainDrop,
  iesBanner, iesFemale, iesMale, iesMusic, iesPower, iesSmile, iesRainbow, iesCandy, iesSun, iesBrooch, iesCog,
  iesCog2, iesCustomCog, iesAsterisk, iesCustomAsterisk, iesClover, iesFlower, iesFlower2, iesCustomFlower,
  iesRadiance, iesCustomRadiance, iesCustomRadiance2, iesSplat, iesCrown, iesEnvelope, iesHandPointLeft,
  iesHandPointRight, iesTagLeft, iesTagRight, iesTagUp, iesTagDown, iesTag2Left, iesTag2Right, iesTag2Up,
  iesTag2Down, iesChevronLeft, iesChevronRight, iesChevronUp, iesChevronDown, iesSimpleArrowLeft,
  iesSimpleArrowRight, iesSimpleArrowUp, iesSimpleArrowDown, iesSimpleArrowNW, iesSimpleArrowNE, iesSimpleArrowSW,
  iesSimpleArrowSE, iesFlag, iesDinosaur, iesPineTree, iesPalmTree, iesBalloon, iesGladiator, iesLink, iesEarth,
  iesMagnifyingGlass, iesZoomIn, iesZoomOut, iesPan,
};
constexpr int32_t kShapeCount = 124;

// Width over height at which the shape looks undistorted; 0 for shapes
// without one and for values outside 0 .. 123.
double ShapePreferredAspectRatio(TIEShape Shape);

// Mode 1 always, Mode 2 only for shapes with a preferred ratio: the box
// becomes the largest box of that ratio (turned by Angle; 1:1 without a
// ratio) that fits inside it, centred. Mode 0 leaves the box alone.
void AdjustRectToShapeAspect(int32_t& X, int32_t& Y, int32_t& Width, int32_t& Height, TIEShape Shape, int32_t Mode,
                             int32_t Angle);

// How a shape's outline is to be filled.
struct TIEMaskShapeOutline {
  // A true ellipse inscribed in the box (Points then unused).
  bool IsEllipse = false;
  // Closed polygon, filled even-odd, in continuous coordinates whose unit
  // is one pixel: the box (X, Y, Width, Height) covers X .. X + Width.
  std::vector<TDPoint> Points;
};

// The outline of Shape in the pixel box (X, Y, Width, Height), turned by
// Angle degrees (quarter turns exactly; other angles turn the outline and
// stretch its bounds onto the box). An empty outline for an empty box.
// EIEException "Unexpected Shape:<n>" outside 0 .. 123, "Unexpected
// SweepAngle" for an ellipse segment below -360 degrees, and "Shape outline
// not available" for the shapes not built here.
TIEMaskShapeOutline IEMaskShapeOutline(TIEShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                       int32_t Angle, int32_t ShapeModifier);
