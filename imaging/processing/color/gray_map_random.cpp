// Grey-to-colour map and random fill workers.
#include "imaging/processing/color/gray_map_random.h"

#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <random>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

// Seeded once per thread, so that workers on separate images never share
// its state.
double IEUniformRandom() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

namespace {

double Uniform() { return IEUniformRandom(); }

uint8_t ToByte(double v) {
  const double b = std::nearbyint(v * 255);
  if (!(b >= 0)) return 0;  // negative, or no number at all
  return uint8_t(std::min(b, 255.0));
}

}  // namespace

void MapGrayToColorBitmap(TIEBitmap* Bitmap, const std::vector<TRGB>& Map, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Map.empty()) return;
  TIEGlobalSettings* g = IEGetGlobalSettings();
  const int64_t cR = g->RedToGrayCoef(), cG = g->GreenToGrayCoef(), cB = g->BlueToGrayCoef();
  const int64_t n = int64_t(Map.size());
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xEnd = std::min(x2, Bitmap->Width()), yEnd = std::min(y2, Bitmap->Height());
  ForEachRow(Bitmap, y1, yEnd, TRowUse::kWrite, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = x1; x < xEnd; ++x) {
      const int64_t grey = (row[x].r * cR + row[x].g * cG + row[x].b * cB) / 100;
      // Coefficients above 100 in sum could point past the map; negative
      // ones below it.
      row[x] = Map[size_t(std::clamp<int64_t>(grey * n / 256, 0, n - 1))];
    }
  });
}

double IEGaussianRandom(double Mean, double StdDev) {
  double u1, s;
  do {
    u1 = 2 * Uniform() - 1;
    const double u2 = 2 * Uniform() - 1;
    s = u1 * u1 + u2 * u2;
  } while (!(s > 0 && s < 1));
  return Mean + StdDev * u1 * std::sqrt(-2 * std::log(s) / s);
}

void RandomBitmap(TIEBitmap* Bitmap, double Mean, double StdDev, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Bitmap) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie1g && f != ie8g && f != ie24RGB) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xEnd = std::min(x2, Bitmap->Width()), yEnd = std::min(y2, Bitmap->Height());
  ForEachRow(Bitmap, y1, yEnd, TRowUse::kWrite, [&](uint8_t* row, int32_t) {
    for (int32_t x = x1; x < xEnd; ++x) {
      if (f == ie1g) {
        const uint8_t bit = uint8_t(0x80u >> (x & 7));
        if (IEGaussianRandom(Mean, StdDev) > 0.5)
          row[x >> 3] |= bit;
        else
          row[x >> 3] &= uint8_t(~bit);
      } else if (f == ie8g) {
        row[x] = ToByte(IEGaussianRandom(Mean, StdDev));
      } else {
        uint8_t* p = row + size_t(x) * 3;  // blue, green, red; drawn red first
        p[2] = ToByte(IEGaussianRandom(Mean, StdDev));
        p[1] = ToByte(IEGaussianRandom(Mean, StdDev));
        p[0] = ToByte(IEGaussianRandom(Mean, StdDev));
      }
    }
  });
}
