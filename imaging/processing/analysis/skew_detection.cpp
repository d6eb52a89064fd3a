// Skew detection: a Hough vote of the black pixels of a 1-bit page over a
// band of line-normal angles, on fixed-point sine and cosine tables.
#include "imaging/processing/analysis/skew_detection.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/exchange/format_conversion.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/filter/shen_castan.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

constexpr int32_t kAngleTableSize = 1800;  // 180 degrees in tenths
constexpr int64_t kOne = 131072;           // 17 fraction bits

// v / 2^17 rounded to the nearest integer, halves away from zero.
int64_t R17(int64_t v) { return v >= 0 ? (v + kOne / 2) >> 17 : -((-v + kOne / 2) >> 17); }

// The edge detector with the settings the vote is tuned for.
void DetectEdges(TIEBitmap* Source, TIEBitmap* Dest, const TProgressRec& Silent) {
  if (Source->PixelFormat() == ie24RGB) {
    IEEdgeDetectShenCastan(Source, Dest, 0.99, 0.9, 7, 0, true, Silent);
    return;
  }
  // Filters may leave grey or other formats: the detector reads 24-bit.
  TIEBitmap rgb(Source);
  rgb.SetPixelFormat(ie24RGB);
  IEEdgeDetectShenCastan(&rgb, Dest, 0.99, 0.9, 7, 0, true, Silent);
}

}  // namespace

double IEHoughSkewAngle(TIEBitmap* Bitmap, const TProgressRec& Progress, int32_t AngleRange, double Precision) {
  if (!Bitmap || Bitmap->PixelFormat() != ie1g) return 0;
  const double p = std::trunc(Precision * 10) / 10;
  if (!(p >= 0.1 && p <= 1) || AngleRange < 0 || AngleRange > 180) return 0;
  const int32_t f = int32_t(std::nearbyint(1 / p));
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W <= 0 || H <= 0) return 0;
  // Squares in 64 bits: sides beyond 46340 pixels overflow 32.
  const int64_t hh = int64_t(std::trunc(std::sqrt(double(int64_t(W) * W + int64_t(H) * H)) / 2));
  const int32_t n = AngleRange * f / 2;
  const int32_t first = 90 * f - n;  // the band of voting rows: first .. first + 2n - 1
  const int32_t rows = 2 * n;
  if (rows <= 0) return 0;

  double sinF[kAngleTableSize], cosF[kAngleTableSize];
  {
    const double step = (1.0 / f) * 0.017453292519444445;
    double angle = 0;
    for (int32_t i = 0; i < kAngleTableSize; ++i) {
      sinF[i] = std::trunc(std::sin(angle) * double(kOne));
      cosF[i] = std::trunc(std::cos(angle) * double(kOne));
      angle += step;
    }
  }
  // Only the rows of the band are ever voted into or searched, so only
  // they are kept.
  const int64_t columns = 2 * hh + 1;
  const int64_t cells = columns * rows;
  if (cells > IEImageBlockLimit() / int64_t(sizeof(int32_t))) throw EIEException("Not enough memory for the work image");
  std::vector<int32_t> acc;
  try {
    acc.assign(size_t(cells), 0);
  } catch (const std::bad_alloc&) {
    throw EIEException("Not enough memory for the work image");
  }
  std::vector<int64_t> sinM(static_cast<size_t>(rows)), cosM(static_cast<size_t>(rows)), rowPart(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) {
    sinM[size_t(i)] = int64_t(sinF[first + i]);
    cosM[size_t(i)] = int64_t(cosF[first + i]);
  }

  const int32_t bytes = (W + 7) / 8;
  TRowProgress progress = TRowProgress::Changed(Progress, TRowPercent::kBeforeScaled);
  ForEachRow(Bitmap, 0, H, TRowUse::kRead, progress, [&](uint8_t* row, int32_t y) {
    const int64_t dy = int64_t(y) - H / 2;
    for (int32_t i = 0; i < rows; ++i) rowPart[size_t(i)] = R17(dy * sinM[size_t(i)]) + hh;
    for (int32_t b = 0; b < bytes; ++b) {
      const uint8_t v = row[b];
      if (v == 255) continue;
      for (int32_t bit = 0; bit < 8; ++bit) {
        if (v & (0x80u >> bit)) continue;
        const int32_t x = 8 * b + bit;
        if (x >= W) break;
        const int64_t dx = int64_t(x) - W / 2;
        for (int32_t i = 0; i < rows; ++i) {
          const int64_t rho = rowPart[size_t(i)] + R17(dx * cosM[size_t(i)]);
          if (rho >= 0 && rho <= 2 * hh) ++acc[size_t(i * columns + rho)];
        }
      }
    }
  });

  // The first maximum in row order, then column order, wins.
  int32_t best = 0, bestRow = -1;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t* r = acc.data() + size_t(i) * size_t(columns);
    for (int64_t c = 0; c < columns; ++c)
      if (r[c] > best) {
        best = r[c];
        bestRow = first + i;
      }
  }
  // Nothing voted: no line to measure.
  if (bestRow < 0) return 0;
  return double(bestRow) / f - 90;
}

double IESkewDetection(TIEBitmap* Bitmap, int32_t ResampleWidth, int32_t AngleRange, double Precision,
                       bool EdgeDetect, const TIEProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return 0;
  const TProgressRec silent = ProgressInit(nullptr, TIEProgressEvent(), nullptr);
  const TProgressRec vote = ProgressInit(Sender, OnProgress, nullptr);
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const bool oneBit = Bitmap->PixelFormat() == ie1g;
  std::unique_ptr<TIEBitmap> own;
  TIEBitmap* q = Bitmap;
  if (ResampleWidth > 0 && ResampleWidth != W) {
    const int64_t newHeight = int64_t(H) * ResampleWidth / W;
    // A page so wide that no row is left has nothing to measure.
    if (newHeight <= 0 || newHeight > INT32_MAX) return 0;
    own = std::make_unique<TIEBitmap>();
    q = own.get();
    const TIEPixelFormat format = oneBit && EdgeDetect ? ie24RGB : Bitmap->PixelFormat();
    if (!q->Allocate(ResampleWidth, int32_t(newHeight), format, -1, 255))
      throw EIEException("Not enough memory to resample the image");
    const TResampleFilter filter = IEGetGlobalSettings()->DefaultResampleFilter();
    if (oneBit && EdgeDetect)
      IEResample1Bit(Bitmap, q, filter);
    else if (oneBit)
      IEStretchNearest(Bitmap, q, TIEProgressEvent(), nullptr);
    else
      IEResampleFiltered(Bitmap, q, nullptr, filter, TIEProgressEvent(), nullptr);
    if (EdgeDetect || q->PixelFormat() != ie1g) DetectEdges(q, q, silent);
  } else if (oneBit && EdgeDetect) {
    own = std::make_unique<TIEBitmap>();
    q = own.get();
    IEExpand1BitTo24Bit(Bitmap, q, silent);
    DetectEdges(q, q, silent);
  } else if (!oneBit) {
    own = std::make_unique<TIEBitmap>();
    q = own.get();
    DetectEdges(Bitmap, q, silent);
  }
  return IEHoughSkewAngle(q, vote, AngleRange, Precision);
}
