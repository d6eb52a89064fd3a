// TIEBitmap::StretchRectTo: a scaled copy of a rectangle into another
// container that writes the destination's alpha channel (the source's
// transparency scaled by Transparency and Opacity) instead of blending.
// The filtered route asks the processing engine's resamplers through the
// container's image geometry.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/bitmap_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

inline int32_t Step14(int32_t Src, int32_t Dst) { return int32_t(std::trunc(double(Src) / Dst * 16384)); }

}  // namespace

void TIEBitmap::StretchRectTo(TIEBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                              int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter,
                              int32_t Transparency, double Opacity) {
  if (!Dest || IsEmpty() || Dest->IsEmpty() || dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
  // The source rectangle must lie inside the source: it is cut to it.
  const int32_t W = Width(), H = Height();
  if (xSrc < 0 || ySrc < 0 || xSrc >= W || ySrc >= H) return;
  dxSrc = std::min(dxSrc, W - xSrc);
  dySrc = std::min(dySrc, H - ySrc);
  Transparency = std::clamp(Transparency, 0, 255);
  if (!(Opacity >= 0)) Opacity = 0;
  Opacity = std::min(Opacity, 1.0);
  const TIEPixelFormat f = PixelFormat();

  if (Filter != rfNone && (dxSrc != dxDst || dySrc != dyDst)) {
    // Filtered: the engine scales the rectangle, which then goes across
    // one to one.
    TIEBitmap scaled;
    if (!IEBitmapGeometry().ScaleRect(this, xSrc, ySrc, dxSrc, dySrc, dxDst, dyDst, Filter, &scaled)) return;
    scaled.StretchRectTo(Dest, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, rfNone, Transparency, Opacity);
    return;
  }

  // Nearest route.
  const int32_t DW = Dest->Width(), DH = Dest->Height();
  const int32_t x1 = std::max(xDst, 0), y1 = std::max(yDst, 0);
  const int32_t x2 = int32_t(std::min<int64_t>(int64_t(xDst) + dxDst - 1, DW - 1));
  const int32_t y2 = int32_t(std::min<int64_t>(int64_t(yDst) + dyDst - 1, DH - 1));
  if (x2 < x1 || y2 < y1) {
    Dest->Changed();
    return;
  }
  const int32_t xStep = Step14(dxSrc, dxDst), yStep = Step14(dySrc, dyDst);
  const bool partialAlpha = HasAlphaChannel(false) && !AlphaChannelOpt()->Full();
  // Column and row tables, each index kept inside the source rectangle.
  std::vector<int32_t> xt(static_cast<size_t>(x2 - x1 + 1)), yt(static_cast<size_t>(y2 - y1 + 1));
  for (int32_t x = x1; x <= x2; ++x)
    xt[size_t(x - x1)] = xSrc + std::min(int32_t((int64_t(x - xDst) * xStep) >> 14), dxSrc - 1);
  for (int32_t y = y1; y <= y2; ++y)
    yt[size_t(y - y1)] = ySrc + std::min(int32_t((int64_t(y - yDst) * yStep) >> 14), dySrc - 1);

  TIEBitmap* destAlpha = Dest->EnsureAlphaChannel();
  if (destAlpha) {
    if (partialAlpha) {
      TIEBitmap* srcAlpha = AlphaChannelOpt()->GetAtSize(W, H, ie8g, true, true);
      std::vector<uint8_t> srow(static_cast<size_t>(W));
      for (int32_t y = y1; y <= y2; ++y) {
        const auto* s = static_cast<const uint8_t*>(srcAlpha->GetScanline(yt[size_t(y - y1)]));
        if (!s) continue;
        std::memcpy(srow.data(), s, srow.size());
        auto* d = static_cast<uint8_t*>(destAlpha->GetScanline(y));
        if (!d) continue;
        for (int32_t x = x1; x <= x2; ++x) {
          const int32_t v = std::min<int32_t>(Transparency, srow[size_t(xt[size_t(x - x1)])]);
          d[x] = uint8_t(std::trunc(v * Opacity));
        }
      }
      destAlpha->UnmapAllRows();
      destAlpha->SetFull(false);
    } else {
      destAlpha->FillRect(x1, y1, x2, y2, std::trunc(Transparency * Opacity));
    }
  }
  if (f == ie1g || f == ie24RGB) {
    std::vector<uint8_t> srow(static_cast<size_t>(RowLen()));
    for (int32_t y = y1; y <= y2; ++y) {
      const auto* s = static_cast<const uint8_t*>(GetScanline(yt[size_t(y - y1)]));
      if (!s) continue;
      std::memcpy(srow.data(), s, srow.size());
      auto* d = static_cast<TRGB*>(Dest->GetScanline(y));
      if (!d || Dest->PixelFormat() != ie24RGB) continue;
      for (int32_t x = x1; x <= x2; ++x) {
        const int32_t sx = xt[size_t(x - x1)];
        if (f == ie1g) {
          const uint8_t v = (srow[size_t(sx >> 3)] & (0x80 >> (sx & 7))) ? 255 : 0;
          d[x] = TRGB{v, v, v};
        } else {
          std::memcpy(&d[x], srow.data() + size_t(sx) * 3, 3);
        }
      }
    }
    Dest->UnmapAllRows();
  }
  Dest->Changed();
}
