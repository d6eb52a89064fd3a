// Rounding of geometry results into 32-bit coordinates. Point lists and
// rectangles may come from files, so a result that leaves the 32-bit range
// is held at its end instead of overflowing (which C++ leaves undefined).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ie_geometry {

constexpr double kInt32MinD = -2147483648.0;
constexpr double kInt32MaxD = 2147483647.0;

// A whole-valued double held to the 32-bit range; NaN gives 0.
inline int32_t HoldToInt32(double V) {
  if (std::isnan(V)) return 0;
  if (V <= kInt32MinD) return std::numeric_limits<int32_t>::min();
  if (V >= kInt32MaxD) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(V);
}

// Round: to the nearest integer, halves to even (the default rounding mode).
inline int32_t RoundInt(double V) { return HoldToInt32(std::nearbyint(V)); }

// Trunc: toward zero.
inline int32_t TruncInt(double V) { return HoldToInt32(std::trunc(V)); }

inline int32_t HoldInt64(int64_t V) {
  if (V < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (V > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(V);
}

}  // namespace ie_geometry
