// The filter and statistics commands of the processing object.
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/color/hue_shift.h"
#include "imaging/processing/filter/convolution.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <cmath>

void TVazuzAdProc::Convolve(const std::vector<double>& Kernel, int32_t KernelWidth, int32_t KernelHeight,
                            double Factor) {
  // Refused before the bracket (no undo entry): a zero factor changes
  // nothing, a kernel of the wrong shape cannot be applied.
  if (Factor == 0 || !std::isfinite(Factor)) return;
  if (KernelWidth <= 0 || KernelHeight <= 0 || KernelWidth % 2 == 0 || KernelHeight % 2 == 0 ||
      int64_t(Kernel.size()) < int64_t(KernelWidth) * KernelHeight)
    throw EIEException("The convolution kernel must have an odd width and height and a weight for every cell");
  for (double k : Kernel)
    if (!std::isfinite(k)) throw EIEException("The convolution kernel holds a weight that is not a number");
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Convolve"), kOpConvolve,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      ConvolveBitmap(b, Kernel, KernelWidth, KernelHeight, Factor, x1, y1, x2, y2, OnProgress, this);
                    });
}

void TVazuzAdProc::ApplyFilter(const TGraphFilter& Filter) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Filter"), kOpApplyFilter,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      ApplyFilterBitmap(b, Filter, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::ApplyFilterPreset(TIEFilterPresets Filter) { ApplyFilter(IEFilterPreset(Filter)); }

void TVazuzAdProc::HSLvar(int32_t Hue, int32_t Sat, int32_t Lum) {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Adjust HSL"), kOpHSLvar,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEHSLvar(b, Hue, Sat, Lum, x1, y1, x2, y2, p);
                    });
}

void TVazuzAdProc::HSVvar(int32_t Hue, int32_t Sat, int32_t Val) {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Adjust HSV"), kOpHSVvar,
                    [=](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IEHSVvar(b, Hue, Sat, Val, x1, y1, x2, y2, p);
                    });
}

TRGB TVazuzAdProc::CalcAverageRGB(int32_t SampleCount) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return TRGB{};
  TRGB result;
  if (SampleCount > 0) {
    int32_t hueRange = 0;
    result = IECalcAverageColor(bitmap, bitmap != fIEBitmap ? mask : nullptr, x1, y1, x2, y2, hueRange, SampleCount,
                                false);
  } else if (SampleCount == -9) {
    result = IECalcBorderSampleAverage(bitmap);
  } else {
    result = IECalcExactAverageColor(bitmap, bitmap != fIEBitmap ? mask : nullptr, x1, y1, x2, y2);
  }
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return result;
}

double TVazuzAdProc::CalcStdDev() {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return 0;
  const double result = IECalcStdDev(bitmap, bitmap != fIEBitmap ? mask : nullptr, x1, y1, x2, y2);
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return result;
}
