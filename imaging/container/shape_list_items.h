// Small drawing routines of the shape pickers: one item of a shape list or
// of an icon list, a translucent rectangle fill and a tiler. They draw
// through the platform canvas on the GUI thread.
#pragma once

#include "imaging/container/shape_outlines.h"
#include "platform/graphics/canvas.h"

#include <cstdint>

class TCustomImageList;
class TGraphic;

// Paints Rect in Color at the constant opacity Alpha (only its low byte
// counts: 255 opaque, 0 and 256 nothing).
void AlphaFillRect(TCanvas* Canvas, const TRect& Rect, TColor Color, int32_t Alpha);

// Covers (0, 0) - (Width, Height) with copies of Graphic; the last row and
// column may overhang. Nothing for an absent or empty graphic.
void TileGraphic(TCanvas* Canvas, int32_t Width, int32_t Height, TGraphic* Graphic);

// The picture square and caption position of a list item: a square of side
// min(w - 6, h - 6) at (Left + 3, centred), the caption at Left + side + 8.
struct TIEListItemLayout {
  TRect Picture;
  TPoint Caption;
};
TIEListItemLayout ShapeListItemLayout(const TRect& Rect, int32_t TextHeight);

// One item of a shape picker: the background in the current brush, the
// name when ShowText, the shape (fitted to its preferred ratio, anti-aliased,
// filled in BorderColor) in the picture square; grey when not Enabled.
void DrawShapeListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TIEShape Shape, TColor BorderColor,
                       bool ShowText);

// One item with an icon of ImageList and a caption shortened to the room
// left; without a list or with a negative index only the caption.
void DrawImageListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, const String& Text,
                       TCustomImageList* ImageList, int32_t ImageIndex);
