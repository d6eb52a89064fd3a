// Straight edges for a staircase outline: a closed chain of unit steps along
// pixel edges (a selection's or a mask's boundary) cut into runs that stay
// within one pixel of a straight line, each run replaced by one edge. The
// runs are found greedily, each from the start point (among a few sub-pixel
// candidates) that carries it furthest.
//
// All arithmetic is in integers of 1/32 pixel; the direction tests are
// integer cross products.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <vector>

// The vertices, in 1/32 pixel, of the polygon that replaces Points (integer
// pixel positions, each one step from the next, the last stepping back to
// the first). Empty when the outline does not reduce: fewer vertices than
// Capacity could not be found.
std::vector<TPoint> IEPolygoniseJaggedOutline(const std::vector<TPoint>& Points, int32_t Capacity);
