#include "imaging/processing/color/hue_shift.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

template <class Pixel>
void ShiftColours(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress,
                  Pixel Shift) {
  if (!Bitmap || (Bitmap->PixelFormat() != ie24RGB && Bitmap->PixelFormat() != ie32RGB)) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  if (x2 <= x1 || y2 <= y1) return;
  const size_t n = Bitmap->PixelFormat() == ie24RGB ? 3 : 4;
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kDone);
  ForEachRow(Bitmap, y1, y2, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t) {
    for (int32_t x = x1; x < x2; ++x) {
      uint8_t* p = row + size_t(x) * n;
      TRGB c{p[0], p[1], p[2]};
      c = Shift(c);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  });
}

}  // namespace

void IEHSLvar(TIEBitmap* Bitmap, int32_t Hue, int32_t Sat, int32_t Lum, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const TProgressRec& Progress) {
  ShiftColours(Bitmap, x1, y1, x2, y2, Progress, [=](const TRGB& c) {
    double h, s, l;
    RGBToHSL(c, h, s, l);
    const double shift = (c.r == c.g && c.g == c.b && Hue == 0) ? 0 : Sat / 100.0;
    return HSLToRGB(h + Hue / 360.0, s + shift, l + Lum / 100.0);
  });
}

void IEHSVvar(TIEBitmap* Bitmap, int32_t Hue, int32_t Sat, int32_t Val, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const TProgressRec& Progress) {
  ShiftColours(Bitmap, x1, y1, x2, y2, Progress, [=](const TRGB& c) {
    int32_t h, s, v;
    RGBToHSV99(c, h, s, v);
    const int32_t shift = (c.r == c.g && c.g == c.b && Hue == 0) ? 0 : Sat;
    // In 64 bits: the shifts come from the caller unchecked.
    const auto clamp99 = [](int64_t t) { return int32_t(std::clamp<int64_t>(t, 0, 99)); };
    return HSV99ToRGB(int32_t(((int64_t(h) + Hue) % 360 + 360) % 360), clamp99(int64_t(s) + shift),
                      clamp99(int64_t(v) + Val));
  });
}
