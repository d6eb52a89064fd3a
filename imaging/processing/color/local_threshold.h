// Black and white by a local threshold: each pixel's grey level is compared
// with a threshold taken from the grey levels of the window around it (the
// mean, the median, or the midpoint of the smallest and largest) less an
// offset; darker pixels become black.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

enum TIEThreshMode : int32_t { ietMean = 0, ietMedian = 1, ietMeanMinMax = 2 };

// Dest (which may be Source) becomes ie1g at Source's size. The window of
// pixel (x, y) covers rows y - half + 1 .. y + half and the same columns,
// half = max(1, WinSize div 2), cut to the image. Rows run in strips;
// progress (Trunc(y / height * 100) after row y) is reported on the calling
// thread. An unknown Mode counts as ietMean.
void LocalThresholdBWBitmap(TIEBitmap* Source, TIEBitmap* Dest, int32_t WinSize, TIEThreshMode Mode, int32_t Offset,
                            const TIEProgressEvent& OnProgress, TObject* Sender);
