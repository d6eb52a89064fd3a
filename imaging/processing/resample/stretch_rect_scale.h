// The filtered route of TIEBitmap::StretchRectTo: a rectangle of an image
// scaled with the engine's resamplers into a work image, which the container
// then copies across one to one.
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// Scaled becomes the dxSrc x dySrc rectangle at xSrc, ySrc of Source (inside
// it) resampled by Filter to dxDst x dyDst: a 1-bit source without alpha that
// shrinks as grey in 24 bits, a 1-bit one projected by rfProjectBW or
// rfProjectWB in 1 bit, any other in 24 bits with its alpha channel
// resampled along. False when a work image cannot be had.
bool IEScaleRectForStretch(TIEBitmap* Source, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t dxDst,
                           int32_t dyDst, TResampleFilter Filter, TIEBitmap* Scaled);
