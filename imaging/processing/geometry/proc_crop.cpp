// The crop commands of the processing object: a rectangle (which may reach
// beyond the image), a turned rectangle, a quadrilateral straightened into a
// rectangle and a shape; the automatic crops; and rotate-and-crop. They work
// on the whole bitmap, not through the selection bracket, and every refusal
// is decided before the undo entry.
#include "imaging/container/ie_mask.h"
#include "imaging/processing/geometry/geometry_routines.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/geometry.h"
#include "imaging/processing/analysis/channel_statistics.h"
#include "imaging/processing/geometry/crop_regions.h"
#include "imaging/processing/engine/processing_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <cmath>

namespace {

String CaptionWord(TMsgLanguageWords Msg) { return IEGetGlobalSettings()->GetLanguageWord(Msg); }

}  // namespace

void TVazuzAdProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor) {
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return;
  const bool whole = x1 == 0 && y1 == 0 && x2 == fIEBitmap->Width() - 1 && y2 == fIEBitmap->Height() - 1;
  if (whole || x2 < x1 || y2 < y1) return;
  if (fAutoUndo) SaveUndo(CaptionWord(IEMsg_CropImage), ieuImage, true, kOpCrop);
  fIEBitmap->Crop(x1, y1, x2, y2, ResolveBackground(FillColor));
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Crop(const TRect& Rect, TColor FillColor) {
  Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, FillColor);
}

void TVazuzAdProc::Crop(const TRect& Rect, double Rotation, TIEAntialiasMode AntialiasMode) {
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return;
  // The worker does nothing with these; refusing them here keeps undo clean.
  if (Rect.Right < Rect.Left || Rect.Bottom < Rect.Top || !std::isfinite(Rotation)) return;
  if (fAutoUndo) SaveUndo(CaptionWord(IEMsg_CropImage), ieuImage, true, kOpCrop);
  CropRotatedRect(fIEBitmap, Rect, Rotation, AntialiasMode);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Crop(const std::vector<TDPoint>& Quadrilater) {
  if (!PrepareBitmap(TIEPixelFormats{ie8g, ie24RGB, ieCMYK, ieCIELab, ie32RGB}, true) || fIEBitmap->IsEmpty()) return;
  // A quadrilateral without a vertical side (or fewer than four points)
  // changes nothing, so it is refused before the undo entry.
  int32_t w = 0, h = 0;
  if (!IEQuadrilateralCropSize(Quadrilater.data(), int32_t(Quadrilater.size()), fIEBitmap->Width(),
                               fIEBitmap->Height(), w, h))
    return;
  if (fAutoUndo) SaveUndo(CaptionWord(IEMsg_CropImage), ieuImage, true, kOpCrop);
  CropQuadrilateral(fIEBitmap, Quadrilater.data(), int32_t(Quadrilater.size()));
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEShape Shape, TColor FillColor,
                        bool AdjustAspectRatio, int32_t Angle, int32_t ShapeModifier, bool AntiAlias) {
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return;
  if (x2 < x1 || y2 < y1) return;
  TIEMask mask;
  mask.AllocateBits(fIEBitmap->Width(), fIEBitmap->Height(), 8, -1, true);
  mask.SetShape(x1, y1, x2, y2, Shape, AdjustAspectRatio, Angle, ShapeModifier, AntiAlias);
  if (mask.IsEmpty() || mask.X2() < mask.X1() || mask.Y2() < mask.Y1()) return;
  if (fAutoUndo) SaveUndo(CaptionWord(IEMsg_CropImage), ieuImage, true, kOpCrop);
  const TColor fill = ResolveBackground(FillColor);
  fIEBitmap->AlphaChannel();
  TIEBitmap cut;
  if (!cut.Allocate(mask.X2() - mask.X1() + 1, mask.Y2() - mask.Y1() + 1, fIEBitmap->PixelFormat(),
                    double(Background()), 255))
    throw EIEException("Not enough memory to crop the image");
  if (fIEBitmap->PixelFormat() == ie8p) fIEBitmap->CopyPaletteTo(&cut);
  mask.CopyIEBitmap(&cut, fIEBitmap, true, false, true);
  fIEBitmap->AssignEx(&cut, false);
  if (fill == clNone)
    fIEBitmap->HasAlphaChannel(true);
  else
    fIEBitmap->RemoveAlphaChannel(true, fill);
  if (fView) fView->Deselect();
  Update();
  DoFinishWork();
}

TRect TVazuzAdProc::AutoCrop(int32_t Tolerance, TRGB Background, bool DoCrop, bool InnerCrop, double CropThreshold) {
  TRect r{};
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return r;
  if (InnerCrop)
    FindAutoCropRect(fIEBitmap, Tolerance, Background, r.Left, r.Top, r.Right, r.Bottom, CropThreshold);
  else
    GetAutoCropBounds(fIEBitmap, Tolerance, Background, r.Left, r.Top, r.Right, r.Bottom, CropThreshold);
  if (DoCrop) Crop(r.Left, r.Top, r.Right, r.Bottom, TColor(-1));
  return r;
}

TRect TVazuzAdProc::AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop, bool InnerCrop,
                             double CropThreshold) {
  if (Background != clNone) return AutoCrop(Tolerance, TColorToRGB(Background), DoCrop, InnerCrop, CropThreshold);
  if (!PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return TRect{};
  return AutoCrop(Tolerance, IECalcBorderSampleAverage(fIEBitmap), DoCrop, InnerCrop, CropThreshold);
}

TRect TVazuzAdProc::AutoCrop2(double BorderRate, bool DoCrop) {
  TRect r{};
  if (!(BorderRate > 0) || !PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return r;
  r = AutoCrop2Rect(fIEBitmap, BorderRate);
  if (DoCrop) Crop(r, TColor(-1));
  return r;
}

void TVazuzAdProc::RotateAndCrop(double Angle, TIEAntialiasMode AntiAliasMode, double Rate,
                                 TIECropAlgorithm CropAlgorithm) {
  if (!std::isfinite(Angle) || !PrepareBitmap(TIEPixelFormats(), true) || fIEBitmap->IsEmpty()) return;
  if (fAutoUndo) {
    const int32_t shown = int32_t(std::trunc(NegateAngle180(Angle)));
    SaveUndo(CaptionWord(IEMsg_RotateAndCrop) + String::fromLatin1(" %1").arg(shown) + QChar(0xB0), ieuImage, true,
             kOpRotateAndCrop);
  }
  const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
  NormalizeAngle180(Angle);
  Rotate(Angle, AntiAliasMode, TColor(-1));
  int32_t W = 0, H = 0;
  // A size the rule cannot give (a denominator near 0 for a long page
  // turned by about 45 degrees) leaves the rotated image as it is.
  if (IERotateAndCropSize(w, h, Angle, Rate, CropAlgorithm, W, H))
    ImageResize(W, H, iehCenter, ievCenter, 255, TColor(-1));
}

void TVazuzAdProc::RotateAndCrop(double Angle, bool AntiAlias, TIEAntialiasMode AntiAliasMode, double Rate) {
  RotateAndCrop(Angle, AntiAlias ? AntiAliasMode : ierNone, Rate, iecaSkewedDocument);
}
