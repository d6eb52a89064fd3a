// Point lists shared by the polyline, polygon and line layers, the vector
// selection, the SVG and PDF writers and the crop tools: separator markers,
// bounds and scaling, centroid and inside test, the arc that bends a line,
// the aspect ratio of a photographed rectangle, and two polyline simplifiers.
//
// A point list may hold separator points: both coordinates one of the two
// marker values. 0xFFFFF starts a new sub-path, 0xFFFEE ends the sub-path
// before it as a closed figure. Bounds, scaling and rotation skip them.
//
// Lists are passed as spans (a TIEArrayOfTPoint or TIEDPointArray converts
// implicitly) with the element count or last index the callers hand over;
// a count or index beyond the span is held to the span.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <span>

constexpr int32_t kPointSeparatorMoveTo = 0xFFFFF;  // starts a new sub-path
constexpr int32_t kPointSeparatorClosed = 0xFFFEE;  // ends a closed sub-path

// --- Separators --------------------------------------------------------------

bool IsSeparatorCoord(int32_t V);
// Both coordinates are marker values (the two may differ).
bool IsPointSeparator(const TPoint& P);
bool IsDPointSeparator(const TDPoint& P);

// --- Bounds and scaling ------------------------------------------------------

// Bounds of the first Count points. No points give four zeros. Marker
// coordinates never raise a maximum (they are large, so they lower a minimum
// only in a list of markers alone).
void GetPointsBounds(std::span<const TPoint> Points, int32_t Count, int32_t& MinX, int32_t& MinY, int32_t& MaxX,
                     int32_t& MaxY);
void GetDPointsBounds(std::span<const TDPoint> Points, int32_t Count, double& MinX, double& MinY, double& MaxX,
                      double& MaxY);

// Maps the bounds of the first Count points onto the target rectangle; with
// KeepAspect the smaller factor serves both axes and the other axis is
// centred. A flat axis keeps the factor 1. Separators stay where they are.
void ScalePointsToRect(std::span<TPoint> Points, int32_t Count, int32_t Left, int32_t Top, int32_t Right,
                       int32_t Bottom, bool KeepAspect);
void ScaleDPointsToRect(std::span<TDPoint> Points, int32_t Count, double Left, double Top, double Right,
                        double Bottom, bool KeepAspect);

// --- Polygons ----------------------------------------------------------------

// Centroid of the closed polygon Points[0..High] by the signed-area formula;
// zero area gives (0, 0).
TDPoint PolygonCentroid(std::span<const TDPoint> Points, int32_t High);

// Even-odd rule; a point on a left or top edge is inside, on a right or
// bottom edge outside. An empty polygon gives False. Separators take part
// as ordinary vertices.
bool PointInPolygon(int32_t X, int32_t Y, std::span<const TPoint> Polygon);
bool PointInDPolygon(double X, double Y, std::span<const TDPoint> Polygon);

// --- Curves and shapes -------------------------------------------------------

// The circular arc that bends the straight line from P1 to P2. Curvature
// 1 or -1 gives a half circle on the chord; a magnitude below 1 an arc
// longer than a half circle, above 1 a flatter one. A positive curvature
// bulges to the right of the direction of travel on screen and sweeps
// counter-clockwise (positive SweepAngle), a negative one bulges to the left
// and sweeps clockwise. Angles are in degrees, counter-clockwise on screen
// with 0 pointing right. Curvature 0 or coincident points write only Radius
// (half the distance); StartAngle and SweepAngle then keep their values.
void GetCurveArc(const TDPoint& P1, const TDPoint& P2, double Curvature, double& StartAngle, double& SweepAngle,
                 double& Radius);
void GetCurveArcInt(const TPoint& P1, const TPoint& P2, double Curvature, double& StartAngle, double& SweepAngle,
                    double& Radius);

// Width-to-height ratio of the real rectangle photographed as the
// quadrilateral P1 P2 P3 P4 (width the side P4-P3, height the side P4-P1),
// with (CX, CY) taken as the principal point. A degenerate quadrilateral
// gives 0.
double PerspectiveRectAspectRatio(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                  double Y4, double CX, double CY);

// --- Simplification ----------------------------------------------------------

// Squared distance from P to the infinite line through A and B, or to A when
// A and B are the same point.
double LineToSquaredDistance(const TDPoint& P, const TDPoint& A, const TDPoint& B);

// Removes points that lie within Tolerance of the line through their
// neighbours (an open line keeps its end points). Needs 3 points when Closed
// and 2 when open, before and after; otherwise the result is empty. A closed
// result may start at another vertex than the input.
TIEDPointArray SimplifyDPolyline(const TIEDPointArray& Points, double Tolerance, bool Closed);

// Simplifies Points in place with a tolerance of 0.1, 0.2, ... until at
// most max(MaxPoints, 2) points remain. Lists of 2 points or fewer stay.
void SimplifyPolylineToCount(int32_t MaxPoints, TIEArrayOfTPoint& Points);
