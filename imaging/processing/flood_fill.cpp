// Span flood fill with a heap stack, and the colour and alpha painting.
#include "imaging/processing/flood_fill.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "imaging/pixel/color_packing.h"

namespace {

struct TSeedColor {
  int32_t r, g, b;
};

TSeedColor SeedColor(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t SampleSize, int32_t Step) {
  int32_t x1 = x, y1 = y, x2 = x, y2 = y;
  if (SampleSize >= 2) {
    x1 = std::max(0, x - SampleSize / 2);
    y1 = std::max(0, y - SampleSize / 2);
    x2 = std::min(Bitmap->Width() - 1, x - SampleSize / 2 + SampleSize - 1);
    y2 = std::min(Bitmap->Height() - 1, y - SampleSize / 2 + SampleSize - 1);
  }
  int64_t r = 0, g = 0, b = 0, n = 0;
  for (int32_t yy = y1; yy <= y2; ++yy) {
    const uint8_t* row = static_cast<const uint8_t*>(Bitmap->Scanline(yy));
    for (int32_t xx = x1; xx <= x2; ++xx) {
      const uint8_t* p = row + size_t(xx) * size_t(Step);
      b += p[0];
      g += p[1];
      r += p[2];
      ++n;
    }
  }
  return TSeedColor{int32_t(r / n), int32_t(g / n), int32_t(b / n)};
}

void Mark(TIEFillMask& Mask, int32_t x, int32_t y, uint8_t Value) {
  Mask.Bits[size_t(y) * size_t(Mask.Width) + size_t(x)] = Value;
  Mask.X1 = std::min(Mask.X1, x);
  Mask.X2 = std::max(Mask.X2, x);
  Mask.Y1 = std::min(Mask.Y1, y);
  Mask.Y2 = std::max(Mask.Y2, y);
}

}  // namespace

void IEFloodFillMask(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance, TIEFillMask& Mask,
                     uint8_t Value, int32_t SampleSize) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  Mask.Width = w;
  Mask.Height = h;
  Mask.Bits.assign(size_t(w) * size_t(h), 0);
  Mask.X1 = w;
  Mask.Y1 = h;
  Mask.X2 = -1;
  Mask.Y2 = -1;
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  if (pf != ie24RGB && pf != ie32RGB) return;
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const int32_t step = pf == ie24RGB ? 3 : 4;
  const TSeedColor seed = SeedColor(Bitmap, x, y, SampleSize, step);
  // Rows are read once each into this table of pixel matches, so the
  // span walk below touches the bitmap only through it.
  std::vector<uint8_t> visited(size_t(w) * size_t(h), 0);
  auto matches = [&](const uint8_t* row, int32_t xx) {
    const uint8_t* p = row + size_t(xx) * size_t(step);
    return std::abs(p[2] - seed.r) <= Tolerance && std::abs(p[1] - seed.g) <= Tolerance &&
           std::abs(p[0] - seed.b) <= Tolerance;
  };
  auto reached = [&](int32_t xx, int32_t yy) {
    if (!MaxFilter) {
      Mark(Mask, xx, yy, Value);
      return;
    }
    for (int32_t ny = std::max(0, yy - 1); ny <= std::min(h - 1, yy + 1); ++ny)
      for (int32_t nx = std::max(0, xx - 1); nx <= std::min(w - 1, xx + 1); ++nx) Mark(Mask, nx, ny, Value);
  };
  std::vector<std::pair<int32_t, int32_t>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    uint8_t* vrow = visited.data() + size_t(sy) * size_t(w);
    const uint8_t* row = static_cast<const uint8_t*>(Bitmap->Scanline(sy));
    if (vrow[sx] || !matches(row, sx)) continue;
    int32_t l = sx, r = sx;
    while (l > 0 && !vrow[l - 1] && matches(row, l - 1)) --l;
    while (r < w - 1 && !vrow[r + 1] && matches(row, r + 1)) ++r;
    for (int32_t xx = l; xx <= r; ++xx) {
      vrow[xx] = 1;
      reached(xx, sy);
    }
    for (int32_t ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* nrow = static_cast<const uint8_t*>(Bitmap->Scanline(ny));
      const uint8_t* nv = visited.data() + size_t(ny) * size_t(w);
      bool inRun = false;
      for (int32_t xx = l; xx <= r; ++xx) {
        const bool ok = !nv[xx] && matches(nrow, xx);
        if (ok && !inRun) stack.emplace_back(xx, ny);
        inRun = ok;
      }
    }
  }
}

namespace {

// Calls Paint(row, x) for every marked pixel, one progress report a mask row.
template <class Fn>
void PaintMask(TIEBitmap* Bitmap, const TIEFillMask& Mask, const TIEProgressEvent& OnProgress, TObject* Sender,
               Fn Paint) {
  if (Mask.Empty()) return;
  int32_t last = -1;
  const double rows = double(Mask.Y2 - Mask.Y1 + 1);
  for (int32_t y = Mask.Y1; y <= Mask.Y2; ++y) {
    uint8_t* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (int32_t x = Mask.X1; x <= Mask.X2; ++x)
      if (Mask.At(x, y)) Paint(row, y, x);
    ProgressFireChanged(OnProgress, Sender, int32_t(100.0 / rows * double(y - Mask.Y1)), last);
  }
}

}  // namespace

void CastColorBitmap(TIEBitmap* Bitmap, int32_t x, int32_t y, TColor Color, int32_t Tolerance,
                     const TIEProgressEvent& OnProgress, TObject* Sender, int32_t SampleSize, bool MaxFilter,
                     int32_t Alpha) {
  const bool withColor = Color != clNone;
  if (withColor && Bitmap->PixelFormat() != ie24RGB) throw EIEException("Pixel format must be 24bit");
  const TRGB c = withColor ? TColorToRGB(Color) : TRGB{};
  TIEFillMask mask;
  IEFloodFillMask(Bitmap, x, y, MaxFilter, Tolerance, mask, 255, SampleSize);
  TIEBitmap* alpha = Alpha >= 0 ? Bitmap->AlphaChannelOpt() : nullptr;
  const uint8_t a = uint8_t(std::clamp(Alpha, 0, 255));
  PaintMask(Bitmap, mask, OnProgress, Sender, [&](uint8_t* row, int32_t yy, int32_t xx) {
    if (withColor) {
      uint8_t* p = row + size_t(xx) * 3;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
    if (alpha) static_cast<uint8_t*>(alpha->Scanline(yy))[xx] = a;
  });
  if (alpha) alpha->SyncFull();
}

void CastColorBitmap32(TIEBitmap* Bitmap, int32_t x, int32_t y, uint32_t Value, int32_t Tolerance,
                       const TIEProgressEvent& OnProgress, TObject* Sender, int32_t SampleSize, bool MaxFilter) {
  TIEFillMask mask;
  IEFloodFillMask(Bitmap, x, y, MaxFilter, Tolerance, mask, 255, SampleSize);
  const uint8_t bytes[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
  PaintMask(Bitmap, mask, OnProgress, Sender,
            [&](uint8_t* row, int32_t, int32_t xx) { std::copy(bytes, bytes + 4, row + size_t(xx) * 4); });
}
