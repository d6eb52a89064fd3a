// Point operations: every output pixel follows from the same input pixel,
// mostly through one 256-entry table per channel. ie24RGB workers (and
// ie32RGB ones, whose alpha byte stays) on x1, y1 inclusive, x2, y2
// exclusive; other formats are left alone.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <cstdint>

class TIEBitmap;

int32_t IEGrayFromRGB(const TRGB& Pixel, int32_t wr, int32_t wg, int32_t wb);
void IEConvertToGray(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress);
void IEConvertToSepia(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Depth,
                      const TProgressRec& Progress);
void IEContrast(TIEBitmap* Bitmap, double vv, int32_t MeanR, int32_t MeanG, int32_t MeanB, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2, const TProgressRec& Progress);
void IEIntensityRGBBitmap(TIEBitmap* Bitmap, int32_t R, int32_t G, int32_t B, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, const TProgressRec& Progress);
void IEAdjustLevelsBitmap(TIEBitmap* Bitmap, int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow,
                          int32_t OutHighlight, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          const TProgressRec& Progress);
void IEThresholdRGB(TIEBitmap* Bitmap, const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                    const TRGB& UpVal, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress);
void IEThresholdLevels(TIEBitmap* Bitmap, int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue,
                       int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& Progress);
