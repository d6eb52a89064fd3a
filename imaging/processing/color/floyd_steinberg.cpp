#include "imaging/processing/color/floyd_steinberg.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

void FloydSteinbergRow(const uint8_t* Source, uint8_t* Bits, double* Current, double* Next, int32_t n,
                       int32_t& Direction) {
  std::fill(Next, Next + n, 0.0);
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  const int32_t dir = Direction;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t b = dir > 0 ? i : n - 1 - i;
    const uint8_t* p = Source + size_t(b) * 3;
    const int32_t gray = (int32_t(p[2]) * cr + int32_t(p[1]) * cg + int32_t(p[0]) * cb) / 100;
    const double t = double(gray) + Current[b];
    const bool white = std::floor(t + 0.5) >= 128;
    const uint8_t bit = uint8_t(0x80u >> (b & 7));
    if (white)
      Bits[b >> 3] |= bit;
    else
      Bits[b >> 3] &= uint8_t(~bit);
    const double err = t - (white ? 255.0 : 0.0);
    Next[b] += err * 5 / 16;
    const int32_t ahead = b + dir, behind = b - dir;
    if (ahead >= 0 && ahead < n) {
      Current[ahead] += err * 7 / 16;
      Next[ahead] += err / 16;
    }
    if (behind >= 0 && behind < n) Next[behind] += err * 3 / 16;
  }
  Direction = -dir;
}

void FloydSteinbergBWBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  TIEBitmap out(w, h, ie1g, 0.0);
  std::vector<double> current(size_t(w), 0.0), next(size_t(w), 0.0);
  int32_t direction = 1;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeScaled);
  ForEachRow(0, h, progress, [&](int32_t y) {
    FloydSteinbergRow(static_cast<const uint8_t*>(Bitmap->Scanline(y)), static_cast<uint8_t*>(out.Scanline(y)),
                      current.data(), next.data(), w, direction);
    std::swap(current, next);
  });
  Bitmap->AssignEx(&out, false);
}
