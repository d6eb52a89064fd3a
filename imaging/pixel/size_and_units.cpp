#include "imaging/pixel/size_and_units.h"

#include <cmath>
#include <limits>

namespace {

int32_t ToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Side * Req div Other, truncated toward zero; 0 when Other is 0.
int32_t Proportional(int32_t Side, int32_t Req, int32_t Other) {
  if (Other == 0) return 0;
  return ToInt32(int64_t(Side) * Req / Other);
}

}  // namespace

void FitSizeToBox(int32_t SrcWidth, int32_t SrcHeight, int32_t ReqWidth, int32_t ReqHeight, bool KeepAspect,
                  int32_t& OutWidth, int32_t& OutHeight) {
  if (ReqWidth <= 0 && ReqHeight <= 0) {
    OutWidth = SrcWidth;
    OutHeight = SrcHeight;
    return;
  }
  if (ReqWidth > 0 && ReqHeight > 0) {
    OutWidth = ReqWidth;
    OutHeight = ReqHeight;
    if (!KeepAspect || SrcWidth <= 0 || SrcHeight <= 0) return;
    // Which ratio is smaller: ReqWidth / SrcWidth against ReqHeight / SrcHeight.
    if (int64_t(ReqWidth) * SrcHeight <= int64_t(ReqHeight) * SrcWidth)
      OutHeight = Proportional(SrcHeight, ReqWidth, SrcWidth);
    else
      OutWidth = Proportional(SrcWidth, ReqHeight, SrcHeight);
    if (OutWidth < 1) OutWidth = 1;
    if (OutHeight < 1) OutHeight = 1;
    if (OutWidth > ReqWidth) OutWidth = ReqWidth;
    if (OutHeight > ReqHeight) OutHeight = ReqHeight;
    return;
  }
  if (ReqHeight > 0) {
    OutWidth = Proportional(SrcWidth, ReqHeight, SrcHeight);
    OutHeight = ReqHeight;
  } else {
    OutWidth = ReqWidth;
    OutHeight = Proportional(SrcHeight, ReqWidth, SrcWidth);
  }
}

int32_t PixelsToPoints(double Value) {
  const double v = std::nearbyint(Value * 72.0 / 96.0);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

double PointDistance(const TPoint& A, const TPoint& B) {
  return std::hypot(double(B.X) - double(A.X), double(B.Y) - double(A.Y));
}
