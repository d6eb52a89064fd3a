// Push, squeeze and slide-out styles: the old picture leaves the frame while
// the new one comes in, two block transfers a frame and no clipping. The
// first moves or squeezes the old picture (read from the display itself,
// which holds it whole before it is written, or straight from the old
// picture when the frame is drawn in one pass), the second copies a strip
// of the new picture.
#include "transitions/effect_catalogues.h"

#include <vector>

namespace {

using P = TBitmap*;

// Where a style's two transfers go: onto the display D, the old picture
// read from Old (the display itself, or the old picture), the new one from
// S; with Written given, each transfer adds the rectangle it wrote to it.
struct TPush {
  P D = nullptr;
  const TBitmap* Old = nullptr;
  P S = nullptr;
  std::vector<TRect>* Written = nullptr;
  void Wrote(const QRect& R) const {
    if (Written != nullptr && !R.isEmpty()) Written->emplace_back(R.left(), R.top(), R.right() + 1, R.bottom() + 1);
  }
};

// Step 1 forms: the old picture moved, or squeezed whole into a rectangle.
void Move(const TPush& B, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY) {
  B.Wrote(CopyBlock(B.D, DX, DY, W, H, B.Old, SX, SY));
}
void Squeeze(const TPush& B, int32_t W, int32_t H, int32_t DX, int32_t DY, int32_t DW, int32_t DH) {
  if (DW > 0 && DH > 0) B.Wrote(StretchBlock(B.D, DX, DY, DW, DH, B.Old, 0, 0, W, H));
}
// Step 2: the new picture's rectangle at (SX, SY) onto (DX, DY).
void Strip(const TPush& B, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY) {
  B.Wrote(CopyBlock(B.D, DX, DY, W, H, B.S, SX, SY));
}

using TPushStyle = void (*)(const TPush& B, int32_t W, int32_t H, int32_t X, int32_t Y);

template <TPushStyle Style>
void Draw(TEffectContext&, P D, P S, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  Style({D, D, S}, W, H, X, Y);
}

// The whole frame in one pass: the old picture moved from where it is
// kept, so the display need not hold it first; whatever neither transfer
// wrote (nothing, but for a frame too small to move) keeps the old picture.
template <TPushStyle Style>
void DrawFrame(TEffectContext&, P D, P S, const TBitmap* Old, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  std::vector<TRect> written;
  Style({D, Old, S, &written}, W, H, X, Y);
  CopyOutsideRects(D, Old, written);
}

template <TPushStyle Style>
constexpr TEffect PushEffect(const char* Name) {
  return {Name, Draw<Style>, nullptr, DrawFrame<Style>};
}

#define EFFECT(Name, ...)                                                                                     \
  PushEffect<[](const TPush& B, int32_t W, int32_t H, [[maybe_unused]] int32_t X, [[maybe_unused]] int32_t Y) \
                 __VA_ARGS__>(Name)

const std::pair<TShowStyle, TEffect> kStyles[] = {
    {129, EFFECT("Push right",
                 {
                   Move(B, 0, 0, W - X, H, X, 0);
                   Strip(B, W - X, 0, X, H, 0, 0);
                 })},
    {130, EFFECT("Push left",
                 {
                   Move(B, X, 0, W - X, H, 0, 0);
                   Strip(B, 0, 0, X, H, W - X, 0);
                 })},
    {131, EFFECT("Push and squeeze right",
                 {
                   Squeeze(B, W, H, X, 0, W - X, H);
                   Strip(B, W - X, 0, X, H, 0, 0);
                 })},
    {132, EFFECT("Push and squeeze left",
                 {
                   Squeeze(B, W, H, 0, 0, W - X, H);
                   Strip(B, 0, 0, X, H, W - X, 0);
                 })},
    {133, EFFECT("Push down",
                 {
                   Move(B, 0, 0, W, H - Y, 0, Y);
                   Strip(B, 0, H - Y, W, Y, 0, 0);
                 })},
    {134, EFFECT("Push up",
                 {
                   Move(B, 0, Y, W, H - Y, 0, 0);
                   Strip(B, 0, 0, W, Y, 0, H - Y);
                 })},
    {135, EFFECT("Push and sqeeze down",
                 {
                   Squeeze(B, W, H, 0, Y, W, H - Y);
                   Strip(B, 0, H - Y, W, Y, 0, 0);
                 })},
    {136, EFFECT("Push and sqeeze up",
                 {
                   Squeeze(B, W, H, 0, 0, W, H - Y);
                   Strip(B, 0, 0, W, Y, 0, H - Y);
                 })},
    {173, EFFECT("Slide out from right",
                 {
                   Move(B, 0, 0, W - X, H, X, 0);
                   Strip(B, 0, 0, X, H, 0, 0);
                 })},
    {174, EFFECT("Slide out from left",
                 {
                   Move(B, X, 0, W - X, H, 0, 0);
                   Strip(B, W - X, 0, X, H, W - X, 0);
                 })},
    {175, EFFECT("Slide out from bottom",
                 {
                   Move(B, 0, 0, W, H - Y, 0, Y);
                   Strip(B, 0, 0, W, Y, 0, 0);
                 })},
    {176, EFFECT("Slide out from top",
                 {
                   Move(B, 0, Y, W, H - Y, 0, 0);
                   Strip(B, 0, H - Y, W, Y, 0, H - Y);
                 })},
};

#undef EFFECT

}  // namespace

void AddPushSqueezeSlideStyles(TEffectTable& Table) {
  for (const auto& [style, effect] : kStyles) Table[size_t(style - 1)] = effect;
}
