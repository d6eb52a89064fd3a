// Small pieces that reach optional system interfaces, and the texts and
// sample layouts that several writers and a view's debug information need:
// - the touch-gesture interface of the window system;
// - the two-colour gradient fill and the shaded frame around a rectangle;
// - the two environment tests (remote session, MMX);
// - rectangle and pixel-format texts, sample layouts, an 8-bit string from bytes.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/os/system_info.h"

#include <cstdint>

class TCanvas;

// --- Touch gestures -----------------------------------------------------------
// The gesture functions of the other platform's window library have no
// counterpart here: the X11 desktop delivers touch through Qt's own events.
// Loading therefore finds nothing and GestureApiAvailable stays False, so the
// views leave their gesture handling off.
void LoadGestureApi();
void UnloadGestureApi();
bool GestureApiAvailable();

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

// --- Environment -------------------------------------------------------------------
// IsRemoteSession() comes from the platform (system_info.h): True in a session
// reached over the network.
// Always False: no code path of the library depends on that processor feature.
constexpr bool CpuHasMMX() { return false; }

// --- Texts and layouts ---------------------------------------------------------------
// "(Left, Top, Right, Bottom)".
String RectToText(const TRect& R);
// The enumerator's name ("ie24RGB" ...), "ieNull" for every other value.
String PixelFormatToText(TIEPixelFormat PixelFormat);
// ie1g 1/1; ie8p, ie8g 8/1; ie16g 16/1; ie32f 32/1; ie32RGB 8/4; all others 8/3.
void PixelFormatToSampleLayout(TIEPixelFormat PixelFormat, int32_t& BitsPerSample, int32_t& SamplesPerPixel);
// 1: 1/1; 4: 4/1; 8: 8/1; 15: 5/3; 32: 8/4 with HasAlpha, else 8/3; any other: 8/3.
void BitCountToSampleLayout(int32_t BitCount, bool HasAlpha, int32_t& BitsPerSample, int32_t& SamplesPerPixel);
// S := Length bytes copied from Source; empty for a Length of 0 or less or no Source.
void SetAnsiStringFromBuffer(AnsiString& S, const void* Source, int32_t Length);
