#include "imaging/processing/filter/frame_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

void IEDeinterlaceDiscard(TIEBitmap* Bitmap) {
  const size_t bytes = size_t(Bitmap->RowLen());
  for (int32_t r = Bitmap->Height() - 1; r > 1; r -= 2) {
    std::vector<uint8_t> row(static_cast<const uint8_t*>(Bitmap->Scanline(r)),
                             static_cast<const uint8_t*>(Bitmap->Scanline(r)) + bytes);
    std::memcpy(Bitmap->Scanline(r - 1), row.data(), bytes);
  }
}

double IEInterlaceScore(TIEBitmap* Bitmap) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0 || Bitmap->PixelFormat() != ie24RGB) return 0;
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  auto grey = [&](const uint8_t* p) { return (int32_t(p[2]) * cr + int32_t(p[1]) * cg + int32_t(p[0]) * cb) / 100; };
  double sum = 0;
  for (int32_t r = 0; r < h - 2; r += 2) {
    const uint8_t* a = static_cast<const uint8_t*>(Bitmap->GetRow(r));
    const uint8_t* b = static_cast<const uint8_t*>(Bitmap->GetRow(r + 1));
    for (int32_t x = 0; x < w; ++x) sum += std::abs(grey(a + size_t(x) * 3) - grey(b + size_t(x) * 3));
    Bitmap->FreeRow(r + 1);
    Bitmap->FreeRow(r);
  }
  return sum / (double(w) * double(h));
}

void IESobelEdges(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TIEBitmap g(w, h, ie8g);
  g.CopyAndConvertFormat(Bitmap);
  const bool platform = Bitmap->Location() == ieTBitmap;
  Bitmap->Allocate(w, h, platform ? ie24RGB : ie8g, 0.0);
  // Row y of the band from row 1 reports y / h, as if the band were the whole image.
  TRowProgress progress = TRowProgress::Changed(
      OnProgress, Sender, [&](int32_t Index, int32_t) { return int32_t(double(Index + 1) / h * 100); });
  ForEachRow(1, h - 1, progress, [&](int32_t y) {
    const uint8_t* up = static_cast<const uint8_t*>(g.GetRow(y - 1));
    const uint8_t* mid = static_cast<const uint8_t*>(g.GetRow(y));
    const uint8_t* down = static_cast<const uint8_t*>(g.GetRow(y + 1));
    uint8_t* out = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (int32_t x = 1; x < w - 1; ++x) {
      const int32_t gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
      const int32_t gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
      const uint8_t v = uint8_t(std::min(255, int32_t(std::sqrt(double(gx * gx + gy * gy)) / 4)));
      if (platform)
        std::memset(out + size_t(x) * 3, v, 3);
      else
        out[x] = v;
    }
    g.FreeRow(y + 1);
    g.FreeRow(y);
    g.FreeRow(y - 1);
  });
}

void IEReflection(TIEBitmap* Bitmap, int32_t minAlpha, int32_t maxAlpha, int32_t percentage,
                  const TIEProgressEvent& OnProgress, TObject* Sender) {
  const int32_t h = Bitmap->Height(), w = Bitmap->Width();
  if (h <= 0 || w <= 0) return;
  Bitmap->Resize(w, 2 * h, 0.0, 255, iehLeft, ievTop);
  TIEBitmap* alpha = Bitmap->EnsureAlphaChannel();
  const size_t bytes = size_t(Bitmap->RowLen());
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(0, h, progress, [&](int32_t r) {
    const int32_t d = 2 * h - r - 1;
    std::memcpy(Bitmap->GetRow(d), Bitmap->GetRow(r), bytes);
    Bitmap->FreeRow(d);
    Bitmap->FreeRow(r);
    const double f = double(r) / h - (100 - percentage) / 100.0;
    const uint8_t* src = static_cast<const uint8_t*>(alpha->GetRow(r));
    uint8_t* dst = static_cast<uint8_t*>(alpha->GetRow(d));
    for (int32_t x = 0; x < w; ++x) {
      const int32_t v = src[x];
      // Clamped in double before the conversion: a large percentage can
      // make v * f exceed any integer.
      const int32_t scaled = int32_t(std::clamp(std::trunc(v * f), -1.0, 256.0));
      dst[x] = uint8_t(std::clamp(std::max(minAlpha, std::min(maxAlpha, std::min(v, scaled))), 0, 255));
    }
    alpha->FreeRow(d);
    alpha->FreeRow(r);
  });
  alpha->SetFull(false);
}

TRect GetAlphaBounds(TIEBitmap* Bitmap, int32_t Threshold) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TRect r(0, 0, w - 1, h - 1);
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  if (!alpha) return r;
  std::vector<uint8_t> colAny(size_t(std::max(w, 0)), 0);
  ForEachRow(alpha, 0, h, TRowUse::kRead, [&](const uint8_t* a, int32_t) {
    for (int32_t x = 0; x < w; ++x)
      if (a[x] > Threshold) colAny[size_t(x)] = 1;
  });
  int32_t left = 0;
  while (left < w && !colAny[size_t(left)]) ++left;
  if (left == w) return TRect(w, h, -1, -1);
  int32_t right = w - 1;
  while (right > left && !colAny[size_t(right)]) --right;
  auto rowAny = [&](int32_t y) {
    const uint8_t* a = static_cast<const uint8_t*>(alpha->GetRow(y));
    bool any = false;
    for (int32_t x = 0; x <= right && !any; ++x) any = a[x] > Threshold;
    alpha->FreeRow(y);
    return any;
  };
  int32_t top = 0;
  while (top < h && !rowAny(top)) ++top;
  int32_t bottom = h - 1;
  while (bottom > top && !rowAny(bottom)) --bottom;
  return TRect(left, top, right, bottom);
}
