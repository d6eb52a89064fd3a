#include "imaging/container/alpha_feather.h"

#include "imaging/container/ie_bitmap.h"

#include <algorithm>
#include <vector>

namespace {

// One ramp pass over Count alpha values Stride bytes apart.
void Ramp(uint8_t* First, int32_t Count, std::ptrdiff_t Stride, int32_t Step) {
  int32_t level = 255;
  uint8_t* p = First;
  for (int32_t i = 0; i < Count; ++i, p += Stride) {
    if (*p <= level) {
      level = *p;
    } else {
      level = std::min(level + Step, 255);
      if (*p > level) *p = uint8_t(level);
    }
  }
}

}  // namespace

void FeatherAlphaRect(TIEBitmap* Bitmap, const TRect& Rect, int32_t Width, bool Smooth) {
  if (Bitmap == nullptr || !Bitmap->HasAlphaChannel(false)) return;
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  const int32_t x1 = std::max(Rect.Left, 0), y1 = std::max(Rect.Top, 0);
  const int32_t x2 = std::min(Rect.Right, alpha->Width() - 1), y2 = std::min(Rect.Bottom, alpha->Height() - 1);
  if (x1 > x2 || y1 > y2) return;
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  auto at = [&](int32_t x, int32_t y) { return static_cast<uint8_t*>(alpha->Scanline(y)) + x; };

  if (Width > 0) {
    const int32_t step = 256 / Width;
    for (int32_t y = y1; y <= y2; ++y) {
      Ramp(at(x1, y), w, 1, step);
      Ramp(at(x2, y), w, -1, step);
    }
    // Rows need not be evenly spaced in memory, so columns go pixel by pixel.
    std::vector<uint8_t> column(static_cast<size_t>(h));
    for (int32_t x = x1; x <= x2; ++x) {
      for (int32_t y = y1; y <= y2; ++y) column[size_t(y - y1)] = *at(x, y);
      Ramp(column.data(), h, 1, step);
      Ramp(column.data() + h - 1, h, -1, step);
      for (int32_t y = y1; y <= y2; ++y) *at(x, y) = column[size_t(y - y1)];
    }
  }

  if (Smooth || Width == 0) {
    const int32_t aw = alpha->Width();
    std::vector<uint8_t> copy(size_t(w) * size_t(h));
    for (int32_t y = y1; y <= y2; ++y) std::copy_n(at(x1, y), w, copy.data() + size_t(y - y1) * size_t(w));
    std::vector<uint8_t> rowLeft(static_cast<size_t>(h)), rowRight(static_cast<size_t>(h));
    // Neighbours outside the rectangle but inside the image are real pixels.
    for (int32_t y = y1; y <= y2; ++y) {
      rowLeft[size_t(y - y1)] = x1 > 0 ? *at(x1 - 1, y) : *at(x1, y);
      rowRight[size_t(y - y1)] = x2 < aw - 1 ? *at(x2 + 1, y) : *at(x2, y);
    }
    auto old = [&](int32_t x, int32_t y) { return int32_t(copy[size_t(y - y1) * size_t(w) + size_t(x - x1)]); };
    for (int32_t y = y1; y <= y2; ++y) {
      const int32_t up = std::max(y - 1, y1), down = std::min(y + 1, y2);
      for (int32_t x = x1; x <= x2; ++x) {
        if (old(x, y) == 0) continue;
        const int32_t left = x > x1 ? old(x - 1, y) : rowLeft[size_t(y - y1)];
        const int32_t right = x < x2 ? old(x + 1, y) : rowRight[size_t(y - y1)];
        *at(x, y) = uint8_t((left + right + old(x, up) + old(x, down)) / 4);
      }
    }
  }
  alpha->SetFull(false);
}

void TIEBitmap::FeatherAlphaEdges(int32_t FeatherDepth, bool Quick) {
  // An alpha channel has no alpha of its own, and an opaque image has no edges.
  if (IsAlpha() || !HasAlphaChannel(false)) return;
  TIEBitmap* alpha = AlphaChannel();
  FeatherAlphaRect(this, TRect{0, 0, alpha->Width() - 1, alpha->Height() - 1}, FeatherDepth, !Quick);
  Changed();
}
