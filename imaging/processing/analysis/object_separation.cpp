// The tracer works on a grid of 2-bit cells, Quality x Quality cells a mask
// pixel with an empty margin of two cells, so that every neighbour it looks
// at exists. It walks from boundary cell to boundary cell, marking each as
// traced, and ends a contour where no untraced boundary cell is next.
#include "imaging/processing/analysis/object_separation.h"

#include <algorithm>

#include "imaging/pixel/geometry.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/settings/ie_global_settings.h"

TIEChainCode::TIEChainCode(int32_t aSCALE) : fScale(aSCALE) {
  if (aSCALE < 1) throw EIEException("Invalid quality value");
  fCode.reserve(511);
}

TIEChainCode TIEChainCode::postProcess() const {
  TIEChainCode out(fScale);
  const size_t S = size_t(fScale), n = fCode.size();
  auto allEqual = [&](size_t p, size_t count) {
    for (size_t i = 1; i < count; ++i)
      if (fCode[p + i] != fCode[p]) return false;
    return true;
  };
  size_t p = 0;
  while (p < n) {
    if (p + S - 1 < n && allEqual(p, S)) {
      out.add(fCode[p]);
      p += S;
    } else if (S >= 2 && p + S - 2 < n && allEqual(p, S - 1)) {
      p += S - 1;
    } else {
      out.add(fCode[p]);
      ++p;
    }
  }
  return out;
}

namespace {

// Moves of the direction codes 0 .. 7.
constexpr int32_t kDX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kDY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// The order the tracer tries its neighbours in.
constexpr int32_t kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};

enum : uint8_t { kEmpty = 0, kInside = 1, kBoundary = 2, kTraced = 3 };

class TGrid {
 public:
  TGrid(int64_t w, int64_t h) : fW(w), fH(h), fCells(size_t((w * h + 3) / 4)) {}
  int64_t W() const { return fW; }
  int64_t H() const { return fH; }
  uint8_t Get(int64_t x, int64_t y) const {
    const uint64_t i = uint64_t(y * fW + x);
    return uint8_t((fCells[i >> 2] >> ((i & 3) * 2)) & 3);
  }
  void Set(int64_t x, int64_t y, uint8_t v) {
    const uint64_t i = uint64_t(y * fW + x);
    uint8_t& b = fCells[i >> 2];
    const unsigned s = unsigned(i & 3) * 2;
    b = uint8_t((b & ~(3u << s)) | (unsigned(v) << s));
  }

 private:
  int64_t fW, fH;
  std::vector<uint8_t> fCells;
};

bool MaskPixelSet(const uint8_t* row, int32_t bits, int32_t x) {
  if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return row[x] != 0;
}

}  // namespace

std::vector<TPoint> TraceMaskContours(TIEMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Quality) {
  if (Quality < 1) throw EIEException("Invalid quality value");
  if (!Mask || x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 >= Mask->Width() || y2 >= Mask->Height())
    throw EIEException("Invalid rectangle");
  const int64_t q = Quality;
  const int64_t gw = q * (int64_t(x2) - x1 + 1) + 4, gh = q * (int64_t(y2) - y1 + 1) + 4;
  // Half a gigabyte of cells is the most a trace may take.
  if (gw > (int64_t(1) << 31) / gh) throw EIEException("Quality too high for this image");
  TGrid g(gw, gh);

  const int32_t bits = Mask->BitsPerPixel();
  if (Mask->HasBits()) {
    for (int32_t y = y1; y <= y2; ++y) {
      const uint8_t* row = Mask->GetScanline(y);
      if (!row) continue;
      for (int32_t x = x1; x <= x2; ++x) {
        if (!MaskPixelSet(row, bits, x)) continue;
        const int64_t cx = q * (x - x1) + 2, cy = q * (y - y1) + 2;
        for (int64_t j = 0; j < q; ++j)
          for (int64_t i = 0; i < q; ++i) g.Set(cx + i, cy + j, kInside);
      }
    }
  }
  // Inside cells with an empty cell beside them (the margin keeps every
  // neighbour within the grid).
  for (int64_t y = 1; y < gh - 1; ++y)
    for (int64_t x = 1; x < gw - 1; ++x)
      if (g.Get(x, y) == kInside && (g.Get(x - 1, y) == kEmpty || g.Get(x + 1, y) == kEmpty ||
                                     g.Get(x, y - 1) == kEmpty || g.Get(x, y + 1) == kEmpty))
        g.Set(x, y, kBoundary);

  std::vector<TPoint> out;
  // Tracing only ever turns boundary cells into traced ones, so no boundary
  // cell is left before the previous start: each search goes on from there
  // (which finds what a search from the start of its row would).
  int64_t fromX = 1, fromY = 0;
  for (;;) {
    int64_t sx = -1, sy = -1;
    for (int64_t y = fromY; y < gh && sx < 0; ++y)
      for (int64_t x = y == fromY ? fromX : 1; x < gw; ++x)
        if (g.Get(x, y) == kBoundary) {
          sx = x;
          sy = y;
          break;
        }
    if (sx < 0) break;
    fromX = sx;
    fromY = sy;

    TIEChainCode chain(Quality);
    g.Set(sx, sy, kTraced);
    int64_t cx = sx, cy = sy;
    int32_t dir = 4;
    for (;;) {
      if (g.Get(cx + kDX[dir], cy + kDY[dir]) == kBoundary) {
        cx += kDX[dir];
        cy += kDY[dir];
        g.Set(cx, cy, kTraced);
        chain.add(char('0' + dir));
      }
      bool moved = false;
      for (const int32_t d : kOrder) {
        if (g.Get(cx + kDX[d], cy + kDY[d]) != kBoundary) continue;
        cx += kDX[d];
        cy += kDY[d];
        g.Set(cx, cy, kTraced);
        chain.add(char('0' + d));
        dir = d;
        moved = true;
        break;
      }
      if (!moved) break;
    }
    for (int32_t d = 0; d < 8; ++d)
      if (cx + kDX[d] == sx && cy + kDY[d] == sy) {
        chain.add(char('0' + d));
        break;
      }

    const TIEChainCode shrunk = chain.postProcess();
    out.push_back(kIEContourSeparator);
    int32_t px = x1 + int32_t((sx - 2) / q), py = y1 + int32_t((sy - 2) / q);
    const std::string& codes = shrunk.Codes();
    for (size_t i = 0; i < codes.size(); ++i) {
      if (i == 0 || i + 1 == codes.size() || codes[i] != codes[i - 1]) out.push_back(TPoint(px, py));
      const int32_t d = codes[i] - '0';
      px += kDX[d];
      py += kDY[d];
    }
  }
  out.push_back(kIEContourSeparator);
  return out;
}

namespace {

bool BoxesMatch(const TRect& a, const TRect& b, bool MergeCommonAreas) {
  if (MergeCommonAreas) return RectanglesOverlap(a.Left, a.Top, a.Right, a.Bottom, b.Left, b.Top, b.Right, b.Bottom);
  return ClassifyRectangleOverlap(a.Left, a.Top, a.Right, a.Bottom, b.Left, b.Top, b.Right, b.Bottom) == 2 ||
         ClassifyRectangleOverlap(b.Left, b.Top, b.Right, b.Bottom, a.Left, a.Top, a.Right, a.Bottom) == 2;
}

void Unite(TRect& a, const TRect& b) {
  a.Left = std::min(a.Left, b.Left);
  a.Top = std::min(a.Top, b.Top);
  a.Right = std::max(a.Right, b.Right);
  a.Bottom = std::max(a.Bottom, b.Bottom);
}

}  // namespace

std::vector<TRect> SeparateObjectsCore(TIEBitmap* Bitmap, bool MergeCommonAreas, int32_t Quality,
                                       bool UseBackgroundRange, const TRGB& BackgroundColorBegin,
                                       const TRGB& BackgroundColorEnd, int32_t MinSize) {
  if (Quality < 1) throw EIEException("Invalid quality value");
  std::vector<TRect> boxes;
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return boxes;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w > INT32_MAX - 2 || h > INT32_MAX - 2) throw EIEException("Image too large");

  // 255 background, 0 object; the frame around the image is background.
  TIEMask mask;
  mask.AllocateBits(w + 2, h + 2, 8, 255, true);
  int32_t cR = 0, cG = 0, cB = 0;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  int32_t A = 0;
  if (pf == ie24RGB && !UseBackgroundRange) {
    int32_t R, G, B;
    IEAverageChannels(Bitmap, R, G, B);
    A = (R * cR + G * cG + B * cB) / 100;
  }
  auto weighted = [&](const TRGB& c) { return (c.r * cR + c.g * cG + c.b * cB) / 100; };
  const TRGB lo{std::min(BackgroundColorBegin.b, BackgroundColorEnd.b),
                std::min(BackgroundColorBegin.g, BackgroundColorEnd.g),
                std::min(BackgroundColorBegin.r, BackgroundColorEnd.r)};
  const TRGB hi{std::max(BackgroundColorBegin.b, BackgroundColorEnd.b),
                std::max(BackgroundColorBegin.g, BackgroundColorEnd.g),
                std::max(BackgroundColorBegin.r, BackgroundColorEnd.r)};
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* m = mask.GetScanline(y + 1) + 1;
    if (pf == ie1g) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
      for (int32_t x = 0; x < w; ++x) m[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
    } else if (pf == ie24RGB) {
      const auto* row = static_cast<const TRGB*>(Bitmap->GetScanline(y));
      for (int32_t x = 0; x < w; ++x) {
        const TRGB& c = row[x];
        bool back;
        if (UseBackgroundRange)
          back = c.r >= lo.r && c.r <= hi.r && c.g >= lo.g && c.g <= hi.g && c.b >= lo.b && c.b <= hi.b;
        else
          back = weighted(c) >= A;
        m[x] = back ? 255 : 0;
      }
    } else {
      for (int32_t x = 0; x < w; ++x) m[x] = weighted(Bitmap->GetPixels(x, y)) >= 200 ? 255 : 0;
    }
  }

  const std::vector<TPoint> contours = TraceMaskContours(&mask, 0, 0, w + 1, h + 1, Quality);
  TRect box;
  int32_t count = 0;
  for (const TPoint& p : contours) {
    if (p.X == kIEContourSeparator.X && p.Y == kIEContourSeparator.Y) {
      if (count > 3 && !(box.Left == 0 && box.Top == 0 && box.Right == w + 1 && box.Bottom == h + 1)) {
        auto it = std::find_if(boxes.begin(), boxes.end(),
                               [&](const TRect& b) { return BoxesMatch(b, box, MergeCommonAreas); });
        if (it != boxes.end())
          Unite(*it, box);
        else
          boxes.push_back(box);
      }
      count = 0;
      continue;
    }
    if (count == 0) {
      box = TRect(p.X, p.Y, p.X, p.Y);
    } else {
      box.Left = std::min(box.Left, p.X);
      box.Top = std::min(box.Top, p.Y);
      box.Right = std::max(box.Right, p.X);
      box.Bottom = std::max(box.Bottom, p.Y);
    }
    ++count;
  }

  for (size_t i = 0; i < boxes.size();) {
    bool merged = false;
    for (size_t j = i + 1; j < boxes.size(); ++j)
      if (BoxesMatch(boxes[i], boxes[j], MergeCommonAreas)) {
        Unite(boxes[i], boxes[j]);
        boxes.erase(boxes.begin() + ptrdiff_t(j));
        merged = true;
        break;
      }
    if (!merged) ++i;
  }

  std::erase_if(boxes, [&](const TRect& b) {
    return b.Left >= b.Right - 1 || b.Top >= b.Bottom - 1 || (b.Bottom - b.Top < MinSize && b.Right - b.Left < MinSize);
  });
  for (TRect& b : boxes) {
    b.Right -= 2;
    b.Bottom -= 2;
  }
  return boxes;
}
