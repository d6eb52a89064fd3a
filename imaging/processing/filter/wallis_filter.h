// The Wallis local-contrast filter: in a large sliding window the mean and
// spread of the lightness are measured, and each pixel's lightness is mapped
// so that the local mean moves towards a target mean and the local spread
// towards a target spread; hue and saturation stay. With Thresholding the
// result is black and white instead (a local binarisation for documents).
#pragma once

#include <cstdint>

#include "imaging/pixel/ie_types.h"

class TIEBitmap;

// ie24RGB only (other formats are left alone). WinWidth and WinHeight are
// percentages of the smaller side of the image padded by 15 pixels all
// round; each window is at least 21 pixels and at most that side (values
// above 100 count as 100). Mean and StDev are the targets in per cent of
// the lightness scale (StDev scaled by 3), InGain the gain limit, Edge the
// share in per cent of the target mean against the local mean, Limit the
// cap of the local spread (scaled by 6 / 100).
void WallisFilterBitmap(TIEBitmap* Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev,
                        int32_t InGain, int32_t Edge, int32_t Limit, bool Thresholding,
                        const TIEProgressEvent& OnProgress, TObject* Sender);
