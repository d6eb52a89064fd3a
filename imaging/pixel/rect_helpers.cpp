#include "imaging/pixel/rect_helpers.h"

#include "imaging/pixel/geometry_rounding.h"

TIERectangle DRectToIERectangle(const TDRect& R) {
  return {ie_geometry::TruncInt(R.Left), ie_geometry::TruncInt(R.Top), ie_geometry::RoundInt(R.Right - R.Left), ie_geometry::RoundInt(R.Bottom - R.Top)};
}
