#include "imaging/processing/engine/image_effect_apply.h"

#include <climits>
#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/color/color_curves.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/filter/fourier_image.h"

namespace {

// Morphological filters in the order of the effect's Morph_Filter.
enum : int32_t { kMorphMaximum, kMorphMinimum, kMorphOpening, kMorphClosing };

// Smoothing methods of Smooth_Method this library does.
enum : int32_t { kSmoothSmoothing = 0, kSmoothBlur = 2, kSmoothGaussian = 6 };

// Transparency methods of Transparency_Method.
enum : int32_t { kTransparentColor = 0, kTransparentCastAlpha = 1, kTransparentChromaKey = 2 };

// Methods of AutoEnhance_Method.
enum : int32_t {
  kEnhanceGeneral,
  kEnhanceToneMapping,
  kEnhanceStretchColors,
  kEnhanceContrast,
  kEnhanceWhiteBalance,
};

// Methods of OtherColor_Method.
enum : int32_t { kColorGray, kColorSepia, kColorColorize, kColorNegative, kColorGrayWorld };

// Methods of OtherEffect_Method.
enum : int32_t { kEffectWave, kEffectReflection, kEffectPencil, kEffectPencilColor, kEffectSwirl, kEffectCartoon };

// The values the editing dialogs offer for what a stored effect does not keep.
constexpr int32_t kSoftShadowIntensity = 100;      // the shadow alpha as it is
constexpr int32_t kSoftShadowAlphaThreshold = 128; // below: background
constexpr int32_t kEnhanceSubsampledSize = 60, kEnhanceNeighbour = 2;
constexpr int32_t kCartoonThresholdWinSize = 4, kCartoonThresholdOffset = 4, kCartoonContrastLevel = 30;

void PencilSketchOf(TVazuzAdProc& p, bool GrayScale) {
  p.PencilSketch(GrayScale, 2, INT_MAX, 4, 0.5, 1.0, 0.1, 0.1, 0.5, 4.0, false);
}

// The size for a resize step: percentages of the current size, or pixels;
// false when it gives no positive size.
bool ResizeTarget(const TIEImageEffect& e, int32_t w, int32_t h, int32_t& nw, int32_t& nh) {
  const double rw = e.Resize_ByPercent ? w * e.Resize_Width / 100 : e.Resize_Width;
  const double rh = e.Resize_ByPercent ? h * e.Resize_Height / 100 : e.Resize_Height;
  if (!(rw >= 1 && rh >= 1 && rw < 1e6 && rh < 1e6)) return false;
  nw = int32_t(std::nearbyint(rw));
  nh = int32_t(std::nearbyint(rh));
  return true;
}

// A morphological filter of the window size the record gives.
bool RunMorph(TVazuzAdProc& p, const TIEImageEffect& e) {
  switch (e.Morph_Filter) {
    case kMorphMaximum:
      p.Maximum(e.Morph_WinSize);
      return true;
    case kMorphMinimum:
      p.Minimum(e.Morph_WinSize);
      return true;
    case kMorphOpening:
      p.Opening(e.Morph_WinSize);
      return true;
    case kMorphClosing:
      p.Closing(e.Morph_WinSize);
      return true;
    default:
      return false;
  }
}

// The flips first, then the turn (cropped or on the background colour).
bool RunFlipRotate(TVazuzAdProc& p, const TIEImageEffect& e) {
  if (e.Flip_Horz) p.Flip(fdHorizontal);
  if (e.Flip_Vert) p.Flip(fdVertical);
  if (e.Rotate_Angle != 0) {
    if (e.Rotate_AndCrop)
      p.RotateAndCrop(e.Rotate_Angle, e.Rotate_Antialias, 1.0, TIECropAlgorithm(e.Rotate_CropAlgorithm));
    else
      p.Rotate(e.Rotate_Angle, e.Rotate_Antialias, e.Rotate_BackgroundColor);
  }
  return true;
}

// The gamma correction of the channels the record names.
bool RunGamma(TVazuzAdProc& p, const TIEImageEffect& e) {
  TIEChannels ch;
  if (e.GammaCorrection_Red) ch.Bits |= uint8_t(1u << iecRed);
  if (e.GammaCorrection_Green) ch.Bits |= uint8_t(1u << iecGreen);
  if (e.GammaCorrection_Blue) ch.Bits |= uint8_t(1u << iecBlue);
  p.GammaCorrect(e.GammaCorrection_Value, ch);
  return true;
}

// One of the automatic enhancements.
bool RunAutoEnhance(TVazuzAdProc& p, const TIEImageEffect& e) {
  switch (e.AutoEnhance_Method) {
    case kEnhanceGeneral:
      p.AutoVazuzAdhance1(kEnhanceSubsampledSize, e.AutoEnhance1_Slope, e.AutoEnhance1_Range, kEnhanceNeighbour);
      return true;
    case kEnhanceToneMapping:
      p.AutoVazuzAdhance3(e.AutoEnhance3_Gamma, e.AutoEnhance3_Saturation);
      return true;
    case kEnhanceStretchColors:
      p.AdjustGainOffset();
      return true;
    case kEnhanceContrast:
      p.AutoVazuzAdhance2();
      return true;
    case kEnhanceWhiteBalance:
      p.WhiteBalance_AutoWhite();
      return true;
    default:
      return false;
  }
}

// One of the colour changes without parameters of their own, or colourizing.
bool RunOtherColor(TVazuzAdProc& p, const TIEImageEffect& e) {
  switch (e.OtherColor_Method) {
    case kColorGray:
      p.ConvertToGray();
      return true;
    case kColorSepia:
      p.ConvertToSepia();
      return true;
    case kColorColorize:
      p.Colorize(e.Colorize_Hue, e.Colorize_Saturation, e.Colorize_Luminosity);
      return true;
    case kColorNegative:
      p.Negative();
      return true;
    case kColorGrayWorld:
      p.WhiteBalance_GrayWorld();
      return true;
    default:
      return false;
  }
}

// A wave, pencil sketch, swirl or cartoon.
bool RunOtherEffect(TVazuzAdProc& p, const TIEImageEffect& e) {
  switch (e.OtherEffect_Method) {
    case kEffectWave:
      p.Wave(e.Wave_Amplitude, e.Wave_WaveLength, e.Wave_Phase, e.Wave_Reflect);
      return true;
    case kEffectPencil:
    case kEffectPencilColor:
      PencilSketchOf(p, e.OtherEffect_Method == kEffectPencil);
      return true;
    case kEffectSwirl:
      p.Swirl(e.Swirl_Left, e.Swirl_Top, e.Swirl_Radius, e.Swirl_Twists);
      return true;
    case kEffectCartoon:
      p.Cartoonify(e.Cartoonify_LineColor, e.Cartoonify_Overlay, e.Cartoonify_Radius, e.Cartoonify_RemoveNoiseSize,
                   kCartoonThresholdWinSize, kCartoonThresholdOffset, kCartoonContrastLevel);
      return true;
    default:
      // The reflection's alpha range and length are not kept by the record.
      return false;
  }
}

// A crop to a rectangle or a shape inside it.
bool RunCrop(TVazuzAdProc& p, const TIEImageEffect& e) {
  if (e.Crop_Right <= e.Crop_Left || e.Crop_Bottom <= e.Crop_Top || e.Crop_Shape >= kShapeCount) return false;
  if (e.Crop_Shape == iesRectangle)
    p.Crop(e.Crop_Left, e.Crop_Top, e.Crop_Right, e.Crop_Bottom, e.Crop_BackgroundColor);
  else
    p.Crop(e.Crop_Left, e.Crop_Top, e.Crop_Right, e.Crop_Bottom, TIEShape(e.Crop_Shape), e.Crop_BackgroundColor, false,
           0, 0, true);
  return true;
}

// Transparency by a colour, by casting alpha, or by a chroma key.
bool RunTransparency(TVazuzAdProc& p, const TIEImageEffect& e) {
  if (e.Transparency_Method == kTransparentColor) {
    p.SetTransparentColors(TColorToRGB(e.Transparency_SourceColor), e.Transparency_ColorTolerance, 0);
    return true;
  }
  if (e.Transparency_Method == kTransparentCastAlpha) {
    p.CastAlpha(e.Transparency_OriginX, e.Transparency_OriginY, 0, e.Transparency_ColorTolerance, 0,
                e.Transparency_MaxFilter);
    return true;
  }
  if (e.Transparency_Method == kTransparentChromaKey) {
    p.RemoveChromaKey(TColorToRGB(e.Transparency_SourceColor), e.Transparency_ChromaTolerance,
                      e.Transparency_ChromaSaturation, e.Transparency_Feathering, 0, false);
    return true;
  }
  return false;
}

// A Fourier edit: a zone cleared, or the disks of the previews dialog.
bool RunFourier(TVazuzAdProc& p, const TIEImageEffect& e) {
  TIEBitmap* b = p.IEBitmap();
  // The zone is the record's rectangle; the previews dialog keeps its
  // high-pass and low-pass disks as the selection. A selection of any
  // other form is not ours to read, and without a zone or a disk there
  // is nothing to clear.
  TIEFtDisks disks;
  if (e.FFT_Selection->Size() > 0 &&
      !IEFtDisksFromBytes(e.FFT_Selection->Memory(), size_t(e.FFT_Selection->Size()), disks))
    return false;
  const bool zone =
      e.FFT_Left() >= 0 && e.FFT_Top() >= 0 && e.FFT_Right() >= e.FFT_Left() && e.FFT_Bottom() >= e.FFT_Top();
  if (!disks.Any()) {
    if (!zone) return false;
    p.FTClearZone(e.FFT_Left(), e.FFT_Top(), e.FFT_Right(), e.FFT_Bottom(), e.FFT_GrayScale);
    return true;
  }
  if (b->PixelFormat() != ie24RGB) b->SetPixelFormat(ie24RGB);
  FTEditCore(b, disks, zone ? e.FFT_Left() : 0, zone ? e.FFT_Top() : 0, zone ? e.FFT_Right() : -1,
             zone ? e.FFT_Bottom() : 0, e.FFT_GrayScale, p.OnProgress, &p);
  return true;
}

// The colour curves kept as text in the record.
bool RunColorCurve(TVazuzAdProc& p, const TIEImageEffect& e) {
  TIEBitmap* b = p.IEBitmap();
  TIEColorCurves curves;
  if (!IECurvesFromText(String::fromLatin1(e.ColorCurve_CurvePoints.data(), qsizetype(e.ColorCurve_CurvePoints.size())),
                        curves))
    return false;
  if (b->PixelFormat() != ie24RGB) b->SetPixelFormat(ie24RGB);
  return IEApplyColorCurves(b, curves);
}

bool Run(TVazuzAdProc& p, const TIEImageEffect& e) {
  TIEBitmap* b = p.IEBitmap();
  switch (e.Operation) {
    case peContrast:
      p.AdjustBrightnessContrastSaturation(e.Contrast_Brightness, e.Contrast_Contrast, 0);
      return true;
    case peHSV:
      p.HSVvar(e.HSV_H, e.HSV_S, e.HSV_V);
      return true;
    case peHSL:
      p.HSLvar(e.HSL_H, e.HSL_S, e.HSL_L);
      return true;
    case peRGB:
      p.IntensityRGBAll(e.RGB_R, e.RGB_G, e.RGB_B);
      return true;
    case peUserFilt:
      p.ApplyFilter(e.UserFilter_Values);
      return true;
    case peEqualize:
      if (e.Equalization_AutoEqualize)
        p.HistAutoEqualize();
      else
        p.HistEqualize(e.Equalization_EqDown, e.Equalization_EqUp);
      return true;
    case peBumpMap:
      p.BumpMapping(e.BumpMap_Left, e.BumpMap_Top, e.BumpMap_Width, e.BumpMap_Height, e.BumpMap_Src, e.BumpMap_Col);
      return true;
    case peMorph:
      return RunMorph(p, e);
    case peRotate:
      return RunFlipRotate(p, e);
    case peGamma:
      return RunGamma(p, e);
    case peSharpen:
      if (e.Sharpen_AutoSharp)
        p.AutoSharp();
      else
        p.Sharpen(e.Sharpen_Sharpen, e.Sharpen_Size);
      return true;
    case peLens:
      // The record keeps the lens as a rectangle; the operation takes its centre.
      if (e.Lens_Width <= 0 || e.Lens_Height <= 0) return false;
      p.Lens(e.Lens_Left + e.Lens_Width / 2, e.Lens_Top + e.Lens_Height / 2, e.Lens_Width, e.Lens_Height, e.Lens_Ref);
      return true;
    case peSoftShadow:
      if (e.Shadow_Position > iespInner) return false;
      p.AddSoftShadow(e.Shadow_Radius, e.Shadow_Offset, TIEShadowPosition(e.Shadow_Position), true, e.Shadow_Color,
                      kSoftShadowIntensity, kSoftShadowAlphaThreshold);
      return true;
    case peAutoEnhance:
      return RunAutoEnhance(p, e);
    case peOtherColor:
      return RunOtherColor(p, e);
    case peOtherEffects:
      return RunOtherEffect(p, e);
    case peResize: {
      int32_t nw, nh;
      if (!ResizeTarget(e, b->Width(), b->Height(), nw, nh)) return false;
      p.Resample(nw, nh, e.Resize_QualityFilter, e.Resize_MaintainAR);
      return true;
    }
    case peCrop:
      return RunCrop(p, e);
    case peLevels:
      if (e.Levels_Shadow == e.Levels_Highlight) return false;
      p.AdjustLevels(e.Levels_Shadow, e.Levels_MidTone, e.Levels_Highlight, e.Levels_OutShadow, e.Levels_OutHighlight);
      return true;
    case peSmoothing:
      if (e.Smooth_Method == kSmoothSmoothing) {
        p.SymmetricNearestNeighbour(e.Smooth_Strength);
        return true;
      }
      // The blur is a Gaussian one.
      if (e.Smooth_Method == kSmoothBlur || e.Smooth_Method == kSmoothGaussian) {
        p.Blur(e.Smooth_Strength);
        return true;
      }
      return false;
    case pePixelize:
      if (!(e.Pixelize_BlockSize > 0)) return false;
      p.Pixelize(e.Pixelize_BlockSize, true);
      return true;
    case peTransparency:
      return RunTransparency(p, e);
    case peFFT:
      return RunFourier(p, e);
    case peColorCurve:
      return RunColorCurve(p, e);
    default:
      return false;
  }
}

}  // namespace

bool IEApplyImageEffect(TIEBitmap* Bitmap, const TIEImageEffect& Effect, const TProgressRec& Progress) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0 || Bitmap->PixelFormat() == ieNull) return false;
  auto proc = TVazuzAdProc::CreateFromBitmap(Bitmap);
  proc->SetAutoUndo(false);
  proc->OnProgress = Progress.OnProgress;
  return Run(*proc, Effect);
}
