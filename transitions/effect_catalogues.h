// The catalogue files of the transition styles: each puts its styles into
// the table at their numbers (the runs interleave above style 100).
#pragma once

#include "transitions/effect_framework.h"

// Styles 1 to 57: one to four block transfers a frame.
void AddBlockTransferStyles(TEffectTable& Table);
// Styles 58 to 100: one clip region a frame.
void AddRegionStyles(TEffectTable& Table);
// Fade, the pivots, pixelate, dissolve, random bars and channel mix.
void AddPixelStyles(TEffectTable& Table);
// Uneven and shaped shreds, speckles, random squares, blinds, rectangles.
void AddShredBlindGridStyles(TEffectTable& Table);
// Styles drawn through polygons, sectors and rotations.
void AddPolygonStyles(TEffectTable& Table);
// Push, squeeze and slide-out styles.
void AddPushSqueezeSlideStyles(TEffectTable& Table);
