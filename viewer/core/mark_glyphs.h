// The glyphs drawn over a photo for its rating and its colour label, in the
// thumbnails and over the full-screen image alike.
#pragma once

class QPainter;

// Draws glyph Index of the rating and label glyphs (0..4 the ratings 1..5,
// 5..9 the labels in the order of their words), Side pixels square, with
// its top-left corner at X, Y.
void DrawMarkGlyph(QPainter& Canvas, int Index, int X, int Y, int Side);
