// Value helpers: the parts that are not inline (rounding conversions, the
// tick counter and the geometry routines).
#include "imaging/pixel/value_helpers.h"

#include "platform/graphics/font.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Double to Integer without undefined behaviour: NaN gives 0, values outside
// the range stop at its ends.
int32_t ToInt32Saturated(double V) {
  if (std::isnan(V)) return 0;
  if (V <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (V >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(V);
}

int32_t TruncInt(double V) { return ToInt32Saturated(std::trunc(V)); }
// Round half to even, as the processor rounds by default.
int32_t RoundInt(double V) { return ToInt32Saturated(std::nearbyint(V)); }

}  // namespace

void SwapFontAttributes(TFont& FontA, TFont& FontB) {
  std::swap(FontA.Charset, FontB.Charset);
  std::swap(FontA.Color, FontB.Color);
  const int32_t h = FontA.Height();
  FontA.SetHeight(FontB.Height());
  FontB.SetHeight(h);
  std::swap(FontA.Name, FontB.Name);
  std::swap(FontA.Style, FontB.Style);
}

TIERectangle DRectToIERectangle(const TDRect& R) {
  return {TruncInt(R.Left), TruncInt(R.Top), RoundInt(R.Right - R.Left), RoundInt(R.Bottom - R.Top)};
}

uint32_t GetTickCountMs() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return uint32_t(uint64_t(ms.count()));
}

bool TickTimeElapsed(uint32_t Start, uint32_t Limit) { return TickTimeElapsedAt(Start, Limit, GetTickCountMs()); }

TPoint RectBorderPointToward(const TIERectangle& R, const TPoint& P) {
  // 64-bit sums: x + right edge may pass the 32-bit range.
  const int64_t hw = int64_t(R.width) / 2;
  const int64_t hh = int64_t(R.height) / 2;
  const int64_t cx = (int64_t(R.x) + int64_t(R.x) + R.width) / 2;
  const int64_t cy = (int64_t(R.y) + int64_t(R.y) + R.height) / 2;
  const int64_t dx = int64_t(P.X) - cx;
  const int64_t dy = int64_t(P.Y) - cy;
  if (dx == 0 && dy == 0) return {int32_t(cx), int32_t(cy)};
  if (dx == 0) return {int32_t(cx), ToInt32Saturated(double(dy > 0 ? cy + hh : cy - hh))};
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
