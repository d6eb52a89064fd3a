// Rectangles, fitting and rotation. Integer work that could leave the
// 32-bit range is done in 64-bit integers or doubles and held at the end.
#include "imaging/pixel/geometry.h"

#include "imaging/pixel/geometry_rounding.h"
#include "imaging/pixel/polygons.h"
#include "imaging/pixel/rect_helpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

using namespace ie_geometry;

namespace {

size_t HeldCount(size_t Size, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Size), Count));
}

// The screen-counter-clockwise rotation angle in radians.
double RotationRadians(double Angle) { return -Angle * std::numbers::pi / 180; }

// Rotates the offset (DX, DY) by the angle whose cosine and sine are given.
void RotateOffset(double& DX, double& DY, double Cos, double Sin) {
  const double x = DX * Cos - DY * Sin;
  const double y = DX * Sin + DY * Cos;
  DX = x;
  DY = y;
}

// Round into 64 bits for values well inside that range (products of two
// 32-bit values divided by one).
int64_t RoundInt64(double V) {
  if (std::isnan(V)) return 0;
  if (V <= -9.2e18) return INT64_MIN;
  if (V >= 9.2e18) return INT64_MAX;
  return static_cast<int64_t>(std::nearbyint(V));
}

// Repeated stepping of a huge angle would never end in reasonable time;
// fmod is exact and lands on the same value as the stepping would.
constexpr double kTurnsBeforeFmod = 360.0 * 1048576;

}  // namespace

// --- Rectangle and point tests -----------------------------------------------

bool RectanglesOverlap(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1, int32_t BX2,
                       int32_t BY2) {
  return std::max(AX1, AX2) >= BX1 && BX2 >= std::min(AX1, AX2) && std::max(AY1, AY2) >= BY1 &&
         BY2 >= std::min(AY1, AY2);
}

int32_t ClassifyRectangleOverlap(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t BX1, int32_t BY1,
                                 int32_t BX2, int32_t BY2) {
  const bool inX1 = AX1 <= BX1 && BX1 <= AX2;
  const bool inX2 = AX1 <= BX2 && BX2 <= AX2;
  const bool inY1 = AY1 <= BY1 && BY1 <= AY2;
  const bool inY2 = AY1 <= BY2 && BY2 <= AY2;
  if ((inX1 != inX2 && (inY1 || inY2)) || ((inX1 || inX2) && inY1 != inY2)) return 1;
  if (inX1 && inX2 && inY1 && inY2) return 2;
  return 0;
}

bool PointInRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Order) {
  if (Order) SortRectCorners(X1, Y1, X2, Y2);
  return X1 <= X && X <= X2 && Y1 <= Y && Y <= Y2;
}

bool PointInEllipse(int32_t X, int32_t Y, const TRect& R) {
  const double rx = (double(R.Right) - R.Left) / 2;
  const double ry = (double(R.Bottom) - R.Top) / 2;
  if (rx == 0 || ry == 0) return false;
  const double cx = (double(R.Left) + R.Right) / 2;
  const double cy = (double(R.Top) + R.Bottom) / 2;
  const double nx = (X - cx) / rx, ny = (Y - cy) / ry;
  return nx * nx + ny * ny <= 1;
}

void CenterRectInRect(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& X1, int32_t& Y1, int32_t& X2,
                      int32_t& Y2) {
  const int64_t w = int64_t(X2) - X1, h = int64_t(Y2) - Y1;
  const int64_t x = L + ((int64_t(R) - L) - w) / 2;
  const int64_t y = T + ((int64_t(B) - T) - h) / 2;
  X1 = HoldInt64(x);
  Y1 = HoldInt64(y);
  X2 = HoldInt64(x + w);
  Y2 = HoldInt64(y + h);
}

// --- Fitting with kept aspect ratio ------------------------------------------

namespace {

// The factor that brings Side to Box, or with a crop percentage the one that
// lets Side overflow by up to that much, falling back to the factor of the
// other side when that one would overflow instead.
double FitFactor(int32_t Side, int32_t Box, int32_t OtherSide, int32_t OtherBox, int32_t CropPercent) {
  double s = double(Box) / Side;
  if (CropPercent > 0) {
    // Above 100 the share of the side kept would turn negative.
    const int32_t crop = std::min(CropPercent, 100);
    s = crop == 100 ? 1000 : Box / (double(int64_t(Side) * (100 - crop)) / 100.0);
    if (std::nearbyint(OtherSide * s) > OtherBox) s = double(OtherBox) / OtherSide;
  }
  return s;
}

}  // namespace

TRect FitRectKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                        int32_t BoxY, bool CanEnlarge, bool CanReduce, bool CenterH, bool CenterV,
                        int32_t CropPercent, bool Fill) {
  return FitRectKeepAspect(SrcWidth, SrcHeight, BoxWidth, BoxHeight, BoxX, BoxY,
                           TFitOptions{CanEnlarge, CanReduce, CenterH, CenterV, CropPercent, Fill});
}

TRect FitRectKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                        int32_t BoxY, const TFitOptions& Options) {
  const bool CanEnlarge = Options.CanEnlarge, CanReduce = Options.CanReduce, Fill = Options.Fill;
  const int32_t CropPercent = Options.CropPercent;
  if (SrcWidth == 0 || SrcHeight == 0 || BoxWidth == 0 || BoxHeight == 0) return TRect(BoxX, BoxY, 0, 0);

  const bool wider = double(SrcWidth) / BoxWidth > double(SrcHeight) / BoxHeight;
  // Fitting inside lets the tighter side decide; covering lets the other.
  const bool byWidth = Fill ? !wider : wider;
  double width = SrcWidth, height = SrcHeight;
  if (byWidth) {
    if (SrcWidth > BoxWidth ? CanReduce : CanEnlarge) {
      const double s = FitFactor(SrcWidth, BoxWidth, SrcHeight, BoxHeight, CropPercent);
      height = std::nearbyint(SrcHeight * s);
      width = std::nearbyint(SrcWidth * s);
    }
  } else {
    if (SrcHeight > BoxHeight ? CanReduce : CanEnlarge) {
      const double s = FitFactor(SrcHeight, BoxHeight, SrcWidth, BoxWidth, CropPercent);
      width = std::nearbyint(SrcWidth * s);
      height = std::nearbyint(SrcHeight * s);
    }
  }

  double left = BoxX, top = BoxY;
  if (Options.CenterH) left = BoxX + std::trunc(BoxWidth / 2.0 - width / 2);
  if (Options.CenterV) top = BoxY + std::trunc(BoxHeight / 2.0 - height / 2);
  return TRect(HoldToInt32(left), HoldToInt32(top), HoldToInt32(left + width), HoldToInt32(top + height));
}

TRect FitRectInRect(int32_t SrcWidth, int32_t SrcHeight, const TRect& Box, bool CanEnlarge, bool CanReduce,
                    bool CenterH, bool CenterV, int32_t CropPercent, bool Fill) {
  return FitRectKeepAspect(SrcWidth, SrcHeight, HoldInt64(int64_t(Box.Right) - Box.Left),
                           HoldInt64(int64_t(Box.Bottom) - Box.Top), Box.Left, Box.Top,
                           TFitOptions{CanEnlarge, CanReduce, CenterH, CenterV, CropPercent, Fill});
}

void FitRectInRectXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                       bool CanEnlarge, bool CanReduce, bool CenterH, bool CenterV, int32_t CropPercent, bool Fill) {
  FitRectInRectXYWH(SrcWidth, SrcHeight, X, Y, W, H,
                    TFitOptions{CanEnlarge, CanReduce, CenterH, CenterV, CropPercent, Fill});
}

void FitRectInRectXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                       const TFitOptions& Options) {
  if (SrcWidth == 0 || SrcHeight == 0 || W == 0 || H == 0) {
    // Nothing to fit: an empty size at the box position (the rectangle form
    // would read back as a size of minus the position).
    W = 0;
    H = 0;
    return;
  }
  const TRect r = FitRectKeepAspect(SrcWidth, SrcHeight, W, H, X, Y, Options);
  X = r.Left;
  Y = r.Top;
  W = HoldInt64(int64_t(r.Right) - r.Left);
  H = HoldInt64(int64_t(r.Bottom) - r.Top);
}

TPoint FitSizeKeepAspect(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, bool CanEnlarge,
                         bool Fill) {
  TFitOptions options;
  options.CanEnlarge = CanEnlarge;
  options.CenterH = options.CenterV = false;
  options.Fill = Fill;
  const TRect r = FitRectKeepAspect(SrcWidth, SrcHeight, BoxWidth, BoxHeight, 0, 0, options);
  return TPoint(r.Right, r.Bottom);
}

TRect FitAspectRectInArea(const TRect& R, int32_t AreaWidth, int32_t AreaHeight, int32_t AspectWidth,
                          int32_t AspectHeight, bool Inside) {
  int64_t x = std::max(0, R.Left);
  int64_t y = std::max(0, R.Top);
  int64_t w = std::min<int64_t>(AreaWidth, int64_t(R.Right) - R.Left);
  int64_t h = std::min<int64_t>(AreaHeight, int64_t(R.Bottom) - R.Top);
  auto result = [&] { return TRect(HoldInt64(x), HoldInt64(y), HoldInt64(x + w), HoldInt64(y + h)); };
  // Proportions with a side of 0 or less have no shape to take.
  if (AspectWidth <= 0 || AspectHeight <= 0) return result();

  const double wr = double(w) / AspectWidth, hr = double(h) / AspectHeight;
  const bool heightDecides = Inside ? wr > hr : hr > wr;
  if (heightDecides) {
    const int64_t nw = RoundInt64(double(int64_t(AspectWidth) * h) / AspectHeight);
    x -= (nw - w) / 2;
    w = nw;
    if (Inside) {
      if (x < 0) x = 0;
      if (w > AreaWidth) {
        w = AreaWidth;
        const int64_t nh = RoundInt64(double(int64_t(AreaWidth) * AspectHeight) / AspectWidth);
        y -= (nh - h) / 2;
        h = nh;
      }
    }
  } else {
    const int64_t w0 = w;
    const int64_t nh = RoundInt64(double(int64_t(AspectHeight) * w) / AspectWidth);
    y -= (nh - h) / 2;
    h = nh;
    if (Inside) {
      if (y < 0) y = 0;
      if (h > AreaHeight) {
        h = AreaHeight;
        const int64_t nw = RoundInt64(double(int64_t(AreaHeight) * AspectWidth) / AspectHeight);
        x -= (nw - w0) / 2;
        w = nw;
      }
    }
  }
  if (Inside) {
    if (x + w > AreaWidth) x = AreaWidth - w;
    if (y + h > AreaHeight) y = AreaHeight - h;
  }
  return result();
}

// --- Angles ------------------------------------------------------------------

void NormalizeAngle(double& A) {
  if (!std::isfinite(A)) {
    A = 0;
    return;
  }
  if (std::fabs(A) >= kTurnsBeforeFmod) A = std::fmod(A, 360);
  while (A >= 360) A -= 360;
  while (A < 0) A += 360;
  // A tiny negative angle raised by 360 rounds to 360 itself.
  if (A >= 360) A = 0;
  if (A == 0) A = 0;  // no negative zero
}

void WrapHue360(int32_t& A) {
  A %= 360;
  if (A < 0) A += 360;
}

void NormalizeAngle180(double& A) {
  if (!std::isfinite(A)) {
    A = 0;
    return;
  }
  if (std::fabs(A) >= kTurnsBeforeFmod) A = std::fmod(A, 360);
  while (A > 180) A -= 360;
  while (A < -180) A += 360;
}

double NegateAngle180(double A) {
  double r = -A;
  NormalizeAngle180(r);
  return r;
}

// --- Rotation and transforms ---------------------------------------------------

void RotatePoints(std::span<TPoint> Points, int32_t Count, double Angle, int32_t CX, int32_t CY) {
  const size_t n = HeldCount(Points.size(), Count);
  const double t = RotationRadians(Angle);
  const double c = std::cos(t), s = std::sin(t);
  for (size_t i = 0; i < n; ++i) {
    TPoint& p = Points[i];
    if (IsPointSeparator(p)) continue;
    double dx = double(p.X) - CX, dy = double(p.Y) - CY;
    RotateOffset(dx, dy, c, s);
    p.X = HoldToInt32(CX + std::nearbyint(dx));
    p.Y = HoldToInt32(CY + std::nearbyint(dy));
  }
}

void RotateDPoints(std::span<TDPoint> Points, int32_t High, double Angle, double CX, double CY) {
  const size_t n = HeldCount(Points.size(), int64_t(High) + 1);
  const double t = RotationRadians(Angle);
  const double c = std::cos(t), s = std::sin(t);
  for (size_t i = 0; i < n; ++i) {
    TDPoint& p = Points[i];
    if (IsDPointSeparator(p)) continue;
    double dx = p.X - CX, dy = p.Y - CY;
    RotateOffset(dx, dy, c, s);
    p.X = CX + dx;
    p.Y = CY + dy;
  }
}

void RotateDPointsAboutCentroid(std::span<TDPoint> Points, int32_t High, double Angle) {
  const TDPoint c = PolygonCentroid(Points, High);
  RotateDPoints(Points, High, Angle, c.X, c.Y);
}

void RotateDPoint(double& X, double& Y, double Angle, double CX, double CY) {
  const double t = RotationRadians(Angle);
  double dx = X - CX, dy = Y - CY;
  RotateOffset(dx, dy, std::cos(t), std::sin(t));
  X = CX + dx;
  Y = CY + dy;
}

void GetRotatedRectBounds(const TDRect& R, double Angle, const TDPoint& Centre, TDRect& Bounds) {
  TDPoint corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
  RotateDPoints(corners, 3, Angle, Centre.X, Centre.Y);
  Bounds = TDRect{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TDPoint& p : corners) {
    Bounds.Left = std::min(Bounds.Left, p.X);
    Bounds.Top = std::min(Bounds.Top, p.Y);
    Bounds.Right = std::max(Bounds.Right, p.X);
    Bounds.Bottom = std::max(Bounds.Bottom, p.Y);
  }
}

void RotatedSizeCentre(int32_t Width, int32_t Height, const TDPoint& Centre, double Angle, int32_t& NewWidth,
                       int32_t& NewHeight) {
  TDRect b;
  GetRotatedRectBounds(TDRect{0, 0, double(Width) - 1, double(Height) - 1}, Angle, Centre, b);
  NewWidth = RoundInt(b.Right - b.Left + 1);
  NewHeight = RoundInt(b.Bottom - b.Top + 1);
}

TDPoint RotatedSize(int32_t Width, int32_t Height, double Angle) {
  const TDPoint centre{(double(Width) - 1) / 2, (double(Height) - 1) / 2};
  TDRect b;
  GetRotatedRectBounds(TDRect{0, 0, double(Width) - 1, double(Height) - 1}, Angle, centre, b);
  return {b.Right - b.Left + 1, b.Bottom - b.Top + 1};
}

TPoint RotatedSizeInt(int32_t Width, int32_t Height, double Angle) {
  if (Angle == 0) return TPoint(Width, Height);
  const double r = Angle * std::numbers::pi / 180;
  const double c = std::cos(r), s = std::sin(r);
  return TPoint(RoundInt(std::fabs(Width * c) + std::fabs(Height * s)),
                RoundInt(std::fabs(Width * s) + std::fabs(Height * c)));
}

TPoint RotatedExtent(int32_t X, int32_t Y, double Angle, int32_t CX, int32_t CY) {
  const double t = RotationRadians(Angle);
  const double c = std::cos(t), s = std::sin(t);
  const double dx = double(X) - CX, dy = double(Y) - CY;
  return TPoint(TruncInt(std::fabs(dx * c) + std::fabs(dy * s)), TruncInt(std::fabs(dx * s) + std::fabs(dy * c)));
}

double RotatedAspectRatio(double Ratio, double Angle) {
  if (!std::isfinite(Angle) || std::fmod(std::nearbyint(Angle), 180) == 0 || Ratio == 0) return Ratio;
  if (Angle == 90 || Angle == 270) return 1 / Ratio;
  int32_t w, h;
  RotatedSizeCentre(RoundInt(Ratio * 1000), 1000, TDPoint{0, 0}, Angle, w, h);
  return double(w) / h;
}

void TransformDPoint(double& X, double& Y, double A, double B, double C, double D, double E, double F) {
  const double x = A * X + C * Y + E;
  const double y = B * X + D * Y + F;
  X = x;
  Y = y;
}

void DecomposeMatrix(double A, double B, double C, double D, double E, double F, double& TX, double& TY, double& SX,
                     double& SY, double& Angle) {
  TX = E;
  TY = F;
  SX = A;
  SY = D;
  Angle = std::atan2(B, A) * 180 / std::numbers::pi;
  if (Angle == 0) Angle = std::atan2(-C, D) * 180 / std::numbers::pi;
  // A mirrored axis shows as a half turn.
  if ((SX < 0) != (SY < 0)) Angle += 180;
  NormalizeAngle(Angle);
}

// --- Points along an angle -----------------------------------------------------

TPoint OffsetPointByAngle(const TPoint& P, double Distance, double Angle) {
  return OffsetPointByAngleXY(P, Distance, Distance, Angle);
}

TPoint OffsetPointByAngleXY(const TPoint& P, double RadiusX, double RadiusY, double Angle) {
  const double t = RotationRadians(Angle);
  return TPoint(HoldToInt32(P.X + std::trunc(RadiusX * std::cos(t))),
                HoldToInt32(P.Y + std::trunc(RadiusY * std::sin(t))));
}

TDPoint DPointOnEllipse(const TDPoint& Centre, double A, double B, double Angle) {
  const double t = RotationRadians(Angle);
  return {Centre.X + A * std::cos(t), Centre.Y + B * std::sin(t)};
}

void GetRectAngleLine(const TRect& R, int32_t Angle, TPoint& P1, TPoint& P2) {
  if (R.Left > R.Right || R.Top > R.Bottom) {
    P1 = P2 = TPoint(-1, -1);
    return;
  }
  // The direction in 0..359; a is the slope angle in -90 < a <= 90.
  int32_t a0 = Angle % 360;
  if (a0 < 0) a0 += 360;
  int32_t a = Angle % 180;
  if (a > 90) a -= 180;
  if (a <= -90) a += 180;

  const double hw = (double(R.Right) - R.Left) / 2;
  const double hh = (double(R.Bottom) - R.Top) / 2;
  constexpr double kRad = std::numbers::pi / 180;

  // From the top border to the bottom one.
  auto vertical = [&] {
    P1.Y = R.Top;
    P2.Y = R.Bottom;
    double b = std::fabs(std::tan((90 - a) * kRad) * hh);
    if (a > 45) b = -b;
    P1.X = RoundInt(R.Left + hw - b);
    P2.X = RoundInt(R.Left + hw + b);
  };
  // From the left border to the right one.
  auto horizontal = [&] {
    P1.X = R.Left;
    P2.X = R.Right;
    double b = std::fabs(std::tan(a * kRad) * hw);
    if (a < 0) b = -b;
    P1.Y = RoundInt(R.Top + hh + b);
    P2.Y = RoundInt(R.Top + hh - b);
  };

  bool xDescending, yDescending;
  bool fellBack = false;
  if (a < -45 || a > 45) {
    vertical();
    xDescending = P1.X > P2.X;
    yDescending = P1.Y > P2.Y;
    // Steep lines leave through the sides of a wide rectangle.
    if (P1.X < R.Left || P2.X < R.Left) {
      horizontal();
      fellBack = true;
    }
  } else {
    horizontal();
    xDescending = P1.X > P2.X;
    yDescending = P1.Y > P2.Y;
    // Flat lines leave through the top and bottom of a tall rectangle.
    if (P1.Y < R.Top || P2.Y < R.Top) {
      vertical();
      fellBack = true;
    }
  }
  if (fellBack) {
    if ((P1.X > P2.X) != xDescending) std::swap(P1.X, P2.X);
    if ((P1.Y > P2.Y) != yDescending) std::swap(P1.Y, P2.Y);
  }
  // Run from P1 towards P2 in the direction of the angle.
  if (45 < a0 && a0 <= 225) std::swap(P1, P2);
}

// --- Interpolation -------------------------------------------------------------

int32_t BilinearInterpolate(double X, double Y, int32_t V00, int32_t V10, int32_t V01, int32_t V11) {
  double fx = X - std::trunc(X);
  double fy = Y - std::trunc(Y);
  if (fx < 0) fx += 1;
  if (fy < 0) fy += 1;
  return TruncInt((1 - fy) * ((1 - fx) * V00 + fx * V10) + fy * ((1 - fx) * V01 + fx * V11));
}

TPoint RectBorderPointToward(const TIERectangle& R, const TPoint& P) {
  // 64-bit sums: x + right edge may pass the 32-bit range.
  const int64_t hw = int64_t(R.width) / 2;
  const int64_t hh = int64_t(R.height) / 2;
  const int64_t cx = (int64_t(R.x) + int64_t(R.x) + R.width) / 2;
  const int64_t cy = (int64_t(R.y) + int64_t(R.y) + R.height) / 2;
  const int64_t dx = int64_t(P.X) - cx;
  const int64_t dy = int64_t(P.Y) - cy;
  if (dx == 0 && dy == 0) return {int32_t(cx), int32_t(cy)};
  if (dx == 0) return {int32_t(cx), HoldToInt32(double(dy > 0 ? cy + hh : cy - hh))};
  // A rectangle narrower than 2 has no half width to walk: the ray leaves it
  // at once, through the side next to the centre.
  if (hw == 0) return {int32_t(cx), int32_t(cy)};
  const double k = double(hh) / double(hw);
  const double s = std::fabs(double(dy) / double(dx));
  const double sx = dx > 0 ? 1.0 : -1.0;
  const double sy = dy > 0 ? 1.0 : (dy < 0 ? -1.0 : 0.0);
  if (s > k) return {TruncInt(double(cx) + double(hh) / s * sx), TruncInt(double(cy) + double(hh) * sy)};
  return {TruncInt(double(cx) + double(hw) * sx), TruncInt(double(cy) + double(hw) * s * sy)};
}

void PerpendicularOffsetToPoint(const TDPoint& A, const TDPoint& B, const TDPoint& P, double& DX, double& DY) {
  const double ab = std::hypot(B.X - A.X, B.Y - A.Y);
  if (ab == 0 || std::isnan(ab)) {
    // No line through one point: no offset.
    DX = 0;
    DY = 0;
    return;
  }
  const double bp = std::hypot(P.X - B.X, P.Y - B.Y);
  const double ap = std::hypot(P.X - A.X, P.Y - A.Y);
  const double s = (ab + bp + ap) / 2;
  // Heron's product can come out a hair below 0 for a point on the line.
  const double heron = s * (s - ab) * (s - bp) * (s - ap);
  double d = 2 * std::sqrt(heron > 0 ? heron : 0.0) / ab;
  const double area = ((B.X - A.X) * (P.Y - A.Y) - (P.X - A.X) * (B.Y - A.Y)) / 2;
  if (area > 0) d = -d;
  DX = d * (B.Y - A.Y) / ab;
  DY = d * (A.X - B.X) / ab;
}

void BezierPoints(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, TIEArrayOfTPoint& Points,
                  int32_t Steps) {
  if (Steps == 0) throw EIEException("Invalid steps range");
  if (Steps < 0) return;
  if (Points.size() < size_t(Steps)) Points.resize(size_t(Steps));
  const double dt = 1.0 / Steps;
  double t = dt;
  for (int32_t i = 0; i < Steps; ++i) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double c0 = 1 - 3 * t + 3 * t2 - t3;
    const double c1 = 3 * t - 6 * t2 + 3 * t3;
    const double c2 = 3 * t2 - 3 * t3;
    const double c3 = t3;
    Points[size_t(i)].X = RoundInt(c0 * P0.X + c1 * P1.X + c2 * P2.X + c3 * P3.X);
    Points[size_t(i)].Y = RoundInt(c0 * P0.Y + c1 * P1.Y + c2 * P2.Y + c3 * P3.Y);
    t += dt;
  }
}
