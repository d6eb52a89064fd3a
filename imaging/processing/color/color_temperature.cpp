// The black-body table and the temperature worker.
#include "imaging/processing/color/color_temperature.h"

#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr int32_t kRows = 391;  // 1000 K .. 40000 K in steps of 100 K

struct TAnchor {
  int32_t Kelvin;
  uint8_t R, G, B;
};

// Measured rows the table must hold exactly; the rows between follow the
// Planckian locus, corrected toward these.
constexpr TAnchor kAnchors[] = {
    {1000, 255, 56, 0},    {1500, 255, 109, 0},   {2000, 255, 137, 18},  {3000, 255, 180, 107}, {4000, 255, 209, 163},
    {5000, 255, 228, 206}, {5500, 255, 236, 224}, {6000, 255, 243, 239}, {6500, 255, 249, 253}, {6600, 254, 249, 255},
    {7000, 245, 243, 255}, {8000, 227, 233, 255}, {9000, 214, 225, 255}, {10000, 204, 219, 255}, {15000, 179, 204, 255},
    {20000, 168, 197, 255}, {30000, 159, 191, 255}, {40000, 155, 188, 255}};

// The black body's sRGB colour on 0 .. 255 (brightest channel 255), from
// the cubic approximation of the Planckian locus in CIE xy.
std::array<double, 3> Planck(double T) {
  const double t1 = 1e3 / T, t2 = 1e6 / (T * T), t3 = 1e9 / (T * T * T);
  const double x = T < 4000 ? -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t1 + 0.179910
                            : -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t1 + 0.240390;
  double y;
  if (T < 2222)
    y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
  else if (T < 4000)
    y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
  else
    y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
  const double X = x / y, Y = 1, Z = (1 - x - y) / y;
  double c[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                 0.0557 * X - 0.2040 * Y + 1.0570 * Z};
  const double top = std::max({c[0], c[1], c[2]});
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const double v = std::max(c[i], 0.0) / top;
    out[size_t(i)] = 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
  }
  return out;
}

std::vector<TRGB> BuildTable() {
  std::vector<TRGB> rows(kRows);
  size_t a = 0;
  for (int32_t k = 0; k < kRows; ++k) {
    const int32_t T = 1000 + 100 * k;
    while (a + 2 < std::size(kAnchors) && kAnchors[a + 1].Kelvin <= T) ++a;
    const TAnchor& lo = kAnchors[a];
    const TAnchor& hi = kAnchors[a + 1];
    // The locus approximation holds from about 1667 K to 25000 K; beyond,
    // the measured rows are close enough to join by straight lines.
    const bool onLocus = lo.Kelvin >= 2000 && hi.Kelvin <= 20000;
    const std::array<double, 3> m = onLocus ? Planck(T) : std::array<double, 3>{};
    const std::array<double, 3> mLo = onLocus ? Planck(lo.Kelvin) : std::array<double, 3>{};
    const std::array<double, 3> mHi = onLocus ? Planck(hi.Kelvin) : std::array<double, 3>{};
    const double f = double(T - lo.Kelvin) / (hi.Kelvin - lo.Kelvin);
    const double want[2][3] = {{double(lo.R), double(lo.G), double(lo.B)}, {double(hi.R), double(hi.G), double(hi.B)}};
    uint8_t ch[3];
    for (int i = 0; i < 3; ++i) {
      // The locus's shape, shifted by the anchors' offsets from it.
      const double off = (want[0][i] - mLo[size_t(i)]) * (1 - f) + (want[1][i] - mHi[size_t(i)]) * f;
      ch[i] = uint8_t(std::clamp(std::nearbyint(m[size_t(i)] + off), 0.0, 255.0));
    }
    // The brightest channel is 255: red up to 6500 K, blue from 6600 K on.
    if (T < 6600)
      ch[0] = 255;
    else
      ch[2] = 255;
    rows[size_t(k)] = TRGB{ch[2], ch[1], ch[0]};
  }
  return rows;
}

}  // namespace

TRGB IEBlackBodyColor(int32_t Kelvin) {
  static const std::vector<TRGB> table = BuildTable();
  const int32_t t = std::clamp(Kelvin, 1000, 40000);
  return table[size_t(std::min(t / 100 - 10, kRows - 1))];
}

void AdjustTemperatureBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Temperature,
                             const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  const TRGB c = IEBlackBodyColor(Temperature);
  uint8_t red[256], green[256], blue[256];
  for (int32_t i = 0; i < 256; ++i) {
    red[i] = uint8_t(i * c.r / 255);
    green[i] = uint8_t(i * c.g / 255);
    blue[i] = uint8_t(i * c.b / 255);
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xEnd = std::min(x2, Bitmap->Width()), yEnd = std::min(y2, Bitmap->Height());
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeOfLast);
  ForEachRow(Bitmap, y1, yEnd, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    for (int32_t x = x1; x < xEnd; ++x) {
      row[x].r = red[row[x].r];
      row[x].g = green[row[x].g];
      row[x].b = blue[row[x].b];
    }
  });
}
