#include "imaging/processing/geometry/quarter_turn.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/worker_pool.h"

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

// The destination pixels x = X0 .. X1-1 of one row at D, pixel x from
// RowOf(x) + sx. Three-byte pixels move as four bytes, one load and one
// store, wherever the fourth byte still lies in the source row (RowBytes)
// and lands on the next pixel of the run, which is written right after.
template <size_t P, class RowOf>
inline void MoveRun(uint8_t* D, size_t sx, size_t n, size_t RowBytes, int32_t X0, int32_t X1, const RowOf& Row) {
  int32_t x = X0;
  if constexpr (P == 3) {
    if (sx + 4 <= RowBytes)
      for (; x + 1 < X1; ++x, D += 3) {
        uint32_t v;
        std::memcpy(&v, Row(x) + sx, 4);
        std::memcpy(D, &v, 4);
      }
  }
  for (; x < X1; ++x, D += n) Move<P>(D, Row(x) + sx, n);
}

// Odd turns: destination row y, column x takes source pixel
// (W-1-y, x) for a turn to the left, (y, H-1-x) for one to the right.
// Only the destination rows [Y0, Y1).
template <size_t P>
void TurnQuarter(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n, bool Left,
                 int32_t Y0, int32_t Y1) {
  const int32_t DW = H;
  for (int32_t ty = Y0; ty < Y1; ty += kTile) {
    const int32_t ey = std::min(ty + kTile, Y1);
    for (int32_t tx = 0; tx < DW; tx += kTile) {
      const int32_t ex = std::min(tx + kTile, DW);
      for (int32_t y = ty; y < ey; ++y) {
        uint8_t* d = Dst[y] + size_t(tx) * n;
        const size_t rowBytes = size_t(W) * n;
        if (Left)
          MoveRun<P>(d, size_t(W - 1 - y) * n, n, rowBytes, tx, ex, [Src](int32_t x) { return Src[x]; });
        else
          MoveRun<P>(d, size_t(y) * n, n, rowBytes, tx, ex, [Src, H](int32_t x) { return Src[H - 1 - x]; });
      }
    }
  }
}

template <size_t P>
void TurnHalf(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n, int32_t Y0, int32_t Y1) {
  for (int32_t y = Y0; y < Y1; ++y) {
    const uint8_t* s = Src[H - 1 - y] + size_t(W - 1) * n;
    uint8_t* d = Dst[y];
    for (int32_t x = 0; x < W; ++x, d += n, s -= n) Move<P>(d, s, n);
  }
}

// The destination rows in bands of whole tiles, shared out over Threads
// workers of the pool (each band is written by one of them only).
template <size_t P>
void Turn(const uint8_t* const* Src, int32_t W, int32_t H, uint8_t* const* Dst, size_t n, int32_t Turns,
          int32_t Threads) {
  const int32_t DH = Turns == 2 ? H : W;
  const int32_t bands = (DH + kTile - 1) / kTile;
  IERunRowQueue(bands, Threads, [&](const TIENextStrip& Next) {
    TIERowStrip strip;
    while (Next(strip)) {
      const int32_t y0 = strip.First * kTile;
      const int32_t y1 = int32_t(std::min<int64_t>(DH, int64_t(strip.First + strip.Count) * kTile));
      if (Turns == 2)
        TurnHalf<P>(Src, W, H, Dst, n, y0, y1);
      else
        TurnQuarter<P>(Src, W, H, Dst, n, Turns == 1, y0, y1);
    }
  });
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
                int32_t Turns, int32_t Threads) {
  Turns = ((Turns % 4) + 4) % 4;
  if (W <= 0 || H <= 0 || PixelBytes == 0) return;
  if (Turns == 0) {
    for (int32_t y = 0; y < H; ++y) std::memmove(Dst[y], Src[y], size_t(W) * PixelBytes);
    return;
  }
  switch (PixelBytes) {
    case 1: Turn<1>(Src, W, H, Dst, 1, Turns, Threads); break;
    case 3: Turn<3>(Src, W, H, Dst, 3, Turns, Threads); break;
    case 4: Turn<4>(Src, W, H, Dst, 4, Turns, Threads); break;
    default: Turn<0>(Src, W, H, Dst, PixelBytes, Turns, Threads); break;
  }
}

void IETurnBitmapPixels(TIEBitmap* Source, TIEBitmap* Dest, int32_t Turns) {
  const TRows src(Source, true);
  TRows dst(Dest, false);
  IETurnRows(src.Rows.data(), Source->Width(), Source->Height(), dst.Rows.data(), size_t(Source->BitCount() / 8),
             Turns, IEProcThreadCount(Source));
  if (!dst.Plane.empty()) proc_rows::WritePlane(Dest, dst.Plane, dst.RowBytes);
  Source->UnmapAllRows();
  Dest->UnmapAllRows();
}
