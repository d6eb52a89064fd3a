// Push, squeeze and slide-out styles: the old picture leaves the frame while
// the new one comes in, two block transfers a frame and no clipping. The
// first transfer works inside the display on the old picture (read whole
// before it is written), the second copies a strip of the new picture.
#include "transitions/effect_catalogues.h"

namespace {

using P = TBitmap*;

// Step 1 forms: the old picture moved, or squeezed whole into a rectangle.
void Move(P D, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY) {
  CopyBlock(D, DX, DY, W, H, D, SX, SY);
}
void Squeeze(P D, int32_t W, int32_t H, int32_t DX, int32_t DY, int32_t DW, int32_t DH) {
  if (DW > 0 && DH > 0) StretchBlock(D, DX, DY, DW, DH, D, 0, 0, W, H);
}
// Step 2: the new picture's rectangle at (SX, SY) onto (DX, DY).
void Strip(P D, P S, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY) {
  CopyBlock(D, DX, DY, W, H, S, SX, SY);
}

#define EFFECT()                                                                                        \
  [](TEffectContext&, P D, [[maybe_unused]] P S, int32_t W, int32_t H, [[maybe_unused]] int32_t X, \
     [[maybe_unused]] int32_t Y, TPercent)

}  // namespace

void AddPushSqueezeSlideStyles(TEffectTable& Table) {
  const std::pair<TShowStyle, TEffect> styles[] = {
      {129, {"Push right", EFFECT() {
               Move(D, 0, 0, W - X, H, X, 0);
               Strip(D, S, W - X, 0, X, H, 0, 0);
             }}},
      {130, {"Push left", EFFECT() {
               Move(D, X, 0, W - X, H, 0, 0);
               Strip(D, S, 0, 0, X, H, W - X, 0);
             }}},
      {131, {"Push and squeeze right", EFFECT() {
               Squeeze(D, W, H, X, 0, W - X, H);
               Strip(D, S, W - X, 0, X, H, 0, 0);
             }}},
      {132, {"Push and squeeze left", EFFECT() {
               Squeeze(D, W, H, 0, 0, W - X, H);
               Strip(D, S, 0, 0, X, H, W - X, 0);
             }}},
      {133, {"Push down", EFFECT() {
               Move(D, 0, 0, W, H - Y, 0, Y);
               Strip(D, S, 0, H - Y, W, Y, 0, 0);
             }}},
      {134, {"Push up", EFFECT() {
               Move(D, 0, Y, W, H - Y, 0, 0);
               Strip(D, S, 0, 0, W, Y, 0, H - Y);
             }}},
      {135, {"Push and sqeeze down", EFFECT() {
               Squeeze(D, W, H, 0, Y, W, H - Y);
               Strip(D, S, 0, H - Y, W, Y, 0, 0);
             }}},
      {136, {"Push and sqeeze up", EFFECT() {
               Squeeze(D, W, H, 0, 0, W, H - Y);
               Strip(D, S, 0, 0, W, Y, 0, H - Y);
             }}},
      {173, {"Slide out from right", EFFECT() {
               Move(D, 0, 0, W - X, H, X, 0);
               Strip(D, S, 0, 0, X, H, 0, 0);
             }}},
      {174, {"Slide out from left", EFFECT() {
               Move(D, X, 0, W - X, H, 0, 0);
               Strip(D, S, W - X, 0, X, H, W - X, 0);
             }}},
      {175, {"Slide out from bottom", EFFECT() {
               Move(D, 0, 0, W, H - Y, 0, Y);
               Strip(D, S, 0, 0, W, Y, 0, 0);
             }}},
      {176, {"Slide out from top", EFFECT() {
               Move(D, 0, Y, W, H - Y, 0, 0);
               Strip(D, S, 0, H - Y, W, Y, 0, H - Y);
             }}},
  };
  for (const auto& [style, effect] : styles) Table[size_t(style - 1)] = effect;
}

#undef EFFECT
