// Lens and wave distortions. Both read from a copy of the image and write
// each output pixel once; the lens touches only its rectangle.
#include "imaging/processing/geometry/lens_wave.h"

#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Trunc(v) limited to Lo..Hi; a NaN gives Lo. Values far outside the int
// range are limited before the conversion, which would be undefined.
int32_t TruncClamped(double v, int32_t Lo, int32_t Hi) {
  if (!(v > Lo)) return Lo;
  if (v >= Hi) return Hi;
  return int32_t(std::trunc(v));
}

// Moves one coordinate (x or y) by the refraction at surface height z.
double Refract1(double n, double v, double z) {
  const double t = std::sqrt(v * v + z * z);
  if (!(t > 0)) return v;
  const double theta = std::acos(std::clamp(v / t, -1.0, 1.0));
  const double phi = std::numbers::pi / 2 - theta;
  return v - std::tan(phi - std::asin(std::sin(phi) / std::abs(n))) * z;
}

}  // namespace

void IELensRefract(double Refraction, double a, double b, double x, double y, double& x2, double& y2) {
  const double r = std::min(a, b);
  double z = std::sqrt((1 - x * x / (a * a) - y * y / (b * b)) * r * r);
  if (Refraction <= 0) z = -z;
  x2 = Refract1(Refraction, x, z);
  y2 = Refract1(Refraction, y, z);
}

void IELensBitmap(TIEBitmap* Bitmap, int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction,
                  TProgressRec& Progress) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  if (!(Refraction >= 1 || Refraction <= -1)) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w < 1 || h < 1) return;
  // In 64 bits: a centre and size near the int limits must not wrap.
  auto cut = [](int64_t v, int32_t Last) { return int32_t(std::clamp<int64_t>(v, 0, Last)); };
  const int32_t x1 = cut(int64_t(cx) - Width / 2, w - 1), x2 = cut(int64_t(cx) + Width / 2, w - 1);
  const int32_t y1 = cut(int64_t(cy) - Height / 2, h - 1), y2 = cut(int64_t(cy) + Height / 2, h - 1);
  const int32_t rw = x2 - x1, rh = y2 - y1;
  if (rw <= 0 || rh <= 0) return;
  const double a = rw / 2.0, b = rh / 2.0;

  // The copy the lens reads from: the whole image, since refracted points
  // may lie beyond the rectangle's right and lower edges.
  const size_t rowBytes = size_t(w) * 3;
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  TIEBitmap* alpha = Bitmap->HasAlphaChannel(false) ? Bitmap->AlphaChannel() : nullptr;
  std::vector<uint8_t> srcAlpha;
  if (alpha) srcAlpha = proc_rows::ReadPlane(alpha, size_t(w));

  std::vector<uint8_t> out(proc_rows::PlaneSize(rw, rh, 3));
  std::vector<uint8_t> outAlpha(alpha ? size_t(rw) * size_t(rh) : 0);
  int32_t last = kProgressNoLast;
  for (int32_t j = 0; j < rw; ++j) {
    for (int32_t i = 0; i < rh; ++i) {
      const double x = j - a + 0.5, y = b - i - 0.5;
      int32_t sx = x1 + j, sy = y1 + i;
      if (y * y < b * b - b * b * x * x / (a * a)) {
        double rx = 0, ry = 0;
        IELensRefract(Refraction, a, b, x, y, rx, ry);
        sx = std::min(x1 + TruncClamped(rx + a, 0, w - 1), w - 1);
        sy = std::min(y1 + TruncClamped(b - ry, 0, h - 1), h - 1);
      }
      const uint8_t* s = src.data() + size_t(sy) * rowBytes + size_t(sx) * 3;
      uint8_t* d = out.data() + (size_t(i) * size_t(rw) + size_t(j)) * 3;
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      if (alpha) outAlpha[size_t(i) * size_t(rw) + size_t(j)] = srcAlpha[size_t(sy) * size_t(w) + size_t(sx)];
    }
    ProgressReportChanged(Progress, int32_t(100.0 / rw * j), last);
  }

  ForEachRow(Bitmap, y1, y1 + rh, TRowUse::kWrite, [&](uint8_t* row, int32_t y) {
    std::copy_n(out.data() + size_t(y - y1) * size_t(rw) * 3, size_t(rw) * 3, row + size_t(x1) * 3);
  });
  if (alpha) {
    ForEachRow(alpha, y1, y1 + rh, TRowUse::kWrite, [&](uint8_t* row, int32_t y) {
      std::copy_n(outAlpha.data() + size_t(y - y1) * size_t(rw), size_t(rw), row + x1);
    });
    alpha->SyncFull();
  }
}

void IEWaveBitmap(TIEBitmap* Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective,
                  TProgressRec& Progress) {
  if (!Bitmap || Amplitude == 0 || WaveLength == 0) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  const int32_t bits = Bitmap->BitCount();
  if (w < 1 || h < 1 || bits < 8 || bits % 8 != 0) return;
  if (Bitmap->HasAlphaChannel(false)) {
    TIEBitmap* alpha = Bitmap->AlphaChannel();
    IEWaveBitmap(alpha, Amplitude, WaveLength, Phase, Reflective, Progress);
    alpha->SyncFull();
  }
  const size_t p = size_t(bits / 8);
  const size_t rowBytes = size_t(w) * p;
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  // A neighbour outside the image reads 0.
  auto at = [&](int32_t x, int32_t y, size_t c) -> double {
    if (x < 0 || x >= w || y < 0 || y >= h) return 0;
    return src[size_t(y) * rowBytes + size_t(x) * p + c];
  };

  const double ph = Phase * std::numbers::pi / 180;
  const double hh = h / 2.0, hw = w / 2.0;
  double kx = 1, ky = 1;
  if (hh > hw) kx = hh / hw;
  else if (hh < hw) ky = hw / hh;
  const double L = 2.0 * WaveLength;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  std::vector<uint8_t> line(rowBytes);
  TRowProgress progress = TRowProgress::EveryRow(Progress, TRowPercent::kBeforeScaled);
  ForEachRow(0, h, progress, [&](int32_t y) {
    for (int32_t x = 0; x < w; ++x) {
      const double m = (x - cx) * kx, r = (y - cy) * ky;
      const double angle = std::sqrt(m * m + r * r) / L * 2 * std::numbers::pi + ph;
      double sx, sy;
      if (Reflective) {
        const double s = Amplitude * std::abs(std::sin(angle));
        sx = s * m / kx + cx;
        sy = s * r / ky + cy;
      } else {
        const double s = std::sin(angle);
        sx = (Amplitude * s + m) / kx + cx;
        sy = (Amplitude * s + r) / ky + cy;
      }
      // The upper limit comes first: on a 1-pixel-wide image it is -1.
      auto first = [](double v, int32_t Size) {
        const double t = std::trunc(v);
        if (t > Size - 2) return Size - 2;
        if (t < 0) return 0;
        return int32_t(t);
      };
      const int32_t ix = first(sx, w), iy = first(sy, h);
      double fx = sx - std::trunc(sx), fy = sy - std::trunc(sy);
      if (fx < 0) fx += 1;
      if (fy < 0) fy += 1;
      for (size_t c = 0; c < p; ++c) {
        const double v = (1 - fy) * ((1 - fx) * at(ix, iy, c) + fx * at(ix + 1, iy, c)) +
                         fy * ((1 - fx) * at(ix, iy + 1, c) + fx * at(ix + 1, iy + 1, c));
        line[size_t(x) * p + c] = uint8_t(std::clamp(std::trunc(v), 0.0, 255.0));
      }
    }
    std::copy(line.begin(), line.end(), proc_rows::RowOf(Bitmap, y, TRowUse::kWrite));
  });
  Bitmap->UnmapAllRows();
}
