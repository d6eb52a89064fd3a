// Styles 1 to 57: the new picture moved, stretched or uncovered by one to
// four block transfers a frame. Whatever a transfer leaves uncovered keeps
// the old picture.
#include "transitions/effect_catalogues.h"

#include <algorithm>
#include <vector>

namespace {

using P = TBitmap*;

// Where a style's transfers go: onto the display D from the new picture S;
// with Written given, each transfer adds the rectangle it wrote to it.
// Without a display (a reveal's region being made) a copy draws nothing and
// only adds the rectangle it would write on a FrameW x FrameH frame.
struct TBlocks {
  P D = nullptr;
  P S = nullptr;
  std::vector<TRect>* Written = nullptr;
  int32_t FrameW = 0, FrameH = 0;
  void Wrote(const QRect& R) const {
    if (Written != nullptr && !R.isEmpty()) Written->emplace_back(R.left(), R.top(), R.right() + 1, R.bottom() + 1);
  }
};

void Copy(const TBlocks& B, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX, int32_t SY) {
  if (B.D == nullptr) {
    if (B.Written != nullptr && W > 0 && H > 0)
      B.Written->emplace_back(std::max(DX, 0), std::max(DY, 0), int32_t(std::min<int64_t>(int64_t(DX) + W, B.FrameW)),
                              int32_t(std::min<int64_t>(int64_t(DY) + H, B.FrameH)));
    return;
  }
  B.Wrote(CopyBlock(B.D, DX, DY, W, H, B.S, SX, SY));
}

void Stretch(const TBlocks& B, int32_t DX, int32_t DY, int32_t DW, int32_t DH, int32_t SX, int32_t SY, int32_t SW,
             int32_t SH) {
  B.Wrote(StretchBlock(B.D, DX, DY, DW, DH, B.S, SX, SY, SW, SH));
}

using TBlockStyle = void (*)(const TBlocks& B, int32_t W, int32_t H, int32_t X, int32_t Y);

template <TBlockStyle Style>
void Draw(TEffectContext&, P D, P S, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  Style({D, S}, W, H, X, Y);
}

// The transfers first, onto whatever the display holds, then the old
// picture where none of them wrote: as no transfer reads the display, that
// is the frame drawn over the old picture, with only the uncovered part of
// the old picture copied.
template <TBlockStyle Style>
void DrawFrame(TEffectContext&, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  std::vector<TRect> written;
  Style({D, S, &written}, W, H, X, Y);
  CopyOutsideRects(D, Old, written);
}

// A style whose transfers read the new picture alone.
template <TBlockStyle Style>
constexpr TEffect BlockEffect(const char* Name) {
  return {Name, Draw<Style>, nullptr, DrawFrame<Style>};
}

// A style whose transfers only copy parts of the new picture to where they
// lie in it: the new picture through the rectangles they cover, drawn as
// the region styles are (so a frame changes only what moves).
template <TBlockStyle Style>
TEffectRegion RevealRegion(TEffectContext&, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  std::vector<TRect> covered;
  Style({nullptr, nullptr, &covered, W, H}, W, H, X, Y);
  return std::make_unique<QRegion>(RegionOfRects(covered));
}
template <TBlockStyle Style>
constexpr TEffect RevealEffect(const char* Name) {
  return {Name, Draw<Style>, RevealRegion<Style>};
}

// A style whose transfers read the new picture alone and whose last step
// (Shade) changes what the frame then holds in place: the transfers and the
// old picture where they left it, each pixel written once, then the shade.
template <TBlockStyle Style, TBlockStyle Shade>
void DrawShaded(TEffectContext&, P D, P S, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  Style({D, S}, W, H, X, Y);
  Shade({D, S}, W, H, X, Y);
}
template <TBlockStyle Style, TBlockStyle Shade>
void DrawShadedFrame(TEffectContext& C, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t X, int32_t Y,
                     TPercent Progress) {
  DrawFrame<Style>(C, D, S, Old, W, H, X, Y, Progress);
  Shade({D, S}, W, H, X, Y);
}
template <TBlockStyle Style, TBlockStyle Shade>
constexpr TEffect ShadedEffect(const char* Name) {
  return {Name, DrawShaded<Style, Shade>, nullptr, DrawShadedFrame<Style, Shade>};
}

// The width of the rolling edge of the unroll styles for a progress of X
// pixels along a side of W.
int32_t RollWidth(int32_t X, int32_t W) {
  const int32_t tenth = W / 10;
  if (X < tenth) return X;
  if (W - X < 2 * tenth) return (W - X) / 2;
  return tenth;
}

// The shade of the unroll styles over the rolling edge.
void ShadeRollFromLeft(const TBlocks& B, int32_t W, int32_t, int32_t X, int32_t) {
  ShadeColumns(B.D, 64, X, RollWidth(X, W));
}
void ShadeRollFromRight(const TBlocks& B, int32_t W, int32_t, int32_t X, int32_t) {
  const int32_t r = RollWidth(X, W);
  ShadeColumns(B.D, 64, W - X - r, r);
}
void ShadeRollFromTop(const TBlocks& B, int32_t, int32_t H, int32_t, int32_t Y) {
  ShadeRows(B.D, 64, Y, RollWidth(Y, H));
}
void ShadeRollFromBottom(const TBlocks& B, int32_t, int32_t H, int32_t, int32_t Y) {
  const int32_t r = RollWidth(Y, H);
  ShadeRows(B.D, 64, H - Y - r, r);
}

// Everything but the shrinking middle rectangle.
TEffectRegion RevealInToCentre(TEffectContext&, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  return std::make_unique<QRegion>(
      QRegion(0, 0, W, H).subtracted(QRegion(X / 2, Y / 2, W - 2 * (X / 2), H - 2 * (Y / 2))));
}

#define BLOCKS()                                                                                \
  []([[maybe_unused]] const TBlocks& B, [[maybe_unused]] int32_t W, [[maybe_unused]] int32_t H, \
     [[maybe_unused]] int32_t X, [[maybe_unused]] int32_t Y)
#define STYLE(Name, ...) BlockEffect<BLOCKS() __VA_ARGS__>(Name)
#define REVEAL(Name, ...) RevealEffect<BLOCKS() __VA_ARGS__>(Name)
#define SHADED(Name, Shade, ...) ShadedEffect<BLOCKS() __VA_ARGS__, Shade>(Name)

const TEffect kStyles[] = {
    STYLE("Expand from right", { Stretch(B, W - X, 0, X, H, 0, 0, W, H); }),
    STYLE("Expand from left", { Stretch(B, 0, 0, X, H, 0, 0, W, H); }),
    STYLE("Slide in from right", { Copy(B, W - X, 0, W, H, 0, 0); }),
    STYLE("Slide in from left", { Copy(B, X - W, 0, W, H, 0, 0); }),
    REVEAL("Reveal from left", { Copy(B, 0, 0, X, H, 0, 0); }),
    REVEAL("Reveal from right", { Copy(B, W - X, 0, X, H, W - X, 0); }),
    STYLE("Expand in from right", { Stretch(B, 0, 0, 2 * W - X, H, 0, 0, X, H); }),
    STYLE("Expand in from left", { Stretch(B, X - W, 0, 2 * W - X, H, W - X, 0, X, H); }),
    STYLE("Expand in to middle", { Stretch(B, X - W, 0, 3 * W - 2 * X, H, (W - X) / 2, 0, X, H); }),
    STYLE("Expand out from middle", { Stretch(B, (W - X) / 2, 0, X, H, 0, 0, W, H); }),
    REVEAL("Reveal out from middle", { Copy(B, (W - X) / 2, 0, X, H, (W - X) / 2, 0); }),
    REVEAL("Reveal in from sides",
           {
             Copy(B, 0, 0, X / 2, H, 0, 0);
             Copy(B, W - X / 2, 0, X / 2, H, W - X / 2, 0);
           }),
    STYLE("Expand in from sides",
          {
            Stretch(B, 0, 0, X / 2, H, 0, 0, W / 2, H);
            Stretch(B, W - X / 2, 0, X / 2, H, W / 2, 0, W / 2, H);
          }),
    // 14: the mirrored roll first, then the uncovered part, then the shade.
    SHADED("Unroll from left", ShadeRollFromLeft,
           {
             const int32_t r = RollWidth(X, W);
             Stretch(B, X + r - 1, 0, -r, H, X + r, 0, r, H);
             Copy(B, 0, 0, X, H, 0, 0);
           }),
    SHADED("Unroll from right", ShadeRollFromRight,
           {
             const int32_t r = RollWidth(X, W), l = W - X;
             Stretch(B, l - 1, 0, -r, H, l - 2 * r - 1, 0, r, H);
             Copy(B, l, 0, X, H, l, 0);
           }),
    STYLE("Build up from right",
          {
            Copy(B, 0, 0, X, H, 0, 0);
            Stretch(B, X, 0, W - X, H, X, 0, std::min(W - X, W / 10), H);
          }),
    STYLE("Build up from left",
          {
            const int32_t l = W - X, s = std::max(l - W / 10, 0);
            Copy(B, l, 0, X, H, l, 0);
            Stretch(B, 0, 0, l, H, s, 0, l - s, H);
          }),
    STYLE("Expand from bottom", { Stretch(B, 0, H - Y, W, Y, 0, 0, W, H); }),
    STYLE("Expand from top", { Stretch(B, 0, 0, W, Y, 0, 0, W, H); }),
    STYLE("Slide in from bottom", { Copy(B, 0, H - Y, W, H, 0, 0); }),
    STYLE("Slide in from top", { Copy(B, 0, Y - H, W, H, 0, 0); }),
    REVEAL("Reveal from top", { Copy(B, 0, 0, W, Y, 0, 0); }),
    REVEAL("Reveal from bottom", { Copy(B, 0, H - Y, W, Y, 0, H - Y); }),
    STYLE("Expand in from bottom", { Stretch(B, 0, 0, W, 2 * H - Y, 0, 0, W, Y); }),
    STYLE("Expand in from top", { Stretch(B, 0, Y - H, W, 2 * H - Y, 0, H - Y, W, Y); }),
    STYLE("Expand in to middle (horizontal)", { Stretch(B, 0, Y - H, W, 3 * H - 2 * Y, 0, (H - Y) / 2, W, Y); }),
    STYLE("Expand out from middle (horizontal)", { Stretch(B, 0, (H - Y) / 2, W, Y, 0, 0, W, H); }),
    REVEAL("Reveal from middle (horizontal)", { Copy(B, 0, (H - Y) / 2, W, Y, 0, (H - Y) / 2); }),
    REVEAL("Slide in from top and bottom",
           {
             Copy(B, 0, 0, W, Y / 2, 0, 0);
             Copy(B, 0, H - Y / 2, W, Y / 2, 0, H - Y / 2);
           }),
    STYLE("Expand in from top and bottom",
          {
            Stretch(B, 0, 0, W, Y / 2, 0, 0, W, H / 2);
            Stretch(B, 0, H - Y / 2, W, Y / 2, 0, H / 2, W, H / 2);
          }),
    SHADED("Unroll from top", ShadeRollFromTop,
           {
             const int32_t r = RollWidth(Y, H);
             Stretch(B, 0, Y + r - 1, W, -r, 0, Y + r, W, r);
             Copy(B, 0, 0, W, Y, 0, 0);
           }),
    SHADED("Unroll from bottom", ShadeRollFromBottom,
           {
             const int32_t r = RollWidth(Y, H), l = H - Y;
             Stretch(B, 0, l - 1, W, -r, 0, l - 2 * r - 1, W, r);
             Copy(B, 0, l, W, Y, 0, l);
           }),
    // 33 and 34 carry the names of 18 and 25: a name finds the first.
    STYLE("Expand from bottom",
          {
            Copy(B, 0, 0, W, Y, 0, 0);
            Stretch(B, 0, Y, W, H - Y, 0, Y, W, std::min(H - Y, H / 10));
          }),
    STYLE("Expand in from top",
          {
            const int32_t l = H - Y, s = std::max(l - H / 10, 0);
            Copy(B, 0, l, W, Y, 0, l);
            Stretch(B, 0, 0, W, l, 0, s, W, l - s);
          }),
    STYLE("Expand from bottom right", { Stretch(B, W - X, H - Y, X, Y, 0, 0, W, H); }),
    STYLE("Expand from top right", { Stretch(B, W - X, 0, X, Y, 0, 0, W, H); }),
    STYLE("Expand from top left", { Stretch(B, 0, 0, X, Y, 0, 0, W, H); }),
    STYLE("Expand from bottom left", { Stretch(B, 0, H - Y, X, Y, 0, 0, W, H); }),
    STYLE("Slide in from bottom right", { Copy(B, W - X, H - Y, W, H, 0, 0); }),
    STYLE("Slide in from top right", { Copy(B, W - X, Y - H, W, H, 0, 0); }),
    STYLE("Slide in from top left", { Copy(B, X - W, Y - H, W, H, 0, 0); }),
    STYLE("Slide in from bottom left", { Copy(B, X - W, H - Y, W, H, 0, 0); }),
    REVEAL("Reveal from top left", { Copy(B, 0, 0, X, Y, 0, 0); }),
    REVEAL("Reveal from bottom left", { Copy(B, 0, H - Y, X, Y, 0, H - Y); }),
    REVEAL("Reveal from bottom right", { Copy(B, W - X, H - Y, X, Y, W - X, H - Y); }),
    REVEAL("Reveal from top right", { Copy(B, W - X, 0, X, Y, W - X, 0); }),
    STYLE("Appear and Contract to top left", { Stretch(B, 0, 0, 2 * W - X, 2 * H - Y, 0, 0, X, Y); }),
    STYLE("Appear and Contract to bottom left", { Stretch(B, 0, Y - H, 2 * W - X, 2 * H - Y, 0, H - Y, X, Y); }),
    STYLE("Appear and Contract to bottom right",
          { Stretch(B, X - W, Y - H, 2 * W - X, 2 * H - Y, W - X, H - Y, X, Y); }),
    STYLE("Appear and Contract to top right", { Stretch(B, X - W, 0, 2 * W - X, 2 * H - Y, W - X, 0, X, Y); }),
    STYLE("Appear and Contract to middle",
          { Stretch(B, X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y, (W - X) / 2, (H - Y) / 2, X, Y); }),
    STYLE("Expand out from centre", { Stretch(B, (W - X) / 2, (H - Y) / 2, X, Y, 0, 0, W, H); }),
    REVEAL("Reveal out from centre", { Copy(B, (W - X) / 2, (H - Y) / 2, X, Y, (W - X) / 2, (H - Y) / 2); }),
    RegionEffect<RevealInToCentre>("Reveal in to centre"),
    REVEAL("Quarters Reveal in to middle",
           {
             const int32_t x2 = X / 2, y2 = Y / 2;
             Copy(B, 0, 0, x2, y2, 0, 0);
             Copy(B, 0, H - y2, x2, y2, 0, H - y2);
             Copy(B, W - x2, H - y2, x2, y2, W - x2, H - y2);
             Copy(B, W - x2, 0, x2, y2, W - x2, 0);
           }),
    STYLE("Quarters Expand to middle",
          {
            const int32_t x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
            Stretch(B, 0, 0, x2, y2, 0, 0, w2, h2);
            Stretch(B, 0, H - y2, x2, y2, 0, h2, w2, h2);
            Stretch(B, W - x2, H - y2, x2, y2, w2, h2, w2, h2);
            Stretch(B, W - x2, 0, x2, y2, w2, 0, w2, h2);
          }),
    // Each quarter with its own part of the picture: top left from the
    // left, top right from the top, bottom right from the right, bottom
    // left from the bottom.
    STYLE("Quarters Slide in to middle",
          {
            const int32_t x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
            Copy(B, x2 - w2, 0, w2, h2, 0, 0);
            Copy(B, w2, y2 - h2, w2, h2, w2, 0);
            Copy(B, W - x2, h2, w2, h2, w2, h2);
            Copy(B, 0, H - y2, w2, h2, 0, h2);
          }),
};

#undef SHADED
#undef REVEAL
#undef STYLE
#undef BLOCKS

static_assert(std::size(kStyles) == 57);

}  // namespace

void AddBlockTransferStyles(TEffectTable& Table) {
  for (size_t i = 0; i < std::size(kStyles); ++i) Table[i] = kStyles[i];
}
