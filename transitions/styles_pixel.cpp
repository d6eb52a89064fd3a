// The styles that work on the pixels of the 32-bit bitmaps: fade, the four
// pivots, pixelate, dissolve, the random bars and the channel mix. The walks
// run in memory order of the bottom-up bitmaps the styles were made for:
// bottom row first, each row left to right, so the seeded styles draw the
// same number for the same pixel as they always did.
#include "transitions/effect_catalogues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using P = TBitmap*;

uint32_t* RowOf(P Bitmap, int32_t Y) { return static_cast<uint32_t*>(Bitmap->ScanLine(Y)); }

// d + A (s - d) / 256 on the byte at Shift; the shift rounds towards minus
// infinity, so the result stays between d and s.
uint32_t BlendChannel(uint32_t D, uint32_t S, int32_t A, int Shift) {
  const int32_t d = int32_t((D >> Shift) & 0xFF), s = int32_t((S >> Shift) & 0xFF);
  const uint32_t v = uint32_t(d + ((A * (s - d)) >> 8)) & 0xFF;
  return (D & ~(0xFFu << Shift)) | (v << Shift);
}

uint32_t CopyChannel(uint32_t D, uint32_t S, int Shift) {
  return (D & ~(0xFFu << Shift)) | (S & (0xFFu << Shift));
}

// Every pixel, in memory order, as (display pixel, picture pixel).
template <class F>
void ForEachPixel(P D, P S, int32_t W, int32_t H, F&& Visit) {
  for (int32_t y = H - 1; y >= 0; --y) {
    uint32_t* out = RowOf(D, y);
    const uint32_t* in = RowOf(S, y);
    for (int32_t x = 0; x < W; ++x) Visit(out[x], in[x]);
  }
}

void Fade(TEffectContext&, P D, P S, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t a = MulDiv(256, Progress, 100);
  for (int32_t y = 0; y < H; ++y) BlendPixels(RowOf(D, y), RowOf(D, y), RowOf(S, y), W, a);
}

// Fade as a whole frame: the old picture blended straight into the display,
// without being copied there first.
void FadeFrame(TEffectContext&, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t, int32_t,
               TPercent Progress) {
  const int32_t a = MulDiv(256, Progress, 100);
  for (int32_t y = 0; y < H; ++y)
    BlendPixels(RowOf(D, y), static_cast<const uint32_t*>(Old->ScanLine(y)), RowOf(S, y), W, a);
}

// The pivots turn the new picture about a point just outside one corner
// (rows counted from the bottom): a quarter turn at 0, upright at 100.
// Frame is the whole frame, the old picture where the turned one is not.
template <int Corner>
void PivotFrame(TEffectContext&, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t, int32_t,
                TPercent Progress) {
  const double clockwise = (100 - Progress) * M_PI / 200.0;
  switch (Corner) {
    case 120: RotateBitmap(D, S, -1, -1, clockwise, Old); break;
    case 121: RotateBitmap(D, S, -1, H, -clockwise, Old); break;
    case 122: RotateBitmap(D, S, W, -1, -clockwise, Old); break;
    default: RotateBitmap(D, S, W, H, clockwise, Old); break;
  }
}

template <int Corner>
void Pivot(TEffectContext& C, P D, P S, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) {
  PivotFrame<Corner>(C, D, S, nullptr, W, H, X, Y, Progress);
}

// The old picture blown up about its centre into ever larger blocks, then
// the new one coming back from large blocks; cross-faded around the middle.
void Pixelate(TEffectContext&, P D, P S, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) {
  const bool old = Progress <= 50;
  P source = old ? D : S;
  const int32_t k = old ? 180 - MulDiv(Progress, 82, 50) : 180 + MulDiv(Progress - 100, 82, 50);
  const int32_t a = old ? X : W - X, b = old ? Y : H - Y;
  const int32_t dx = MulDiv(a, k, 100), dy = MulDiv(b, k, 100);
  const int32_t sw = std::max(W - 2 * dx, 2), sh = std::max(H - 2 * dy, 2);
  if (Progress >= 41 && Progress <= 59) {
    BlendRect(D, S, (Progress - 41) * 5 + 5, dx, dy, sw, sh);
    source = D;
  }
  StretchBlock(D, -2 * dx, -2 * dy, W + 4 * dx, H + 4 * dy, source, dx, dy, sw, sh);
}

// Pixelate as a whole frame. The blocks cover the display and read only the
// source box, so they are taken straight from the old or the new picture,
// without the old picture copied into the display first or the display
// copied again to be read from; in the cross-fade only the box is blended,
// and read from a copy of its own. Pictures too small for the blocks to
// cover them are drawn as above, over the old picture.
void PixelateFrame(TEffectContext& C, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t X, int32_t Y,
                   TPercent Progress) {
  const bool old = Progress <= 50;
  const int32_t k = old ? 180 - MulDiv(Progress, 82, 50) : 180 + MulDiv(Progress - 100, 82, 50);
  const int32_t a = old ? X : W - X, b = old ? Y : H - Y;
  const int32_t dx = MulDiv(a, k, 100), dy = MulDiv(b, k, 100);
  const int32_t sw = std::max(W - 2 * dx, 2), sh = std::max(H - 2 * dy, 2);
  if (dx < 0 || dy < 0 || dx + sw > W || dy + sh > H) {
    for (int32_t y = 0; y < H; ++y) std::memcpy(RowOf(D, y), Old->ScanLine(y), size_t(W) * 4);
    Pixelate(C, D, S, W, H, X, Y, Progress);
    return;
  }
  if (Progress < 41 || Progress > 59) {
    StretchBlock(D, -2 * dx, -2 * dy, W + 4 * dx, H + 4 * dy, old ? Old : S, dx, dy, sw, sh);
    return;
  }
  for (int32_t y = dy; y < dy + sh; ++y)
    std::memcpy(RowOf(D, y) + dx, static_cast<const uint32_t*>(Old->ScanLine(y)) + dx, size_t(sw) * 4);
  BlendRect(D, S, (Progress - 41) * 5 + 5, dx, dy, sw, sh);
  TBitmap box;
  box.SetPixelFormat(pf32bit);
  box.SetSize(sw, sh);
  for (int32_t y = 0; y < sh; ++y)
    std::memcpy(box.ScanLine(y), RowOf(D, dy + y) + dx, size_t(sw) * 4);
  StretchBlock(D, -2 * dx, -2 * dy, W + 4 * dx, H + 4 * dy, &box, 0, 0, sw, sh);
}

// Eight steps of the context's generator (Seed * 134775813 + 1) as one:
// Seed * A + C.
struct TEightSteps {
  uint32_t A = 1, C = 0;
  constexpr TEightSteps() {
    for (int i = 0; i < 8; ++i) {
      C = C * 134775813u + 1u;
      A *= 134775813u;
    }
  }
};

// Each pixel the new picture's or the old one's by a coin toss; Old(y) is
// the old picture's row y (the display's own row, or the kept picture's).
template <class OldRow>
void DissolveRows(TEffectContext& C, P D, P S, int32_t W, int32_t H, TPercent Progress, OldRow&& Old) {
  TSeededDrawing seeded(C);
  constexpr TEightSteps eight;
  // Next(100) < p is Seed * 100 < p 2^32, that is Seed < ceil(p 2^32 / 100):
  // one comparison, no product.
  const uint64_t below = ((uint64_t(std::clamp(Progress, 0, 100)) << 32) + 99u) / 100u;
  const uint32_t p = uint32_t(Progress);
  const auto taken = [below](uint32_t Seed) { return 0u - uint32_t(uint64_t(Seed) < below); };
  std::vector<uint32_t> take(static_cast<size_t>(W));
  for (int32_t y = H - 1; y >= 0; --y) {
    // A row's coin tosses, the numbers the generator gives one after the
    // other in memory order: made as eight chains side by side, each eight
    // steps at a time, where one chain would wait on every step.
    int32_t x = 0;
    if (W >= 8) {
      uint32_t lanes[8];
      for (uint32_t& l : lanes) l = C.Random.Seed = C.Random.Seed * 134775813u + 1u;
      for (;;) {
        for (int k = 0; k < 8; ++k) take[size_t(x + k)] = taken(lanes[k]);
        x += 8;
        if (x + 8 > W) break;
        for (uint32_t& l : lanes) l = l * eight.A + eight.C;
      }
      C.Random.Seed = lanes[7];
    }
    for (; x < W; ++x) take[size_t(x)] = 0u - uint32_t(C.Random.Next(100) < p);
    // A select, not a branch: the choice is a coin toss the processor
    // cannot predict.
    uint32_t* out = RowOf(D, y);
    const uint32_t* in = RowOf(S, y);
    const uint32_t* old = Old(y);
    for (int32_t i = 0; i < W; ++i) out[i] = (in[i] & take[size_t(i)]) | (old[i] & ~take[size_t(i)]);
  }
}

void Dissolve(TEffectContext& C, P D, P S, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  DissolveRows(C, D, S, W, H, Progress, [D](int32_t Y) -> const uint32_t* { return RowOf(D, Y); });
}

// Dissolve as a whole frame: the pixels the new picture has not taken come
// straight from the old one, which need not be copied into the display.
void DissolveFrame(TEffectContext& C, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t, int32_t,
                   TPercent Progress) {
  DissolveRows(C, D, S, W, H, Progress,
               [Old](int32_t Y) { return static_cast<const uint32_t*>(Old->ScanLine(Y)); });
}

// The rows of the new picture: the same draw for the same row in every
// frame, so a row once taken stays taken and each frame through the region
// rewrites only the rows taken since the last one.
TEffectRegion RandomBarsHorizontal(TEffectContext& C, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  std::vector<uint8_t> taken(size_t(std::max(H, 0)));
  {
    TSeededDrawing seeded(C);
    for (int32_t y = H - 1; y >= 0; --y) taken[size_t(y)] = C.Random.Next(100) < uint32_t(Progress);
  }
  // Each run of taken rows is one band, top to bottom.
  std::vector<QRect> bands;
  for (int32_t y = 0; y < H;) {
    if (taken[size_t(y)] == 0) {
      ++y;
      continue;
    }
    const int32_t top = y;
    while (y < H && taken[size_t(y)] != 0) ++y;
    bands.emplace_back(0, top, W, y - top);
  }
  auto region = std::make_unique<QRegion>();
  if (W > 0) region->setRects(bands.data(), int(bands.size()));
  return region;
}

void RandomBarsVertical(TEffectContext& C, P D, P S, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  // The columns are chosen first, in their order, then copied row by row:
  // the same frame, walked the way the memory lies.
  std::vector<uint32_t> take(static_cast<size_t>(W));
  {
    TSeededDrawing seeded(C);
    for (int32_t x = 0; x < W; ++x) take[size_t(x)] = 0u - uint32_t(C.Random.Next(100) < uint32_t(Progress));
  }
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* out = RowOf(D, y);
    const uint32_t* in = RowOf(S, y);
    for (int32_t x = 0; x < W; ++x) out[x] = (in[x] & take[size_t(x)]) | (out[x] & ~take[size_t(x)]);
  }
}

// The new picture's colour channels arrive one at a time, each over a third
// of the transition, in an order fixed by the picture seed.
void ChannelMix(TEffectContext& C, P D, P S, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  int first = 0, second = 0;
  {
    TSeededDrawing seeded(C);
    first = int(C.Random.Next(3));
    do second = int(C.Random.Next(3));
    while (second == first);
  }
  const int third = 3 - first - second;
  const int f = first * 8, s2 = second * 8, t = third * 8;
  if (Progress <= 33) {
    const int32_t a = MulDiv(256, Progress, 33);
    ForEachPixel(D, S, W, H, [=](uint32_t& d, uint32_t s) { d = BlendChannel(d, s, a, f); });
  } else if (Progress <= 66) {
    const int32_t a = MulDiv(256, Progress - 33, 33);
    ForEachPixel(D, S, W, H, [=](uint32_t& d, uint32_t s) { d = BlendChannel(CopyChannel(d, s, f), s, a, s2); });
  } else {
    const int32_t a = MulDiv(256, Progress - 66, 33);
    ForEachPixel(D, S, W, H, [=](uint32_t& d, uint32_t s) {
      d = BlendChannel(CopyChannel(CopyChannel(d, s, f), s, s2), s, a, t);
    });
  }
}

}  // namespace

void AddPixelStyles(TEffectTable& Table) {
  const std::pair<TShowStyle, TEffect> styles[] = {
      {119, {"Fade", Fade, nullptr, FadeFrame}},
      {120, {"Pivot from top left", Pivot<120>, nullptr, PivotFrame<120>}},
      {121, {"Pivot from bottom left", Pivot<121>, nullptr, PivotFrame<121>}},
      {122, {"Pivot from top right", Pivot<122>, nullptr, PivotFrame<122>}},
      {123, {"Pivot from bottom right", Pivot<123>, nullptr, PivotFrame<123>}},
      {168, {"Pixelate", Pixelate, nullptr, PixelateFrame}},
      {169, {"Dissolve", Dissolve, nullptr, DissolveFrame}},
      {170, RegionEffect<RandomBarsHorizontal>("Random Bars Horizontal")},
      {171, {"Random Bars Vertical", RandomBarsVertical}},
      {172, {"Channel Mix", ChannelMix}},
  };
  for (const auto& [style, effect] : styles) Table[size_t(style - 1)] = effect;
}
