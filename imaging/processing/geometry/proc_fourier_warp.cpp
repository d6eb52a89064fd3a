// Fourier transform commands (the transform object of the image, its
// spectrum and its inverse, the zone clearing) and the brush warp stroke.
#include "imaging/container/ie_mask.h"
#include "imaging/processing/geometry/brush_warp.h"
#include "imaging/processing/filter/fourier_image.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

// Runs Work on the rectangle (x1, y1)-(x2, y2) of Bitmap as an image of its
// own: the whole-bitmap workers see the selection's rectangle, with (0, 0)
// at its top-left corner, and only that rectangle changes.
void RunOnRegion(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const std::function<void(TIEBitmap*)>& Work) {
  if (x1 == 0 && y1 == 0 && x2 == Bitmap->Width() && y2 == Bitmap->Height()) {
    Work(Bitmap);
    return;
  }
  if (x2 <= x1 || y2 <= y1) return;
  TIEBitmap region;
  if (!region.Allocate(x2 - x1, y2 - y1, Bitmap->PixelFormat(), -1, 255))
    throw EIEException("Not enough memory for the selected area");
  Bitmap->CopyRectTo(&region, x1, y1, 0, 0, x2 - x1, y2 - y1, false);
  Work(&region);
  region.CopyRectTo(Bitmap, 0, 0, x1, y1, region.Width(), region.Height(), false);
}

}  // namespace

TIEFtImage* TVazuzAdProc::FTCreateImage(TIEFtImageType ImageType, int32_t NewWidth, int32_t NewHeight) {
  if (!PrepareBitmap(TIEPixelFormats{ie24RGB}, true)) return nullptr;
  // An image without pixels has nothing to transform.
  if (fIEBitmap->Width() < 1 || fIEBitmap->Height() < 1) return nullptr;
  TIEBitmap* source = fIEBitmap;
  std::unique_ptr<TIEBitmap> stretched;
  if (NewWidth >= 0 || NewHeight >= 0) {
    const int32_t w = fIEBitmap->Width(), h = fIEBitmap->Height();
    if (NewWidth < 0) NewWidth = h > 0 ? int32_t(int64_t(NewHeight) * w / h) : 0;
    if (NewHeight < 0) NewHeight = w > 0 ? int32_t(int64_t(NewWidth) * h / w) : 0;
    int32_t side = 0;
    TIEFtImage::CalcFFTImageSize(NewWidth, NewHeight, side);
    // Refused before the stretched copy is made, which could be huge.
    if (side > TIEFtImage::kMaxComplexSide) throw EIEException("Image too large for the Fourier transform");
    stretched = std::make_unique<TIEBitmap>();
    if (NewWidth > 0 && NewHeight > 0) {
      if (!stretched->Allocate(NewWidth, NewHeight, ie24RGB, -1, 255))
        throw EIEException("Not enough memory for the work image");
      IEStretchNearest(fIEBitmap, stretched.get(), nullptr, nullptr);
    }
    source = stretched.get();
  }
  SetProgressTask(ietAnalysis);
  auto ft = std::make_unique<TIEFtImage>();
  ft->OnProgress = OnProgress;
  ft->BuildFT(source, ImageType);
  stretched.reset();
  DoFinishWork();
  return ft.release();
}

void TVazuzAdProc::FTConvertFrom(TIEFtImage* ft) {
  if (!ft || !PrepareBitmap(TIEPixelFormats(), true)) return;
  ft->BuildBitmap(fIEBitmap);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::FTDisplayFrom(TIEFtImage* ft) {
  if (!ft || !PrepareBitmap(TIEPixelFormats(), true)) return;
  ft->GetFTImage(fIEBitmap);
  Update();
  DoFinishWork();
}

void TVazuzAdProc::FTClearZone(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale) {
  if (!fIEBitmap) return;
  int32_t x1, y1, x2, y2;
  TIEBitmap* bitmap = nullptr;
  TIEMask* mask = nullptr;
  // A rectangle too large for the transform is refused before any undo entry.
  GetReSel(x1, y1, x2, y2, mask);
  int32_t side = 0;
  TIEFtImage::CalcFFTImageSize(x2 - x1, y2 - y1, side);
  if (side > TIEFtImage::kMaxComplexSide) throw EIEException("Image too large for the Fourier transform");
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_FtClearZone), bitmap, mask, kOpFTClearZone))
    return;
  try {
    RunOnRegion(bitmap, x1, y1, x2, y2, [&](TIEBitmap* region) {
      FTClearZoneCore(region, tx1, ty1, tx2, ty2, GrayScale, OnProgress, this);
    });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Warp(TPoint Origin, TPoint Dest, int32_t BrushSize) {
  if (!fIEBitmap) return;
  // Checked on the rectangle the stroke will see, before any undo entry.
  int32_t x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  GetReSel(x1, y1, x2, y2, mask);
  if (BrushSize < 1) throw EIEException("Warp brush size must be at least 1");
  if (Origin.X < 0 || Origin.Y < 0 || Origin.X >= x2 - x1 || Origin.Y >= y2 - y1)
    throw EIEException("Warp origin outside the image");
  TIEBitmap* bitmap = nullptr;
  if (!BeginImageProcessing(TIEPixelFormats{ie24RGB, ie32RGB}, x1, y1, x2, y2,
                            IEGetGlobalSettings()->GetLanguageWord(IEMsg_Warp), bitmap, mask, kOpWarp))
    return;
  try {
    RunOnRegion(bitmap, x1, y1, x2, y2, [&](TIEBitmap* region) { WarpCore(region, Origin, Dest, BrushSize); });
  } catch (...) {
    if (bitmap != fIEBitmap) delete bitmap;
    throw;
  }
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVazuzAdProc::Warp(TPoint Origin, int32_t WarpX, int32_t WarpY, int32_t BrushSize) {
  auto add = [](int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
  };
  Warp(Origin, TPoint(add(Origin.X, WarpX), add(Origin.Y, WarpY)), BrushSize);
}
