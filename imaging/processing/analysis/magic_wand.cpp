#include "imaging/processing/analysis/magic_wand.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/container/read_access.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// One bit per pixel, most significant bit first, rows of Width div 8 + 1
// bytes.
class TBitPlane {
 public:
  TBitPlane(int32_t Width, int32_t Height)
      : fRowBytes(size_t(Width) / 8 + 1), fBits(proc_rows::PlaneSize(int64_t(fRowBytes), Height, 1)) {}
  bool Get(int32_t x, int32_t y) const { return fBits[Index(y) + (size_t(x) >> 3)] & (0x80u >> (x & 7)); }
  void Set(int32_t x, int32_t y) { fBits[Index(y) + (size_t(x) >> 3)] |= uint8_t(0x80u >> (x & 7)); }
  uint8_t* Row(int32_t y) { return fBits.data() + Index(y); }

 private:
  size_t Index(int32_t y) const { return size_t(y) * fRowBytes; }
  size_t fRowBytes;
  std::vector<uint8_t> fBits;
};

TRGB SeedColor(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t SampleSize) {
  if (SampleSize < 2) return Bitmap->GetPixels(x, y);
  const int32_t h = SampleSize / 2;
  int32_t hueRange = 0;
  return IECalcAverageColor(Bitmap, nullptr, x - h, y - h, x + h + 1, y + h + 1, hueRange, 2147483647, true);
}

bool Near(uint8_t a, uint8_t b, int32_t Tolerance) { return std::abs(int32_t(a) - int32_t(b)) <= Tolerance; }

// Which pixels look like the seed, worked out once row by row for any pixel
// format; the fill then tests bits only.
TBitPlane MatchPlane(TIEBitmap* Bitmap, const TRGB& Seed, int32_t Tolerance, TIEBitmap* Alpha, uint8_t SeedAlpha) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  TBitPlane plane(w, h);
  std::vector<uint8_t> buffer(proc_rows::PlaneSize(w, 3, 1));
  TIEReadAccess access(Bitmap);
  if (Bitmap->PixelFormat() == ie1g) {
    // Two colours only: a set bit matches when white does, a clear one
    // when black does.
    const bool white = Near(255, Seed.b, Tolerance) && Near(255, Seed.g, Tolerance) && Near(255, Seed.r, Tolerance);
    const bool black = Near(0, Seed.b, Tolerance) && Near(0, Seed.g, Tolerance) && Near(0, Seed.r, Tolerance);
    ForEachRow(Bitmap, 0, h, TRowUse::kRead, [&](uint8_t* row, int32_t y) {
      uint8_t* out = plane.Row(y);
      const size_t bytes = (size_t(w) + 7) / 8;
      for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t((white ? row[i] : 0) | (black ? uint8_t(~row[i]) : 0));
      // Bits past the last pixel stay clear.
      if (w % 8) out[bytes - 1] &= uint8_t(0xFF00u >> (w % 8));
    });
  } else {
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(IECopyRowTo24Bit(Bitmap, y, buffer.data(), true));
      if (!row) throw EIEException("Cannot read a row of the image");
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = row + size_t(x) * 3;
        if (Near(p[0], Seed.b, Tolerance) && Near(p[1], Seed.g, Tolerance) && Near(p[2], Seed.r, Tolerance))
          plane.Set(x, y);
      }
    }
    Bitmap->UnmapAllRows();
  }
  if (Alpha) {
    // A second pass: a bit stays only where the alpha is near the seed's too.
    TBitPlane both(w, h);
    ForEachRow(Alpha, 0, h, TRowUse::kRead, [&](const uint8_t* a, int32_t y) {
      for (int32_t x = 0; x < w; ++x)
        if (plane.Get(x, y) && Near(a[x], SeedAlpha, Tolerance)) both.Set(x, y);
    });
    return both;
  }
  return plane;
}

struct TFillResult {
  TBitPlane Marked;
  int32_t MinX, MinY, MaxX, MaxY;
};

// The 4-connected span fill of P. Heckbert's seed fill: each stack record
// is a run (xl .. xr) of row y whose neighbours on row y + dy are still to
// be looked at.
TFillResult SpanFill(const TBitPlane& Match, int32_t W, int32_t H, int32_t x, int32_t y) {
  TFillResult r{TBitPlane(W, H), x, y, x, y};
  struct TSegment {
    int32_t y, xl, xr, dy;
  };
  std::vector<TSegment> stack;
  stack.reserve(size_t(2) * size_t(W));
  auto push = [&](int32_t sy, int32_t xl, int32_t xr, int32_t dy) {
    if (sy + dy >= 0 && sy + dy < H) stack.push_back({sy, xl, xr, dy});
  };
  auto inside = [&](int32_t px, int32_t py) { return Match.Get(px, py) && !r.Marked.Get(px, py); };
  auto mark = [&](int32_t px, int32_t py) {
    r.Marked.Set(px, py);
    r.MinX = std::min(r.MinX, px);
    r.MaxX = std::max(r.MaxX, px);
    r.MinY = std::min(r.MinY, py);
    r.MaxY = std::max(r.MaxY, py);
  };
  // A seed that does not look like its own (sampled) colour has no region;
  // the rows next to it must not start one of their own.
  if (!Match.Get(x, y)) return r;
  push(y, x, x, 1);
  push(y + 1, x, x, -1);
  while (!stack.empty()) {
    const TSegment s = stack.back();
    stack.pop_back();
    const int32_t row = s.y + s.dy, dy = s.dy, x1 = s.xl, x2 = s.xr;
    int32_t px = x1;
    // Leftwards from xl.
    while (px >= 0 && inside(px, row)) mark(px--, row);
    // Nothing at xl itself: go straight to the search for the next run.
    bool skip = px >= x1;
    int32_t left = px + 1;
    if (!skip) {
      if (left < x1) push(row, left, x1 - 1, -dy);  // leaks out to the left
      px = x1 + 1;
    }
    do {
      if (!skip) {
        while (px < W && inside(px, row)) mark(px++, row);
        push(row, left, px - 1, dy);
        if (px > x2 + 1) push(row, x2 + 1, px - 1, -dy);  // leaks out to the right
      }
      skip = false;
      ++px;
      while (px <= x2 && !inside(px, row)) ++px;
      left = px;
    } while (px <= x2);
  }
  return r;
}

// Writes MaskValue into the pixels of row y from x on whose Selected entry
// is set, straight into the mask's rows (as SetPixel would, without its
// per-pixel cost); the rectangle is widened afterwards by WidenMaskRect.
void SetMaskRun(TIEMask* Mask, int32_t y, int32_t x, const std::vector<uint8_t>& Selected, int32_t MaskValue) {
  if (y < 0 || y >= Mask->Height()) return;
  uint8_t* row = Mask->GetScanline(y);
  if (!row) return;
  const int32_t end = std::min(x + int32_t(Selected.size()), Mask->Width());
  if (Mask->BitsPerPixel() == 8) {
    for (int32_t px = std::max(x, 0); px < end; ++px)
      if (Selected[size_t(px - x)]) row[px] = uint8_t(MaskValue);
    return;
  }
  for (int32_t px = std::max(x, 0); px < end; ++px) {
    if (!Selected[size_t(px - x)]) continue;
    const uint8_t bit = uint8_t(0x80u >> (px & 7));
    if (MaskValue != 0)
      row[px >> 3] |= bit;
    else
      row[px >> 3] &= uint8_t(~bit);
  }
}

void WidenMaskRect(TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t MaskValue) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Mask->Width() - 1);
  y2 = std::min(y2, Mask->Height() - 1);
  // Written values below full strength end fullness, as SetPixel's do.
  if (Mask->Full() && (MaskValue == 0 || (Mask->BitsPerPixel() == 8 && uint8_t(MaskValue) != 255)))
    Mask->SetFull(false);
  if (MaskValue == 0 || x2 < x1 || y2 < y1) return;
  if (Mask->IsEmpty()) {
    Mask->SetX1(x1);
    Mask->SetY1(y1);
    Mask->SetX2(x2);
    Mask->SetY2(y2);
    return;
  }
  Mask->SetX1(std::min(Mask->X1(), x1));
  Mask->SetY1(std::min(Mask->Y1(), y1));
  Mask->SetX2(std::max(Mask->X2(), x2));
  Mask->SetY2(std::max(Mask->Y2(), y2));
}

bool SeedInside(TIEBitmap* Bitmap, int32_t x, int32_t y) {
  return Bitmap && !Bitmap->IsEmpty() && x >= 0 && y >= 0 && x < Bitmap->Width() && y < Bitmap->Height();
}

}  // namespace

void IEFloodFillMask(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance, TIEMask* Mask,
                     int32_t MaskValue, int32_t SampleSize) {
  if (!Mask || !SeedInside(Bitmap, x, y)) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const TBitPlane match = MatchPlane(Bitmap, SeedColor(Bitmap, x, y, SampleSize), Tolerance, nullptr, 0);
  const TFillResult f = SpanFill(match, W, H, x, y);
  if (!f.Marked.Get(x, y)) return;
  std::vector<uint8_t> selected;
  if (!MaxFilter) {
    for (int32_t py = f.MinY; py <= f.MaxY; ++py) {
      selected.assign(size_t(f.MaxX - f.MinX + 1), 0);
      for (int32_t px = f.MinX; px <= f.MaxX; ++px) selected[size_t(px - f.MinX)] = f.Marked.Get(px, py);
      SetMaskRun(Mask, py, f.MinX, selected, MaskValue);
    }
    WidenMaskRect(Mask, f.MinX, f.MinY, f.MaxX, f.MaxY, MaskValue);
    return;
  }
  // The 3 x 3 square around every marked pixel: a column OR of three rows,
  // then a row OR of three columns.
  const int32_t x0 = std::max(f.MinX - 1, 0), x1 = std::min(f.MaxX + 1, W - 1);
  const int32_t y0 = std::max(f.MinY - 1, 0), y1 = std::min(f.MaxY + 1, H - 1);
  std::vector<uint8_t> column(size_t(x1 - x0 + 1));
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      bool any = false;
      if (px >= f.MinX && px <= f.MaxX)
        for (int32_t yy = std::max(py - 1, f.MinY); yy <= std::min(py + 1, f.MaxY) && !any; ++yy)
          any = f.Marked.Get(px, yy);
      column[size_t(px - x0)] = any;
    }
    selected.assign(column.size(), 0);
    for (int32_t px = x0; px <= x1; ++px)
      selected[size_t(px - x0)] = column[size_t(px - x0)] || (px > x0 && column[size_t(px - x0 - 1)]) ||
                                  (px < x1 && column[size_t(px - x0 + 1)]);
    SetMaskRun(Mask, py, x0, selected, MaskValue);
  }
  WidenMaskRect(Mask, x0, y0, x1, y1, MaskValue);
}

void IESelectColorMask(TIEBitmap* Bitmap, int32_t x, int32_t y, int32_t Tolerance, TIEMask* Mask, int32_t MaskValue,
                       int32_t SampleSize) {
  // A seed outside the image has no colour: nothing is selected.
  if (!Mask || !SeedInside(Bitmap, x, y)) return;
  const TBitPlane match = MatchPlane(Bitmap, SeedColor(Bitmap, x, y, SampleSize), Tolerance, nullptr, 0);
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  int32_t minX = W, minY = H, maxX = -1, maxY = -1;
  std::vector<uint8_t> selected(static_cast<size_t>(W));
  for (int32_t py = 0; py < H; ++py) {
    bool any = false;
    for (int32_t px = 0; px < W; ++px) {
      selected[size_t(px)] = match.Get(px, py);
      if (!selected[size_t(px)]) continue;
      any = true;
      minX = std::min(minX, px);
      maxX = std::max(maxX, px);
    }
    if (!any) continue;
    minY = std::min(minY, py);
    maxY = py;
    SetMaskRun(Mask, py, 0, selected, MaskValue);
  }
  if (maxY >= 0) WidenMaskRect(Mask, minX, minY, maxX, maxY, MaskValue);
}

namespace {

// Chain directions in the order they are tried: offsets and codes.
constexpr int32_t kDirX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int32_t kDirY[8] = {0, -1, 0, 1, -1, -1, 1, 1};
constexpr uint8_t kDirCode[8] = {0, 2, 4, 6, 1, 3, 5, 7};
// Offsets of the codes (eighths of a turn counter-clockwise from the right).
constexpr int32_t kCodeX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kCodeY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

enum : uint8_t { kEmpty = 0, kRegion = 1, kTraced = 2, kBoundary = 3 };

// The filled region within its bounding box (Width x Height), grown by one
// pixel with MaxFilter.
std::vector<uint8_t> RegionInBox(const TFillResult& f, int32_t bw, int32_t bh, bool MaxFilter) {
  std::vector<uint8_t> region(proc_rows::PlaneSize(bw, bh, 1));
  for (int32_t r = 0; r < bh; ++r)
    for (int32_t c = 0; c < bw; ++c) {
      if (!f.Marked.Get(f.MinX + c, f.MinY + r)) continue;
      if (!MaxFilter) {
        region[size_t(r) * size_t(bw) + size_t(c)] = 1;
        continue;
      }
      for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, bh - 1); ++rr)
        for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, bw - 1); ++cc)
          region[size_t(rr) * size_t(bw) + size_t(cc)] = 1;
    }
  return region;
}

// Sixteen cells a pixel of the region's box, with a margin of two cells all
// round, each empty, of the region, of its boundary or traced.
struct TOutlineGrid {
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Cells;
  uint8_t& At(int32_t cx, int32_t cy) { return Cells[size_t(cy) * size_t(W) + size_t(cx)]; }
  bool Holds(int32_t cx, int32_t cy, uint8_t v) const {
    return cx >= 0 && cy >= 0 && cx < W && cy < H && Cells[size_t(cy) * size_t(W) + size_t(cx)] == v;
  }
};

TOutlineGrid RegionGrid(const std::vector<uint8_t>& Region, int32_t bw, int32_t bh) {
  TOutlineGrid g;
  g.W = 4 * bw + 4;
  g.H = 4 * bh + 4;
  try {
    g.Cells.assign(proc_rows::PlaneSize(g.W, g.H, 1), kEmpty);
  } catch (const std::bad_alloc&) {
    throw EIEException("Not enough memory for the outline of the selected region");
  }
  for (int32_t r = 0; r < bh; ++r)
    for (int32_t c = 0; c < bw; ++c)
      if (Region[size_t(r) * size_t(bw) + size_t(c)])
        for (int32_t cy = 4 * r + 2; cy <= 4 * r + 5; ++cy)
          for (int32_t cx = 4 * c + 2; cx <= 4 * c + 5; ++cx) g.At(cx, cy) = kRegion;
  return g;
}

// Marks the cells just outside every run of region cells, in four sweeps.
void MarkBoundary(TOutlineGrid& g) {
  const int32_t gw = g.W, gh = g.H;
  auto cell = [&](int32_t cx, int32_t cy) -> uint8_t& { return g.At(cx, cy); };
  for (int32_t cy = 0; cy < gh; ++cy) {
    bool run = false;
    for (int32_t cx = 0; cx < gw; ++cx) {
      if (cell(cx, cy) != kRegion) {
        run = false;
      } else if (!run) {
        run = true;
        if (cx > 0) cell(cx - 1, cy) = kBoundary;
      }
    }
    run = false;
    for (int32_t cx = gw - 1; cx >= 0; --cx) {
      if (cell(cx, cy) != kRegion) {
        run = false;
      } else if (!run) {
        run = true;
        if (cx < gw - 1) cell(cx + 1, cy) = kBoundary;
      }
    }
  }
  for (int32_t cx = 0; cx < gw; ++cx) {
    bool run = false;
    for (int32_t cy = 0; cy < gh; ++cy) {
      if (cell(cx, cy) != kRegion) {
        run = false;
      } else if (!run) {
        run = true;
        if (cy > 0) cell(cx, cy - 1) = kBoundary;
      }
    }
    run = false;
    for (int32_t cy = gh - 1; cy >= 0; --cy) {
      if (cell(cx, cy) != kRegion) {
        run = false;
      } else if (!run) {
        run = true;
        if (cy < gh - 1) cell(cx, cy + 1) = kBoundary;
      }
    }
  }
}

// The boundary cell nearest to the top-left corner of the boundary's
// extent; false when there is no boundary.
bool StartCell(TOutlineGrid& g, int32_t& sx, int32_t& sy) {
  int32_t minCol = g.W, minRow = g.H;
  for (int32_t cy = 0; cy < g.H; ++cy)
    for (int32_t cx = 1; cx < g.W; ++cx)
      if (g.At(cx, cy) == kBoundary) {
        minCol = std::min(minCol, cx);
        minRow = std::min(minRow, cy);
      }
  if (minCol == g.W) return false;
  sx = sy = -1;
  int64_t best = -1;
  for (int32_t cy = 0; cy < g.H; ++cy)
    for (int32_t cx = 1; cx < g.W; ++cx)
      if (g.At(cx, cy) == kBoundary) {
        const int64_t d = int64_t(cx - minCol) * (cx - minCol) + int64_t(cy - minRow) * (cy - minRow);
        if (best < 0 || d < best) {
          best = d;
          sx = cx;
          sy = cy;
        }
      }
  return true;
}

// The direction codes of the walk along the boundary from (sx, sy) back
// to it, marking the cells traced.
std::vector<uint8_t> TraceBoundary(TOutlineGrid& g, int32_t sx, int32_t sy) {
  g.At(sx, sy) = kTraced;
  std::vector<uint8_t> chain;
  chain.reserve(8192);
  int32_t px = sx, py = sy, d = 4;
  for (;;) {
    // Straight on while the boundary goes on in the last direction.
    if (g.Holds(px + kDirX[d], py + kDirY[d], kBoundary)) {
      px += kDirX[d];
      py += kDirY[d];
      g.At(px, py) = kTraced;
      chain.push_back(kDirCode[d]);
    }
    int32_t next = -1;
    for (int32_t k = 0; k < 8; ++k)
      if (g.Holds(px + kDirX[k], py + kDirY[k], kBoundary)) {
        next = k;
        break;
      }
    if (next < 0) break;
    px += kDirX[next];
    py += kDirY[next];
    g.At(px, py) = kTraced;
    chain.push_back(kDirCode[next]);
    d = next;
  }
  // Close the loop back to the start cell.
  for (int32_t k = 0; k < 8; ++k)
    if (px + kDirX[k] == sx && py + kDirY[k] == sy) {
      chain.push_back(kDirCode[k]);
      break;
    }
  return chain;
}

// A vertex wherever the chain from Start turns, back on pixel corners.
TIEArrayOfTPoint ChainVertices(const std::vector<uint8_t>& Chain, TPoint Start) {
  TPoint p = Start;
  std::vector<TPoint> vertices{p};
  for (size_t i = 0; i < Chain.size(); ++i) {
    const uint8_t code = Chain[i];
    if (i > 0 && code != Chain[i - 1]) vertices.push_back(p);
    p.X += kCodeX[code];
    p.Y += kCodeY[code];
  }
  TIEArrayOfTPoint result;
  result.reserve(vertices.size());
  for (const TPoint& v : vertices) result.push_back(TPoint{v.X / 4, v.Y / 4});
  return result;
}

}  // namespace

TIEArrayOfTPoint IEMagicWandOutline(TIEBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance,
                                    int32_t SampleSize, bool CheckAlpha) {
  if (!SeedInside(Bitmap, x, y)) return {};
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  TIEBitmap* alpha = CheckAlpha && Bitmap->HasAlphaChannel(false) ? Bitmap->AlphaChannelOpt() : nullptr;
  uint8_t seedAlpha = 255;
  if (alpha && SampleSize < 2) seedAlpha = alpha->GetPixels_ie8(x, y);
  const TBitPlane match = MatchPlane(Bitmap, SeedColor(Bitmap, x, y, SampleSize), Tolerance, alpha, seedAlpha);
  const TFillResult f = SpanFill(match, W, H, x, y);
  const int32_t bw = f.MaxX - f.MinX + 1, bh = f.MaxY - f.MinY + 1;
  TOutlineGrid grid = RegionGrid(RegionInBox(f, bw, bh, MaxFilter), bw, bh);
  MarkBoundary(grid);
  int32_t sx, sy;
  if (!StartCell(grid, sx, sy)) return {};
  const std::vector<uint8_t> chain = TraceBoundary(grid, sx, sy);
  return ChainVertices(chain, TPoint{4 * f.MinX + sx - 1, 4 * f.MinY + sy - 1});
}
