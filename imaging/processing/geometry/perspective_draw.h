// Drawing one bitmap into another through a perspective mapping: the whole
// source onto any quadrilateral, and the source as a flat card turned in
// space and projected, with an optional fading reflection below it.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

// The destination corners of the source's top-left (0), top-right (1),
// bottom-right (2) and bottom-left (3) corners.
struct TIEQuadCoords {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  friend bool operator==(const TIEQuadCoords&, const TIEQuadCoords&) = default;
};

// The whole Source (ie24RGB; another format is drawn from an ie24RGB copy)
// into the quadrilateral of Dest (ie24RGB), nearest source pixel. alphaMin
// and alphaMax both 0 or more fade the source along its rows; mergeAlpha
// blends over Dest, otherwise the pixels are copied and Dest's alpha
// channel takes the source's opacity. AlphaCap limits every opacity.
// Draws nothing for an empty source or a degenerate quadrilateral.
void PerspectiveDrawBitmap(TIEBitmap* Source, TIEBitmap* Dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t alphaMin, int32_t alphaMax,
                           bool mergeAlpha, int32_t AlphaCap);

// What ProjectDrawCore does: the corners only, the drawing with given
// corners, or both.
enum TIEProjectDrawMode : int32_t { iepdCornersOnly = 0, iepdDrawOnly = 1, iepdCornersAndDraw = 2 };

// The card of CardWidth x CardHeight turned by rotateX and rotateY degrees
// about the axes through its centre moved by -translateX, -translateY,
// projected at the viewing distance depth onto (centerDestX, centerDestY).
// Raises EIEException "Invalid projection" when a corner cannot be
// projected (it lies at or beyond the viewer, or outside the 32-bit range);
// Corners is then left as it was.
void ProjectDrawCore(TIEBitmap* Source, TIEBitmap* Dest, int32_t centerDestX, int32_t centerDestY, int32_t CardWidth,
                     int32_t CardHeight, int32_t translateX, int32_t translateY, double depth, double rotateX,
                     double rotateY, int32_t specularAlphaMin, int32_t specularAlphaMax, TIEQuadCoords& Corners,
                     TIEProjectDrawMode Mode, bool mergeAlpha, int32_t AlphaCap);

// The card size of the source fitted into destWidth x destHeight with its
// aspect ratio kept, each side at least 1; false for an empty source.
bool ProjectDrawFittedSize(int32_t SourceWidth, int32_t SourceHeight, int32_t destWidth, int32_t destHeight,
                           int32_t& CardWidth, int32_t& CardHeight);

// The card size for a scale of the source's size; false when it is not a
// finite number that fits 32 bits.
bool ProjectDrawScaledSize(int32_t SourceWidth, int32_t SourceHeight, double scale, int32_t& CardWidth,
                           int32_t& CardHeight);

// ProjectDrawCore in mode iepdCornersAndDraw with the fitted card size.
// Returns the corners; all zero for an empty source (nothing is drawn).
TIEQuadCoords ProjectDrawFitted(TIEBitmap* Source, TIEBitmap* Dest, int32_t centerDestX, int32_t centerDestY,
                                int32_t destWidth, int32_t destHeight, double depth, int32_t translateX,
                                int32_t translateY, double rotateX, double rotateY, int32_t specularAlphaMin,
                                int32_t specularAlphaMax, bool mergeAlpha, int32_t AlphaCap);
