#include "imaging/processing/color/weighted_equalize.h"

#include <algorithm>
#include <cmath>

#include "imaging/pixel/color_conversion.h"
#include "imaging/processing/engine/row_walk.h"

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

// count ^ x in single precision: 1 for x 0, 0 for an empty bin under any
// other exponent, repeated multiplication for a small whole number.
float Weight(int64_t Count, float x) {
  if (x == 0) return 1;
  if (Count == 0) return 0;
  const auto c = float(Count);
  if (std::trunc(x) == x && std::fabs(x) <= 256) {
    float r = 1;
    for (int32_t i = 0; i < int32_t(std::fabs(x)); ++i) r *= c;
    return x < 0 ? 1 / r : r;
  }
  return std::exp(x * std::log(c));
}

// Pass over the rows: Fn(row) with progress after each.
template <class Fn>
void ForRows(TIEBitmap* Bitmap, const TIEProgressEvent* OnProgress, TObject* Sender, Fn Row) {
  TRowProgress progress =
      OnProgress ? TRowProgress::Changed(*OnProgress, Sender, TRowPercent::kBefore) : TRowProgress();
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kRead, progress,
             [&](uint8_t* r, int32_t) { Row(reinterpret_cast<TRGB*>(r)); });
}

}  // namespace

std::array<uint8_t, 256> IEWeightedEqualizeTable(const std::array<int64_t, 256>& Counts, float Exponent) {
  std::array<float, 256> c{};
  float total = 0;
  for (size_t i = 0; i < 256; ++i) {
    const float w = Weight(Counts[i], Exponent);
    total += w;
    c[i] = i == 0 ? w : c[i - 1] + w;
  }
  std::array<uint8_t, 256> t{};
  const bool usable = std::isfinite(total) && total > 0;
  for (size_t v = 0; v < 256; ++v) {
    if (!usable || !std::isfinite(c[v])) {
      t[v] = uint8_t(v);
      continue;
    }
    // 255 x c / total rather than 255 / total x c: the latter rounds the
    // top level (c = total) down to 254 for many totals (106, for one).
    const double level = std::trunc(255.0 * double(c[v]) / double(total));
    t[v] = uint8_t(std::clamp(level, 0.0, 255.0));
  }
  return t;
}

void Contrast2Bitmap(TIEBitmap* Bitmap, float Amount, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty() || Bitmap->PixelFormat() != ie24RGB) return;
  if (!(Amount >= -0.999f)) Amount = std::isnan(Amount) ? Amount : -0.999f;
  const int32_t w = Bitmap->Width();
  std::array<int64_t, 256> counts{};
  ForRows(Bitmap, nullptr, Sender, [&](const TRGB* row) {
    for (int32_t x = 0; x < w; ++x) ++counts[std::max({row[x].r, row[x].g, row[x].b})];
  });
  const std::array<uint8_t, 256> t = IEWeightedEqualizeTable(counts, Amount);
  ForRows(Bitmap, &OnProgress, Sender, [&](TRGB* row) {
    for (int32_t x = 0; x < w; ++x) {
      uint16_t h, s, v;
      RGBToHSV360(row[x].r, row[x].g, row[x].b, h, s, v);
      HSV360ToRGB(h, s, t[v], row[x].r, row[x].g, row[x].b);
    }
  });
}

void AdjustLumSatHistogramBitmap(TIEBitmap* Bitmap, float Saturation, float Luminance,
                                 const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->IsEmpty() || Bitmap->PixelFormat() != ie24RGB) return;
  const int32_t w = Bitmap->Width();
  std::array<int64_t, 256> sat{}, val{};
  ForRows(Bitmap, nullptr, Sender, [&](const TRGB* row) {
    for (int32_t x = 0; x < w; ++x) {
      uint16_t h, s, v;
      RGBToHSV360(row[x].r, row[x].g, row[x].b, h, s, v);
      ++sat[s];
      ++val[v];
    }
  });
  const std::array<uint8_t, 256> ts = IEWeightedEqualizeTable(sat, Saturation);
  const std::array<uint8_t, 256> tv = IEWeightedEqualizeTable(val, Luminance);
  ForRows(Bitmap, &OnProgress, Sender, [&](TRGB* row) {
    for (int32_t x = 0; x < w; ++x) {
      uint16_t h, s, v;
      RGBToHSV360(row[x].r, row[x].g, row[x].b, h, s, v);
      HSV360ToRGB(h, ts[s], tv[v], row[x].r, row[x].g, row[x].b);
    }
  });
}
