// Histograms of a bitmap, histogram equalisation, colour counts and the
// share of transparent pixels. Rectangles: x1, y1 inclusive, x2, y2
// exclusive, clipped to the bitmap.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <vector>

class TIEBitmap;
class TIEMask;

struct THistogramItem {
  // 64-bit counters: an image of more than 2^31 pixels of one value.
  int64_t R = 0, G = 0, B = 0, Gray = 0, Hue = 0;
};
using TIEHistogram = std::vector<THistogramItem>;

enum THistogramKindItem : uint8_t { hkRed, hkGreen, hkBlue, hkGray, hkHue };
struct THistogramKind {
  uint8_t Bits = 0;
  constexpr THistogramKind() = default;
  constexpr THistogramKind(std::initializer_list<THistogramKindItem> items) {
    for (auto i : items) Bits |= uint8_t(1u << i);
  }
  constexpr bool Contains(THistogramKindItem i) const { return (Bits >> i) & 1u; }
  friend constexpr bool operator==(THistogramKind, THistogramKind) = default;
};

// Sizes (360 for exactly [hkHue], else 2 ^ (bits per channel)), clears and
// fills Hist. Counts stay 0 for formats other than ie8g, ie16g, ie24RGB
// and ie32RGB. Mask: counted where IsPointInside holds (null or empty: all).
void IECalcHistogram(TIEHistogram& Hist, TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     TIEMask* Mask, THistogramKind Content);
// ie24RGB only.
void IEHistAutoEqualizeBitmap(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              const TProgressRec& Progress);
// ie24RGB and ie32RGB.
void IEHistEqualizeBitmap(TIEBitmap* Bitmap, TRGB LoThresh, TRGB HiThresh, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, const TProgressRec& Progress);
int32_t IECountColors(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Alpha values <= MaxAlpha over the whole alpha channel; 0 without one.
int64_t IECountTransparentPixels(TIEBitmap* Bitmap, uint8_t MaxAlpha);
