// Styles 1 to 57: the new picture moved, stretched or uncovered by one to
// four block transfers a frame. Whatever a transfer leaves uncovered keeps
// the old picture.
#include "transitions/effect_catalogues.h"

#include <algorithm>

namespace {

using P = TBitmap*;

void Copy(P D, P S, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX, int32_t SY) {
  CopyBlock(D, DX, DY, W, H, S, SX, SY);
}

void Stretch(P D, P S, int32_t DX, int32_t DY, int32_t DW, int32_t DH, int32_t SX, int32_t SY, int32_t SW,
             int32_t SH) {
  StretchBlock(D, DX, DY, DW, DH, S, SX, SY, SW, SH);
}

// The width of the rolling edge of the unroll styles for a progress of X
// pixels along a side of W.
int32_t RollWidth(int32_t X, int32_t W) {
  const int32_t tenth = W / 10;
  if (X < tenth) return X;
  if (W - X < 2 * tenth) return (W - X) / 2;
  return tenth;
}

#define EFFECT()                                                                                           \
  [](TEffectContext&, [[maybe_unused]] P D, [[maybe_unused]] P S, [[maybe_unused]] int32_t W,               \
     [[maybe_unused]] int32_t H, [[maybe_unused]] int32_t X, [[maybe_unused]] int32_t Y, TPercent)

const TEffect kStyles[] = {
    {"Expand from right", EFFECT() { Stretch(D, S, W - X, 0, X, H, 0, 0, W, H); }},
    {"Expand from left", EFFECT() { Stretch(D, S, 0, 0, X, H, 0, 0, W, H); }},
    {"Slide in from right", EFFECT() { Copy(D, S, W - X, 0, W, H, 0, 0); }},
    {"Slide in from left", EFFECT() { Copy(D, S, X - W, 0, W, H, 0, 0); }},
    {"Reveal from left", EFFECT() { Copy(D, S, 0, 0, X, H, 0, 0); }},
    {"Reveal from right", EFFECT() { Copy(D, S, W - X, 0, X, H, W - X, 0); }},
    {"Expand in from right", EFFECT() { Stretch(D, S, 0, 0, 2 * W - X, H, 0, 0, X, H); }},
    {"Expand in from left", EFFECT() { Stretch(D, S, X - W, 0, 2 * W - X, H, W - X, 0, X, H); }},
    {"Expand in to middle", EFFECT() { Stretch(D, S, X - W, 0, 3 * W - 2 * X, H, (W - X) / 2, 0, X, H); }},
    {"Expand out from middle", EFFECT() { Stretch(D, S, (W - X) / 2, 0, X, H, 0, 0, W, H); }},
    {"Reveal out from middle", EFFECT() { Copy(D, S, (W - X) / 2, 0, X, H, (W - X) / 2, 0); }},
    {"Reveal in from sides", EFFECT() {
       Copy(D, S, 0, 0, X / 2, H, 0, 0);
       Copy(D, S, W - X / 2, 0, X / 2, H, W - X / 2, 0);
     }},
    {"Expand in from sides", EFFECT() {
       Stretch(D, S, 0, 0, X / 2, H, 0, 0, W / 2, H);
       Stretch(D, S, W - X / 2, 0, X / 2, H, W / 2, 0, W / 2, H);
     }},
    // 14: the mirrored roll first, then the uncovered part, then the shade.
    {"Unroll from left", EFFECT() {
       const int32_t r = RollWidth(X, W);
       Stretch(D, S, X + r - 1, 0, -r, H, X + r, 0, r, H);
       Copy(D, S, 0, 0, X, H, 0, 0);
       ShadeColumns(D, 64, X, r);
     }},
    {"Unroll from right", EFFECT() {
       const int32_t r = RollWidth(X, W), l = W - X;
       Stretch(D, S, l - 1, 0, -r, H, l - 2 * r - 1, 0, r, H);
       Copy(D, S, l, 0, X, H, l, 0);
       ShadeColumns(D, 64, l - r, r);
     }},
    {"Build up from right", EFFECT() {
       Copy(D, S, 0, 0, X, H, 0, 0);
       Stretch(D, S, X, 0, W - X, H, X, 0, std::min(W - X, W / 10), H);
     }},
    {"Build up from left", EFFECT() {
       const int32_t l = W - X, s = std::max(l - W / 10, 0);
       Copy(D, S, l, 0, X, H, l, 0);
       Stretch(D, S, 0, 0, l, H, s, 0, l - s, H);
     }},
    {"Expand from bottom", EFFECT() { Stretch(D, S, 0, H - Y, W, Y, 0, 0, W, H); }},
    {"Expand from top", EFFECT() { Stretch(D, S, 0, 0, W, Y, 0, 0, W, H); }},
    {"Slide in from bottom", EFFECT() { Copy(D, S, 0, H - Y, W, H, 0, 0); }},
    {"Slide in from top", EFFECT() { Copy(D, S, 0, Y - H, W, H, 0, 0); }},
    {"Reveal from top", EFFECT() { Copy(D, S, 0, 0, W, Y, 0, 0); }},
    {"Reveal from bottom", EFFECT() { Copy(D, S, 0, H - Y, W, Y, 0, H - Y); }},
    {"Expand in from bottom", EFFECT() { Stretch(D, S, 0, 0, W, 2 * H - Y, 0, 0, W, Y); }},
    {"Expand in from top", EFFECT() { Stretch(D, S, 0, Y - H, W, 2 * H - Y, 0, H - Y, W, Y); }},
    {"Expand in to middle (horizontal)", EFFECT() {
       Stretch(D, S, 0, Y - H, W, 3 * H - 2 * Y, 0, (H - Y) / 2, W, Y);
     }},
    {"Expand out from middle (horizontal)", EFFECT() { Stretch(D, S, 0, (H - Y) / 2, W, Y, 0, 0, W, H); }},
    {"Reveal from middle (horizontal)", EFFECT() { Copy(D, S, 0, (H - Y) / 2, W, Y, 0, (H - Y) / 2); }},
    {"Slide in from top and bottom", EFFECT() {
       Copy(D, S, 0, 0, W, Y / 2, 0, 0);
       Copy(D, S, 0, H - Y / 2, W, Y / 2, 0, H - Y / 2);
     }},
    {"Expand in from top and bottom", EFFECT() {
       Stretch(D, S, 0, 0, W, Y / 2, 0, 0, W, H / 2);
       Stretch(D, S, 0, H - Y / 2, W, Y / 2, 0, H / 2, W, H / 2);
     }},
    {"Unroll from top", EFFECT() {
       const int32_t r = RollWidth(Y, H);
       Stretch(D, S, 0, Y + r - 1, W, -r, 0, Y + r, W, r);
       Copy(D, S, 0, 0, W, Y, 0, 0);
       ShadeRows(D, 64, Y, r);
     }},
    {"Unroll from bottom", EFFECT() {
       const int32_t r = RollWidth(Y, H), l = H - Y;
       Stretch(D, S, 0, l - 1, W, -r, 0, l - 2 * r - 1, W, r);
       Copy(D, S, 0, l, W, Y, 0, l);
       ShadeRows(D, 64, l - r, r);
     }},
    // 33 and 34 carry the names of 18 and 25: a name finds the first.
    {"Expand from bottom", EFFECT() {
       Copy(D, S, 0, 0, W, Y, 0, 0);
       Stretch(D, S, 0, Y, W, H - Y, 0, Y, W, std::min(H - Y, H / 10));
     }},
    {"Expand in from top", EFFECT() {
       const int32_t l = H - Y, s = std::max(l - H / 10, 0);
       Copy(D, S, 0, l, W, Y, 0, l);
       Stretch(D, S, 0, 0, W, l, 0, s, W, l - s);
     }},
    {"Expand from bottom right", EFFECT() { Stretch(D, S, W - X, H - Y, X, Y, 0, 0, W, H); }},
    {"Expand from top right", EFFECT() { Stretch(D, S, W - X, 0, X, Y, 0, 0, W, H); }},
    {"Expand from top left", EFFECT() { Stretch(D, S, 0, 0, X, Y, 0, 0, W, H); }},
    {"Expand from bottom left", EFFECT() { Stretch(D, S, 0, H - Y, X, Y, 0, 0, W, H); }},
    {"Slide in from bottom right", EFFECT() { Copy(D, S, W - X, H - Y, W, H, 0, 0); }},
    {"Slide in from top right", EFFECT() { Copy(D, S, W - X, Y - H, W, H, 0, 0); }},
    {"Slide in from top left", EFFECT() { Copy(D, S, X - W, Y - H, W, H, 0, 0); }},
    {"Slide in from bottom left", EFFECT() { Copy(D, S, X - W, H - Y, W, H, 0, 0); }},
    {"Reveal from top left", EFFECT() { Copy(D, S, 0, 0, X, Y, 0, 0); }},
    {"Reveal from bottom left", EFFECT() { Copy(D, S, 0, H - Y, X, Y, 0, H - Y); }},
    {"Reveal from bottom right", EFFECT() { Copy(D, S, W - X, H - Y, X, Y, W - X, H - Y); }},
    {"Reveal from top right", EFFECT() { Copy(D, S, W - X, 0, X, Y, W - X, 0); }},
    {"Appear and Contract to top left", EFFECT() { Stretch(D, S, 0, 0, 2 * W - X, 2 * H - Y, 0, 0, X, Y); }},
    {"Appear and Contract to bottom left", EFFECT() {
       Stretch(D, S, 0, Y - H, 2 * W - X, 2 * H - Y, 0, H - Y, X, Y);
     }},
    {"Appear and Contract to bottom right", EFFECT() {
       Stretch(D, S, X - W, Y - H, 2 * W - X, 2 * H - Y, W - X, H - Y, X, Y);
     }},
    {"Appear and Contract to top right", EFFECT() {
       Stretch(D, S, X - W, 0, 2 * W - X, 2 * H - Y, W - X, 0, X, Y);
     }},
    {"Appear and Contract to middle", EFFECT() {
       Stretch(D, S, X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y, (W - X) / 2, (H - Y) / 2, X, Y);
     }},
    {"Expand out from centre", EFFECT() { Stretch(D, S, (W - X) / 2, (H - Y) / 2, X, Y, 0, 0, W, H); }},
    {"Reveal out from centre", EFFECT() {
       Copy(D, S, (W - X) / 2, (H - Y) / 2, X, Y, (W - X) / 2, (H - Y) / 2);
     }},
    {"Reveal in to centre", EFFECT() {
       // Everything but the shrinking middle rectangle.
       const QRegion clip = QRegion(0, 0, W, H).subtracted(QRegion(X / 2, Y / 2, W - 2 * (X / 2), H - 2 * (Y / 2)));
       CopyBlock(D, 0, 0, W, H, S, 0, 0, &clip);
     }},
    {"Quarters Reveal in to middle", EFFECT() {
       const int32_t x2 = X / 2, y2 = Y / 2;
       Copy(D, S, 0, 0, x2, y2, 0, 0);
       Copy(D, S, 0, H - y2, x2, y2, 0, H - y2);
       Copy(D, S, W - x2, H - y2, x2, y2, W - x2, H - y2);
       Copy(D, S, W - x2, 0, x2, y2, W - x2, 0);
     }},
    {"Quarters Expand to middle", EFFECT() {
       const int32_t x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
       Stretch(D, S, 0, 0, x2, y2, 0, 0, w2, h2);
       Stretch(D, S, 0, H - y2, x2, y2, 0, h2, w2, h2);
       Stretch(D, S, W - x2, H - y2, x2, y2, w2, h2, w2, h2);
       Stretch(D, S, W - x2, 0, x2, y2, w2, 0, w2, h2);
     }},
    // Each quarter with its own part of the picture: top left from the
    // left, top right from the top, bottom right from the right, bottom
    // left from the bottom.
    {"Quarters Slide in to middle", EFFECT() {
       const int32_t x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
       Copy(D, S, x2 - w2, 0, w2, h2, 0, 0);
       Copy(D, S, w2, y2 - h2, w2, h2, w2, 0);
       Copy(D, S, W - x2, h2, w2, h2, w2, h2);
       Copy(D, S, 0, H - y2, w2, h2, 0, h2);
     }},
};

#undef EFFECT

static_assert(std::size(kStyles) == 57);

}  // namespace

void AddBlockTransferStyles(TEffectTable& Table) {
  for (size_t i = 0; i < std::size(kStyles); ++i) Table[i] = kStyles[i];
}
