// Span flood fill with a heap stack, and the colour and alpha painting.
#include "imaging/processing/drawing/flood_fill.h"

#include "imaging/container/ie_mask.h"
#include "imaging/processing/analysis/magic_wand.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "imaging/pixel/color_packing.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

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
  // The region is the magic wand's; the fill only needs it as bytes.
  TIEMask region;
  region.AllocateBits(w, h, 8, 0, true);
  IEFloodFillMask(Bitmap, x, y, MaxFilter, Tolerance, &region, 255, SampleSize);
  if (region.IsEmpty()) return;
  for (int32_t yy = region.Y1(); yy <= region.Y2(); ++yy)
    for (int32_t xx = region.X1(); xx <= region.X2(); ++xx)
      if (region.GetPixel(xx, yy) != 0) Mark(Mask, xx, yy, Value);
}

namespace {

// Calls Paint(row, x) for every marked pixel, one progress report a mask row.
template <class Fn>
void PaintMask(TIEBitmap* Bitmap, const TIEFillMask& Mask, const TIEProgressEvent& OnProgress, TObject* Sender,
               Fn Paint) {
  if (Mask.Empty()) return;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kBeforeScaled);
  ForEachRow(Mask.Y1, Mask.Y2 + 1, progress, [&](int32_t y) {
    uint8_t* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (int32_t x = Mask.X1; x <= Mask.X2; ++x)
      if (Mask.At(x, y)) Paint(row, y, x);
  });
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
