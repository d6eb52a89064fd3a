// The 45 blend modes: how one source pixel combines into one destination
// pixel before the caller mixes the result in by opacity and alpha. No alpha
// is seen here. The stereo modes take the destination as the left-eye image
// and the source as the right-eye image.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <array>
#include <cstdint>

// Combines Source into Dest in place by Operation. Row is the index of the
// destination row (read only by ielStereoEven and ielStereoOdd). An ordinal
// outside the enumeration leaves Dest unchanged.
void BlendRGBPixel(const TRGB& Source, TRGB& Dest, TIERenderOperation Operation, int32_t Row);
inline void BlendRGBPixel(const TRGB* Source, TRGB* Dest, TIERenderOperation Operation, int32_t Row) {
  BlendRGBPixel(*Source, *Dest, Operation, Row);
}

// The entry the alpha merge of the container calls: BlendRGBPixel itself.
inline void ApplyRenderOperation(const TRGB& Source, TRGB& Dest, TIERenderOperation Operation, int32_t Row) {
  BlendRGBPixel(Source, Dest, Operation, Row);
}
inline void ApplyRenderOperation(const TRGB* Source, TRGB* Dest, TIERenderOperation Operation, int32_t Row) {
  BlendRGBPixel(*Source, *Dest, Operation, Row);
}

// Fills the table of ielInterpolation: t[i] = Round(64 - 64 cos(i pi / 255)).
// Run by the start-up sequence; later calls change nothing.
void BuildInterpolationTable();

// The table as built (all zero before BuildInterpolationTable).
const std::array<int32_t, 256>& InterpolationTable();
