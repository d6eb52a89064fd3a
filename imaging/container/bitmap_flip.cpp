// Mirroring a whole image: rows swapped or reversed in place through the
// container's own row access, so it needs nothing of the processing engine.
#include "imaging/container/bitmap_flip.h"

#include "imaging/container/ie_bitmap.h"

#include <cstring>
#include <vector>

namespace {

void FlipOne(TIEBitmap* Bitmap, TFlipDir Dir) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0 || Bitmap->PixelFormat() == ieNull) return;
  const size_t rowBytes = size_t(Bitmap->RowLen());
  std::vector<uint8_t> a(rowBytes), b(rowBytes);
  auto read = [&](int32_t y, std::vector<uint8_t>& buf) {
    const auto* r = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
    if (!r) throw EIEException("Cannot read a row of the image");
    std::memcpy(buf.data(), r, rowBytes);
  };
  auto write = [&](int32_t y, const std::vector<uint8_t>& buf) {
    auto* r = static_cast<uint8_t*>(Bitmap->GetScanline(y));
    if (!r) throw EIEException("Cannot write a row of the image");
    std::memcpy(r, buf.data(), rowBytes);
  };
  if (Dir == fdVertical) {
    for (int32_t y = 0; y < h / 2; ++y) {
      read(y, a);
      read(h - 1 - y, b);
      write(y, b);
      write(h - 1 - y, a);
    }
  } else if (Bitmap->PixelFormat() == ie1g) {
    for (int32_t y = 0; y < h; ++y) {
      read(y, a);
      b = a;  // bits beyond the width keep their values
      for (int32_t x = 0; x < w; ++x) {
        const int32_t s = w - 1 - x;
        if (a[size_t(s >> 3)] & (0x80 >> (s & 7)))
          b[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
        else
          b[size_t(x >> 3)] &= uint8_t(~(0x80 >> (x & 7)));
      }
      write(y, b);
    }
  } else {
    const size_t px = size_t(Bitmap->BitCount() / 8);
    for (int32_t y = 0; y < h; ++y) {
      read(y, a);
      b = a;
      for (int32_t x = 0; x < w; ++x)
        std::memcpy(b.data() + size_t(x) * px, a.data() + size_t(w - 1 - x) * px, px);
      write(y, b);
    }
  }
  Bitmap->UnmapAllRows();
}

}  // namespace

void IEFlipBitmap(TIEBitmap* Bitmap, TFlipDir Dir) {
  if (!Bitmap || Dir == fdNone) return;
  FlipOne(Bitmap, Dir);
  if (TIEBitmap* alpha = Bitmap->AlphaChannelOpt()) FlipOne(alpha, Dir);
}
