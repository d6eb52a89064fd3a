// Two images put one after the other into a third: side by side, or one
// above the other, each centred across the joining direction on a
// background colour. Optionally the strip that the end of the first image
// shares with the start of the second (two overlapping scans or photographs)
// is found and shown only once.
//
// This is the worker behind TIEBitmap::JoinBitmaps (through the container's
// image geometry) and the processing object's JoinBitmaps; both choose the
// inputs and options it gets. It lives with the processing engine, whose
// image comparison measures the strips.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

// Makes Dest (ie24RGB, BGColor, alpha 255) Bitmap1 followed by Bitmap2:
// below it when JoinVertically, else to its right. An input with alpha is
// merged over the background through it, any other is copied.
//
// With StripOverlap both inputs are first widened (vertical) or heightened
// (horizontal) to the larger extent across the join, centred on BGColor,
// and strips of m rows (columns) are tried for m from Trunc(MinOverlap x
// the smaller extent along the join) + 1 up to Trunc(MaxOverlap x it): the
// last m of Bitmap1 against the first m of Bitmap2, by IECompareBitmapRects
// with the grey method sampled with Coverage (0 < Coverage <= 1; any other
// value samples every pixel). The first m whose similarity
// reaches MinEquality is taken, or with Exhaustive the most similar one
// (ties to the larger strip); Bitmap1's last m rows (columns) are then left
// out. Progress is m x 100 / the upper bound.
//
// The inputs are only read (each is copied first), so Dest may be one of
// them. Returns m, 0 when no strip was left out.
int32_t JoinTwoBitmaps(TIEBitmap* Dest, TIEBitmap* Bitmap1, TIEBitmap* Bitmap2, bool JoinVertically, TColor BGColor,
                       bool StripOverlap, double MinEquality, bool Exhaustive, double MinOverlap, double MaxOverlap,
                       double Coverage, const TIEProgressEvent& OnProgress, TObject* Sender);
