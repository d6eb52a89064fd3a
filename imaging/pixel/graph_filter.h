// A 3 x 3 integer kernel: what the filter presets and the stored effects
// both keep.
#pragma once

#include <cstdint>

// Row by row from the row above the pixel, and the divisor (0 counts as 1).
struct TGraphFilter {
  int32_t Values[3][3] = {};
  int32_t Divisor = 0;
  friend bool operator==(const TGraphFilter&, const TGraphFilter&) = default;
};
