#include "imaging/processing/analysis/histogram_compare.h"

#include <algorithm>
#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/analysis/histogram.h"

namespace {

__extension__ typedef unsigned __int128 TUInt128;

double Measure(const TIEHistogram& H1, const TIEHistogram& H2, int64_t THistogramItem::*Channel, TIECmpMode Mode) {
  const size_t n = std::min(H1.size(), H2.size());
  if (n == 0) return 0;
  switch (Mode) {
    case iecmpRMSE: {
      // Counts reach 2^40 and more: their squares are summed exactly.
      TUInt128 s = 0;
      int64_t hi = H1[0].*Channel, lo = H1[0].*Channel;
      for (size_t i = 0; i < n; ++i) {
        const int64_t a = H1[i].*Channel, b = H2[i].*Channel;
        const auto d = TUInt128(a > b ? a - b : b - a);
        s += d * d;
        hi = std::max({hi, a, b});
        lo = std::min({lo, a, b});
      }
      if (hi == lo) return 0;  // every count equal: the same histograms
      return std::sqrt(double(s) / double(n)) / double(hi - lo);
    }
    case iecmpHamming: {
      size_t diff = 0;
      for (size_t i = 0; i < n; ++i) diff += H1[i].*Channel != H2[i].*Channel;
      return double(diff) / double(n);
    }
    case iecmpCovariance: {
      double s1 = 0, s2 = 0;
      for (size_t i = 0; i < n; ++i) {
        s1 += double(H1[i].*Channel);
        s2 += double(H2[i].*Channel);
      }
      const double m1 = s1 / double(n), m2 = s2 / double(n);
      double m = 0;
      for (size_t i = 0; i < n; ++i)
        m += ((double(H1[i].*Channel) - m1) * (double(H2[i].*Channel) - m2) - m) / double(i + 1);
      return m;
    }
  }
  return 0;
}

}  // namespace

double CompareHistogramsCore(TIEBitmap* Image, TIEBitmap* SecondImage, TIECmpMode Mode, bool GrayScale) {
  if (!Image || !SecondImage) return 0;
  TIEHistogram h1, h2;
  const THistogramKind kind{hkRed, hkGreen, hkBlue, hkGray};
  IECalcHistogram(h1, Image, 0, 0, Image->Width(), Image->Height(), nullptr, kind);
  IECalcHistogram(h2, SecondImage, 0, 0, SecondImage->Width(), SecondImage->Height(), nullptr, kind);
  if (GrayScale) return 1 - Measure(h1, h2, &THistogramItem::Gray, Mode);
  return 1 - (Measure(h1, h2, &THistogramItem::R, Mode) + Measure(h1, h2, &THistogramItem::G, Mode) +
              Measure(h1, h2, &THistogramItem::B, Mode)) /
                 3;
}
