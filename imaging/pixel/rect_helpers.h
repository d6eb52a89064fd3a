// Equality of points and rectangles, conversions between the platform
// rectangle and the position-and-size rectangle, and corner ordering.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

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
