// Motion blur, pixelize and swirl workers.
#include "imaging/processing/filter/spatial_effects.h"

#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

int32_t Limit(int64_t v, int32_t hi) { return int32_t(std::clamp<int64_t>(v, 0, hi)); }

// Round half to even, for values already known to be finite.
int64_t RoundEven(double v) { return int64_t(std::nearbyint(v)); }

}  // namespace

std::vector<double> IEMotionBlurWeights(int32_t Radius, int32_t Sigma) {
  if (Sigma < 1) return {};
  const int64_t n = std::max<int64_t>(2 * int64_t(Radius) + 1, 3);
  std::vector<double> w(size_t(n), 0.0);
  // Three samples per tap, at thirds of a pixel.
  const double denom = double(18 * int64_t(Sigma) * int64_t(Sigma));
  const double scale = 1.0 / (double(Sigma) * std::sqrt(2 * std::numbers::pi));
  for (int64_t m = 0; m < 3 * n; ++m) w[size_t(m / 3)] += std::exp(-double(m * m) / denom) * scale;
  double sum = 0;
  for (double v : w) sum += v;
  // exp(0) * scale is positive, so the sum never is 0.
  for (double& v : w) v /= sum;
  return w;
}

void MotionBlurBitmap(TIEBitmap* Bitmap, double Angle, int32_t Radius, int32_t Sigma,
                      const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Sigma < 1 || !std::isfinite(Angle) || Radius > kMaxMotionBlurRadius) return;
  const TIEPixelFormat f = Bitmap->PixelFormat();
  if (f != ie8g && f != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  const std::vector<double> weights = IEMotionBlurWeights(Radius, Sigma);
  const int32_t n = int32_t(weights.size());
  // The direction snapped to a lattice of n steps, then made a unit vector.
  const double a = Angle * std::numbers::pi / 180;
  double sx = double(RoundEven(n * std::cos(a))), sy = double(RoundEven(n * std::sin(a)));
  const double len = std::sqrt(sx * sx + sy * sy);  // at least n / sqrt(2) > 0
  sx /= len;
  sy /= len;

  const int32_t ch = f == ie24RGB ? 3 : 1;
  const size_t rowBytes = size_t(w) * size_t(ch);
  const std::vector<uint8_t> src = proc_rows::ReadPlane(Bitmap, rowBytes);
  Bitmap->UnmapAllRows();
  std::vector<uint8_t> dst(src.size());
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeOfLast);
  ForEachRow(0, h, progress, [&](int32_t y) {
    uint8_t* out = dst.data() + size_t(y) * rowBytes;
    for (int32_t x = 0; x < w; ++x) {
      double acc[3] = {0, 0, 0};
      double s = 0;
      for (int32_t i = 0; i < n; ++i) {
        // Each pixel gathers from the taps ahead of it: the smear trails.
        const int32_t px = Limit(RoundEven(x + i * sx), w - 1);
        const int32_t py = Limit(RoundEven(y + i * sy), h - 1);
        const uint8_t* p = src.data() + size_t(py) * rowBytes + size_t(px) * size_t(ch);
        for (int32_t c = 0; c < ch; ++c) acc[c] += weights[size_t(i)] * p[c];
        s += weights[size_t(i)];
      }
      for (int32_t c = 0; c < ch; ++c) {
        const double v = std::fabs(s) <= 0.000001 ? acc[c] : acc[c] / s;
        out[size_t(x) * size_t(ch) + size_t(c)] = uint8_t(std::clamp(std::trunc(v), 0.0, 255.0));
      }
    }
  });
  proc_rows::WritePlane(Bitmap, dst, rowBytes);
  if (TIEBitmap* alpha = Bitmap->AlphaChannelOpt())
    if (!alpha->Full()) MotionBlurBitmap(alpha, Angle, Radius, Sigma, nullptr, Sender);
}

void PixelizeBitmap(TIEBitmap* Bitmap, TIEMask* Mask, int32_t BlockSize, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || BlockSize < 2 || Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t lastX = std::min(x2, w) - 1, lastY = std::min(y2, h) - 1;
  if (lastX < x1 || lastY < y1) return;
  const int64_t b = BlockSize;
  const int64_t nx = (int64_t(lastX) - x1 + b) / b, ny = (int64_t(lastY) - y1 + b) / b;
  struct TSum {
    uint64_t r = 0, g = 0, bl = 0, n = 0;
  };
  std::vector<TSum> sums(proc_rows::PlaneSize(nx, ny, 1));
  // The last block of a row or column also takes what lies beyond the
  // rectangle, up to its full size or the image's edge.
  const int32_t sumX2 = int32_t(std::min<int64_t>(x1 + nx * b - 1, w - 1));
  const int32_t sumY2 = int32_t(std::min<int64_t>(y1 + ny * b - 1, h - 1));
  ForEachRow(Bitmap, y1, sumY2 + 1, TRowUse::kRead, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<const TRGB*>(bytes);
    TSum* line = sums.data() + size_t((y - y1) / b) * size_t(nx);
    for (int32_t x = x1; x <= sumX2; ++x) {
      TSum& s = line[size_t((x - x1) / b)];
      s.r += row[x].r;
      s.g += row[x].g;
      s.bl += row[x].b;
      ++s.n;
    }
  });
  const bool all = !Mask || Mask->IsEmpty();
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, [&](int32_t Index, int32_t Count) {
    return int32_t(std::trunc(Index / (Count - 0.5) * 100));
  });
  ForEachRow(Bitmap, y1, lastY + 1, TRowUse::kWrite, progress, [&](uint8_t* bytes, int32_t y) {
    auto* row = reinterpret_cast<TRGB*>(bytes);
    const TSum* line = sums.data() + size_t((y - y1) / b) * size_t(nx);
    for (int32_t x = x1; x <= lastX; ++x) {
      if (!all && !Mask->IsPointInside(x, y)) continue;
      const TSum& s = line[size_t((x - x1) / b)];
      row[x] = TRGB{uint8_t(s.bl / s.n), uint8_t(s.g / s.n), uint8_t(s.r / s.n)};
    }
  });
}

void SwirlBitmap(TIEBitmap* Bitmap, float CenterX, float CenterY, float Radius, float Twists,
                 const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (!std::isfinite(CenterX) || !std::isfinite(CenterY) || !std::isfinite(Radius) || !std::isfinite(Twists))
    return;
  if (Bitmap->PixelFormat() != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
  if (Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  const size_t rowBytes = size_t(w) * 3;
  const std::vector<uint8_t> copy = proc_rows::ReadPlane(Bitmap, rowBytes);
  Bitmap->UnmapAllRows();

  float cx = CenterX == -1 ? float(w) / 2 : CenterX;
  float cy = CenterY == -1 ? float(h) / 2 : CenterY;
  float r = Radius == -1 ? std::min(float(w) / 2, float(h) / 2) : Radius;
  // The centre outside the image (the integer parts beyond int range are
  // outside too) or a radius below 1: nothing turns.
  if (cx < 0 || cy < 0 || cx >= float(w) || cy >= float(h)) return;
  const int32_t ix = int32_t(cx), iy = int32_t(cy);
  r = std::min({r, float(ix), float(w - ix), float(iy), float(h - iy)});
  if (!(r >= 1)) return;

  const int32_t bx1 = std::max(0, int32_t(cx - r - 1)), bx2 = std::min(w, int32_t(cx + r + 1));
  const int32_t by1 = std::max(0, int32_t(cy - r - 1)), by2 = std::min(h, int32_t(cy + r + 1));
  const double turn = double(Twists) * 2 * std::numbers::pi;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBefore);
  ForEachRow(Bitmap, by1, by2, TRowUse::kWrite, progress, [&](uint8_t* row, int32_t y) {
    for (int32_t x = bx1; x < bx2; ++x) {
      float dx = float(x - double(cx)), dy = float(y - double(cy));
      const float d = float(std::sqrt(double(dx) * dx + double(dy) * dy));
      float theta = float(std::atan2(double(dy), double(dx)));
      const double f = 1 - double(d) / r;
      if (f > 0) {
        theta = float(theta + float(turn * f));
        dx = float(std::cos(double(theta)) * d);
        dy = float(std::sin(double(theta)) * d);
      }
      // The rim may round one pixel past the edge.
      const int32_t sx = Limit(RoundEven(cx + double(dx)), w - 1);
      const int32_t sy = Limit(RoundEven(cy + double(dy)), h - 1);
      const uint8_t* s = copy.data() + size_t(sy) * rowBytes + size_t(sx) * 3;
      std::copy(s, s + 3, row + size_t(x) * 3);
    }
  });
}
