// Density histograms and the dot grid.
#include "imaging/processing/analysis/density_histogram.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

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
    std::fill(HorzHist.begin(), HorzHist.end(), 0);
    TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
    ForEachRow(Bitmap, y1, ye, TRowUse::kRead, progress, [&](uint8_t* row, int32_t y) {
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
    });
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
  int32_t rowCounter = 0;
  TRowProgress progress = TRowProgress::Changed(OnProgress, Sender, TRowPercent::kDone);
  ForEachRow(y1, ye + 1, progress, [&](int32_t y) {
    if (rowCounter == 0) {
      auto* row = reinterpret_cast<TRGB*>(proc_rows::RowOf(Bitmap, y, TRowUse::kWrite));
      int32_t colCounter = 0;
      for (int32_t x = x1; x <= xe; ++x) {
        if (colCounter == 0) row[x] = Color;
        if (++colCounter > Frequency) colCounter = 0;
      }
    }
    if (++rowCounter > Frequency) rowCounter = 0;
  });
  Bitmap->UnmapAllRows();
}
