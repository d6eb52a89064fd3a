// The Wallis filter, automatic enhancement and sharpening, rounded-corner,
// radial stretch and text orientation commands of the processing object.
#include "imaging/container/ie_mask.h"
#include "imaging/processing/color/auto_enhance.h"
#include "imaging/processing/filter/auto_sharp.h"
#include "imaging/processing/analysis/density_histogram.h"
#include "imaging/processing/drawing/round_radial.h"
#include "imaging/processing/filter/shen_castan.h"
#include "imaging/processing/analysis/text_orientation.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/filter/wallis_filter.h"
#include "imaging/settings/ie_global_settings.h"

#include <memory>
#include <vector>

namespace {

String EnhanceCaption(TMsgLanguageWords Index) { return IEGetGlobalSettings()->GetLanguageWord(Index); }

}  // namespace

void TVazuzAdProc::WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev, int32_t InGain,
                                int32_t Edge, int32_t Limit, bool Thresholding) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, EnhanceCaption(IEMsg_WallisFilter), kOpWallisFilter,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      WallisFilterBitmap(b, WinWidth, WinHeight, Mean, StDev, InGain, Edge, Limit, Thresholding,
                                         OnProgress, this);
                    });
}

void TVazuzAdProc::RoundImage(int32_t RoundWidth, int32_t RoundHeight) {
  IECheckCornerSize(RoundWidth, RoundHeight);
  RunPointOperation(TIEPixelFormats(), EnhanceCaption(IEMsg_RoundImage), kOpRoundImage,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      RoundImageBitmap(b, RoundWidth, RoundHeight);
                    });
}

void TVazuzAdProc::RadialStretch(double ARed, double BRed, double CRed, double DRed, double AGreen, double BGreen,
                                 double CGreen, double DGreen, double ABlue, double BBlue, double CBlue,
                                 double DBlue) {
  RunPointOperation(TIEPixelFormats{ie24RGB}, EnhanceCaption(IEMsg_RadialStretch), kOpRadialStretch,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      RadialStretchBitmap(b, ARed, BRed, CRed, DRed, AGreen, BGreen, CGreen, DGreen, ABlue, BBlue,
                                          CBlue, DBlue, OnProgress, this);
                    });
}

void TVazuzAdProc::AutoVazuzAdhance1(int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour) {
  if (fIEBitmap) {
    // Checked on the size the bracket will hand over (the selection's
    // rectangle, or the whole image), so that a refusal takes no snapshot.
    int32_t x1, y1, x2, y2;
    TIEMask* mask = nullptr;
    GetReSel(x1, y1, x2, y2, mask);
    IECheckAutoEnhance1(x2 - x1, y2 - y1, SubsampledSize, Neighbour);
  }
  RunPointOperation(TIEPixelFormats{ie24RGB}, EnhanceCaption(IEMsg_AutoEnhance), kOpAutoEnhance1,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      AutoVazuzAdhance1Bitmap(b, SubsampledSize, Slope, Cut, Neighbour, OnProgress, this);
                    });
}

void TVazuzAdProc::AutoVazuzAdhance2(int32_t ScaleCount, int32_t ScaleCurve, double Variance, int32_t ScaleHigh,
                                     bool Luminance) {
  IECheckAutoEnhance2(ScaleCount);
  RunPointOperation(TIEPixelFormats{ie24RGB}, EnhanceCaption(IEMsg_AutoEnhance), kOpAutoEnhance2,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      AutoVazuzAdhance2Bitmap(b, ScaleCount, ScaleCurve, float(Variance), ScaleHigh, Luminance,
                                              OnProgress, this);
                    });
}

void TVazuzAdProc::AutoSharp(int32_t Intensity, double Rate) {
  IECheckShenCastan(Rate, 0.9);
  RunPointOperation(TIEPixelFormats{ie24RGB}, EnhanceCaption(IEMsg_AutoSharpen), kOpAutoSharp,
                    [&](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      AutoSharpBitmap(b, Intensity, Rate, OnProgress, this);
                    });
}

int32_t TVazuzAdProc::CalcOrientation() {
  int32_t result = 0;
  try {
    if (PrepareBitmap(TIEPixelFormats(), true)) {
      SetProgressTask(ietAnalysis);
      TIEBitmap* measured = fIEBitmap;
      std::unique_ptr<TIEBitmap> copy;
      if (measured->PixelFormat() != ie1g && measured->PixelFormat() != ie24RGB) {
        copy = std::make_unique<TIEBitmap>(measured);
        copy->SetPixelFormat(ie24RGB);
        measured = copy.get();
      }
      std::vector<int32_t> rows, cols;
      IECalcDensityHistogram(measured, 0, 0, measured->Width(), measured->Height(), OnProgress, this, rows, cols, 1000,
                             1000);
      result = IEProfileJumpScore(cols) > IEProfileJumpScore(rows) ? 90 : 0;
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return result;
}

double TVazuzAdProc::SkewDetectionFine(double StartingAngle, double resolution, int32_t range, bool maxQuality) {
  IESkewCandidateOffsets(range, resolution);
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageAnalysis(TIEPixelFormats{ie1g, ie24RGB}, x1, y1, x2, y2, bitmap, mask)) return StartingAngle;
  double angle = StartingAngle;
  try {
    angle = SkewDetectionFineBitmap(bitmap, StartingAngle, resolution, range, maxQuality, OnProgress, this);
  } catch (...) {
    EndImageAnalysis(bitmap);
    DoFinishWork();
    throw;
  }
  EndImageAnalysis(bitmap);
  DoFinishWork();
  return angle;
}
