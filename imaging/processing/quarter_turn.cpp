#include "imaging/processing/quarter_turn.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/row_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Side of a tile in pixels: 64 rows of 64 four-byte pixels are 16 KiB.
constexpr int32_t kTile = 64;

// One pixel of P bytes (a fixed size: plain moves, no call).
template <size_t P>
inline void Move(uint8_t* d, const uint8_t* s, size_t) {
  std::memcpy(d, s, P);
}
template <>
inline void Move<0>(uint8_t* d, const uint8_t* s, size_t n) {
  std::memcpy(d, s, n);
}

// Odd turns: destination row y, column x takes source pixel
// (W-1-y, x) for a turn to the left, (y, H-1-x) for one to the right.
template <size_t P>
void TurnQuarter(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n, bool Left) {
  const int32_t DW = H, DH = W;
  for (int32_t ty = 0; ty < DH; ty += kTile) {
    const int32_t ey = std::min(ty + kTile, DH);
    for (int32_t tx = 0; tx < DW; tx += kTile) {
      const int32_t ex = std::min(tx + kTile, DW);
      for (int32_t y = ty; y < ey; ++y) {
        uint8_t* d = Dst[y] + size_t(tx) * n;
        if (Left) {
          const size_t sx = size_t(W - 1 - y) * n;
          for (int32_t x = tx; x < ex; ++x, d += n) Move<P>(d, Src[x] + sx, n);
        } else {
          const size_t sx = size_t(y) * n;
          for (int32_t x = tx; x < ex; ++x, d += n) Move<P>(d, Src[H - 1 - x] + sx, n);
        }
      }
    }
  }
}

template <size_t P>
void TurnHalf(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n) {
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* s = Src[H - 1 - y] + size_t(W - 1) * n;
    uint8_t* d = Dst[y];
    for (int32_t x = 0; x < W; ++x, d += n, s -= n) Move<P>(d, s, n);
  }
}

template <size_t P>
void Turn(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n, int32_t Turns) {
  if (Turns == 2)
    TurnHalf<P>(Src, W, H, Dst, n);
  else
    TurnQuarter<P>(Src, W, H, Dst, n, Turns == 1);
}

// Rows of an image in memory, or of a copy of its pixels (an image in a
// file hands out one row at a time).
struct TRows {
  std::vector<uint8_t*> Rows;
  std::vector<uint8_t> Plane;
  size_t RowBytes = 0;
  TRows(TIEBitmap* B, bool Read) : RowBytes(proc_rows::PixelBytes(B)) {
    Rows = proc_rows::MemoryRows(B);
    if (!Rows.empty()) return;
    Plane = Read ? proc_rows::ReadPlane(B, RowBytes)
                 : std::vector<uint8_t>(proc_rows::PlaneSize(int64_t(RowBytes), B->Height(), 1));
    Rows.resize(size_t(B->Height()));
    for (size_t y = 0; y < Rows.size(); ++y) Rows[y] = Plane.data() + y * RowBytes;
  }
};

}  // namespace

void IETurnRows(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t PixelBytes,
                int32_t Turns) {
  Turns = ((Turns % 4) + 4) % 4;
  if (W <= 0 || H <= 0 || PixelBytes == 0) return;
  if (Turns == 0) {
    for (int32_t y = 0; y < H; ++y) std::memmove(Dst[y], Src[y], size_t(W) * PixelBytes);
    return;
  }
  switch (PixelBytes) {
    case 1: Turn<1>(Src, W, H, Dst, 1, Turns); break;
    case 3: Turn<3>(Src, W, H, Dst, 3, Turns); break;
    case 4: Turn<4>(Src, W, H, Dst, 4, Turns); break;
    default: Turn<0>(Src, W, H, Dst, PixelBytes, Turns); break;
  }
}

void IETurnBitmapPixels(TIEBitmap* Source, TIEBitmap* Dest, int32_t Turns) {
  const TRows src(Source, true);
  TRows dst(Dest, false);
  IETurnRows(src.Rows.data(), Source->Width(), Source->Height(), dst.Rows.data(), size_t(Source->BitCount() / 8),
             Turns);
  if (!dst.Plane.empty()) proc_rows::WritePlane(Dest, dst.Plane, dst.RowBytes);
  Source->UnmapAllRows();
  Dest->UnmapAllRows();
}
