// Start-up and shut-down of the processing core, at their place in the
// library's sequence (startup_hooks.h). The clipboard formats
// of the library are registered by the sequence itself.
#include "imaging/startup/startup_hooks.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/processing/exchange/format_conversion.h"
#include "imaging/container/effects_chain.h"
#include "imaging/container/bitmap_geometry.h"
#include "imaging/processing/geometry/bitmap_geometry_service.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/processing/color/camera_raw_color_match.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"

void IEProcessingInitialization() {
  // The 1-bit expansion table, built now rather than on a worker's first use.
  IE1BitExpansionEntry(0);
  // The container turns, resamples, crops, thresholds and joins images with
  // the engine's workers.
  IESetBitmapGeometry(&IEProcessingBitmapGeometry());
  // The camera raw reader matches the colours of a decoded image to the
  // camera's rendering with the engine's histogram matching.
  IESetRAWImageOperations({.AutoAdjustColors = &IERAWAutoAdjustColors});
  // Effects chains apply their items as stored effects are applied, and
  // choose new ones in the processing object's previews dialog.
  TIEEffectsChainOperations chain;
  chain.Apply = [](TIEBitmap* Bitmap, TIEImageEffectsList& Chain, int32_t MinIndex, int32_t MaxIndex) {
    auto proc = TVazuzAdProc::CreateFromBitmap(Bitmap);
    // The chain of a view's image reports its work to the view's own
    // processing object's handlers, with that object's dialog options.
    if (auto* view = dynamic_cast<TVazuzAdView*>(Bitmap->Owner())) {
      TVazuzAdProc* owner = view->Proc();
      proc->SetPreviewsParams(owner->PreviewsParams());
      proc->OnProgress = owner->OnProgress;
      proc->OnFinishWork = owner->OnFinishWork;
    }
    proc->ApplyPreviews(Bitmap, &Chain, MinIndex, MaxIndex);
  };
  chain.Previews = [](TIEBitmap* Bitmap, TIEImageEffect& Effect, TPreviewEffects Effects) {
    return TVazuzAdProc::CreateFromBitmap(Bitmap)->DoPreviews(Effects, Effect);
  };
  chain.SaveUndo = [](TIEBitmap* Bitmap, const String& Caption, int32_t Operation, TIEBitmap* Image) {
    auto* view = dynamic_cast<TVazuzAdView*>(Bitmap->Owner());
    if (!view) return;
    TVazuzAdProc* proc = view->Proc();
    if (proc->AutoUndo()) proc->SaveUndo(Caption, ieuImage, true, Operation, Image);
  };
  IESetEffectsChainOperations(std::move(chain));
}

void IEProcessingFinalization() {
  IESetBitmapGeometry(nullptr);
  IESetRAWImageOperations(TIERAWImageOperations{});
  IESetEffectsChainOperations(TIEEffectsChainOperations{});
}
