// The local-contrast, automatic enhancement, rounded-corner and radial
// stretch commands of the processing object.
#include "imaging/container/ie_mask.h"
#include "imaging/processing/auto_enhance.h"
#include "imaging/processing/round_radial.h"
#include "imaging/processing/vazuzad_proc.h"
#include "imaging/processing/wallis_filter.h"
#include "imaging/settings/ie_global_settings.h"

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
