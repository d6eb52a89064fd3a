// Small value helpers used all over the imaging library: exchange, minimum,
// maximum and clamps, equality of points and rectangles, conversions between
// the platform rectangle and the position-and-size rectangle, corner
// ordering, a wrapping millisecond tick, and three bits of geometry (border
// point toward a direction, perpendicular offset, cubic Bezier sampling).
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <utility>

class TFont;

// --- Exchange -------------------------------------------------------------

// Exchanges the contents of two variables of one type (every scalar, record,
// string and dynamic array the library swaps).
template <typename T>
inline void SwapValues(T& A, T& B) {
  using std::swap;
  swap(A, B);
}

// Exchanges the attributes of two font objects, not the objects: charset,
// colour, height, name and style, in that order.
void SwapFontAttributes(TFont& FontA, TFont& FontB);

// --- Minimum, maximum, clamps ------------------------------------------------

// One of two values by a condition.
inline int32_t IEChooseInt(bool Condition, int32_t A, int32_t B) { return Condition ? A : B; }
inline double IEChooseFloat(bool Condition, double A, double B) { return Condition ? A : B; }

// For equal values the second operand is answered.
constexpr double FloatMin(double A, double B) { return A < B ? A : B; }
constexpr double FloatMax(double A, double B) { return A > B ? A : B; }

constexpr int32_t IntMin(int32_t A, int32_t B) { return A < B ? A : B; }
constexpr int32_t IntMax(int32_t A, int32_t B) { return A > B ? A : B; }
constexpr uint32_t DWordMax(uint32_t A, uint32_t B) { return A > B ? A : B; }
constexpr int64_t Int64Min(int64_t A, int64_t B) { return A < B ? A : B; }
constexpr int64_t Int64Max(int64_t A, int64_t B) { return A > B ? A : B; }
inline const void* PointerMin(const void* A, const void* B) {
  return reinterpret_cast<uintptr_t>(A) < reinterpret_cast<uintptr_t>(B) ? A : B;
}

constexpr int32_t IntMin3(int32_t A, int32_t B, int32_t C) { return IntMin(IntMin(A, B), C); }
constexpr int32_t IntMax3(int32_t A, int32_t B, int32_t C) { return IntMax(IntMax(A, B), C); }
constexpr int32_t IntMin4(int32_t A, int32_t B, int32_t C, int32_t D) { return IntMin(IntMin(A, B), IntMin(C, D)); }

// Lo when V < Lo, else Hi when V > Hi, else V: Lo wins when Lo > Hi.
constexpr int32_t ClampInt(int32_t V, int32_t Lo, int32_t Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
constexpr double ClampFloat(double V, double Lo, double Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }

// The channel clamp of every colour conversion.
constexpr uint8_t ClampByte(int32_t V) { return V < 0 ? uint8_t(0) : (V > 255 ? uint8_t(255) : uint8_t(V)); }
// The clamp of 16-bit samples.
constexpr uint16_t ClampWord(int32_t V) { return V < 0 ? uint16_t(0) : (V > 65535 ? uint16_t(65535) : uint16_t(V)); }

// --- Equality ------------------------------------------------------------------

// Doubles compare exactly; a NaN never equals.
constexpr bool SamePoint(const TPoint& A, const TPoint& B) { return A.X == B.X && A.Y == B.Y; }
constexpr bool SameDPoint(const TDPoint& A, const TDPoint& B) { return A.X == B.X && A.Y == B.Y; }
constexpr bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}
constexpr bool SameDRect(const TDRect& A, const TDRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}
constexpr bool RectIsZero(const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }

// --- Rectangles --------------------------------------------------------------

// The four integers in order (Left, Top, Right, Bottom).
constexpr TRect MakeRect(int32_t A, int32_t B, int32_t C, int32_t D) { return TRect(A, B, C, D); }

// Right and bottom edges of a position-and-size rectangle (outside it). They
// keep their low 32 bits, as the sums always did.
constexpr int32_t RectRecordRight(const TIERectangle& R) { return int32_t(uint32_t(R.x) + uint32_t(R.width)); }
constexpr int32_t RectRecordBottom(const TIERectangle& R) { return int32_t(uint32_t(R.y) + uint32_t(R.height)); }

constexpr TIERectangle RectToIERectangle(const TRect& R) {
  return {R.Left, R.Top, int32_t(uint32_t(R.Right) - uint32_t(R.Left)), int32_t(uint32_t(R.Bottom) - uint32_t(R.Top))};
}
// x, y truncated; width and height rounded half to even.
TIERectangle DRectToIERectangle(const TDRect& R);
constexpr TRect IERectangleToRect(const TIERectangle& R) { return {R.x, R.y, RectRecordRight(R), RectRecordBottom(R)}; }

// x <= P.X < right edge and y <= P.Y < bottom edge.
constexpr bool RectContainsPoint(const TIERectangle& R, const TPoint& P) {
  return int64_t(R.x) <= P.X && int64_t(P.X) < int64_t(R.x) + R.width && int64_t(R.y) <= P.Y &&
         int64_t(P.Y) < int64_t(R.y) + R.height;
}

// Exchanges X1 and X2 when X2 < X1, then Y1 and Y2 when Y2 < Y1.
constexpr void SortRectCorners(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
}
constexpr void SortDRectCorners(double& X1, double& Y1, double& X2, double& Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
}
constexpr void NormalizeRect(TRect& R) { SortRectCorners(R.Left, R.Top, R.Right, R.Bottom); }
constexpr void NormalizeDRect(TDRect& R) { SortDRectCorners(R.Left, R.Top, R.Right, R.Bottom); }

// --- Timing ------------------------------------------------------------------

// The system's millisecond tick counter, 32-bit and wrapping.
uint32_t GetTickCountMs();
// True when at least Limit milliseconds have passed since Start, counting
// across a wrap of the counter.
bool TickTimeElapsed(uint32_t Start, uint32_t Limit);
// The same against a given "now" (what TickTimeElapsed does with the counter).
constexpr bool TickTimeElapsedAt(uint32_t Start, uint32_t Limit, uint32_t Now) { return uint32_t(Now - Start) >= Limit; }

// --- Geometry ----------------------------------------------------------------

// The point where the ray from the rectangle's centre toward P meets its border.
TPoint RectBorderPointToward(const TIERectangle& R, const TPoint& P);

// The vector, at right angles to the line through A and B, from that line to P.
void PerpendicularOffsetToPoint(const TDPoint& A, const TDPoint& B, const TDPoint& P, double& DX, double& DY);

// Samples the cubic Bezier curve P0..P3 at Steps points t = 1/Steps .. 1 (P0
// itself is not emitted). Points is made at least Steps long. Steps 0 raises
// EIEException "Invalid steps range"; a negative Steps writes nothing.
void BezierPoints(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, TIEArrayOfTPoint& Points,
                  int32_t Steps);
