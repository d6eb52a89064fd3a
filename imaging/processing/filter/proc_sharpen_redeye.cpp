// The sharpening, unsharp-mask and red-eye commands of the processing object.
#include <cmath>

#include "imaging/processing/filter/sharpen_redeye.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::Sharpen(int32_t Intensity, int32_t Neighbourhood) {
  RunPointOperation(TIEPixelFormats{ie24RGB, ie32RGB}, QStringLiteral("Sharpen"), kOpSharpen,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      SharpenBitmap(b, x1, y1, x2, y2, Intensity, Neighbourhood, OnProgress, this);
                    });
}

void TVazuzAdProc::UnsharpMask(double Radius, double Amount, double Threshold) {
  // Values that are not numbers give no defined result: refused before any
  // snapshot.
  if (!std::isfinite(Radius) || !std::isfinite(Amount) || !std::isfinite(Threshold)) return;
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Unsharpen"), kOpUnsharpMask,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      UnsharpMaskBitmap(b, x1, y1, x2, y2, Radius, Amount, Threshold, OnProgress, this);
                    });
}

void TVazuzAdProc::RemoveRedEyes() {
  RunPointOperation(TIEPixelFormats{ie24RGB}, QStringLiteral("Remove Red-Eyes"), kOpRemoveRedEyes,
                    [&](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec&) {
                      RemoveRedEyesBitmap(b, x1, y1, x2, y2, OnProgress, this);
                    });
}
