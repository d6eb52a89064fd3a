// Density histograms and the dot grid.
#include "imaging/processing/analysis/density_histogram.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>

namespace {

void Scale(std::vector<int32_t>& Hist, int32_t Max) {
  int32_t m = 0;
  for (int32_t v : Hist) m = std::max(m, v);
  if (m == 0) return;
  for (int32_t& v : Hist) v = int32_t(std::trunc(double(v) / m * Max));
}

}  // namespace

void IECalcDensityHistogram(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const TIEProgressEvent& OnProgress, TObject* Sender, std::vector<int32_t>& VertHist,
                            std::vector<int32_t>& HorzHist, int32_t VertMax, int32_t HorzMax) {
  if (!Bitmap) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xe = std::min(x2, Bitmap->Width()), ye = std::min(y2, Bitmap->Height());
  VertHist.resize(size_t(std::max(ye - y1, 0)), 0);
  HorzHist.resize(size_t(std::max(xe - x1, 0)), 0);
  const TIEPixelFormat format = Bitmap->PixelFormat();
  if ((format == ie24RGB || format == ie1g) && xe > x1 && ye > y1) {
    const TIEGlobalSettings* g = IEGetGlobalSettings();
    const int32_t cr = g->RedToGrayCoef(), cg = g->GreenToGrayCoef(), cb = g->BlueToGrayCoef();
    const double s = 100 / (ye - 1 - y1 + 0.5);
    int32_t last = kProgressNoLast;
    std::fill(HorzHist.begin(), HorzHist.end(), 0);
    for (int32_t y = y1; y < ye; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanline(y));
      if (!row) throw EIEException("Cannot read a row of the image");
      // Sums of a row: at most 255 for each of up to 2^31 pixels, hence 64 bits.
      int64_t sum = 0;
      for (int32_t x = x1; x < xe; ++x) {
        int32_t v;
        if (format == ie24RGB) {
          const uint8_t* p = row + size_t(x) * 3;
          v = (cr * p[2] + cg * p[1] + cb * p[0]) / 100;
        } else {
          v = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        sum += v;
        int32_t& col = HorzHist[size_t(x - x1)];
        col = int32_t(std::min<int64_t>(int64_t(col) + v, INT32_MAX));
      }
      VertHist[size_t(y - y1)] = int32_t(std::min<int64_t>(sum, INT32_MAX));
      ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(s * (y - y1 + 1))), last);
    }
    Bitmap->UnmapAllRows();
  }
  Scale(VertHist, VertMax);
  Scale(HorzHist, HorzMax);
}

void IEPaintMark(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Frequency,
                 const TRGB& Color, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->PixelFormat() != ie24RGB) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int32_t xe = std::min(x2, Bitmap->Width()) - 1, ye = std::min(y2, Bitmap->Height()) - 1;
  const double s = 100 / (ye - y1 + 0.5);
  int32_t last = kProgressNoLast;
  int32_t rowCounter = 0;
  for (int32_t y = y1; y <= ye; ++y) {
    if (rowCounter == 0) {
      auto* row = static_cast<TRGB*>(Bitmap->GetScanline(y));
      if (!row) throw EIEException("Cannot write a row of the image");
      int32_t colCounter = 0;
      for (int32_t x = x1; x <= xe; ++x) {
        if (colCounter == 0) row[x] = Color;
        if (++colCounter > Frequency) colCounter = 0;
      }
    }
    ProgressFireChanged(OnProgress, Sender, int32_t(std::trunc(s * (y - y1 + 1))), last);
    if (++rowCounter > Frequency) rowCounter = 0;
  }
  Bitmap->UnmapAllRows();
}
