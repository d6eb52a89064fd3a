#include "imaging/processing/morphology/isolated_pixels.h"

#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// Collects the group of matching pixels reached from (x, y) depth-first, in
// the order a recursive walk would reach them, stopping once it holds more
// than Limit pixels. An own stack: a group may be as large as the image.
template <class Match>
void Walk(int32_t x, int32_t y, int32_t W, int32_t H, bool Diagonals, int32_t Limit, std::vector<uint8_t>& Marks,
          std::vector<std::pair<int32_t, int32_t>>& Group, std::vector<std::pair<int32_t, int32_t>>& Stack,
          Match Matches) {
  static constexpr int32_t kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
  static constexpr int32_t kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  Stack.clear();
  Stack.push_back({x, y});
  while (!Stack.empty()) {
    if (int64_t(Group.size()) > Limit) return;
    const auto [px, py] = Stack.back();
    Stack.pop_back();
    const size_t i = size_t(py) * size_t(W) + size_t(px);
    if (Marks[i] || !Matches(px, py)) continue;
    Group.push_back({px, py});
    Marks[i] = 1;
    // Pushed last to first, so that the first neighbour is taken next.
    for (int32_t n = 7; n >= 0; --n) {
      if (!Diagonals && n % 2 == 0) continue;
      const int32_t nx = px + kDx[n], ny = py + kDy[n];
      if (nx >= 0 && ny >= 0 && nx < W && ny < H) Stack.push_back({nx, ny});
    }
  }
}

struct TArea {
  int32_t x1, y1, xe, ye;
};

TArea Clip(TIEBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, B->Width()) - 1, std::min(y2, B->Height()) - 1};
}

TRGB NearestOther(const TRGB* P, int32_t W, int32_t H, int32_t x, int32_t y) {
  const TRGB p = P[size_t(y) * size_t(W) + size_t(x)];
  TRGB best = p;
  int64_t bestD = std::numeric_limits<int32_t>::max();
  for (int32_t i = 1;; ++i) {
    bool seen = false;
    for (int32_t dx = -i; dx <= i; ++dx)
      for (int32_t dy = -i; dy <= i; ++dy) {
        const int32_t cx = x + dx, cy = y + dy;
        if ((dx == 0 && dy == 0) || cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
        const TRGB c = P[size_t(cy) * size_t(W) + size_t(cx)];
        if (c == p) continue;
        seen = true;
        const int64_t dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
          best = c;
          bestD = d;
        }
      }
    if (seen) break;
    const int32_t n = i + 1;
    if (x - n < 0 && x + n >= W && y - n < 0 && y + n >= H) break;
  }
  return best;
}

}  // namespace

TRGB IENearestOtherColor(TIEBitmap* Bitmap, int32_t x, int32_t y) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB || x < 0 || y < 0 || x >= Bitmap->Width() || y >= Bitmap->Height())
    return TRGB{};
  const std::vector<uint8_t> plane = proc_rows::ReadPlane(Bitmap, size_t(Bitmap->Width()) * 3);
  return NearestOther(reinterpret_cast<const TRGB*>(plane.data()), Bitmap->Width(), Bitmap->Height(), x, y);
}

void IERemoveIsolatedPixels(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t NoiseValue,
                            int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                            TObject* Sender) {
  if (!Bitmap || PixelsCount <= 0 || Bitmap->PixelFormat() != ie1g) return;
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.xe < a.x1 || a.ye < a.y1) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const size_t rowBytes = proc_rows::PixelBytes(Bitmap);
  std::vector<uint8_t> plane = proc_rows::ReadPlane(Bitmap, rowBytes);
  auto get = [&](int32_t x, int32_t y) {
    return int32_t((plane[size_t(y) * rowBytes + size_t(x >> 3)] >> (7 - (x & 7))) & 1u);
  };
  const int32_t noise = NoiseValue ? 1 : 0;
  std::vector<uint8_t> marks(size_t(W) * size_t(H), 0);
  std::vector<std::pair<int32_t, int32_t>> group, stack;
  bool changed = false;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
  ForEachRow(a.y1, a.ye + 1, progress, [&](int32_t y) {
    for (int32_t x = a.x1; x <= a.xe; ++x) {
      if (get(x, y) != noise) continue;
      group.clear();
      Walk(x, y, W, H, CheckDiagonals, PixelsCount, marks, group, stack,
           [&](int32_t px, int32_t py) { return get(px, py) == noise; });
      if (int64_t(group.size()) <= PixelsCount)
        for (const auto& [gx, gy] : group) {
          // Only pixels of the rectangle change; the group's size counted
          // the rest too.
          if (gx < a.x1 || gx > a.xe || gy < a.y1 || gy > a.ye) continue;
          uint8_t& byte = plane[size_t(gy) * rowBytes + size_t(gx >> 3)];
          byte = uint8_t(byte ^ (0x80u >> (gx & 7)));
          changed = true;
        }
      for (const auto& [gx, gy] : group) marks[size_t(gy) * size_t(W) + size_t(gx)] = 0;
    }
  });
  if (changed) proc_rows::WritePlane(Bitmap, plane, rowBytes);
}

void IERemoveIsolatedColorRegions(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t PixelsCount, bool CheckDiagonals, const TIEProgressEvent& OnProgress,
                                  TObject* Sender) {
  if (!Bitmap || PixelsCount <= 0 || Bitmap->PixelFormat() != ie24RGB) return;
  const TArea a = Clip(Bitmap, x1, y1, x2, y2);
  if (a.xe - a.x1 <= 1 || a.ye < a.y1) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  std::vector<uint8_t> plane = proc_rows::ReadPlane(Bitmap, size_t(W) * 3);
  auto* px = reinterpret_cast<TRGB*>(plane.data());
  std::vector<uint8_t> marks(size_t(W) * size_t(H), 0);
  std::vector<std::pair<int32_t, int32_t>> group, stack;
  bool changed = false;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
  ForEachRow(a.y1, a.ye + 1, progress, [&](int32_t y) {
    for (int32_t x = a.x1; x <= a.xe; ++x) {
      const TRGB colour = px[size_t(y) * size_t(W) + size_t(x)];
      group.clear();
      Walk(x, y, W, H, CheckDiagonals, PixelsCount, marks, group, stack,
           [&](int32_t gx, int32_t gy) { return px[size_t(gy) * size_t(W) + size_t(gx)] == colour; });
      if (!group.empty() && int64_t(group.size()) <= PixelsCount)
        for (const auto& [gx, gy] : group) {
          if (gx < a.x1 || gx > a.xe || gy < a.y1 || gy > a.ye) continue;
          const TRGB c = NearestOther(px, W, H, gx, gy);
          if (!(c == px[size_t(gy) * size_t(W) + size_t(gx)])) changed = true;
          px[size_t(gy) * size_t(W) + size_t(gx)] = c;
        }
      for (const auto& [gx, gy] : group) marks[size_t(gy) * size_t(W) + size_t(gx)] = 0;
    }
  });
  if (changed) proc_rows::WritePlane(Bitmap, plane, size_t(W) * 3);
}
