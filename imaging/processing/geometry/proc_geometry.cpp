// The geometry commands of the processing object: resampling, rotation,
// flipping, canvas size, clearing, cropping to the selection, negative and
// blur.
#include "imaging/container/ie_mask.h"
#include "imaging/container/bitmap_flip.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/geometry.h"
#include "imaging/processing/color/flip_negative.h"
#include "imaging/processing/filter/gaussian_blur.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <cmath>

namespace {

String CaptionWord(TMsgLanguageWords Msg) { return IEGetGlobalSettings()->GetLanguageWord(Msg); }

}  // namespace

void TVazuzAdProc::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                            bool MaintainAspectRatio) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  IECalcResampleSize(NewWidth, NewHeight, w, h, MaintainAspectRatio);
  // Two negative sides stay negative: nothing to resample to.
  if (fIEBitmap->IsEmpty() || NewWidth <= 0 || NewHeight <= 0 || (NewWidth == w && NewHeight == h)) return;
  if (fAutoUndo) SaveUndo(CaptionWord(IEMsg_ResizeImage), ieuImage, true, kOpResample);
  TIEBitmap result;
  ResampleTo(&result, NewWidth, NewHeight, FilterType, false);
  fIEBitmap->AssignEx(&result, false);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Resample(double ScaleBy, TResampleFilter FilterType) {
  CheckLayerBitmap();
  if (fIEBitmap->IsEmpty() || !(ScaleBy > 0)) return;
  const double w = std::nearbyint(fIEBitmap->Width() * ScaleBy), h = std::nearbyint(fIEBitmap->Height() * ScaleBy);
  if (w < 1 || h < 1 || w > 2147483647.0 || h > 2147483647.0) return;
  Resample(int32_t(w), int32_t(h), FilterType, false);
}

void TVazuzAdProc::ResampleTo(TIEBitmap* Target, int32_t TargetWidth, int32_t TargetHeight,
                              TResampleFilter FilterType, bool MaintainAspectRatio) {
  if (!Target || !PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->Width() <= 0 || fIEBitmap->Height() <= 0)
    return;
  IECalcResampleSize(TargetWidth, TargetHeight, fIEBitmap->Width(), fIEBitmap->Height(), MaintainAspectRatio);
  if (TargetWidth <= 0 || TargetHeight <= 0) return;
  SetProgressTask(ietResampling);
  if (!Target->Allocate(TargetWidth, TargetHeight, fIEBitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory to resample the image");
  IEResampleBitmap(fIEBitmap, Target, FilterType, OnProgress, this);
  DoFinishWork();
}

void TVazuzAdProc::Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  if (Angle == 0 || !std::isfinite(Angle)) return;
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fIEBitmap->IsEmpty()) return;
  if (fAutoUndo) {
    const int32_t shown = int32_t(std::trunc(NegateAngle180(Angle)));
    SaveUndo(CaptionWord(IEMsg_Rotate) + String::fromLatin1(" %1").arg(shown) + QChar(0xB0), ieuImage, true, kOpRotate);
  }
  SetProgressTask(ietRotating);
  fIEBitmap->RotateEx(Angle, AntiAliasMode, ResolveBackground(BackgroundColor), OnProgress, this);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Rotate(double Angle, bool AntiAlias, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  Rotate(Angle, AntiAlias ? AntiAliasMode : ierNone, BackgroundColor);
}

void TVazuzAdProc::Flip(TFlipDir Dir) {
  if (Dir == fdNone || !PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return;
  if (fAutoUndo)
    SaveUndo(Dir == fdHorizontal ? QStringLiteral("Flip Horizontal") : QStringLiteral("Flip Vertical"), ieuImage, true,
             Dir == fdHorizontal ? kOpFlipHorizontal : kOpFlipVertical);
  IEFlipBitmap(fIEBitmap, Dir);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::ImageResize(int32_t NewWidth, int32_t NewHeight, TIEHAlign HorizAlign, TIEVAlign VertAlign,
                               int32_t FillAlpha, TColor BackgroundColor) {
  if (NewWidth <= 0 || NewHeight <= 0) return;
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (NewWidth == fIEBitmap->Width() && NewHeight == fIEBitmap->Height()) return;
  if (fAutoUndo)
    SaveUndo(String::fromLatin1("Resize Canvas to %1x%2").arg(NewWidth).arg(NewHeight), ieuImage, true,
             kOpImageResize);
  if (fIEBitmap->Width() < 2 && fIEBitmap->Height() < 2) Clear();
  const TColor bg = ResolveBackground(BackgroundColor);
  fIEBitmap->Resize(NewWidth, NewHeight, double(bg), FillAlpha, HorizAlign, VertAlign);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::ImageResize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom,
                               int32_t FillAlpha, TColor BackgroundColor) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (AddLeft == 0 && AddTop == 0 && AddRight == 0 && AddBottom == 0) return;
  const int64_t nw = int64_t(fIEBitmap->Width()) + AddLeft + AddRight;
  const int64_t nh = int64_t(fIEBitmap->Height()) + AddTop + AddBottom;
  if (nw <= 0 || nh <= 0 || nw > INT32_MAX || nh > INT32_MAX) return;
  if (fIEBitmap->Width() < 2 && fIEBitmap->Height() < 2) {
    ImageResize(int32_t(nw), int32_t(nh), iehLeft, ievTop, FillAlpha, TColor(-1));
    return;
  }
  if (fAutoUndo)
    SaveUndo(String::fromLatin1("Resize Canvas to %1x%2").arg(nw).arg(nh), ieuImage, true, kOpImageResize);
  const TColor bg = ResolveBackground(BackgroundColor);
  fIEBitmap->Resize(AddLeft, AddTop, AddRight, AddBottom, double(bg), FillAlpha);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Clear() {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Clear"), ieuImage, true, kOpClear);
  fIEBitmap->Fill(double(Background()));
  Update();
  DoFinishWork();
}

void TVazuzAdProc::ClearSel(bool ClearAlpha, uint8_t Alpha) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  // Without a selection nothing changes, so nothing is kept for undo.
  if (!mask || mask->IsEmpty()) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Clear Selection"), ieuImage, true, kOpClearSel);
  IEFillMaskedArea(fIEBitmap, mask, double(Background()));
  if (ClearAlpha) {
    IEFillMaskedArea(fIEBitmap->AlphaChannel(), mask, double(Alpha));
    fIEBitmap->AlphaChannel()->SyncFull();
  }
  Update();
  DoFinishWork();
}

void TVazuzAdProc::CropSel(bool TransparencyOnly, TColor FillColor) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  if (!mask || mask->IsEmpty() || mask->X2() < mask->X1() || mask->Y2() < mask->Y1()) return;
  if (fAutoUndo) SaveUndo(QStringLiteral("Crop to Selection"), ieuImage, true, kOpCropSel);
  if (TransparencyOnly) {
    fIEBitmap->AlphaChannel()->CopyFromTIEMask(mask);
    fIEBitmap->AlphaChannel()->SetFull(false);
  } else {
    if (FillColor != clNone) fIEBitmap->AlphaChannel();
    TIEBitmap cut;
    if (!cut.Allocate(mask->X2() - mask->X1() + 1, mask->Y2() - mask->Y1() + 1, fIEBitmap->PixelFormat(), -1, 255))
      throw EIEException("Not enough memory for the selected area");
    if (fIEBitmap->PixelFormat() == ie8p) fIEBitmap->CopyPaletteTo(&cut);
    cut.Fill(double(Background()));
    mask->CopyIEBitmap(&cut, fIEBitmap, true, false, true);
    fIEBitmap->AssignEx(&cut, false);
    if (FillColor == clNone)
      fIEBitmap->HasAlphaChannel(true);
    else
      fIEBitmap->RemoveAlphaChannel(true, FillColor);
  }
  if (fView) fView->Deselect();
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Negative() { Negative(TIEChannels{iecRed, iecGreen, iecBlue}); }

void TVazuzAdProc::Negative(TIEChannels Ch) {
  RunPointOperation(TIEPixelFormats(), QStringLiteral("Negative"), kOpNegative,
                    [Ch](TIEBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TProgressRec& p) {
                      IENegativeBitmap(b, x1, y1, x2, y2, p, Ch);
                    });
}

void TVazuzAdProc::Blur(double Radius) {
  // A radius that blurs nothing is refused before the bracket: no undo.
  if (!(Radius > 0)) return;
  RunPointOperation(TIEPixelFormats{ie8g, ie24RGB}, CaptionWord(IEMsg_Blur), kOpBlur,
                    [this, Radius](TIEBitmap* b, int32_t, int32_t, int32_t, int32_t, const TProgressRec&) {
                      IEGaussianBlur(b, Radius, OnProgress, this);
                    });
}
