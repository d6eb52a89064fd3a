#include "transitions/effect_framework.h"

#include "transitions/effect_catalogues.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A 32-bit bitmap's pixel rows, top row first; Byte is const for a bitmap
// that is only read.
template <class Byte>
struct TPixelRows {
  using Pixel = std::conditional_t<std::is_const_v<Byte>, const uint32_t, uint32_t>;
  Byte* Bits = nullptr;
  int32_t Stride = 0;
  int32_t W = 0;
  int32_t H = 0;
  Pixel* Row(int32_t Y) const { return reinterpret_cast<Pixel*>(Bits + int64_t(Y) * Stride); }
};
using TPixels = TPixelRows<uint8_t>;
using TSourcePixels = TPixelRows<const uint8_t>;

TPixels PixelsOf(TBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->Empty()) return {};
  if (Bitmap->PixelFormat() != pf32bit) Bitmap->SetPixelFormat(pf32bit);
  return {Bitmap->Bits(), Bitmap->BytesPerScanline(), Bitmap->Width(), Bitmap->Height()};
}

// A bitmap that is only read is left as it is: one that is not 32-bit reads
// as empty. The frame renderer hands the styles 32-bit bitmaps only.
TSourcePixels PixelsOf(const TBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->Empty() || Bitmap->PixelFormat() != pf32bit) return {};
  return {Bitmap->Bits(), Bitmap->BytesPerScanline(), Bitmap->Width(), Bitmap->Height()};
}

// The memory of the copies below, kept on each thread from one frame to the
// next: a fresh frame-sized buffer costs its page faults (and zeroing) on
// every frame, which for a style that reads its own display through a copy
// was most of the frame.
struct TCopyScratch {
  std::unique_ptr<uint32_t[]> Data;
  size_t Size = 0;
  bool InUse = false;
};
thread_local TCopyScratch tCopyScratch;

// A copy of a bitmap's pixels, for transfers whose source is their target
// and that cannot be done in place. It takes the thread's kept memory when
// that is free, and memory of its own otherwise.
class TPixelCopy {
 public:
  TSourcePixels View;

  explicit TPixelCopy(const TSourcePixels& From) {
    const size_t n = size_t(From.W) * size_t(From.H);
    uint32_t* data = nullptr;
    if (!tCopyScratch.InUse) {
      if (tCopyScratch.Size < n) {
        tCopyScratch.Data.reset();
        tCopyScratch.Data.reset(new uint32_t[n]);
        tCopyScratch.Size = n;
      }
      tCopyScratch.InUse = fScratch = true;
      data = tCopyScratch.Data.get();
    } else {
      fOwn.reset(new uint32_t[n]);
      data = fOwn.get();
    }
    for (int32_t y = 0; y < From.H; ++y) std::memcpy(data + size_t(y) * size_t(From.W), From.Row(y), size_t(From.W) * 4);
    View = {reinterpret_cast<const uint8_t*>(data), From.W * 4, From.W, From.H};
  }
  ~TPixelCopy() {
    if (fScratch) tCopyScratch.InUse = false;
  }
  TPixelCopy(const TPixelCopy&) = delete;
  TPixelCopy& operator=(const TPixelCopy&) = delete;

 private:
  std::unique_ptr<uint32_t[]> fOwn;
  bool fScratch = false;
};

// Src's pixels read through a copy when Src is Dst itself (the copy, kept
// alive by the result, then stands in Pixels).
std::unique_ptr<TPixelCopy> CopyWhenSame(const TBitmap* Src, const TBitmap* Dst, TSourcePixels& Pixels) {
  if (Src != Dst) return nullptr;
  auto copy = std::make_unique<TPixelCopy>(Pixels);
  Pixels = copy->View;
  return copy;
}

// Row(y) for the rows Top .. Bottom, from the top down or from the bottom up.
template <class F>
void WalkRows(int32_t Top, int32_t Bottom, bool Down, F&& Row) {
  if (Down)
    for (int32_t y = Top; y <= Bottom; ++y) Row(y);
  else
    for (int32_t y = Bottom; y >= Top; --y) Row(y);
}

QRect QRectOf(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return QRect(Left, Top, Right - Left, Bottom - Top);
}

// The clip rectangles that meet Box (or Box itself without a clip).
template <class F>
void ForEachClipPart(const QRect& Box, const QRegion* Clip, F&& Draw) {
  if (Box.isEmpty()) return;
  if (Clip == nullptr) {
    Draw(Box);
    return;
  }
  for (const QRect& r : *Clip) {
    const QRect part = r & Box;
    if (!part.isEmpty()) Draw(part);
  }
}

int32_t RoundHalfEven(double Value) { return int32_t(std::nearbyint(Value)); }

// The offset as the bytes blue, green and red of two words, what to add
// and what to take away, each at most 255: a byte plus the offset clamped
// is the byte with the first added and the second taken away, each
// saturating.
std::pair<uint32_t, uint32_t> OffsetBytes(int32_t Offset) {
  const uint32_t up = uint32_t(std::clamp(Offset, 0, 255)), down = uint32_t(std::clamp(-Offset, 0, 255));
  return {up * 0x010101u, down * 0x010101u};
}

// A brightness offset added to Count pixels' blue, green and red, clamped:
// pixel x takes Up[x] and Down[x] (made by OffsetBytes) or, where Up is
// null, the one pair Up0, Down0 for all. Four pixels at a time.
void AddOffsets(uint32_t* Row, int32_t Count, const uint32_t* Up, const uint32_t* Down, uint32_t Up0, uint32_t Down0) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i up0 = _mm_set1_epi32(int32_t(Up0)), down0 = _mm_set1_epi32(int32_t(Down0));
  for (; x + 4 <= Count; x += 4) {
    const __m128i up = Up != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(Up + x)) : up0;
    const __m128i down = Up != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(Down + x)) : down0;
    __m128i* at = reinterpret_cast<__m128i*>(Row + x);
    _mm_storeu_si128(at, _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(at), up), down));
  }
#endif
  for (; x < Count; ++x) {
    const uint32_t up = Up != nullptr ? Up[x] : Up0, down = Up != nullptr ? Down[x] : Down0;
    // Blue, green and red each: min(c + up, 255), less down, at least 0.
    uint32_t pixel = Row[x];
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t c = std::min<uint32_t>(((pixel >> shift) & 0xFF) + ((up >> shift) & 0xFF), 255);
      const uint32_t d = (down >> shift) & 0xFF;
      pixel = (pixel & ~(0xFFu << shift)) | ((c > d ? c - d : 0) << shift);
    }
    Row[x] = pixel;
  }
}

// The pixels of Region within a W x H frame, as the bands and spans of a
// TRegionFrame (the region's own bands: each of its rectangles of one top
// shares its bottom, left to right).
void BandsOf(const QRegion* Region, int32_t W, int32_t H, TRegionFrame& Out) {
  Out.Bands.clear();
  Out.Spans.clear();
  if (Region == nullptr) return;
  const QRect* r = Region->begin();
  const QRect* end = Region->end();
  while (r != end) {
    const int32_t top = r->top(), bottom = r->bottom() + 1;
    const size_t first = Out.Spans.size();
    for (; r != end && r->top() == top; ++r) {
      const int32_t left = std::max(r->left(), 0), right = std::min(r->right() + 1, W);
      if (left < right) Out.Spans.emplace_back(left, right);
    }
    const int32_t t = std::max(top, 0), b = std::min(bottom, H);
    if (t >= b || Out.Spans.size() == first) {
      Out.Spans.resize(first);
      continue;
    }
    Out.Bands.push_back({t, b, int32_t(first), int32_t(Out.Spans.size() - first)});
  }
}

using TSpan = std::pair<int32_t, int32_t>;

// The parts of the spans From[0 .. FromCount) outside the spans Cut[0 ..
// CutCount), both sorted left to right, appended to Out.
void SpansOutside(const TSpan* From, size_t FromCount, const TSpan* Cut, size_t CutCount, std::vector<TSpan>& Out) {
  size_t j = 0;
  for (size_t i = 0; i < FromCount; ++i) {
    const auto [left, right] = From[i];
    int32_t x = left;
    while (j < CutCount && Cut[j].second <= x) ++j;
    for (size_t k = j; x < right;) {
      if (k < CutCount && Cut[k].first < right) {
        if (Cut[k].first > x) Out.emplace_back(x, Cut[k].first);
        x = std::max(x, Cut[k].second);
        ++k;
      } else {
        Out.emplace_back(x, right);
        x = right;
      }
    }
  }
}

// The memory of the frame renderer's region bands, kept on each thread
// from one frame to the next.
struct TChangeScratch {
  TRegionFrame Now;
  std::vector<TSpan> ToNew, ToOld;
};
thread_local TChangeScratch tChangeScratch;

// Dst, which holds the frame of Was, becomes the frame of Now: Src where a
// pixel came into the region, Old where it left it, nothing else written.
void ComposeChanges(const TPixels& Dst, const TSourcePixels& Src, const TSourcePixels& Old, const TRegionFrame& Was,
                    const TRegionFrame& Now, std::vector<TSpan>& ToNew, std::vector<TSpan>& ToOld) {
  const size_t wasCount = Was.Bands.size(), nowCount = Now.Bands.size();
  size_t a = 0, b = 0;
  int32_t y = 0;
  while (a < wasCount || b < nowCount) {
    while (a < wasCount && Was.Bands[a][1] <= y) ++a;
    while (b < nowCount && Now.Bands[b][1] <= y) ++b;
    if (a >= wasCount && b >= nowCount) break;
    const bool inWas = a < wasCount && Was.Bands[a][0] <= y, inNow = b < nowCount && Now.Bands[b][0] <= y;
    // The rows up to the next edge of a band of either frame share their
    // spans.
    int32_t end = INT_MAX;
    if (a < wasCount) end = std::min(end, inWas ? Was.Bands[a][1] : Was.Bands[a][0]);
    if (b < nowCount) end = std::min(end, inNow ? Now.Bands[b][1] : Now.Bands[b][0]);
    if (!inWas && !inNow) {
      y = end;
      continue;
    }
    const TSpan* wasSpans = inWas ? Was.Spans.data() + Was.Bands[a][2] : nullptr;
    const TSpan* nowSpans = inNow ? Now.Spans.data() + Now.Bands[b][2] : nullptr;
    const size_t wasSpanCount = inWas ? size_t(Was.Bands[a][3]) : 0, nowSpanCount = inNow ? size_t(Now.Bands[b][3]) : 0;
    ToNew.clear();
    ToOld.clear();
    SpansOutside(nowSpans, nowSpanCount, wasSpans, wasSpanCount, ToNew);
    SpansOutside(wasSpans, wasSpanCount, nowSpans, nowSpanCount, ToOld);
    if (!ToNew.empty() || !ToOld.empty())
      for (int32_t row = y; row < end; ++row) {
        uint32_t* out = Dst.Row(row);
        for (const auto& [l, r] : ToNew) std::memcpy(out + l, Src.Row(row) + l, size_t(r - l) * 4);
        for (const auto& [l, r] : ToOld) std::memcpy(out + l, Old.Row(row) + l, size_t(r - l) * 4);
      }
    y = end;
  }
}

// The frame of a style drawn through Region: the whole frame when the
// display does not hold this transition's last frame, else only the pixels
// that change sides. Keep tells whether the display will still hold the
// frame when the next one comes (no hook draws on it in between).
void ComposeRegionFrame(TEffectContext& Context, TBitmap* Display, const TBitmap* Pic, const TBitmap* Old,
                        TShowStyle Style, const QRegion* Region, bool Keep) {
  TRegionFrame& last = Context.LastFrame;
  const TPixels dst = PixelsOf(Display);
  const TSourcePixels src = PixelsOf(Pic), old = PixelsOf(Old);
  const bool sameFrame = last.Valid && last.Display == dst.Bits && last.Picture == src.Bits && last.Old == old.Bits &&
                         last.W == dst.W && last.H == dst.H && last.Style == Style && src.W == dst.W &&
                         src.H == dst.H && old.W == dst.W && old.H == dst.H;
  if (!sameFrame) {
    ComposeThroughRegion(Display, Pic, Old, Region);
    last.Valid = Keep && dst.Bits != nullptr && src.Bits != nullptr && old.Bits != nullptr;
    if (!last.Valid) return;
    BandsOf(Region, dst.W, dst.H, last);
    last.Display = dst.Bits;
    last.Picture = src.Bits;
    last.Old = old.Bits;
    last.W = dst.W;
    last.H = dst.H;
    last.Style = Style;
    return;
  }
  TChangeScratch& scratch = tChangeScratch;
  BandsOf(Region, dst.W, dst.H, scratch.Now);
  ComposeChanges(dst, src, old, last, scratch.Now, scratch.ToNew, scratch.ToOld);
  std::swap(last.Bands, scratch.Now.Bands);
  std::swap(last.Spans, scratch.Now.Spans);
  last.Valid = Keep;
}

TEffectTable BuildTable() {
  TEffectTable table{};
  AddBlockTransferStyles(table);
  AddRegionStyles(table);
  AddPixelStyles(table);
  AddShredBlindGridStyles(table);
  AddPolygonStyles(table);
  AddPushSqueezeSlideStyles(table);
  return table;
}

}  // namespace

const TEffectTable& TVEffects() {
  static const TEffectTable table = BuildTable();
  return table;
}

void ProgressInPixels(int32_t W, int32_t H, TPercent Progress, int32_t& X, int32_t& Y) {
  if (W < H) {
    Y = MulDiv(H, Progress, 100);
    X = MulDiv(Y, W, H);
  } else {
    X = MulDiv(W, Progress, 100);
    Y = W == 0 ? 0 : MulDiv(X, H, W);
  }
}

void RenderTransitionFrame(TEffectContext& Context, TBitmap* Display, TBitmap* Pic, const TBitmap* OldPic,
                           TShowStyle Style, TPercent Progress, const TFrameHooks& Hooks) {
  // The styles read 32-bit bitmaps only: the new picture is made one (as
  // drawing onto it would), the old one, which is only read, is read through
  // a 32-bit copy when it is not one.
  if (Pic != nullptr) PixelsOf(Pic);
  TBitmap oldCopy;
  const auto as32Bit = [](const TBitmap* Bitmap, TBitmap& Copy) -> const TBitmap* {
    if (Bitmap == nullptr || Bitmap->Empty() || Bitmap->PixelFormat() == pf32bit) return Bitmap;
    Copy.Assign(Bitmap);
    Copy.SetPixelFormat(pf32bit);
    return &Copy;
  };
  OldPic = as32Bit(OldPic, oldCopy);
  const TPixels screen = PixelsOf(Display);
  const TSourcePixels old = PixelsOf(OldPic);
  const TEffect* effect = Style >= 1 && Style <= kTransitionStyleCount ? &TVEffects()[size_t(Style - 1)] : nullptr;
  // A style drawn through a region alone, or one that draws its whole
  // frame, takes each pixel from one picture or the other, when nothing is
  // to see the old picture on its own first and the three bitmaps agree in
  // size.
  if (effect != nullptr && (effect->Region != nullptr || effect->Frame != nullptr) && Progress > 0 &&
      Progress < 100 && !Hooks.BeforeNewFrame && Pic != nullptr && !Pic->Empty() && Pic->Width() == screen.W &&
      Pic->Height() == screen.H && old.W == screen.W && old.H == screen.H) {
    int32_t x = 0, y = 0;
    ProgressInPixels(screen.W, screen.H, Progress, x, y);
    if (effect->Frame != nullptr) {
      Context.ForgetFrame();
      effect->Frame(Context, Display, Pic, OldPic, screen.W, screen.H, x, y, Progress);
    } else {
      const TEffectRegion region = effect->Region(Context, screen.W, screen.H, x, y, Progress);
      ComposeRegionFrame(Context, Display, Pic, OldPic, Style, region.get(), !Hooks.AfterNewFrame);
    }
    if (Hooks.AfterNewFrame) Hooks.AfterNewFrame(Pic, Display);
    return;
  }
  Context.ForgetFrame();
  const int32_t w = std::min(screen.W, old.W), h = std::min(screen.H, old.H);
  for (int32_t y = 0; y < h; ++y) std::memcpy(screen.Row(y), old.Row(y), size_t(w) * 4);
  if (Hooks.BeforeNewFrame) Hooks.BeforeNewFrame(Pic, Display);
  if (Progress >= 100) {
    if (Pic != nullptr) CopyBlock(Display, 0, 0, Pic->Width(), Pic->Height(), Pic, 0, 0);
  } else if (Progress <= 0) {
    // the old picture stays
  } else if (Style == 0) {
    if (Hooks.CustomDraw) Hooks.CustomDraw(Pic, Display);
  } else if (effect != nullptr) {
    if (effect->Proc != nullptr && Pic != nullptr && !Pic->Empty()) {
      int32_t x = 0, y = 0;
      ProgressInPixels(Pic->Width(), Pic->Height(), Progress, x, y);
      effect->Proc(Context, Display, Pic, Pic->Width(), Pic->Height(), x, y, Progress);
    }
  }
  if (Hooks.AfterNewFrame) Hooks.AfterNewFrame(Pic, Display);
}

// ---- regions ---------------------------------------------------------------

void TComplexRegion::Clear() {
  fRects.clear();
  fRects.shrink_to_fit();
  fCapacity = 0;
  fBounds = TRect(INT_MAX, INT_MAX, -INT_MAX, -INT_MAX);
}

void TComplexRegion::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (int32_t(fRects.size()) == fCapacity) {
    fCapacity += 500;
    fRects.reserve(size_t(fCapacity));
  }
  fRects.emplace_back(Left, Top, Right, Bottom);
  fBounds.Left = std::min(fBounds.Left, Left);
  fBounds.Top = std::min(fBounds.Top, Top);
  fBounds.Right = std::max(fBounds.Right, Right);
  fBounds.Bottom = std::max(fBounds.Bottom, Bottom);
}

TEffectRegion TComplexRegion::CreateRegion() const {
  if (fRects.empty()) return nullptr;
  return std::make_unique<QRegion>(RegionOfRects(fRects));
}

QRegion RegionOfRects(const std::vector<TRect>& Rects) {
  // A sweep over the horizontal edges: in each band between two edges the
  // rectangles that cover it give x intervals, merged into the band's
  // pieces. QRegion takes such banded, sorted, disjoint pieces as they are,
  // where adding the rectangles one by one would cost a union each.
  std::vector<TRect> rects;
  rects.reserve(Rects.size());
  std::vector<int32_t> edges;
  edges.reserve(Rects.size() * 2);
  int64_t low = INT64_MAX, high = INT64_MIN;
  for (const TRect& r : Rects) {
    if (r.IsEmpty()) continue;
    rects.push_back(r);
    low = std::min<int64_t>(low, r.Top);
    high = std::max<int64_t>(high, r.Bottom);
  }
  if (rects.empty()) return QRegion();
  const int64_t rows = high - low + 1;
  if (rows <= 4 * int64_t(rects.size()) + 4096) {
    // The rows the rectangles span are few beside their number (the pieces
    // of shapes, a rectangle a row): counted into place by top, and the
    // edges marked row by row, where sorting them took most of the frame.
    std::vector<uint32_t> first(size_t(rows) + 1, 0);
    std::vector<uint8_t> edge(size_t(rows), 0);
    for (const TRect& r : rects) {
      ++first[size_t(r.Top - low) + 1];
      edge[size_t(r.Top - low)] = edge[size_t(r.Bottom - low)] = 1;
    }
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<TRect> byTop(rects.size());
    for (const TRect& r : rects) byTop[first[size_t(r.Top - low)]++] = r;
    rects.swap(byTop);
    for (int64_t i = 0; i < rows; ++i)
      if (edge[size_t(i)] != 0) edges.push_back(int32_t(low + i));
  } else {
    for (const TRect& r : rects) {
      edges.push_back(r.Top);
      edges.push_back(r.Bottom);
    }
    std::sort(rects.begin(), rects.end(), [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  }

  std::vector<QRect> pieces;
  // The rectangles that cover the band, kept in the order of their left
  // edges as they come and go, so that no band sorts them afresh (a shred
  // has hundreds of bands over hundreds of strips).
  std::vector<const TRect*> active;
  const auto byLeft = [](const TRect* a, const TRect* b) { return a->Left < b->Left; };
  size_t next = 0;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int32_t top = edges[e], bottom = edges[e + 1];
    for (; next < rects.size() && rects[next].Top <= top; ++next)
      active.insert(std::upper_bound(active.begin(), active.end(), &rects[next], byLeft), &rects[next]);
    active.erase(std::remove_if(active.begin(), active.end(), [top](const TRect* r) { return r->Bottom <= top; }),
                 active.end());
    if (active.empty()) continue;
    int32_t left = active[0]->Left, right = active[0]->Right;
    for (size_t i = 1; i < active.size(); ++i) {
      if (active[i]->Left <= right) {
        right = std::max(right, active[i]->Right);
      } else {
        pieces.push_back(QRectOf(left, top, right, bottom));
        left = active[i]->Left;
        right = active[i]->Right;
      }
    }
    pieces.push_back(QRectOf(left, top, right, bottom));
  }
  QRegion region;
  region.setRects(pieces.data(), int(pieces.size()));
  return region;
}

TEffectRegion BarRegion(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind, int32_t VertKind) {
  TComplexRegion region;
  const int32_t s = std::min(W, H) / 50 + 1;
  // A direction whose kind is 0 takes no part, so a caller that doubles the
  // progress for its two phases cannot fill the bars of the other one.
  if (HorzKind != 0) {
    const bool second = X > W;
    for (int32_t y = second ? s : 0; y < H + s; y += 2 * s) {
      if (second) {
        if (HorzKind == 1 || HorzKind == 4) region.AddRect(2 * W - X, y, W, y + s);
        if (HorzKind == 2 || HorzKind == 5) region.AddRect(0, y, X - W, y + s);
        region.AddRect(0, y - s, W, y);
      } else {
        if (HorzKind == 1 || HorzKind == 5) region.AddRect(W - X, y, W, y + s);
        if (HorzKind == 2 || HorzKind == 4) region.AddRect(0, y, X, y + s);
        if (HorzKind == 3) {
          region.AddRect(0, y + s, X, y + 2 * s);
          region.AddRect(W - X, y, W, y + s);
        }
      }
    }
  }
  if (VertKind != 0) {
    const bool second = Y > H;
    for (int32_t x = second ? s : 0; x < W + s; x += 2 * s) {
      if (second) {
        if (VertKind == 1 || VertKind == 4) region.AddRect(x, 2 * H - Y, x + s, H);
        if (VertKind == 2 || VertKind == 5) region.AddRect(x, 0, x + s, Y - H);
        region.AddRect(x - s, 0, x, H);
      } else {
        if (VertKind == 1 || VertKind == 5) region.AddRect(x, H - Y, x + s, H);
        if (VertKind == 2 || VertKind == 4) region.AddRect(x, 0, x + s, Y);
        if (VertKind == 3) {
          region.AddRect(x, H - Y, x + s, H);
          region.AddRect(x + s, 0, x + 2 * s, Y);
        }
      }
    }
  }
  return region.CreateRegion();
}

TEffectRegion UnevenShredRegion(TEffectContext& Context, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind,
                                int32_t VertKind) {
  TComplexRegion region;
  const int32_t s = std::min(W, H) / 200 + 1;
  if (HorzKind != 0) {
    const int32_t j = X < W ? W / 10 : 0;
    const int32_t mid = W / 2, tall = s + H % s;
    for (int32_t y = 0; y < H; y += s) {
      const int32_t l = X + int32_t(Context.Random.Next(uint32_t(2 * j))) - j;
      switch (HorzKind) {
        case 1: region.AddRect(W - l, y, W, y + tall); break;
        case 2: region.AddRect(0, y, l, y + tall); break;
        case 3:
          region.AddRect(mid - l / 2, y, mid, y + tall);
          region.AddRect(mid, y, mid + l / 2, y + tall);
          break;
        default:
          region.AddRect(W - l / 2, y, W, y + tall);
          region.AddRect(0, y, l / 2, y + tall);
          break;
      }
    }
  }
  if (VertKind != 0) {
    const int32_t j = Y < H ? H / 10 : 0;
    const int32_t mid = H / 2, wide = s + W % s;
    for (int32_t x = 0; x < W; x += s) {
      const int32_t l = Y + int32_t(Context.Random.Next(uint32_t(2 * j))) - j;
      switch (VertKind) {
        case 1: region.AddRect(x, H - l, x + wide, H); break;
        case 2: region.AddRect(x, 0, x + wide, l); break;
        case 3:
          region.AddRect(x, mid - l / 2, x + wide, mid);
          region.AddRect(x, mid, x + wide, mid + l / 2);
          break;
        default:
          region.AddRect(x, H - l / 2, x + wide, H);
          region.AddRect(x, 0, x + wide, l / 2);
          break;
      }
    }
  }
  return region.CreateRegion();
}

TEffectRegion SpeckleRegion(TEffectContext& Context, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind,
                            int32_t VertKind) {
  TComplexRegion region;
  // A cell k places beyond the edge appears with odds 1 in k, or 2 in k
  // near the edge.
  const auto loose = [&Context](int32_t k, int32_t near) {
    return Context.Random.Next(uint32_t(k)) <= uint32_t(k <= near ? 1 : 0);
  };
  if (HorzKind != 0) {
    const int32_t d = X < W ? W / 10 : 0;
    const int32_t c = std::max(d / 20, 2), n = d / c, near = (3 * d) / (4 * c);
    for (int32_t y = 0; y < H; y += c / 2) {
      if (HorzKind == 1) {
        region.AddRect(W - X, y, W, y + c);
        for (int32_t k = n; k >= 1; --k)
          if (loose(k, near)) region.AddRect(W - X - k * c, y, W - X - k * c + c, y + c);
      } else {
        region.AddRect(0, y, X, y + c);
        for (int32_t k = n; k >= 1; --k)
          if (loose(k, near)) region.AddRect(X + k * c - c, y, X + k * c, y + c);
      }
    }
  }
  if (VertKind != 0) {
    const int32_t d = Y < H ? H / 10 : 0;
    const int32_t c = std::max(d / 20, 2), n = d / c, near = (3 * d) / (4 * c);
    for (int32_t x = 0; x < W; x += c / 2) {
      if (VertKind == 1) {
        region.AddRect(x, H - Y, x + c, H);
        for (int32_t k = n; k >= 1; --k)
          if (loose(k, near)) region.AddRect(x, H - Y - k * c, x + c, H - Y - k * c + c);
      } else {
        region.AddRect(x, 0, x + c, Y);
        for (int32_t k = n; k >= 1; --k)
          if (loose(k, near)) region.AddRect(x, Y + k * c - c, x + c, Y + k * c);
      }
    }
  }
  return region.CreateRegion();
}

TEffectRegion SectorRegion(int32_t CX, int32_t CY, int32_t Radius, double StartAngle, double EndAngle, int32_t Steps) {
  std::vector<TPoint> points;
  points.reserve(size_t(std::max(Steps, 0)) + 1);
  points.emplace_back(CX, CY);
  for (int32_t i = 0; i < Steps; ++i) {
    const double a = StartAngle + i * (EndAngle - StartAngle) / Steps;
    points.emplace_back(CX + RoundHalfEven(Radius * std::cos(a)), CY + RoundHalfEven(Radius * std::sin(a)));
  }
  return PolygonRegion(points);
}

TEffectRegion PolygonRegion(const std::vector<int32_t>& Coords) {
  std::vector<TPoint> points;
  points.reserve(Coords.size() / 2);
  for (size_t i = 0; i + 1 < Coords.size(); i += 2) points.emplace_back(Coords[i], Coords[i + 1]);
  return PolygonRegion(points);
}

namespace {

// One edge of a polygon being filled: its x on the row being filled, walked
// down a row at a time by the integer line rule of the X window system's
// polygon filler (the pixels QRegion's polygon constructor gives).
struct TPolygonEdge {
  int32_t Top = 0, Last = 0;  // its first and last row
  int32_t X = 0, M = 0, M1 = 0, Incr1 = 0, Incr2 = 0, D = 0;
  int32_t Winding = 0;  // +1 running down, -1 running up
  void Step() {
    if (M1 > 0 ? D > 0 : D >= 0) {
      X += M1;
      D += Incr1;
    } else {
      X += M;
      D += Incr2;
    }
  }
};

TPolygonEdge PolygonEdge(const TPoint& Top, const TPoint& Bottom, int32_t Winding) {
  TPolygonEdge e;
  e.Top = Top.Y;
  e.Last = Bottom.Y - 1;  // the bottom row belongs to the next shape down
  e.Winding = Winding;
  const int32_t dy = Bottom.Y - Top.Y, dx = Bottom.X - Top.X;
  e.X = Top.X;
  e.M = dx / dy;
  if (dx < 0) {
    e.M1 = e.M - 1;
    e.Incr1 = -2 * dx + 2 * dy * e.M1;
    e.Incr2 = -2 * dx + 2 * dy * e.M;
    e.D = 2 * e.M * dy - 2 * dx - 2 * dy;
  } else {
    e.M1 = e.M + 1;
    e.Incr1 = 2 * dx - 2 * dy * e.M1;
    e.Incr2 = 2 * dx - 2 * dy * e.M;
    e.D = -2 * e.M * dy + 2 * dx;
  }
  return e;
}

// The polygon filled by the winding rule, cut to Within: on each row the
// pixels from an edge where the winding number leaves 0 up to (without)
// the edge where it comes back, rows with the same spans made one band.
// QRegion's own polygon constructor gives the same pixels, but its cost
// grows far faster than the polygon's size, and a turning shape reaches
// thousands of rows beyond the frame.
QRegion FillPolygon(const std::vector<TPoint>& Points, const QRect& Within) {
  if (Points.size() < 3 || Within.isEmpty()) return QRegion();
  std::vector<TPolygonEdge> edges;
  edges.reserve(Points.size());
  const TPoint* previous = &Points.back();
  for (const TPoint& p : Points) {
    // Level edges add nothing to the winding of any row.
    if (previous->Y > p.Y)
      edges.push_back(PolygonEdge(p, *previous, -1));
    else if (previous->Y < p.Y)
      edges.push_back(PolygonEdge(*previous, p, 1));
    previous = &p;
  }
  if (edges.empty()) return QRegion();
  std::sort(edges.begin(), edges.end(), [](const TPolygonEdge& a, const TPolygonEdge& b) { return a.Top < b.Top; });
  int32_t last = INT_MIN;
  for (const TPolygonEdge& e : edges) last = std::max(last, e.Last);
  last = std::min(last, Within.bottom());
  const int32_t clipLeft = Within.left(), clipRight = Within.right() + 1;

  std::vector<TPolygonEdge*> active;
  std::vector<std::pair<int32_t, int32_t>> crossings;  // x, winding
  std::vector<int32_t> spans, bandSpans;               // left, right, ...
  std::vector<QRect> pieces;
  int32_t bandTop = 0;
  const auto closeBand = [&](int32_t End) {
    for (size_t i = 0; i < bandSpans.size(); i += 2)
      pieces.push_back(QRectOf(bandSpans[i], bandTop, bandSpans[i + 1], End));
    bandSpans.clear();
  };
  size_t next = 0;
  for (int32_t y = edges.front().Top; y <= last; ++y) {
    while (next < edges.size() && edges[next].Top == y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const TPolygonEdge* e) { return e->Last < y; }),
                 active.end());
    if (y >= Within.top()) {
      crossings.clear();
      for (const TPolygonEdge* e : active) crossings.emplace_back(e->X, e->Winding);
      // Edges that meet on a row give spans of no width between them, so
      // their order among themselves changes no pixel.
      std::sort(crossings.begin(), crossings.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      spans.clear();
      int32_t winding = 0, left = 0;
      for (const auto& [x, w] : crossings) {
        const int32_t before = winding;
        winding += w;
        if (before == 0 && winding != 0) {
          left = x;
        } else if (before != 0 && winding == 0) {
          const int32_t l = std::max(left, clipLeft), r = std::min(x, clipRight);
          if (l < r) {
            // A span that touches the one before it (where two parts meet)
            // joins it.
            if (!spans.empty() && spans.back() >= l)
              spans.back() = std::max(spans.back(), r);
            else
              spans.insert(spans.end(), {l, r});
          }
        }
      }
      if (spans != bandSpans) {
        closeBand(y);
        bandSpans = spans;
        bandTop = y;
      }
    }
    for (TPolygonEdge* e : active) e->Step();
  }
  closeBand(last + 1);
  QRegion region;
  region.setRects(pieces.data(), int(pieces.size()));
  return region;
}

}  // namespace

TEffectRegion PolygonRegion(const std::vector<TPoint>& Points) {
  return PolygonRegion(Points, QRect(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2)));
}

TEffectRegion PolygonRegion(const std::vector<TPoint>& Points, const QRect& Within) {
  return std::make_unique<QRegion>(FillPolygon(Points, Within));
}

TEffectRegion EllipseRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // The outline Qt's ellipse region is made from, filled as the other
  // polygons are: a circular shred makes dozens of them a frame.
  const QRect box = QRectOf(Left, Top, Right, Bottom);
  if (box.isEmpty()) return std::make_unique<QRegion>();
  QPainterPath path;
  path.addEllipse(QRectF(box));
  const QList<QPolygonF> outlines = path.toSubpathPolygons();
  if (outlines.isEmpty()) return std::make_unique<QRegion>();
  const QPolygon outline = outlines.first().toPolygon();
  std::vector<TPoint> points;
  points.reserve(size_t(outline.size()));
  for (const QPoint& p : outline) points.emplace_back(p.x(), p.y());
  return PolygonRegion(points);
}

TEffectRegion RoundRectRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t EW, int32_t EH) {
  const QRect box = QRectOf(Left, Top, Right, Bottom);
  if (box.isEmpty()) return std::make_unique<QRegion>();
  const qreal rx = std::min<qreal>(std::abs(EW), box.width()) / 2.0;
  const qreal ry = std::min<qreal>(std::abs(EH), box.height()) / 2.0;
  QPainterPath path;
  path.addRoundedRect(QRectF(box), rx, ry);
  // Filled as the other polygons are: the curved reveals' boxes reach far
  // beyond the frame, where Qt's polygon region grows slow.
  const QPolygon outline = path.toFillPolygon().toPolygon();
  std::vector<TPoint> points;
  points.reserve(size_t(outline.size()));
  for (const QPoint& p : outline) points.emplace_back(p.x(), p.y());
  return PolygonRegion(points);
}

TEffectRegion RectRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return std::make_unique<QRegion>(QRectOf(Left, Top, Right, Bottom));
}

// ---- block transfers -------------------------------------------------------

QRect CopyBlock(TBitmap* Dst, int32_t DX, int32_t DY, int32_t W, int32_t H, const TBitmap* Src, int32_t SX, int32_t SY,
                const QRegion* Clip) {
  const TPixels dst = PixelsOf(Dst);
  TSourcePixels src = PixelsOf(Src);
  if (dst.Bits == nullptr || src.Bits == nullptr || W <= 0 || H <= 0) return {};
  // The part of the block that lies inside both bitmaps, in block offsets.
  const int64_t x0 = std::max<int64_t>({0, -int64_t(SX), -int64_t(DX)});
  const int64_t y0 = std::max<int64_t>({0, -int64_t(SY), -int64_t(DY)});
  const int64_t x1 = std::min<int64_t>({W, int64_t(src.W) - SX, int64_t(dst.W) - DX});
  const int64_t y1 = std::min<int64_t>({H, int64_t(src.H) - SY, int64_t(dst.H) - DY});
  if (x0 >= x1 || y0 >= y1) return {};
  const QRect box(int32_t(DX + x0), int32_t(DY + y0), int32_t(x1 - x0), int32_t(y1 - y0));
  if (Src == Dst && Clip == nullptr) {
    // Within one bitmap the rows are walked away from the side the block
    // moves to, so each row is read before anything overwrites it.
    const size_t bytes = size_t(box.width()) * 4;
    const auto move = [&](int32_t y) {
      std::memmove(dst.Row(y) + box.left(), src.Row(y - DY + SY) + (box.left() - DX + SX), bytes);
    };
    WalkRows(box.top(), box.bottom(), SY >= DY, move);
    return box;
  }
  const auto copy = CopyWhenSame(Src, Dst, src);
  ForEachClipPart(box, Clip, [&](const QRect& part) {
    const size_t bytes = size_t(part.width()) * 4;
    for (int32_t y = part.top(); y <= part.bottom(); ++y)
      std::memcpy(dst.Row(y) + part.left(), src.Row(y - DY + SY) + (part.left() - DX + SX), bytes);
  });
  return box;
}

QRect StretchBlock(TBitmap* Dst, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const TBitmap* Src, int32_t SX,
                   int32_t SY, int32_t SW, int32_t SH, const QRegion* Clip) {
  if (DW == 0 || DH == 0 || SW == 0 || SH == 0) return {};
  // A source running backwards is the same as a destination that does.
  // A side that runs backwards starts at its first pixel and covers the
  // pixels before it; turning it round keeps the pixels it covers.
  const auto turn = [](int32_t& At, int32_t& Extent) {
    At = Extent > 0 ? At + Extent - 1 : At + Extent + 1;
    Extent = -Extent;
  };
  if (SW < 0) {
    turn(SX, SW);
    turn(DX, DW);
  }
  if (SH < 0) {
    turn(SY, SH);
    turn(DY, DH);
  }
  if (DW == SW && DH == SH) {
    return CopyBlock(Dst, DX, DY, DW, DH, Src, SX, SY, Clip);
  }
  const TPixels dst = PixelsOf(Dst);
  TSourcePixels src = PixelsOf(Src);
  if (dst.Bits == nullptr || src.Bits == nullptr) return {};
  const bool mirrorX = DW < 0, mirrorY = DH < 0;
  const int32_t dw = std::abs(DW), dh = std::abs(DH);
  // The destination box in pixels, and for each of its columns and rows the
  // source column and row (the centre of the destination pixel mapped back),
  // -1 where that falls outside the source bitmap.
  const int64_t left = mirrorX ? int64_t(DX) - dw + 1 : DX, top = mirrorY ? int64_t(DY) - dh + 1 : DY;
  const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, 0);
  const int64_t r = std::min<int64_t>(left + dw, dst.W), b = std::min<int64_t>(top + dh, dst.H);
  if (l >= r || t >= b) return {};
  std::vector<int32_t> columns(size_t(r - l)), rows(size_t(b - t));
  for (int64_t x = l; x < r; ++x) {
    const int64_t i = mirrorX ? (left + dw - 1 - x) : (x - left);
    const int64_t sx = SX + (2 * i + 1) * SW / (2 * int64_t(dw));
    columns[size_t(x - l)] = sx >= 0 && sx < src.W ? int32_t(sx) : -1;
  }
  for (int64_t y = t; y < b; ++y) {
    const int64_t i = mirrorY ? (top + dh - 1 - y) : (y - top);
    const int64_t sy = SY + (2 * i + 1) * SH / (2 * int64_t(dh));
    rows[size_t(y - t)] = sy >= 0 && sy < src.H ? int32_t(sy) : -1;
  }
  // The columns and the rows whose source lies inside: each one run, as
  // the map from destination to source only ever grows or only shrinks.
  const auto written = [](const std::vector<int32_t>& Map, int64_t First, int64_t& From, int64_t& To) {
    From = First;
    To = First - 1;
    for (size_t k = 0; k < Map.size(); ++k)
      if (Map[k] >= 0) {
        if (To < From) From = First + int64_t(k);
        To = First + int64_t(k);
      }
  };
  int64_t wl = 0, wr = 0, wt = 0, wb = 0;
  written(columns, l, wl, wr);
  written(rows, t, wt, wb);
  const QRect wrote = wl <= wr && wt <= wb ? QRect(QPoint(int32_t(wl), int32_t(wt)), QPoint(int32_t(wr), int32_t(wb)))
                                           : QRect();
  // Columns that run one to one onto a stretch of the source, as when
  // only the height changes, are copied as a block.
  const bool straightColumns = !mirrorX && dw == SW;
  const QRect box(int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t));
  const auto drawRow = [&](int32_t y, int32_t Left, int32_t Right, bool Backwards) {
    const int32_t sy = rows[size_t(y - t)];
    if (sy < 0) return;
    uint32_t* out = dst.Row(y);
    const uint32_t* in = src.Row(sy);
    if (straightColumns) {
      // Skip the columns whose source lies outside, then move the rest (the
      // row may be its own source).
      int32_t x = Left;
      while (x <= Right && columns[size_t(x - l)] < 0) ++x;
      int32_t end = x;
      while (end <= Right && columns[size_t(end - l)] >= 0) ++end;
      if (end > x) std::memmove(out + x, in + columns[size_t(x - l)], size_t(end - x) * 4);
      return;
    }
    if (Backwards) {
      for (int32_t x = Right; x >= Left; --x) {
        const int32_t sx = columns[size_t(x - l)];
        if (sx >= 0) out[x] = in[sx];
      }
      return;
    }
    for (int32_t x = Left; x <= Right; ++x) {
      const int32_t sx = columns[size_t(x - l)];
      if (sx >= 0) out[x] = in[sx];
    }
  };
  if (Src == Dst && Clip == nullptr) {
    // A squeeze onto its own bitmap is done in place when every pixel's
    // source lies on the side the walk has not reached yet: rows walked
    // from the side the picture is squeezed towards, and the columns of a
    // row that is its own source likewise.
    const auto direction = [](const std::vector<int32_t>& Map, int64_t First, int& Dir) {
      bool forward = true, backward = true;
      for (size_t k = 0; k < Map.size(); ++k) {
        if (Map[k] < 0) continue;
        forward = forward && Map[k] >= First + int64_t(k);
        backward = backward && Map[k] <= First + int64_t(k);
      }
      Dir = forward ? 1 : backward ? -1 : 0;
      return forward || backward;
    };
    int rowDir = 0, columnDir = 0;
    if (direction(rows, t, rowDir) && direction(columns, l, columnDir)) {
      WalkRows(box.top(), box.bottom(), rowDir > 0,
               [&](int32_t y) { drawRow(y, box.left(), box.right(), columnDir < 0); });
      return wrote;
    }
  }
  const auto copy = CopyWhenSame(Src, Dst, src);
  ForEachClipPart(box, Clip, [&](const QRect& part) {
    // The source is not the destination here, so a row drawn from the same
    // source row as the one above it is that row again over the columns
    // that are written (one run): copied, not gathered pixel by pixel, as
    // an enlargement draws each source row several times.
    const int64_t from = std::max<int64_t>(part.left(), wl), to = std::min<int64_t>(part.right(), wr);
    for (int32_t y = part.top(); y <= part.bottom(); ++y) {
      const int32_t sy = rows[size_t(y - t)];
      if (y > part.top() && from <= to && sy >= 0 && sy == rows[size_t(y - 1 - t)]) {
        std::memcpy(dst.Row(y) + from, dst.Row(y - 1) + from, size_t(to - from + 1) * 4);
        continue;
      }
      drawRow(y, part.left(), part.right(), false);
    }
  });
  return wrote;
}

void CopyThroughRegion(TBitmap* Dst, const TBitmap* Src, const QRegion* Region) {
  if (Src == nullptr || Region == nullptr) return;
  CopyBlock(Dst, 0, 0, Src->Width(), Src->Height(), Src, 0, 0, Region);
}

void ComposeThroughRegion(TBitmap* Dst, const TBitmap* Src, const TBitmap* Old, const QRegion* Region) {
  const TPixels dst = PixelsOf(Dst);
  const TSourcePixels src = PixelsOf(Src), old = PixelsOf(Old);
  if (dst.Bits == nullptr || src.Bits == nullptr || old.Bits == nullptr || src.W != dst.W || src.H != dst.H ||
      old.W != dst.W || old.H != dst.H)
    return;
  const auto copy = [](uint32_t* Out, const uint32_t* In, int32_t From, int32_t To) {
    if (To > From) std::memcpy(Out + From, In + From, size_t(To - From) * 4);
  };
  // A region's rectangles come in bands, top to bottom, each band's left
  // to right; the rows between the bands keep the old picture.
  const QRect* r = Region != nullptr ? Region->begin() : nullptr;
  const QRect* end = Region != nullptr ? Region->end() : nullptr;
  std::vector<std::pair<int32_t, int32_t>> spans;
  int32_t y = 0;
  while (y < dst.H) {
    while (r != end && r->bottom() < y) ++r;
    if (r == end || r->top() >= dst.H) break;
    for (; y < r->top(); ++y) std::memcpy(dst.Row(y), old.Row(y), size_t(dst.W) * 4);
    const int32_t top = r->top(), bottom = std::min(r->bottom(), dst.H - 1);
    spans.clear();
    for (; r != end && r->top() == top; ++r) {
      const int32_t l = std::max(r->left(), 0), rr = std::min(r->right() + 1, dst.W);
      if (l < rr) spans.emplace_back(l, rr);
    }
    for (; y <= bottom; ++y) {
      uint32_t* out = dst.Row(y);
      int32_t x = 0;
      for (const auto& [l, rr] : spans) {
        copy(out, old.Row(y), x, l);
        copy(out, src.Row(y), l, rr);
        x = rr;
      }
      copy(out, old.Row(y), x, dst.W);
    }
  }
  for (; y < dst.H; ++y) std::memcpy(dst.Row(y), old.Row(y), size_t(dst.W) * 4);
}

void CopyOutsideRects(TBitmap* Dst, const TBitmap* Src, const std::vector<TRect>& Rects) {
  if (Dst == nullptr) return;
  const QRegion rest = QRegion(0, 0, Dst->Width(), Dst->Height()).subtracted(RegionOfRects(Rects));
  CopyThroughRegion(Dst, Src, &rest);
}

// ---- pixel routines --------------------------------------------------------

void ShadeColumns(TBitmap* Bitmap, uint8_t Depth, int32_t Left, int32_t Count) {
  if (Count <= 1 || Depth == 0) return;
  const TPixels px = PixelsOf(Bitmap);
  if (px.Bits == nullptr) return;
  const int32_t half = Count / 2;
  std::vector<int32_t> offsets(static_cast<size_t>(Count));
  int32_t offset = -int32_t(Depth);
  if (half < Depth) {
    int32_t inc = Depth / half;
    for (int32_t k = 1; k <= Count; ++k) {
      offsets[size_t(k - 1)] = offset;
      offset += inc;
      if (k == half) inc = -inc;
    }
  } else {
    const int32_t period = half / Depth;
    for (int32_t k = 1; k <= Count; ++k) {
      offsets[size_t(k - 1)] = offset;
      if (k % period == 0) offset += k < half ? 1 : -1;
    }
  }
  const int32_t from = std::max(Left, 0), to = std::min<int64_t>(int64_t(Left) + Count, px.W);
  if (from >= to) return;
  std::vector<uint32_t> up(size_t(to - from)), down(size_t(to - from));
  for (int32_t x = from; x < to; ++x)
    std::tie(up[size_t(x - from)], down[size_t(x - from)]) = OffsetBytes(offsets[size_t(x - Left)]);
  for (int32_t y = 0; y < px.H; ++y) AddOffsets(px.Row(y) + from, to - from, up.data(), down.data(), 0, 0);
}

void ShadeRows(TBitmap* Bitmap, uint8_t Depth, int32_t Top, int32_t Count) {
  // A band of one row has no ramp (and would divide by its half).
  if (Count <= 1 || Depth == 0) return;
  const TPixels px = PixelsOf(Bitmap);
  if (px.Bits == nullptr) return;
  const int32_t half = Count / 2;
  const int32_t period = half < Depth ? 1 : half / Depth;
  const int32_t inc = half < Depth ? Depth / half : 1;
  int32_t offset = -int32_t(Depth);
  // Walked from the band's bottom row up, as the rows lie in memory.
  for (int32_t k = 1; k <= Count; ++k) {
    const int64_t y = int64_t(Top) + Count - k;
    if (y >= 0 && y < px.H) {
      const auto [up, down] = OffsetBytes(offset);
      AddOffsets(px.Row(int32_t(y)), px.W, nullptr, nullptr, up, down);
    }
    if (k % period == 0) offset += k < half ? inc : -inc;
  }
}

void BlendPixels(uint32_t* Out, const uint32_t* From, const uint32_t* To, int32_t Count, int32_t A) {
  // (f (256 - A) + t A) / 256 is f + floor(A (t - f) / 256) exactly, and
  // stays below 2^16 in each lane: four pixels' bytes as 16-bit lanes.
  const uint32_t a = uint32_t(std::clamp(A, 0, 256)), keep = 256 - a;
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), va = _mm_set1_epi16(int16_t(a)), vkeep = _mm_set1_epi16(int16_t(keep));
  const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= Count; x += 4) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + x));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(To + x));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(f, zero), vkeep),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), va)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(f, zero), vkeep),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), va)),
                                      8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + x),
                     _mm_or_si128(_mm_andnot_si128(fourth, mixed), _mm_and_si128(fourth, f)));
  }
#endif
  for (; x < Count; ++x) {
    const uint32_t f = From[x], t = To[x];
    const uint32_t rb = (((f & 0xFF00FFu) * keep + (t & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    const uint32_t g = (((f & 0xFF00u) * keep + (t & 0xFF00u) * a) >> 8) & 0xFF00u;
    Out[x] = (f & 0xFF000000u) | rb | g;
  }
}

void BlendRect(TBitmap* Dst, const TBitmap* Src, int32_t Percent, int32_t Left, int32_t Top, int32_t Width,
               int32_t Height) {
  const TPixels dst = PixelsOf(Dst);
  const TSourcePixels src = PixelsOf(Src);
  if (dst.Bits == nullptr || src.Bits == nullptr) return;
  const int32_t a = MulDiv(256, Percent, 100);
  const int32_t l = std::max(Left, 0), t = std::max(Top, 0);
  const int32_t r = int32_t(std::min<int64_t>({int64_t(Left) + Width, dst.W, src.W}));
  const int32_t b = int32_t(std::min<int64_t>({int64_t(Top) + Height, dst.H, src.H}));
  if (l >= r) return;
  for (int32_t y = t; y < b; ++y) BlendPixels(dst.Row(y) + l, dst.Row(y) + l, src.Row(y) + l, r - l, a);
}

void RotateBitmap(TBitmap* Dst, const TBitmap* Src, int32_t CX, int32_t CY, double Angle, const TBitmap* Old) {
  const TPixels dst = PixelsOf(Dst);
  const TSourcePixels src = PixelsOf(Src);
  TSourcePixels old = PixelsOf(Old);
  if (dst.Bits == nullptr || src.Bits == nullptr) return;
  if (old.Bits != nullptr && (old.W != dst.W || old.H != dst.H || src.W != dst.W || src.H != dst.H)) return;
  const int32_t w = std::min(dst.W, src.W), h = std::min(dst.H, src.H);
  const int64_t s16 = int64_t(std::sin(-Angle) * 65536.0);
  const int64_t c16 = int64_t(std::cos(-Angle) * 65536.0);
  // The columns u of a row whose value N0 + u Step, shifted down by 16 and
  // moved by C, lands in 0 .. Limit - 1: one interval, found by division,
  // so the inner loop needs no test.
  const auto inside = [](int64_t N0, int64_t Step, int64_t C, int64_t Limit, int64_t& From, int64_t& To) {
    const int64_t lo = (0 - C) * 65536, hi = (Limit - C) * 65536;  // N in [lo, hi)
    const auto floorDiv = [](int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); };
    if (Step == 0) {
      if (N0 < lo || N0 >= hi) To = From - 1;
      return;
    }
    // u with lo <= N0 + u Step < hi
    int64_t a, b;
    if (Step > 0) {
      a = floorDiv(lo - N0 + Step - 1, Step);
      b = floorDiv(hi - N0 - 1, Step);
    } else {
      const int64_t m = -Step;
      a = floorDiv(N0 - hi + m, m);
      b = floorDiv(N0 - lo, m);
    }
    From = std::max(From, a);
    To = std::min(To, b);
  };
  // Rows count from the bottom row up, as the pixels lie in memory. Along a
  // row of the result the picture's row changes every few pixels, so a row
  // of the result reads pieces of many rows of the picture, and the next
  // row of the result the pieces beside them. The rows of the result go in
  // the order that reads each row of the picture left to right, piece after
  // piece, in the order of memory: the processor's prefetch follows that
  // one, and near upright the other order reads at the speed of memory
  // latency, twice as slow. Each pixel is the same in either order.
  const bool downwards = s16 * src.Stride > 0;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t v = downwards ? h - 1 - i : i;
    uint32_t* out = dst.Row(h - 1 - v);
    const int64_t dv = int64_t(v) + 1 - CY;
    const int64_t nx0 = (int64_t(1) - CX) * c16 - dv * s16;
    const int64_t ny0 = (int64_t(1) - CX) * s16 + dv * c16;
    int64_t from = 0, to = w - 1;
    inside(nx0, c16, CX, w, from, to);
    inside(ny0, s16, CY, h, from, to);
    // What the turned picture leaves of the row: the old picture, when
    // given, or what the row had.
    if (old.Bits != nullptr) {
      const uint32_t* keep = old.Row(h - 1 - v);
      const int64_t left = std::clamp<int64_t>(from, 0, w), right = std::clamp<int64_t>(to + 1, left, w);
      std::memcpy(out, keep, size_t(left) * 4);
      std::memcpy(out + right, keep + right, size_t(w - right) * 4);
    }
    // Each row of the picture is read a short piece at a time, by one row
    // of the result after the other: more such walks at once than the
    // processor follows by itself, so each read asks for what the rows of
    // the result after this one will read from the same row of the
    // picture (two cache lines on), where waiting for memory on every
    // piece would double the time of a frame near upright.
    int64_t nx = nx0 + from * c16, ny = ny0 + from * s16;
    for (int64_t u = from; u <= to; ++u, nx += c16, ny += s16) {
      const uint32_t* in = src.Row(int32_t(h - 1 - (CY + (ny >> 16))));
      const int64_t sx = CX + (nx >> 16);
      __builtin_prefetch(in + std::min<int64_t>(sx + 32, w - 1));
      out[u] = in[sx];
    }
  }
}

void RotatePoints(std::vector<TPoint>& Points, int32_t High, int32_t CX, int32_t CY, double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle);
  const int32_t last = std::min<int32_t>(High, int32_t(Points.size()) - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const double dx = Points[size_t(i)].X - CX, dy = Points[size_t(i)].Y - CY;
    Points[size_t(i)] = TPoint(CX + RoundHalfEven(dx * c - dy * s), CY + RoundHalfEven(dx * s + dy * c));
  }
}
