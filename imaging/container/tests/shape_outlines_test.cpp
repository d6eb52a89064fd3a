// The shape outline engine and its companions: every shape's outline, its
// name and preferred ratio, the point counts the builders size in advance,
// orientation and placement, the integer outline and regions.
#include "imaging/container/shape_names.h"

#include "imaging/pixel/polygons.h"
#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Bounds {
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
};

Bounds VertexBounds(const TIEDPointArray& p) {
  Bounds b;
  for (const TDPoint& q : p) {
    if (IsDPointSeparator(q)) continue;
    b.MinX = std::min(b.MinX, q.X);
    b.MaxX = std::max(b.MaxX, q.X);
    b.MinY = std::min(b.MinY, q.Y);
    b.MaxY = std::max(b.MaxY, q.Y);
  }
  return b;
}

TIEDPointArray Outline(TIEShape s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle = 0, int32_t mod = 0,
                       bool keep = false) {
  TIEDPointArray p;
  int32_t n = -1;
  GetShapePoints(p, n, s, x, y, w, h, angle, keep, mod, 1.0);
  EXPECT_EQ(size_t(n), p.size());
  return p;
}

int32_t Markers(const TIEDPointArray& p, double marker) {
  int32_t n = 0;
  for (const TDPoint& q : p) n += q.X == marker && q.Y == marker;
  return n;
}

// Sets the curve quality for one test and puts the default back.
class CurveQuality {
 public:
  explicit CurveQuality(int32_t q) : fOld(IEGetGlobalSettings()->LayerCurveQuality()) {
    IEGetGlobalSettings()->SetLayerCurveQuality(q);
  }
  ~CurveQuality() { IEGetGlobalSettings()->SetLayerCurveQuality(fOld); }

 private:
  int32_t fOld;
};

struct ShapeRow {
  TIEShape Shape;
  const char* Name;
  double Ratio;
};

const ShapeRow kShapes[] = {
    {iesEllipse, "Ellipse", 0.0},
    {iesHalfEllipse, "Half Ellipse", 0.5},
    {iesQuarterEllipse, "Quarter Ellipse", 1.0},
    {iesEllipseSegment, "Ellipse Segment", 1.0},
    {iesRectangle, "Rectangle", 0.0},
    {iesRoundRect, "Round Rectangle", 0.0},
    {iesTriangle, "Triangle", 0.0},
    {iesCorner, "Corner", 0.0},
    {iesDiamond, "Diamond", 0.0},
    {iesPentagon, "Pentagon", 1.0},
    {iesHexagon, "Hexagon", 1.0},
    {iesHeptagon, "Heptagon", 1.0},
    {iesOctagon, "Octagon", 1.0},
    {iesCustomShape, "Custom Shape", 1.0},
    {iesStar5, "5-Point Star", 1.0},
    {iesStar6, "6-Point Star", 1.0},
    {iesCustomStar, "Custom Star", 1.0},
    {iesArrowLeft, "Arrow Left", 0.0},
    {iesArrowRight, "Arrow Right", 0.0},
    {iesArrowUp, "Arrow Up", 0.0},
    {iesArrowDown, "Arrow Down", 0.0},
    {iesArrowLeftRight, "Arrow Left and Right", 0.0},
    {iesArrowUpDown, "Arrow Up and Down", 0.0},
    {iesArrowNW, "Arrow NW", 1.0},
    {iesArrowNE, "Arrow NE", 1.0},
    {iesArrowSW, "Arrow SW", 1.0},
    {iesArrowSE, "Arrow SE", 1.0},
    {iesFatArrowLeft, "Fat Arrow Left", 0.0},
    {iesFatArrowRight, "Fat Arrow Right", 0.0},
    {iesFatArrowUp, "Fat Arrow Up", 0.0},
    {iesFatArrowDown, "Fat Arrow Down", 0.0},
    {iesShootingArrowNW, "Shooting Arrow NW", 1.0},
    {iesShootingArrowNE, "Shooting Arrow NE", 1.0},
    {iesShootingArrowSW, "Shooting Arrow SW", 1.0},
    {iesShootingArrowSE, "Shooting Arrow SE", 1.0},
    {iesLightningLeft, "Lightning Left", 1.0},
    {iesLightningRight, "Lightning Right", 1.0},
    {iesExplosion, "Explosion", 0.0},
    {iesCustomExplosion, "Custom Explosion", 0.0},
    {iesCross, "Cross", 1.0},
    {iesHeart, "Heart", 1.0},
    {iesDoubleHeart, "Double Heart", 1.25},
    {iesCloud, "Cloud", 0.0},
    {iesMoon, "Moon", 0.5},
    {iesSpeechBubbleLeftInShort, "Left Speech Bubble In", 0.0},
    {iesSpeechBubbleLeftOutShort, "Left Speech Bubble Out", 0.0},
    {iesSpeechBubbleRightInShort, "Right Speech Bubble In", 0.0},
    {iesSpeechBubbleRightOutShort, "Right Speech Bubble Out", 0.0},
    {iesSpeechBubbleLeftInLong, "Left Caption Bubble In", 0.0},
    {iesSpeechBubbleLeftOutLong, "Left Caption Bubble Out", 0.0},
    {iesSpeechBubbleRightInLong, "Right Caption Bubble In", 0.0},
    {iesSpeechBubbleRightOutLong, "Right Caption Bubble Out", 0.0},
    {iesThoughtBubbleLeft, "Left Thought Bubble", 0.0},
    {iesThoughtBubbleRight, "Right Thought Bubble", 0.0},
    {iesShield, "Shield", 0.0},
    {iesBadge, "Badge", 1.0},
    {iesNamePlate, "Name Plate", 0.0},
    {iesFrame, "Frame", 0.0},
    {iesNarrowFrame, "Narrow Frame", 0.0},
    {iesFatFrame, "Fat Frame", 0.0},
    {iesCircularFrame, "Circular Frame", 0.0},
    {iesPinLeft, "Pin Left", 1.0},
    {iesPinRight, "Pin Right", 1.0},
    {iesMarker, "Marker", 2.0 / 3},
    {iesRainDrop, "Rain Drop", 2.0 / 3},
    {iesBanner, "Banner", 0.0},
    {iesFemale, "Female", 0.45},
    {iesMale, "Male", 0.375},
    {iesMusic, "Music", 1.0},
    {iesPower, "Power", 1.0},
    {iesSmile, "Smile", 2.0},
    {iesRainbow, "Rainbow", 2.0},
    {iesCandy, "Candy", 2.0},
    {iesSun, "Sun", 1.0},
    {iesBrooch, "Brooch", 1.25},
    {iesCog, "Cog", 1.0},
    {iesCog2, "Cog 2", 1.0},
    {iesCustomCog, "Custom Cog", 1.0},
    {iesAsterisk, "Asterisk", 1.0},
    {iesCustomAsterisk, "Custom Asterisk", 1.0},
    {iesClover, "Clover", 1.0},
    {iesFlower, "Flower", 1.0},
    {iesFlower2, "Flower 2", 1.0},
    {iesCustomFlower, "Custom Flower", 1.0},
    {iesRadiance, "Radiance", 1.0},
    {iesCustomRadiance, "Custom Radiance", 1.0},
    {iesCustomRadiance2, "Custom Radiance 2", 1.0},
    {iesSplat, "Splat", 0.0},
    {iesCrown, "Crown", 5.0 / 3},
    {iesEnvelope, "Envelope", 5.0 / 3},
    {iesHandPointLeft, "Hand Pointing Left", 2.0},
    {iesHandPointRight, "Hand Pointing Right", 2.0},
    {iesTagLeft, "Tag Left", 0.0},
    {iesTagRight, "Tag Right", 0.0},
    {iesTagUp, "Tag Up", 0.0},
    {iesTagDown, "Tag Down", 0.0},
    {iesTag2Left, "Shopping Tag Left", 2.0},
    {iesTag2Right, "Shopping Tag Right", 2.0},
    {iesTag2Up, "Shopping Tag Up", 0.5},
    {iesTag2Down, "Shopping Tag Down", 0.5},
    {iesChevronLeft, "Chevron Left", 0.5},
    {iesChevronRight, "Chevron Right", 0.5},
    {iesChevronUp, "Chevron Up", 2.0},
    {iesChevronDown, "Chevron Down", 2.0},
    {iesSimpleArrowLeft, "Simple Arrow Left", 1.0},
    {iesSimpleArrowRight, "Simple Arrow Right", 1.0},
    {iesSimpleArrowUp, "Simple Arrow Up", 1.0},
    {iesSimpleArrowDown, "Simple Arrow Down", 1.0},
    {iesSimpleArrowNW, "Simple Arrow NW", 1.0},
    {iesSimpleArrowNE, "Simple Arrow NE", 1.0},
    {iesSimpleArrowSW, "Simple Arrow SW", 1.0},
    {iesSimpleArrowSE, "Simple Arrow SE", 1.0},
    {iesFlag, "Flag", 0.8},
    {iesDinosaur, "Dinosaur", 1.0},
    {iesPineTree, "Pine Tree", 0.9},
    {iesPalmTree, "Palm Tree", 1.0},
    {iesBalloon, "Balloon", 0.45},
    {iesGladiator, "Gladiator", 20.0 / 21},
    {iesLink, "Link", 1.0},
    {iesEarth, "Earth", 1.0},
    {iesMagnifyingGlass, "Magnifying Glass", 0.85},
    {iesZoomIn, "Zoom In", 0.85},
    {iesZoomOut, "Zoom Out", 0.85},
    {iesPan, "Pan", 0.85},
};
static_assert(std::size(kShapes) == kShapeCount);

// Every shape: its name and ratio, an outline of finite vertices whose bounds
// are the box, sub-paths of at least three vertices that are all closed (no
// open MoveTo sub-path), and the same outline at every quarter turn inside
// the box.
TEST(ShapeOutlines, EveryShapeFillsItsBoxWithClosedSubPaths) {
  for (const ShapeRow& row : kShapes) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ShapeToName(row.Shape), String(row.Name));
    EXPECT_DOUBLE_EQ(ShapePreferredAspectRatio(row.Shape), row.Ratio);
    for (const int32_t angle : {0, 90, 180, 270}) {
      const TIEDPointArray p = Outline(row.Shape, 10, 20, 61, 41, angle);
      ASSERT_GE(p.size(), 3u);
      EXPECT_EQ(Markers(p, kShapeMarkerMoveTo), 0);
      int32_t run = 0;
      for (const TDPoint& q : p) {
        if (IsDPointSeparator(q)) {
          EXPECT_GE(run, 3);
          run = 0;
          continue;
        }
        ASSERT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
        ++run;
      }
      if (run) {
        EXPECT_GE(run, 3);
      }
      const Bounds b = VertexBounds(p);
      const bool bolt = row.Shape == iesLightningLeft || row.Shape == iesLightningRight;
      EXPECT_NEAR(b.MinX, bolt ? 20 : 10, 1e-9);
      EXPECT_NEAR(b.MaxX, bolt ? 60 : 70, 1e-9);
      EXPECT_NEAR(b.MinY, 20, 1e-9);
      EXPECT_NEAR(b.MaxY, 60, 1e-9);
    }
  }
  EXPECT_EQ(ShapeToName(TIEShape(124)), String());
  EXPECT_EQ(ShapeToName(TIEShape(-1)), String());
  EXPECT_EQ(ShapePreferredAspectRatio(TIEShape(124)), 0);
}

// The counts each builder sizes in advance, at the default quality.
TEST(ShapeOutlines, PointCountsAtQualityFour) {
  const struct {
    TIEShape Shape;
    int32_t Modifier;
    size_t Count;
  } cases[] = {
      {iesEllipse, 0, 91},          {iesHeart, 0, 92},          {iesCloud, 0, 361},
      {iesThoughtBubbleLeft, 0, 676}, {iesMagnifyingGlass, 0, 186}, {iesCrown, 0, 496},
      {iesBalloon, 0, 183},         {iesDinosaur, 0, 374},      {iesEarth, 0, 222},
      {iesPineTree, 0, 363},        {iesCustomFlower, 30, 1471}, {iesCustomRadiance, 30, 1471},
      {iesCustomRadiance2, 30, 1471}, {iesCustomShape, 3, 10},   {iesCustomExplosion, 0, 25},
      {iesCustomCog, 7, 64},        {iesCustomCog, 1, 72},      {iesCustomCog, 31, 72},
      {iesZoomIn, 0, 94 + 1 + 13},  {iesZoomOut, 0, 94 + 1 + 5}, {iesPan, 0, 94},
  };
  for (const auto& c : cases) EXPECT_EQ(Outline(c.Shape, 0, 0, 100, 100, 0, c.Modifier).size(), c.Count) << c.Shape;
}

TEST(ShapeOutlines, MarkersStayInPlace) {
  const TIEDPointArray balloon = Outline(iesBalloon, 0, 0, 50, 100);
  EXPECT_EQ(Markers(balloon, kShapeMarkerClosed), 2);
  const TIEDPointArray glass = Outline(iesMagnifyingGlass, 0, 0, 85, 100);
  EXPECT_EQ(glass.back(), (TDPoint{kShapeMarkerClosed, kShapeMarkerClosed}));
  const TIEDPointArray zoom = Outline(iesZoomIn, 0, 0, 85, 100, 30);
  EXPECT_EQ(Markers(zoom, kShapeMarkerClosed), 1);
  EXPECT_EQ(Markers(Outline(iesLink, 0, 0, 100, 100, 45), kShapeMarkerClosed), 2);
}

TEST(ShapeOutlines, AnglesWrapAndQuarterTurnsToggle) {
  EXPECT_EQ(Outline(iesStar5, 0, 0, 80, 50, -90), Outline(iesStar5, 0, 0, 80, 50, 270));
  EXPECT_EQ(Outline(iesStar5, 0, 0, 80, 50, 450), Outline(iesStar5, 0, 0, 80, 50, 90));
  // The tip of an arrow table is its fourth point.
  auto tip = [](TIEShape s, int32_t angle) { return Outline(s, 0, 0, 101, 101, angle)[3]; };
  EXPECT_EQ(tip(iesArrowUp, 0), (TDPoint{50, 0}));
  EXPECT_EQ(tip(iesArrowUp, 90), (TDPoint{100, 50}));
  EXPECT_EQ(tip(iesArrowLeft, 0), (TDPoint{0, 50}));
  EXPECT_EQ(tip(iesArrowLeft, 90), (TDPoint{50, 100}));
  EXPECT_EQ(tip(iesArrowRight, 0), (TDPoint{100, 50}));
  EXPECT_EQ(tip(iesArrowDown, 0), (TDPoint{50, 100}));
}

TEST(ShapeOutlines, TurnedRectangleIsADiamond) {
  const TIEDPointArray d = Outline(iesRectangle, 0, 0, 201, 101, 45);
  // Corners on the middles of the sides.
  for (const TDPoint& q : d) {
    const bool onSideMiddle = (std::fabs(q.X - 100) < 1e-6 && (std::fabs(q.Y) < 1e-6 || std::fabs(q.Y - 100) < 1e-6)) ||
                              (std::fabs(q.Y - 50) < 1e-6 && (std::fabs(q.X) < 1e-6 || std::fabs(q.X - 200) < 1e-6));
    EXPECT_TRUE(onSideMiddle) << q.X << "," << q.Y;
  }
  const Bounds square = VertexBounds(Outline(iesRectangle, 0, 0, 201, 101, 45, 0, true));
  EXPECT_NEAR(square.MaxX - square.MinX, 100, 1e-6);
  EXPECT_NEAR(square.MinX, 50, 1e-6);
}

TEST(ShapeOutlines, EllipseAndSegments) {
  const TIEDPointArray e = Outline(iesEllipse, 0, 0, 101, 101);
  EXPECT_NEAR(e.front().X, 50, 1e-9);
  EXPECT_NEAR(e.front().Y, 0, 1e-9);
  EXPECT_NEAR(e.back().X, e.front().X, 1e-9);
  EXPECT_NEAR(e.back().Y, e.front().Y, 1e-9);
  const Bounds slice = VertexBounds(Outline(iesEllipseSegment, 0, 0, 101, 101, 0, 0));
  EXPECT_NEAR(slice.MinX, 0, 1e-9);
  EXPECT_NEAR(slice.MaxX, 100, 1e-9);
  EXPECT_EQ(Outline(iesEllipseSegment, 0, 0, 101, 101, 0, 400).size(), 91u);
  // A long counter-clockwise segment is as fine as a clockwise one.
  EXPECT_EQ(Outline(iesEllipseSegment, 0, 0, 101, 101, 0, -300).size(),
            Outline(iesEllipseSegment, 0, 0, 101, 101, 0, 300).size());
  TIEDPointArray kept{{1, 2}};
  int32_t n = 7;
  try {
    GetShapePoints(kept, n, iesEllipseSegment, 0, 0, 9, 9, 0, false, -400, 1.0);
    FAIL();
  } catch (const EIEException& x) {
    EXPECT_STREQ(x.what(), "Unexpected SweepAngle");
  }
  try {
    GetShapePoints(kept, n, TIEShape(124), 0, 0, 9, 9, 0, false, 0, 1.0);
    FAIL();
  } catch (const EIEException& x) {
    EXPECT_STREQ(x.what(), "Unexpected Shape:124");
  }
  EXPECT_EQ(n, 7);
  EXPECT_EQ(kept, (TIEDPointArray{{1, 2}}));
}

TEST(ShapeOutlines, PlacementEdgeCases) {
  // The bolt takes the middle square of a wide box.
  const Bounds bolt = VertexBounds(Outline(iesLightningLeft, 0, 0, 200, 100));
  EXPECT_NEAR(bolt.MinX, 50, 1e-9);
  EXPECT_NEAR(bolt.MaxX, 149, 1e-9);
  // A box one pixel wide only shifts the outline across.
  const Bounds thin = VertexBounds(Outline(iesStar5, 30, 0, 1, 100));
  EXPECT_NEAR(thin.MinX, 30, 1e-9);
  EXPECT_NEAR(thin.MaxX, 31, 1e-9);
  // An empty box gives finite points.
  for (const TDPoint& q : Outline(iesRoundRect, 0, 0, 0, 0)) {
    EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
  }
  // Extreme boxes give finite points and no overflow.
  for (const TDPoint& q : Outline(iesLightningLeft, INT32_MAX, 0, INT32_MAX, -5)) {
    EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
  }
  for (const TDPoint& q : Outline(iesStar5, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 45)) {
    EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
  }
  // The hand's finger reaches the right edge of its box.
  EXPECT_NEAR(VertexBounds(Outline(iesHandPointRight, 0, 0, 201, 101)).MaxX, 200, 1e-9);
}

// The plate's notches keep their size, in units of the shorter side.
TEST(ShapeOutlines, NamePlateNotchesAnchorToTheEdges) {
  const TIEDPointArray wide = Outline(iesNamePlate, 0, 0, 301, 101);
  EXPECT_NEAR(wide[1].X, 24, 1e-9);
  EXPECT_NEAR(wide[4].X, 300 - 24, 1e-9);
  const TIEDPointArray square = Outline(iesNamePlate, 0, 0, 101, 101);
  EXPECT_NEAR(square[1].X, 24, 1e-9);
  EXPECT_NEAR(square[4].X, 76, 1e-9);
}

TEST(ShapeOutlines, SnapShapeCount) {
  const int32_t cases[][2] = {{1, 12}, {2, 3}, {3, 3}, {7, 8}, {11, 12}, {25, 30}, {30, 30}, {31, 12}, {-5, 12}};
  for (const auto& c : cases) EXPECT_EQ(SnapShapeCount(c[0]), c[1]) << c[0];
}

TEST(ShapeOutlines, BuilderCountsAreChecked) {
  try {
    CheckShapePointCount(3, 4);
    FAIL();
  } catch (const EIEException& x) {
    EXPECT_STREQ(x.what(), "Unexpected point count (3<>4)");
  }
  TIEShapeBuilder b(2);
  AppendShapePoint(b, 0, 0);
  EXPECT_THROW(AppendShapeArc(b, 0, 0, 1, 1, 4), EIEException);
  EXPECT_THROW(AppendShapeArc(b, 0, 361, 1, 1, 4), EIEException);
}

TEST(ShapeOutlines, AQualityBelowOneCountsAsOne) {
  CurveQuality q(0);
  EXPECT_EQ(Outline(iesHeart, 0, 0, 100, 100).size(), 2u * 180 + 2);
}

TEST(ShapeIntPoints, RoundsHalvesToEvenAndLimitsTheCount) {
  std::vector<TPoint> pts(kMaxShapeIntPoints);
  int32_t n = 0;
  GetShapeIntPoints(pts, n, iesDiamond, 0, 0, 6, 6, 0, false, 0, 1.0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(pts[0], (TPoint{2, 0}));  // 2.5
  GetShapeIntPoints(pts, n, iesDiamond, 0, 0, 8, 8, 0, false, 0, 1.0);
  EXPECT_EQ(pts[0], (TPoint{4, 0}));  // 3.5
  GetShapeIntPoints(pts, n, iesBalloon, 0, 0, 45, 100, 0, false, 0, 1.0);
  EXPECT_EQ(pts[1 + 2 * 22], (TPoint{kPointSeparatorClosed, kPointSeparatorClosed}));
  GetShapeIntPoints(pts, n, iesCustomRadiance, 0, 0, 100, 100, 0, false, 30, 1.0);
  EXPECT_EQ(n, 1471);
  {
    CurveQuality q(1);
    n = 9;
    pts[0] = {-7, -7};
    try {
      GetShapeIntPoints(pts, n, iesCustomRadiance, 0, 0, 100, 100, 0, false, 30, 1.0);
      FAIL();
    } catch (const Exception& x) {
      EXPECT_STREQ(x.what(), "Point count exceeded");
    }
    EXPECT_EQ(n, 9);
    EXPECT_EQ(pts[0], (TPoint{-7, -7}));
  }
  GetShapeIntPoints(pts, n, iesStar5, INT32_MAX - 5, 0, INT32_MAX, 10, 30, false, 0, 1.0);
  EXPECT_EQ(n, 11);
  // A caller's array that is too small is refused, not overrun.
  std::vector<TPoint> small(4);
  EXPECT_THROW(GetShapeIntPoints(small, n, iesRectangle, 0, 0, 10, 10, 0, false, 0, 1.0), Exception);
}

TEST(ShapeRegions, RectanglesEllipsesAndOutlines) {
  const TRegion rect = CreateShapeRegion(iesRectangle, 5, 6, 20, 10, 0, 0, 0);
  EXPECT_EQ(rect.RectCount(), 1);
  EXPECT_EQ(rect.Bounds(), (TRect{5, 6, 25, 16}));
  EXPECT_EQ(CreateShapeRegion(iesEllipse, 0, 0, 40, 20, 0, 30, 0).Region(), TRegion::Ellipse(0, 0, 40, 20).Region());
  // Mode 1 makes the ellipse a centred circle.
  EXPECT_EQ(CreateShapeRegion(iesEllipse, 0, 0, 40, 20, 1, 0, 0).Bounds(), (TRect{10, 0, 30, 20}));
  const TRegion heart = CreateShapeRegionRect(iesHeart, TRect{0, 0, 100, 100}, 0, 0, 0);
  EXPECT_TRUE(heart.Contains(50, 60));
  EXPECT_FALSE(heart.Contains(2, 2));
  // Frames and the ring cover the band and leave the inside empty, under
  // the winding rule of regions as under the even-odd rule of masks.
  for (const TIEShape s : {iesFrame, iesNarrowFrame, iesFatFrame, iesCircularFrame}) {
    const TRegion band = CreateShapeRegion(s, 0, 0, 200, 100, 0, 0, 0);
    EXPECT_FALSE(band.Contains(100, 50)) << s;
    EXPECT_TRUE(band.Contains(100, 1)) << s;
    EXPECT_TRUE(band.Contains(100, 98)) << s;
  }
  // The lens ring is a hole; the markers add no far-away points.
  const TRegion glass = CreateShapeRegion(iesMagnifyingGlass, 0, 0, 85, 100, 0, 0, 0);
  EXPECT_LE(glass.Bounds().Right, 86);
  EXPECT_FALSE(glass.IsEmpty());
}

}  // namespace
