#include "imaging/processing/image_effect_apply.h"

#include <cmath>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/processing/vazuzad_proc.h"

namespace {

// Morphological filters in the order of the effect's Morph_Filter.
enum : int32_t { kMorphMaximum, kMorphMinimum, kMorphOpening, kMorphClosing };

// Smoothing methods of Smooth_Method this library does.
enum : int32_t { kSmoothSmoothing = 0, kSmoothBlur = 2 };

// Transparency methods of Transparency_Method.
enum : int32_t { kTransparentColor = 0, kTransparentChromaKey = 2 };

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
    case peRotate:
      if (e.Flip_Horz) p.Flip(fdHorizontal);
      if (e.Flip_Vert) p.Flip(fdVertical);
      if (e.Rotate_Angle != 0) {
        if (e.Rotate_AndCrop)
          p.RotateAndCrop(e.Rotate_Angle, e.Rotate_Antialias, 1.0, TIECropAlgorithm(e.Rotate_CropAlgorithm));
        else
          p.Rotate(e.Rotate_Angle, e.Rotate_Antialias, e.Rotate_BackgroundColor);
      }
      return true;
    case peGamma: {
      TIEChannels ch;
      if (e.GammaCorrection_Red) ch.Bits |= uint8_t(1u << iecRed);
      if (e.GammaCorrection_Green) ch.Bits |= uint8_t(1u << iecGreen);
      if (e.GammaCorrection_Blue) ch.Bits |= uint8_t(1u << iecBlue);
      p.GammaCorrect(e.GammaCorrection_Value, ch);
      return true;
    }
    case peSharpen:
      p.Sharpen(e.Sharpen_Sharpen, e.Sharpen_Size);
      return true;
    case peResize: {
      int32_t nw, nh;
      if (!ResizeTarget(e, b->Width(), b->Height(), nw, nh)) return false;
      p.Resample(nw, nh, e.Resize_QualityFilter, e.Resize_MaintainAR);
      return true;
    }
    case peCrop:
      // Only the plain rectangle: shaped crops need the shape's own options.
      if (e.Crop_Shape != 4 || e.Crop_Right <= e.Crop_Left || e.Crop_Bottom <= e.Crop_Top) return false;
      p.Crop(e.Crop_Left, e.Crop_Top, e.Crop_Right, e.Crop_Bottom, e.Crop_BackgroundColor);
      return true;
    case peLevels:
      if (e.Levels_Shadow == e.Levels_Highlight) return false;
      p.AdjustLevels(e.Levels_Shadow, e.Levels_MidTone, e.Levels_Highlight, e.Levels_OutShadow, e.Levels_OutHighlight);
      return true;
    case peSmoothing:
      if (e.Smooth_Method == kSmoothSmoothing) {
        p.SymmetricNearestNeighbour(e.Smooth_Strength);
        return true;
      }
      if (e.Smooth_Method == kSmoothBlur) {
        p.Blur(e.Smooth_Strength);
        return true;
      }
      return false;
    case pePixelize:
      if (!(e.Pixelize_BlockSize > 0)) return false;
      p.Pixelize(e.Pixelize_BlockSize, true);
      return true;
    case peTransparency:
      if (e.Transparency_Method == kTransparentColor) {
        p.SetTransparentColors(TColorToRGB(e.Transparency_SourceColor), e.Transparency_ColorTolerance, 0);
        return true;
      }
      if (e.Transparency_Method == kTransparentChromaKey) {
        p.RemoveChromaKey(TColorToRGB(e.Transparency_SourceColor), e.Transparency_ChromaTolerance,
                          e.Transparency_ChromaSaturation, e.Transparency_Feathering, 0, false);
        return true;
      }
      return false;
    default:
      // Lens, FFT, soft shadow, automatic enhancement, colour curves and the
      // other colour and effect pages are not done by this library.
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
