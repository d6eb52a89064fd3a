#include "imaging/processing/color/histogram_match.h"

#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/processing/engine/row_walk.h"

#include <cmath>
#include <cstdlib>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

template <class Fn>
void ForEachValue(TIEBitmap* Target, int32_t Channel, Fn Visit) {
  const int32_t w = Target->Width(), h = Target->Height();
  const bool wide = Target->PixelFormat() == ie48RGB;
  ForEachRow(Target, 0, h, TRowUse::kWrite, [&](uint8_t* row, int32_t) {
    if (wide) {
      auto* p = reinterpret_cast<uint16_t*>(row) + (2 - Channel);
      for (int32_t x = 0; x < w; ++x) Visit(p[size_t(x) * 3], true);
    } else {
      uint8_t* p = row + Channel;
      for (int32_t x = 0; x < w; ++x) Visit(p[size_t(x) * 3], false);
    }
  });
}

}  // namespace

void MatchChannelHistogram(TIEBitmap* Target, int32_t Channel, const int32_t (&RefHist)[256], int64_t RefCount) {
  if (!Target || Target->Width() <= 0 || Target->Height() <= 0 || Channel < 0 || Channel > 2 || RefCount <= 0) return;
  const TIEPixelFormat f = Target->PixelFormat();
  if (f != ie24RGB && f != ie48RGB) return;
  int64_t hist[256] = {};
  ForEachValue(Target, Channel, [&](auto& v, bool wide) { ++hist[wide ? v >> 8 : v]; });
  const double total = double(Target->Width()) * double(Target->Height());
  double cdf[256], ref[256];
  int64_t sum = 0, rsum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += hist[i];
    rsum += RefHist[i];
    cdf[i] = 255.0 / total * double(sum);
    ref[i] = 255.0 / double(RefCount) * double(rsum);
  }
  int32_t lut[256];
  for (int32_t v = 0; v < 256; ++v) {
    int32_t best = 0;
    double dist = std::abs(v - ref[0]);
    for (int32_t i = 1; i < 256; ++i)
      if (std::abs(v - ref[i]) < dist) {
        dist = std::abs(v - ref[i]);
        best = i;
      }
    lut[v] = best;
  }
  // Equalised level, then the reference's level for it, in one write.
  ForEachValue(Target, Channel, [&](auto& v, bool wide) {
    const int32_t e = int32_t(std::trunc(cdf[wide ? v >> 8 : v]));
    v = std::remove_reference_t<decltype(v)>(wide ? lut[e] * 257 : lut[e]);
  });
}

void MatchHistogramsTo(TIEBitmap* Reference, TIEBitmap* Target) {
  if (!Reference || !Target || Reference->PixelFormat() != ie24RGB || Reference->Width() <= 0 ||
      Reference->Height() <= 0 || Target->Width() <= 0 || Target->Height() <= 0)
    return;
  const double aspect = double(Target->Width()) / double(Target->Height());
  const int32_t excess = Reference->Height() - int32_t(std::trunc(Reference->Width() / aspect));
  if (excess > 0) {
    const int32_t e = excess / 2;
    Reference->Crop(0, e, Reference->Width() - 1, Reference->Height() - e - 1, TColor(0xFFFFFF));
  }
  int32_t l, t, r, b;
  GetAutoCropBounds(Reference, 16, TRGB{0, 0, 0}, l, t, r, b, 0.0);
  if (l == r || t == b) return;
  Reference->Crop(l, t, r, b, TColor(0xFFFFFF));
  int32_t hist[3][256] = {};
  ForEachRow(Reference, 0, Reference->Height(), TRowUse::kRead, [&](uint8_t* row, int32_t) {
    for (int32_t x = 0; x < Reference->Width(); ++x)
      for (int32_t c = 0; c < 3; ++c) ++hist[c][row[size_t(x) * 3 + size_t(c)]];
  });
  const int64_t n = int64_t(Reference->Width()) * Reference->Height();
  for (int32_t c = 0; c < 3; ++c) MatchChannelHistogram(Target, c, hist[c], n);
}
