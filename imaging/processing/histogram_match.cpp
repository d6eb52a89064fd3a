#include "imaging/processing/histogram_match.h"

#include <cmath>
#include <cstdlib>

namespace {

template <class Fn>
void ForEachValue(TIEBitmap* Target, int32_t Channel, Fn Visit) {
  const int32_t w = Target->Width(), h = Target->Height();
  const bool wide = Target->PixelFormat() == ie48RGB;
  for (int32_t y = 0; y < h; ++y) {
    void* row = Target->GetScanline(y);
    if (!row) throw EIEException("Cannot write a row of the image");
    if (wide) {
      auto* p = static_cast<uint16_t*>(row) + (2 - Channel);
      for (int32_t x = 0; x < w; ++x) Visit(p[size_t(x) * 3], true);
    } else {
      auto* p = static_cast<uint8_t*>(row) + Channel;
      for (int32_t x = 0; x < w; ++x) Visit(p[size_t(x) * 3], false);
    }
  }
  Target->UnmapAllRows();
}

bool Differs(const TRGB& p, const TRGB& b, int32_t Tol) {
  return std::abs(int32_t(p.r) - b.r) > Tol || std::abs(int32_t(p.g) - b.g) > Tol || std::abs(int32_t(p.b) - b.b) > Tol;
}

}  // namespace

void IEContentBounds24(TIEBitmap* Bitmap, int32_t Tolerance, TRGB Background, int32_t& Left, int32_t& Top,
                       int32_t& Right, int32_t& Bottom, double CropThreshold) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  Left = 0;
  Top = 0;
  Right = 0;
  Bottom = h - 1;
  auto px = [&](int32_t x, int32_t y) { return Differs(Bitmap->GetPixels_ie24RGB(x, y), Background, Tolerance); };
  // The count is tested only after a counting pixel, so n = 0 still needs one.
  int32_t n = int32_t(std::nearbyint(w * CropThreshold));
  for (int32_t y = 0, found = 0; y < h && !found; ++y)
    for (int32_t x = 0, c = 0; x < w; ++x)
      if (px(x, y) && ++c >= n) {
        Top = y;
        Left = x;
        found = 1;
        break;
      }
  n = int32_t(std::nearbyint((h - Top) * CropThreshold));
  for (int32_t y = Top; y < h; ++y)
    for (int32_t x = 0, c = 0; x < w; ++x)
      if (px(x, y) && ++c >= n) {
        if (x < Left) Left = x;
        break;
      }
  Right = Left;
  for (int32_t y = Top; y < h; ++y)
    for (int32_t x = w - 1, c = 0; x >= Left; --x)
      if (px(x, y) && ++c >= n) {
        if (x > Right) Right = x;
        break;
      }
  n = int32_t(std::nearbyint(w * CropThreshold));
  for (int32_t y = h - 1, found = 0; y >= 0 && !found; --y)
    for (int32_t x = 0, c = 0; x < w; ++x)
      if (px(x, y) && ++c >= n) {
        Bottom = y;
        found = 1;
        break;
      }
  Bitmap->UnmapAllRows();
}

void MatchChannelHistogram(TIEBitmap* Target, int32_t Channel, const int32_t (&RefHist)[256], int64_t RefCount) {
  if (!Target || Target->Width() <= 0 || Target->Height() <= 0 || Channel < 0 || Channel > 2 || RefCount <= 0) return;
  const TIEPixelFormat f = Target->PixelFormat();
  if (f != ie24RGB && f != ie48RGB) return;
  int64_t hist[256] = {};
  ForEachValue(Target, Channel, [&](auto& v, bool wide) { ++hist[wide ? v >> 8 : v]; });
  const double total = double(Target->Width()) * double(Target->Height());
  double cdf[256], ref[256];
  int64_t sum = 0, rsum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += hist[i];
    rsum += RefHist[i];
    cdf[i] = 255.0 / total * double(sum);
    ref[i] = 255.0 / double(RefCount) * double(rsum);
  }
  int32_t lut[256];
  for (int32_t v = 0; v < 256; ++v) {
    int32_t best = 0;
    double dist = std::abs(v - ref[0]);
    for (int32_t i = 1; i < 256; ++i)
      if (std::abs(v - ref[i]) < dist) {
        dist = std::abs(v - ref[i]);
        best = i;
      }
    lut[v] = best;
  }
  // Equalised level, then the reference's level for it, in one write.
  ForEachValue(Target, Channel, [&](auto& v, bool wide) {
    const int32_t e = int32_t(std::trunc(cdf[wide ? v >> 8 : v]));
    v = std::remove_reference_t<decltype(v)>(wide ? lut[e] * 257 : lut[e]);
  });
}

void MatchHistogramsTo(TIEBitmap* Reference, TIEBitmap* Target) {
  if (!Reference || !Target || Reference->PixelFormat() != ie24RGB || Reference->Width() <= 0 ||
      Reference->Height() <= 0 || Target->Width() <= 0 || Target->Height() <= 0)
    return;
  const double aspect = double(Target->Width()) / double(Target->Height());
  const int32_t excess = Reference->Height() - int32_t(std::trunc(Reference->Width() / aspect));
  if (excess > 0) {
    const int32_t e = excess / 2;
    Reference->Crop(0, e, Reference->Width() - 1, Reference->Height() - e - 1, TColor(0xFFFFFF));
  }
  int32_t l, t, r, b;
  IEContentBounds24(Reference, 16, TRGB{0, 0, 0}, l, t, r, b, 0.0);
  if (l == r || t == b) return;
  Reference->Crop(l, t, r, b, TColor(0xFFFFFF));
  int32_t hist[3][256] = {};
  for (int32_t y = 0; y < Reference->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Reference->GetScanline(y));
    if (!row) throw EIEException("Cannot read a row of the image");
    for (int32_t x = 0; x < Reference->Width(); ++x)
      for (int32_t c = 0; c < 3; ++c) ++hist[c][row[size_t(x) * 3 + size_t(c)]];
  }
  Reference->UnmapAllRows();
  const int64_t n = int64_t(Reference->Width()) * Reference->Height();
  for (int32_t c = 0; c < 3; ++c) MatchChannelHistogram(Target, c, hist[c], n);
}
