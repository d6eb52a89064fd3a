// Styles 58 to 100: the new picture through one clip region a frame, a
// shape that grows with the progress (rounded rectangles, bars, criss-cross
// bars and ragged shreds).
#include "transitions/effect_catalogues.h"

namespace {

TEffectRegion Combined(TEffectRegion A, const TEffectRegion& B, bool Intersect) {
  if (!A || !B) return Intersect ? nullptr : std::move(A);
  *A = Intersect ? A->intersected(*B) : A->xored(*B);
  return A;
}

// The frame of every style here: the whole new picture through the region
// REGION() makes; STYLE names it.
#define REGION()                                                                                  \
  []([[maybe_unused]] TEffectContext & C, [[maybe_unused]] int32_t W, [[maybe_unused]] int32_t H, \
     [[maybe_unused]] int32_t X, [[maybe_unused]] int32_t Y, TPercent) -> TEffectRegion
#define STYLE(Name, ...) RegionEffect<__VA_ARGS__>(Name)
#define BARS(XX, YY, HK, VK) \
  REGION() { return BarRegion(XX, YY, W, H, HK, VK); }
#define SHRED(XX, YY, HK, VK) \
  REGION() { return UnevenShredRegion(C, XX, YY, W, H, HK, VK); }

const TEffect kStyles[] = {
    STYLE(
        "Curved Reveal from left", REGION() { return RoundRectRegion(-2 * W, 0, 2 * X, H + 1, 2 * W, 2 * W); }),
    STYLE(
        "Curved Reveal from right", REGION() { return RoundRectRegion(W - 2 * X, 0, 3 * W, H + 1, 2 * W, 2 * W); }),
    STYLE("Bars in from right", BARS(2 * X, 0, 1, 0)),
    STYLE("Bars in from left", BARS(2 * X, 0, 2, 0)),
    STYLE("Bars left then right", BARS(2 * X, 0, 4, 0)),
    STYLE("Bars right then left", BARS(2 * X, 0, 5, 0)),
    STYLE("Bars from both sides", BARS(X, 0, 3, 0)),
    STYLE("Uneven shred from right", SHRED(X, 0, 1, 0)),
    STYLE("Uneven shred from left", SHRED(X, 0, 2, 0)),
    STYLE("Uneven shred out from middle (horizontal)", SHRED(X, 0, 3, 0)),
    STYLE("Uneven shred in to middle (horizontal)", SHRED(X, 0, 4, 0)),
    STYLE(
        "Curved Reveal from top", REGION() { return RoundRectRegion(0, -2 * H, W + 1, 2 * Y, 2 * H, 2 * H); }),
    STYLE(
        "Curved Reveal from bottom", REGION() { return RoundRectRegion(0, H - 2 * Y, W + 1, 3 * H, 2 * H, 2 * H); }),
    STYLE("Bars from bottom", BARS(0, 2 * Y, 0, 1)),
    STYLE("Bars from top", BARS(0, 2 * Y, 0, 2)),
    STYLE("Bars top then bottom", BARS(0, 2 * Y, 0, 4)),
    STYLE("Bars bottom then top", BARS(0, 2 * Y, 0, 5)),
    STYLE("Bars from top and bottom", BARS(0, Y, 0, 3)),
    STYLE("Unven shred from bottom", SHRED(0, Y, 0, 1)),
    STYLE("Uneven shred from top", SHRED(0, Y, 0, 2)),
    STYLE("Uneven shred from horizon", SHRED(0, Y, 0, 3)),
    STYLE("Uneven shred in to horizon", SHRED(0, Y, 0, 4)),
    STYLE(
        "Curved reveal from top left",
        REGION() { return RoundRectRegion(-W, -H, (3 * X) / 2, (3 * Y) / 2, 2 * W, 2 * H); }),
    STYLE(
        "Curved reveal from top right",
        REGION() { return RoundRectRegion(W - (3 * X) / 2, -H, 2 * W, (3 * Y) / 2, 2 * W, 2 * H); }),
    STYLE(
        "Curved reveal from bottom left",
        REGION() { return RoundRectRegion(-W, H - (3 * Y) / 2, (3 * X) / 2, 2 * H, 2 * W, 2 * H); }),
    STYLE(
        "Curved reveal from bottom right",
        REGION() { return RoundRectRegion(W - (3 * X) / 2, H - (3 * Y) / 2, 2 * W, 2 * H, 2 * W, 2 * H); }),
    STYLE(
        "Elliptic reveal out from centre",
        REGION() {
          const int32_t w2 = W / 2, h2 = H / 2;
          return RoundRectRegion(w2 - X, h2 - Y, w2 + X, h2 + Y, (9 * X) / 5, (9 * Y) / 5);
        }),
    // A hole shaped like 84's box that shrinks towards the centre.
    STYLE(
        "Elliptic reveal in to centre",
        REGION() {
          const int32_t w2 = W / 2, h2 = H / 2;
          return Combined(RectRegion(0, 0, W, H),
                          RoundRectRegion(X - w2, Y - h2, 3 * w2 - X, 3 * h2 - Y, (9 * (W - X)) / 5, (9 * (H - Y)) / 5),
                          false);
        }),
    STYLE("Criss Cross reveal from bottom right", BARS(2 * X, 2 * Y, 1, 1)),
    STYLE("Criss Cross reveal from top right", BARS(2 * X, 2 * Y, 1, 2)),
    STYLE("Criss Cross reveal from bottom left", BARS(2 * X, 2 * Y, 2, 1)),
    STYLE("Criss Cross reveal from top left", BARS(2 * X, 2 * Y, 2, 2)),
    STYLE("Criss Cross reveal bounce from top left", BARS(2 * X, 2 * Y, 4, 4)),
    STYLE("Criss Cross reveal bounce from bottom left", BARS(2 * X, 2 * Y, 4, 5)),
    STYLE("Criss Cross reveal bounce from top right", BARS(2 * X, 2 * Y, 5, 4)),
    STYLE("Criss Cross reveal bounce from bottom right", BARS(2 * X, 2 * Y, 5, 5)),
    STYLE("Criss Cross reveal from right top and bottom", BARS(X, Y, 1, 3)),
    STYLE("Criss Cross reveal from left top and bottom", BARS(X, Y, 2, 3)),
    STYLE("Criss Cross reveal from left right and bottom", BARS(X, Y, 3, 1)),
    STYLE("Criss Cross reveal from left right and top", BARS(X, Y, 3, 2)),
    STYLE("Criss Cross reveal from top left right and bottom", BARS(X, Y, 3, 3)),
    STYLE(
        "Criss Cross reveal from bottom left top right",
        REGION() { return Combined(BarRegion(2 * X, 2 * Y, W, H, 1, 1), BarRegion(2 * X, 2 * Y, W, H, 2, 2), true); }),
    STYLE("Uneven shred from bottom and right", SHRED(X, Y, 1, 1)),
};

#undef SHRED
#undef BARS
#undef STYLE
#undef REGION

static_assert(std::size(kStyles) == 43);

}  // namespace

void AddRegionStyles(TEffectTable& Table) {
  for (size_t i = 0; i < std::size(kStyles); ++i) Table[57 + i] = kStyles[i];
}
