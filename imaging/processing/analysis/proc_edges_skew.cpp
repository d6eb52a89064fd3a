// Edge detection by the exponential filter, skew detection and density
// histograms: the first replaces the whole image, the others only measure.
#include "imaging/processing/analysis/density_histogram.h"
#include "imaging/processing/filter/shen_castan.h"
#include "imaging/processing/analysis/skew_detection.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <memory>

void TVazuzAdProc::EdgeDetect_ShenCastan(double Ratio, double Smooth, int32_t WindowSize, int32_t ThinFactor,
                                         bool DoHysteresis) {
  IECheckShenCastan(Ratio, Smooth);
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return;
  if (fAutoUndo) SaveUndo(IEGetGlobalSettings()->GetLanguageWord(IEMsg_EdgeDetect), ieuImage, true, kOpEdgeDetectShenCastan);
  SetProgressTask(ietProcessing);
  IEEdgeDetectShenCastan(fIEBitmap, fIEBitmap, Ratio, Smooth, WindowSize, ThinFactor, DoHysteresis,
                         ProgressInit(this, OnProgress, nullptr));
  Update();
  DoFinishWork();
}

double TVazuzAdProc::SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie1g, ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return 0;
  // A selection rectangle without a mask is measured on its own too.
  std::unique_ptr<TIEBitmap> part;
  TIEBitmap* measured = bitmap;
  if (bitmap == fIEBitmap && (x1 != 0 || y1 != 0 || x2 != bitmap->Width() || y2 != bitmap->Height())) {
    part = std::make_unique<TIEBitmap>();
    if (x2 > x1 && y2 > y1) {
      if (!part->Allocate(x2 - x1, y2 - y1, bitmap->PixelFormat(), -1, 255))
        throw EIEException("Not enough memory for the selected area");
      bitmap->CopyRectTo(part.get(), x1, y1, 0, 0, x2 - x1, y2 - y1, false);
    }
    measured = part.get();
  }
  double angle = 0;
  try {
    angle = IESkewDetection(measured, ResampleWidth, AngleRange, Precision, EdgeDetect, OnProgress, this);
  } catch (...) {
    EndImageAnalysis(bitmap);
    throw;
  }
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return angle;
}

void TVazuzAdProc::CalcDensityHistogram(std::vector<int32_t>& VertHist, std::vector<int32_t>& HorzHist,
                                        int32_t VertMax, int32_t HorzMax) {
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  // With a mask its bounding box is measured whole: the shape plays no part.
  if (!BeginImageAnalysis(TIEPixelFormats(), x1, y1, x2, y2, bitmap, mask)) return;
  try {
    IECalcDensityHistogram(bitmap, x1, y1, x2, y2, OnProgress, this, VertHist, HorzHist, VertMax, HorzMax);
  } catch (...) {
    EndImageAnalysis(bitmap);
    throw;
  }
  EndImageAnalysis(bitmap);
  DoFinishWork();
}
