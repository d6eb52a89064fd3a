// White balance and gain-offset stretch. The white-balance workers scale
// the channels of an ie24RGB bitmap by one coefficient each (through a
// 256-entry table per channel, truncated and clamped); they differ in how
// the coefficients are found. The gain-offset stretch maps each channel's
// own minimum..maximum onto the full range (ie24RGB and ie48RGB).
// Coefficients are in pixel-memory order: blue, green, red. Every worker
// changes the whole bitmap and reports Trunc(100 / height * y) after row y.
#pragma once

#include <cstdint>

#include "imaging/container/ie_bitmap.h"

struct TIEChannelCoefs {
  double Blue = 1, Green = 1, Red = 1;
};

// Per channel (byte 0, 1, 2) the mean of an ie24RGB bitmap; 0 when empty.
void CalcAverageChannels(TIEBitmap* Bitmap, double (&Mean)[3]);
// Per channel (byte or word position 0, 1, 2) the smallest and largest
// value of an ie24RGB or ie48RGB bitmap; 65535 and 0 when empty.
void CalcChannelMinMax(TIEBitmap* Bitmap, int32_t (&Min)[3], int32_t (&Max)[3]);
// Per channel the mean of the near-white pixels (saturation below 0.3,
// lightness above 0.7, hue not excluded); 255 when there is none.
void CalcWhiteReferenceAverage(TIEBitmap* Bitmap, double (&Mean)[3]);
// Hues (0..1) that never count as white: 0.01..0.04, 0.35..0.5, 0.57..0.59.
bool IsExcludedWhiteHue(double Hue);

void WhiteBalanceCoefBitmap(TIEBitmap* Bitmap, const TIEChannelCoefs& Coefs, const TIEProgressEvent& OnProgress,
                            TObject* Sender);
void WhiteBalanceGrayWorldBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender);
// (x, y) outside the bitmap changes nothing.
void WhiteBalanceWhiteAtBitmap(TIEBitmap* Bitmap, int32_t x, int32_t y, const TIEProgressEvent& OnProgress,
                               TObject* Sender);
void WhiteBalanceAutoWhiteBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender);
// A channel whose minimum equals its maximum has nothing to stretch and is
// left as it is.
void AdjustGainOffsetBitmap(TIEBitmap* Bitmap, const TIEProgressEvent& OnProgress, TObject* Sender);
