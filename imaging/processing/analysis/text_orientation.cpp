#include "imaging/processing/analysis/text_orientation.h"

#include <algorithm>
#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/pixel/progress.h"
#include "imaging/processing/analysis/density_histogram.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/settings/ie_global_settings.h"

double IEProfileJumpScore(const std::vector<int32_t>& Profile) {
  double score = 0;
  for (size_t i = 0; i + 1 < Profile.size(); ++i) {
    const int64_t d = int64_t(Profile[i + 1]) - Profile[i];
    score += double(d * d);
  }
  return score;
}

std::vector<double> IESkewCandidateOffsets(int32_t Range, double Resolution) {
  if (!(Resolution > 0) || !std::isfinite(Resolution)) throw EIEException("Invalid skew resolution");
  const double half = Range / 2.0;
  // Counted before the list is made, so a tiny step never runs long.
  if (half / Resolution > kIEMaxSkewCandidates / 2.0) throw EIEException("Too many skew candidates");
  std::vector<double> offsets{0.0};
  for (int32_t k = 1; k * Resolution < half; ++k) offsets.push_back(-k * Resolution);
  for (int32_t k = 1; k * Resolution < half; ++k) offsets.push_back(k * Resolution);
  return offsets;
}

std::unique_ptr<TIEBitmap> IESkewWorkImage(TIEBitmap* Bitmap, bool MaxQuality) {
  if (MaxQuality) return std::make_unique<TIEBitmap>(Bitmap);
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const int32_t w = std::max(W / 8, 256);
  const int32_t h = std::max(int32_t(std::trunc(double(H) / W * w)), 1);
  auto work = std::make_unique<TIEBitmap>();
  if (!work->Allocate(w, h, ie24RGB)) throw EIEException("Not enough memory for the work image");
  const TResampleFilter filter = IEGetGlobalSettings()->DefaultResampleFilter();
  if (Bitmap->PixelFormat() == ie1g)
    IEResample1Bit(Bitmap, work.get(), filter);
  else
    IEResampleFiltered(Bitmap, work.get(), nullptr, filter, {}, nullptr);
  return work;
}

double IESkewSearch(TIEBitmap* Work, double StartingAngle, double Resolution, int32_t Range,
                    const TIEBitmapScore& Score, const TIEProgressEvent& OnProgress, TObject* Sender) {
  const std::vector<double> offsets = IESkewCandidateOffsets(Range, Resolution);
  const double half = Range / 2.0;
  int32_t bestScore = 0, last = -1;
  double bestOffset = 0;
  TIEProgressEvent none;
  for (const double offset : offsets) {
    TIEBitmap turned(Work);
    IERotateBitmap(&turned, StartingAngle + offset, false, TRGB{0, 0, 0}, none, nullptr);
    const int32_t s = Score(&turned);
    if (s > bestScore) {
      bestScore = s;
      bestOffset = offset;
    }
    // The first sweep (offset 0 and below) fills the first half.
    const double done = offset > 0 ? half + std::fabs(offset) : std::fabs(offset);
    ProgressFireChanged(OnProgress, Sender, Range > 0 ? int32_t(std::trunc(done / Range * 100)) : 100, last);
  }
  return StartingAngle + bestOffset;
}

int32_t RowDensityScore(TIEBitmap* Bitmap) {
  std::vector<int32_t> rows, cols;
  IECalcDensityHistogram(Bitmap, 0, 0, Bitmap->Width(), Bitmap->Height(), {}, nullptr, rows, cols, 1000, 1000);
  // Thousands of rows alternating fully pass what an Integer holds.
  return int32_t(std::min(std::trunc(IEProfileJumpScore(rows)), 2147483647.0));
}

double SkewDetectionFineBitmap(TIEBitmap* Bitmap, double StartingAngle, double Resolution, int32_t Range,
                               bool MaxQuality, const TIEProgressEvent& OnProgress, TObject* Sender) {
  IESkewCandidateOffsets(Range, Resolution);
  if (!Bitmap || Bitmap->Width() <= 1 || Bitmap->Height() <= 1) return 0;
  const std::unique_ptr<TIEBitmap> work = IESkewWorkImage(Bitmap, MaxQuality);
  return IESkewSearch(work.get(), StartingAngle, Resolution, Range, RowDensityScore, OnProgress, Sender);
}
