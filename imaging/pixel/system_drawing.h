// The two-colour gradient fill and the shaded frame around a rectangle,
// drawn on a platform canvas.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TCanvas;

// --- Gradient fill and shading ---------------------------------------------------
// The gradient fill is always at hand here (Qt's linear gradient on the
// canvas's painter), so LoadGradientFillApi answers True.
bool LoadGradientFillApi();
void UnloadGradientFillApi();

// One corner of a gradient rectangle, its colour in 16 bits a channel
// (byte x 256), as the fill takes it.
struct TIEGradientVertex {
  int32_t x = 0, y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
  friend constexpr bool operator==(const TIEGradientVertex&, const TIEGradientVertex&) = default;
};
struct TIEGradientVertices {
  TIEGradientVertex First, Second;
};
// (Rect.Left, Rect.Top) with Color1 and (Rect.Right, Rect.Bottom) with Color2,
// system colours resolved, alpha 0.
TIEGradientVertices GradientFillVertices(const TRect& Rect, TColor Color1, TColor Color2);

// Fills Rect (Right and Bottom excluded) on Canvas with a gradient from
// Color1 to Color2: top to bottom when Vertical, left to right otherwise.
// False when there is no canvas or the interface is missing.
bool GradientFillRect(const TRect& Rect, TCanvas* Canvas, TColor Color1, TColor Color2, bool Vertical);

// Darkens the frame between the outer rectangle (X, Y, Width, Height) and the
// inner one (Left, Top, Right, Bottom) with black of opacity 150 of 255: the
// view's crop and selection display. Nothing unless Left < Right and Top < Bottom.
void ShadeOutsideRect(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Left,
                      int32_t Top, int32_t Right, int32_t Bottom);
// The opacity of ShadeOutsideRect's black.
constexpr int kShadeOpacity = 150;
