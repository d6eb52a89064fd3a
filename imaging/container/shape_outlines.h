// The shape outline engine: every TIEShape value turned into an outline of
// double points fitted to a box, for selection masks, shape layers, shape
// cropping, the PDF and SVG writers and the drawing layer. Builders work in
// a unit square (x right, y down); the engine orients their outline by
// quarter turns, turns it for other angles and stretches its bounds onto
// the box. The fixed data (point tables, curve tables, pictograms) lives in
// shape_catalogue.cpp; names, preferred ratios and regions in shape_names.h.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

// Ordinals 0 .. 123, stored by layers and settings (in one byte).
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

// Path markers in an outline: Closed ends the sub-path before it, MoveTo
// starts a new one and leaves the one before open.
constexpr double kShapeMarkerMoveTo = 1048575;
constexpr double kShapeMarkerClosed = 1048558;

// Replaces Points with the outline of Shape fitted to the box whose top-left
// pixel is (X, Y) and whose size is Width x Height: it runs from X to
// X + Width - 1 and Y to Y + Height - 1. PointCount counts the markers too.
// Angle in degrees (any integer); KeepAspect matters only off the quarter
// turns. AspectRatio is the width-to-height ratio the curved parts follow;
// exactly 1.0 means Width / Height. EIEException "Unexpected Shape:<n>"
// outside 0 .. 123 (Points and PointCount untouched), "Unexpected
// SweepAngle" for an ellipse segment below -360 degrees.
void GetShapePoints(TIEDPointArray& Points, int32_t& PointCount, TIEShape Shape, int32_t X, int32_t Y, int32_t Width,
                    int32_t Height, int32_t Angle, bool KeepAspect, int32_t ShapeModifier, double AspectRatio);

// ---- Builder primitives, shared with the catalogue ---------------------------

// A unit outline under construction: sized once in advance, then filled by
// the Append calls; CheckShapePointCount guards that the two agree.
struct TIEShapeBuilder {
  TIEDPointArray Points;
  int32_t Count = 0;
  // The proportion factors: a thickness t of the box's shorter side is
  // t * Kx across and t * Ky down.
  double Kx = 1, Ky = 1;
  // Curve quality (at least 1): a base angle divided by it gives a step count.
  int32_t Quality = 4;

  explicit TIEShapeBuilder(int32_t Length, double AKx = 1, double AKy = 1, int32_t AQuality = 4);
  // max(Minimum, Base div Quality).
  int32_t Steps(int32_t Base, int32_t Minimum) const;
};

void AppendShapePoint(TIEShapeBuilder& B, double X, double Y);
// Continues along an ellipse of W x H whose point at angle Start (degrees,
// counter-clockwise on screen) is the last point; Steps points up to and
// including the end. "Unexpected SweepAngle" for a sweep of 0 or above 360.
void AppendShapeArc(TIEShapeBuilder& B, double Start, double Sweep, double W, double H, int32_t Steps);
// A circular arc of curvature K from the last point to (X, Y).
void AppendShapeCurve(TIEShapeBuilder& B, double K, double X, double Y, int32_t Steps);
void AppendShapeMarkerClosed(TIEShapeBuilder& B);
// "Unexpected point count (%d<>%d)" when Appended differs from Length.
void CheckShapePointCount(int32_t Appended, int32_t Length);

// One entry of a curve table: K = 0 a straight point, any other K a curve
// ending at (X, Y).
struct TIEShapeCurveEntry {
  double K, X, Y;
};
TIEDPointArray PointTableShapePoints(const TDPoint* Table, int32_t N);
TIEDPointArray CurveTableShapePoints(const TIEShapeCurveEntry* Table, int32_t Entries, int32_t PlainCount,
                                     int32_t CurveCount, int32_t Span, int32_t Quality);

// The count rule of the custom radial shapes: below 2 or above 30 gives 12,
// otherwise the next of 3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30.
int32_t SnapShapeCount(int32_t N);

// The unit outline of a fixed shape (a point table, curve table or
// pictogram) of the catalogue; an empty outline for a shape that is not one.
TIEDPointArray ShapeCatalogueOutline(TIEShape Shape, double Kx, double Ky, int32_t Quality);
