// Comparison, gamma, noise and isolated-pixel commands.
#include "imaging/processing/engine/rect_work.h"
#include "imaging/processing/color/gamma_correct.h"
#include "imaging/processing/analysis/image_compare.h"
#include "imaging/processing/morphology/isolated_pixels.h"
#include "imaging/processing/morphology/kfill_noise_removal.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <cmath>
#include <memory>

bool TVazuzAdProc::ComputeImageEquality(TIEBitmap* SecondImage, double& psnr_min, double& psnr_max, double& mse_min,
                                        double& mse_max, double& rmse_min, double& rmse_max, double& pae_min,
                                        double& pae_max, double& mae_min, double& mae_max) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return false;
  if (!SecondImage || fIEBitmap->PixelFormat() != ie24RGB || SecondImage->PixelFormat() != ie24RGB ||
      fIEBitmap->Width() != SecondImage->Width() || fIEBitmap->Height() != SecondImage->Height())
    return false;
  bool equal = true;
  IEImageEqualityStats(fIEBitmap, SecondImage, psnr_min, psnr_max, mse_min, mse_max, rmse_min, rmse_max, pae_min,
                       pae_max, mae_min, mae_max, equal);
  DoFinishWork();
  return equal;
}

double TVazuzAdProc::CompareWith(TIEBitmap* SecondImage, TIEBitmap* DiffBitmap, bool CheckAlpha, double Coverage,
                                 TIECompareMethod CompareMethod) {
  if (!PrepareBitmap(TIEPixelFormats(), true) || !SecondImage) return -1.0;
  const double r = IECompareBitmapRects(fIEBitmap, 0, 0, fIEBitmap->Width(), fIEBitmap->Height(), SecondImage, 0, 0,
                                        SecondImage->Width(), SecondImage->Height(), DiffBitmap, CheckAlpha, Coverage,
                                        CompareMethod);
  DoFinishWork();
  return r;
}

double TVazuzAdProc::CompareWith(const TRect& Rect, TIEBitmap* SecondImage, const TRect& SecondImageRect,
                                 TIEBitmap* DiffBitmap, double Coverage, TIECompareMethod CompareMethod) {
  if (!PrepareBitmap(TIEPixelFormats(), true) || !SecondImage) return -1.0;
  const double r = IECompareBitmapRects(fIEBitmap, Rect.Left, Rect.Top, Rect.Right - Rect.Left,
                                        Rect.Bottom - Rect.Top, SecondImage, SecondImageRect.Left,
                                        SecondImageRect.Top, SecondImageRect.Right - SecondImageRect.Left,
                                        SecondImageRect.Bottom - SecondImageRect.Top, DiffBitmap, false, Coverage,
                                        CompareMethod);
  DoFinishWork();
  return r;
}

void TVazuzAdProc::GammaCorrect(double Gamma, TIEChannels Channel) {
  // 1 / Gamma would be infinite or negative: no curve to apply, so the
  // call is refused before any snapshot.
  if (!std::isfinite(Gamma) || Gamma <= 0) return;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB, ie48RGB, ie32RGB}, x1, y1, x2, y2,
                            QStringLiteral("Gamma Correction"), bitmap, mask, kOpGammaCorrect))
    return;
  try {
    if (bitmap != fIEBitmap) bitmap->SetOnProgress(fIEBitmap->OnProgress());
    IEWorkOnRect(bitmap, x1, y1, x2, y2, false, [&](TIEBitmap* b) {
      if (b->PixelFormat() == ie48RGB)
        IEGammaCorrect48(b, Gamma, Channel, this);
      else
        IEGammaCorrectBitmap(b, Gamma, Channel, this);
    });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::RemoveNoise(int32_t Iterations, bool InvertImage) {
  CheckLayerBitmap();
  if (Iterations < 1) return;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  // The snapshot comes only with an image the operation accepts: a refused
  // call leaves the undo store as it was.
  if (!BeginImageProcessing(TIEPixelFormats{ie1g}, x1, y1, x2, y2, QStringLiteral("Remove Noise"), bitmap, mask,
                            kOpRemoveNoise))
    return;
  try {
    IEWorkOnRect(bitmap, x1, y1, x2, y2, false,
           [&](TIEBitmap* b) { IERemoveNoise(b, true, true, Iterations, 3, InvertImage); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::RemoveIsolatedPixels(int32_t NoiseColor, int32_t PixelsCount, bool CheckDiagonals) {
  if (PixelsCount < 1) return;
  const bool oneBit = NoiseColor == 0 || NoiseColor == 1;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  if (!BeginImageProcessing(oneBit ? TIEPixelFormats{ie1g} : TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            QStringLiteral("Remove Isolated Pixels"), bitmap, mask, kOpRemoveIsolatedPixels))
    return;
  try {
    if (oneBit)
      IERemoveIsolatedPixels(bitmap, x1, y1, x2, y2, NoiseColor, PixelsCount, CheckDiagonals, OnProgress, this);
    else
      IERemoveIsolatedColorRegions(bitmap, x1, y1, x2, y2, PixelsCount, CheckDiagonals, OnProgress, this);
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}
