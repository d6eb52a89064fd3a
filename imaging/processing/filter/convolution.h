// Convolution with any odd kernel (split over the worker pool) and the 3 x 3
// integer filters and their presets. Rectangles: x1, y1 inclusive, x2, y2
// exclusive, clamped to the bitmap.
#pragma once

#include "imaging/pixel/graph_filter.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TIEBitmap;

// Index into the filter presets.
using TIEFilterPresets = int32_t;
constexpr int32_t kFilterPresetCount = 9;
// The preset Index with its name; EListError outside 0 .. 8.
const TGraphFilter& IEFilterPreset(TIEFilterPresets Index);
String IEFilterPresetName(TIEFilterPresets Index);

// ie24RGB only; Kernel holds KernelWidth x KernelHeight weights, both odd.
// Every row is computed from the image as it was; edge pixels repeat.
// Progress is reported on the calling thread whatever the thread count.
void ConvolveBitmap(TIEBitmap* Bitmap, const std::vector<double>& Kernel, int32_t KernelWidth, int32_t KernelHeight,
                    double Factor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TIEProgressEvent& OnProgress,
                    TObject* Sender);
// ie24RGB only: |sum| div Divisor per channel, clamped.
void ApplyFilterBitmap(TIEBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TProgressRec& Progress);
