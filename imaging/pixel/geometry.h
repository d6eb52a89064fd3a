// Plane geometry shared by the layers, the SVG and PDF writers, the
// processing engine, printing and the container's rendering: rectangle and
// point tests, fitting a size into a box with its aspect ratio kept, angles,
// rotation of points and rectangles, affine matrices, points along an angle,
// the line through a rectangle at an angle, the border point toward a
// direction, the perpendicular offset to a line, cubic Bezier sampling, and
// bilinear interpolation.
//
// Screen coordinates: X grows to the right, Y downwards. Angles are degrees;
// a positive angle turns counter-clockwise as seen on the screen. Every
// rotation uses t = -Angle * pi / 180:
//   x' = cx + (x - cx) cos t - (y - cy) sin t
//   y' = cy + (x - cx) sin t + (y - cy) cos t
// Integer results that would leave the 32-bit range are held at its ends.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <span>

// --- Rectangle and point tests -----------------------------------------------

// The corners of A may come in any order, B must be ordered; touching
// borders count as overlap.
bool RectanglesOverlap(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2,
                       int32_t BY2);

// Both rectangles ordered. 1: an edge of B crosses A; 2: B lies wholly
// inside A; 0: no contact, A wholly inside B, or B crossing A from side to
// side.
int32_t ClassifyRectangleOverlap(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1,
                                 int32_t BX2, int32_t BY2);

// Borders included. With Order the corners are sorted first; without it a
// reversed rectangle contains nothing.
bool PointInRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Order);

// Inside the ellipse inscribed in R; False when R has no width or height.
bool PointInEllipse(int32_t X, int32_t Y, const TRect& R);

// Moves the inner rectangle (X1, Y1)-(X2, Y2), keeping its size, to the
// centre of the outer one (L, T)-(R, B).
void CenterRectInRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& X1, int32_t& Y1, int32_t& X2,
                      int32_t& Y2);

// --- Fitting with kept aspect ratio ------------------------------------------

// How a fit treats the image; the defaults fit it inside the box, reduced or
// enlarged as needed and centred on both axes.
struct TFitOptions {
  bool CanEnlarge = true;
  bool CanReduce = true;
  bool CenterH = true;
  bool CenterV = true;
  int32_t CropPercent = 0;  // 0 = none, 100 at most
  bool Fill = false;        // cover the box rather than fit inside it
};

// The rectangle a SrcWidth x SrcHeight image takes in the box at (BoxX, BoxY)
// keeping its proportions: inside the box, or covering it with Fill. It is
// reduced only with CanReduce and enlarged only with CanEnlarge, and centred
// on the axes asked for. CropPercent lets the image overflow the deciding
// side by up to that percentage (0 = none, 100 at most). Any size 0 gives
// (BoxX, BoxY, 0, 0).
TRect FitRectKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                        int32_t BoxY, bool CanEnlarge, bool CanReduce, bool CenterH, bool CenterV,
                        int32_t CropPercent, bool Fill);
TRect FitRectKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                        int32_t BoxY, const TFitOptions& Options = {});

// FitRectKeepAspect into the box Box.
TRect FitRectInRect(int32_t SrcWidth, int32_t SrcHeight, const TRect& Box, bool CanEnlarge, bool CanReduce,
                    bool CenterH, bool CenterV, int32_t CropPercent, bool Fill);

// Fits into the box (X, Y, X + W, Y + H) and writes the result back as
// position and size. Any size 0 gives size 0 x 0 at the box position.
void FitRectInRectXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                       bool CanEnlarge, bool CanReduce, bool CenterH, bool CenterV, int32_t CropPercent, bool Fill);
void FitRectInRectXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                       const TFitOptions& Options = {});

// The fitted width (X) and height (Y); reduction always allowed.
TPoint FitSizeKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, bool CanEnlarge,
                         bool Fill);

// R reshaped around its own centre into the proportions AspectWidth :
// AspectHeight on an image of AreaWidth x AreaHeight: with Inside the
// proportions fit into R and the result is kept within the area, without it
// they cover R. Proportions that are not both positive leave R as it was
// limited to the area in step one.
TRect FitAspectRectInArea(const TRect& R, int32_t AreaWidth, int32_t AreaHeight, int32_t AspectWidth,
                          int32_t AspectHeight, bool Inside);

// --- Angles ------------------------------------------------------------------

// 0 <= A < 360. A value that is no finite number becomes 0.
void NormalizeAngle(double& A);
// 0 <= A <= 359.
void WrapHue360(int32_t& A);
// -180 <= A <= 180 (both ends stay as they are). A value that is no finite
// number becomes 0.
void NormalizeAngle180(double& A);
// -A brought into -180..180.
double NegateAngle180(double A);

// --- Rotation and transforms ---------------------------------------------------

// Rotates the first Count points about (CX, CY); each new coordinate is the
// centre plus the rounded rotated offset. Separators stay.
void RotatePoints(std::span<TPoint> Points, int32_t Count, double Angle, int32_t CX, int32_t CY);

// Rotates Points[0..High] about (CX, CY) without rounding; separators stay.
void RotateDPoints(std::span<TDPoint> Points, int32_t High, double Angle, double CX, double CY);

// RotateDPoints about the PolygonCentroid of the points.
void RotateDPointsAboutCentroid(std::span<TDPoint> Points, int32_t High, double Angle);

void RotateDPoint(double& X, double& Y, double Angle, double CX, double CY);

// Bounding rectangle of the corners of R rotated about Centre.
void GetRotatedRectBounds(const TDRect& R, double Angle, const TDPoint& Centre, TDRect& Bounds);

// Size of the bounds of the pixel rectangle (0, 0, Width - 1, Height - 1)
// rotated about Centre: Round(max - min + 1) on each axis.
void RotatedSizeCentre(int32_t Width, int32_t Height, const TDPoint& Centre, double Angle, int32_t& NewWidth,
                       int32_t& NewHeight);

// The same two sizes, not rounded, rotating about the image centre.
TDPoint RotatedSize(int32_t Width, int32_t Height, double Angle);

// (Width, Height) unchanged for angle 0, else the rounded extent of the
// rotated Width x Height box.
TPoint RotatedSizeInt(int32_t Width, int32_t Height, double Angle);

// Truncated horizontal and vertical extent of the offset (X - CX, Y - CY)
// turned by Angle: with the default centre, of an X x Y box.
TPoint RotatedExtent(int32_t X, int32_t Y, double Angle, int32_t CX = 0, int32_t CY = 0);

// Width-to-height ratio of a box of the given ratio after rotation.
double RotatedAspectRatio(double Ratio, double Angle);

// The affine map of an SVG matrix (A B C D E F).
void TransformDPoint(double& X, double& Y, double A, double B, double C, double D, double E, double F);

// Translation, scale and rotation (0 <= Angle < 360) of an SVG matrix.
void DecomposeMatrix(double A, double B, double C, double D, double E, double F, double& TX, double& TY, double& SX,
                     double& SY, double& Angle);

// --- Points along an angle -----------------------------------------------------

// P moved by Distance along Angle, offsets truncated.
TPoint OffsetPointByAngle(const TPoint& P, double Distance, double Angle);
// The point at Angle on the ellipse of radii RadiusX, RadiusY about P,
// offsets truncated.
TPoint OffsetPointByAngleXY(const TPoint& P, double RadiusX, double RadiusY, double Angle);
TDPoint DPointOnEllipse(const TDPoint& Centre, double A, double B, double Angle);

// End points of the line through the centre of R at Angle, cut at the
// border of R, running from P1 towards P2 in the direction of the angle.
// A reversed rectangle gives (-1, -1) twice.
void GetRectAngleLine(const TRect& R, int32_t Angle, TPoint& P1, TPoint& P2);

// --- Border points, offsets and curves ----------------------------------------

// The point where the ray from the rectangle's centre toward P meets its border.
TPoint RectBorderPointToward(const TIERectangle& R, const TPoint& P);

// The vector, at right angles to the line through A and B, from that line to P.
void PerpendicularOffsetToPoint(const TDPoint& A, const TDPoint& B, const TDPoint& P, double& DX, double& DY);

// Samples the cubic Bezier curve P0..P3 at Steps points t = 1/Steps .. 1 (P0
// itself is not emitted). Points is made at least Steps long. Steps 0 raises
// EIEException "Invalid steps range"; a negative Steps writes nothing.
void BezierPoints(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, TIEArrayOfTPoint& Points,
                  int32_t Steps);

// --- Interpolation -------------------------------------------------------------

// V00 top-left, V10 top-right, V01 bottom-left, V11 bottom-right; the
// fractions of X and Y (raised by 1 when negative) weigh them; truncated.
int32_t BilinearInterpolate(double X, double Y, int32_t V00, int32_t V10, int32_t V01, int32_t V11);
