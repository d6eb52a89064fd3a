// Nearest-pixel stretch over row pointers.
#include "platform/widgets/canvas/stretch.h"

#include "platform/graphics/bitmap.h"

#include <cstring>
#include <vector>

namespace {

int BytesPerPixel(TPixelFormat Format) {
  switch (Format) {
    case pf32bit: return 4;
    case pf24bit:
    case pfDevice: return 3;
    default: return 0;
  }
}

// The source coordinate under the centre of destination cell I of N
// cells covering Length source pixels from Start.
int32_t SourceAt(int32_t Start, int32_t Length, int64_t I, int64_t N) {
  return Start + int32_t(((2 * I + 1) * int64_t(Length)) / (2 * N));
}

}  // namespace

void StretchNearest(TBitmap& Dest, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const TBitmap& Source, int32_t SX,
                    int32_t SY, int32_t SW, int32_t SH) {
  if (DW == 0 || DH == 0 || SW <= 0 || SH <= 0 || Dest.Empty() || Source.Empty()) return;
  // A bitmap stretched onto itself must read the pixels as they were.
  TBitmap copy;
  const TBitmap* src = &Source;
  if (&Source == &Dest) {
    copy.Assign(&Source);
    src = &copy;
  }
  TBitmap converted;
  const int bpp = BytesPerPixel(Dest.PixelFormat());
  if (bpp == 0) {
    // Indexed and 16-bit targets: stretch in 32 bits, then back.
    TBitmap work;
    work.Assign(&Dest);
    const TPixelFormat format = Dest.PixelFormat();
    work.SetPixelFormat(pf32bit);
    StretchNearest(work, DX, DY, DW, DH, *src, SX, SY, SW, SH);
    work.SetPixelFormat(format);
    Dest.Assign(&work);
    return;
  }
  if (BytesPerPixel(src->PixelFormat()) != bpp) {
    converted.Assign(src);
    converted.SetPixelFormat(Dest.PixelFormat());
    src = &converted;
  }
  const bool mirrorX = DW < 0, mirrorY = DH < 0;
  const int32_t w = mirrorX ? -DW : DW, h = mirrorY ? -DH : DH;
  // The first destination column and row, and their steps.
  const int32_t x0 = mirrorX ? DX : DX, y0 = DY;
  const int32_t stepX = mirrorX ? -1 : 1, stepY = mirrorY ? -1 : 1;
  std::vector<int32_t> columns(size_t(w), -1);
  for (int32_t i = 0; i < w; ++i) {
    const int32_t sx = SourceAt(SX, SW, i, w);
    columns[size_t(i)] = sx >= 0 && sx < src->Width() ? sx : -1;
  }
  for (int32_t j = 0; j < h; ++j) {
    const int32_t y = y0 + j * stepY;
    if (y < 0 || y >= Dest.Height()) continue;
    const int32_t sy = SourceAt(SY, SH, j, h);
    if (sy < 0 || sy >= src->Height()) continue;
    auto* drow = static_cast<uint8_t*>(Dest.ScanLine(y));
    const auto* srow = static_cast<const uint8_t*>(src->ScanLine(sy));
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = x0 + i * stepX;
      const int32_t sx = columns[size_t(i)];
      if (x < 0 || x >= Dest.Width() || sx < 0) continue;
      std::memcpy(drow + size_t(x) * size_t(bpp), srow + size_t(sx) * size_t(bpp), size_t(bpp));
    }
  }
}
