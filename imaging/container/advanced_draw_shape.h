// The drawing layer's shape routine: a TIEShape turned into pixels on an
// anti-aliased canvas. The outline comes from the shape geometry
// (mask_shapes.h); the canvas is the caller's, so the platform's drawing
// layer knows nothing of shapes.
#pragma once

#include "imaging/container/gradient_brush.h"
#include "imaging/container/shape_outlines.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TIECanvas;

// Draws Shape into the box whose top-left pixel is (X, Y) and whose size is
// W x H pixels, and returns the rectangle it covers (right and bottom
// excluded).
// - UsePreferedAR first shrinks the box, centred, to the shape's preferred
//   width-to-height ratio turned by ShapeAngle (shapes without one keep
//   the box). ShapeModifier and ShapeAngle (degrees) shape the outline.
// - The inside is filled with FillColor, or with a gradient of the kind
//   FillGradient from FillColor into FillColor2 across the box; FillColor
//   clNone fills nothing, FillColor2 clNone or gpgNone fills plainly.
// - A border of BorderWidth pixels in BorderColor is drawn along the
//   outline, inside the box; none for clNone or a width below 1.
// - The opacities (0 .. 1) apply to the fill and the border once each.
// - AntiAlias smooths the edges; the canvas's compositing mode and world
//   transform apply.
// - CalculateOnly (or a null Canvas) draws nothing and returns the same
//   rectangle as a draw would.
// A box of zero or negative size draws nothing and covers the empty
// rectangle (X, Y, X, Y) after any fitting. EIEException "Unexpected
// Shape:<n>" outside 0 .. 123 and "Unexpected SweepAngle" for an ellipse
// segment below -360 degrees, raised before anything is drawn.
TRect AdvancedDrawShape(TIECanvas* Canvas, int32_t X, int32_t Y, int32_t W, int32_t H, TIEShape Shape,
                        int32_t ShapeModifier, int32_t ShapeAngle, TColor BorderColor, int32_t BorderWidth,
                        double BorderOpacity, TColor FillColor, TColor FillColor2, TIEGDIPlusGradient FillGradient,
                        double FillOpacity, bool UsePreferedAR, bool AntiAlias, bool CalculateOnly);
