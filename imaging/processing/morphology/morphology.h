// Grey-level morphology of colour and black-and-white images: every pixel
// takes the colour of the brightest (dilation) or darkest (erosion) pixel of
// its square window, so colours are moved, never mixed. Opening is erosion
// then dilation, closing dilation then erosion.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

class TIEBitmap;

enum : int32_t { kMorphMaximum = 0, kMorphMinimum = 1, kMorphOpening = 2, kMorphClosing = 3 };

// Works on columns x1 .. x2-1 and rows y1 .. y2-1 (clamped to the bitmap);
// WindowSize is the radius of the window, which is clamped at the region's
// border (border pixels repeat). ie24RGB and ie1g only; other formats, other
// kinds and a radius of 0 or less leave the image as it is. Rows are shared
// out over the worker pool; progress is reported on the calling thread.
void IEMorphology(TIEBitmap* Bitmap, int32_t WindowSize, int32_t Kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const TIEProgressEvent& OnProgress, TObject* Sender);
