// The marker pen's dab.
#include "imaging/processing/drawing/pen_marker.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

bool IEPaintPenMarker(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t Width, const TRGB& Color,
                      const TRGB& Background, int32_t Tolerance) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return false;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  TIEBitmap* alpha = Bitmap->HasAlphaChannel(false) ? Bitmap->AlphaChannel() : nullptr;
  auto paint = [&](int32_t px, int32_t py) {
    TRGB* p = reinterpret_cast<TRGB*>(proc_rows::RowOf(Bitmap, py, proc_rows::TRowUse::kWrite));
    p += px;
    const int32_t d = std::max({std::abs(p->r - Background.r), std::abs(p->g - Background.g),
                                std::abs(p->b - Background.b)});
    if (d > Tolerance) return;
    *p = Color;
    if (alpha) alpha->SetPixels_ie8(px, py, 255);
  };
  paint(x, y);
  const int32_t R = Width / 2;
  // Painting is idempotent, and every ring wider than the image's diagonal
  // (plus a margin for rounding) paints exactly the whole border: its
  // points lie outside the image and follow the border at less than a
  // pixel apart. One such ring stands for all larger ones.
  const int64_t diagonal = int64_t(std::ceil(std::hypot(double(w), double(h)))) + 3;
  const int64_t last = std::min<int64_t>(R, diagonal);
  for (int64_t r = 1; r <= last; ++r) {
    const int64_t n = 2 * int64_t(std::nearbyint(2 * kPi * double(r)));
    const double step = 2 * kPi / double(n);
    for (int64_t k = 0; k < n; ++k) {
      const double a = step * double(k);
      const int32_t px = int32_t(std::clamp(std::nearbyint(x + std::cos(a) * double(r)), 0.0, double(w - 1)));
      const int32_t py = int32_t(std::clamp(std::nearbyint(y + std::sin(a) * double(r)), 0.0, double(h - 1)));
      paint(px, py);
    }
  }
  Bitmap->UnmapAllRows();
  return true;
}
