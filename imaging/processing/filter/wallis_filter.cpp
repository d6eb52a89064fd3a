#include "imaging/processing/filter/wallis_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_conversion.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"

namespace {

constexpr int32_t kPad = 15;
constexpr int32_t kMinWindow = 21;

// Window size in pixels from a percentage of Base; the limit comes before
// the conversion so a huge percentage never overflows the integer.
int32_t WindowSize(int32_t Percent, int32_t Base) {
  const double v = std::clamp(double(Percent) / 100.0 * Base, 0.0, double(Base));
  return std::max(int32_t(std::trunc(v)), kMinWindow);
}

}  // namespace

void WallisFilterBitmap(TIEBitmap* Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev,
                        int32_t InGain, int32_t Edge, int32_t Limit, bool Thresholding,
                        const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || Bitmap->Width() < 1 || Bitmap->Height() < 1) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const size_t rowBytes = size_t(W) * 3;
  const std::vector<uint8_t> srcPlane = proc_rows::ReadPlane(Bitmap, rowBytes);
  std::vector<uint8_t> work(srcPlane.size());
  const auto* src = reinterpret_cast<const TRGB*>(srcPlane.data());
  auto* dst = reinterpret_cast<TRGB*>(work.data());

  const int32_t maxX = W + 2 * kPad - 1, maxY = H + 2 * kPad - 1;
  auto srcIndex = [&](int32_t px, int32_t py) {
    return size_t(std::clamp(py - kPad, 0, H - 1)) * size_t(W) + size_t(std::clamp(px - kPad, 0, W - 1));
  };
  // Lightness of every padded pixel would be (W + 30) x (H + 30) doubles;
  // the source's own W x H lightness values serve every padded position.
  std::vector<double> light(size_t(W) * size_t(H));
  for (size_t i = 0; i < light.size(); ++i) {
    double h, s, l;
    RGBToHSL(src[i], h, s, l);
    light[i] = l;
  }
  auto L = [&](int32_t px, int32_t py) { return light[srcIndex(px, py)]; };

  const int32_t base = std::min(maxX, maxY);
  // Neither window may pass the padded image: its sums would read past the
  // last column or row.
  const int32_t winW = std::min(WindowSize(WinWidth, base), maxX);
  const int32_t winH = std::min(WindowSize(WinHeight, base), maxY);
  const int32_t halfW = (winW + 1) / 2, halfH = (winH + 1) / 2;
  const double N = double(winW) * winH;
  const int32_t lastX = maxX - halfW;
  const double M = Mean / 100.0, S = StDev * 3 / 100.0, G = InGain, E = Edge / 100.0, Lim = Limit * 6 / 100.0;

  // One more entry than there are summed columns: the update after the last
  // pixel of a row may name column maxX, whose value is never used.
  std::vector<double> sum1(size_t(maxX) + 1, 0.0), sum2(size_t(maxX) + 1, 0.0);
  for (int32_t y = 0; y < winH; ++y)
    for (int32_t x = 0; x < maxX; ++x) {
      const double l = L(x, y);
      sum1[size_t(x)] += l;
      sum2[size_t(x)] += l * l;
    }

  const TRGB white{255, 255, 255}, black{0, 0, 0};
  auto copyOrWhite = [&](int32_t px, int32_t py) {
    dst[srcIndex(px, py)] = Thresholding ? white : src[srcIndex(px, py)];
  };
  int32_t last = -1;
  for (int32_t y = 0; y <= maxY; ++y) {
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(double(y) / (H + 2 * kPad) * 100)) + 1, last);
    if (y < halfH || y > maxY - halfH) {
      for (int32_t x = 0; x <= maxX; ++x) copyOrWhite(x, y);
      continue;
    }
    double s1 = 0, s2 = 0;
    for (int32_t x = 0; x < winW; ++x) {
      s1 += sum1[size_t(x)];
      s2 += sum2[size_t(x)];
    }
    for (int32_t x = 0; x < halfW; ++x) copyOrWhite(x, y);
    for (int32_t x = halfW; x <= lastX; ++x) {
      const int32_t n = x - halfW;
      const size_t at = srcIndex(x, y);
      double hue, sat, l;
      RGBToHSL(src[at], hue, sat, l);
      const double mean = s1 / N;
      const double sd = std::min(std::sqrt(std::max(s2 / N - mean * mean + 1, 0.0)), Lim);
      const double gain = G * S / (G * sd + S + 0.00001);
      const double target = E * M + (1 - E) * mean;
      double nl = (l - mean) * gain + target;
      // A nonsense gain (not a number) counts as black rather than reaching
      // the colour conversion.
      nl = std::isnan(nl) ? 0.0 : std::clamp(nl, 0.0, 1.0);
      if (Thresholding)
        dst[at] = nl > 0.5 ? white : black;
      else
        dst[at] = HSLToRGB(hue, sat, nl);
      s1 = s1 + sum1[size_t(n + winW)] - sum1[size_t(n)];
      s2 = s2 + sum2[size_t(n + winW)] - sum2[size_t(n)];
    }
    for (int32_t x = lastX + 1; x <= maxX; ++x) copyOrWhite(x, y);
    for (int32_t x = 0; x < maxX; ++x) {
      const double lo = L(x, y - halfH), hi = L(x, y - halfH + winH);
      sum1[size_t(x)] = sum1[size_t(x)] - lo + hi;
      sum2[size_t(x)] = sum2[size_t(x)] - lo * lo + hi * hi;
    }
  }
  proc_rows::WritePlane(Bitmap, work, rowBytes);
}
