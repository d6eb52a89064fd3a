// The area inside a polygon copied between platform bitmaps (the view's
// copy-from-polygon and copy-to-polygon commands). A point whose x is a
// separator value ends one sub-polygon and starts the next; each is filled
// by the even-odd rule. Right and bottom edges of the bounding box are
// exclusive, as in every rectangle copy.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

class TBitmap;

// The area of Source inside the polygon (Source coordinates) goes to Dest
// with the polygon's bounding box placed at Position; Dest grows to hold it.
// Nothing for fewer than three points.
void IECopyPolygonFrom(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen, TBitmap* Dest,
                       const TPoint& Position);
// The area of Dest inside the polygon (Dest coordinates) takes Source's
// pixels from the rectangle of the box's size at Position; Dest grows to
// the box's right and bottom edges.
void IECopyPolygonTo(TBitmap* Source, const TPoint* Polygon, int32_t PolygonLen, TBitmap* Dest,
                     const TPoint& Position);
