// The thread count of the processing loops. The strips and the pool they
// run on (TIERowStrip, IESplitRows, IERunStrips) come with the include.
#pragma once

#include "imaging/pixel/strip_pool.h"

#include <cstdint>

class TIEBitmap;

// How many threads a pixel loop over Bitmap may use: 1 for an image kept in
// a temporary file (its rows come through one mapping) or one with fewer
// pixels than the global ImageProcThreadsMinSize; otherwise the smaller of
// ImageProcMaxThreads and the processor count.
int32_t IEProcThreadCount(TIEBitmap* Bitmap);
// The same rule for a plain pixel count of an image in memory.
int32_t IEProcThreadCountFor(int64_t Pixels);
