#include "imaging/layers/layer_bitmap.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/ie_canvas.h"

void IEAllocateLayerBitmap(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha) {
  if (EnableAlpha) {
    Dest.Allocate(W, H, ie32RGB, 16777215.0, 0);
  } else {
    Dest.Allocate(W, H, clWhite, 255);
  }
}

void IEDrawOnLayerBitmap(TIEBitmap& Dest, bool EnableAlpha, const std::function<void(TIECanvas*)>& Draw) {
  TIECanvas* canvas = Dest.IECanvas();
  TBitmap* platformBitmap = nullptr;
  TAlphaFormat was = afIgnored;
  if (canvas && EnableAlpha) {
    canvas->SetCompositingMode(ieCompositingModeSourceOver, ieCompositingQualityDefault);
    platformBitmap = canvas->GDICanvas() ? Dest.VclBitmap() : nullptr;
    if (platformBitmap) was = platformBitmap->AlphaFormat(), platformBitmap->SetAlphaFormat(afDefined);
  }
  Draw(canvas);
  if (platformBitmap) platformBitmap->SetAlphaFormat(was);
}

void IEFinishLayerBitmap(TIEBitmap& Dest, bool EnableAlpha) {
  if (EnableAlpha) {
    Dest.SynchronizeRGBA(true, true);
  } else {
    Dest.RemoveAlphaChannel(false, clWhite);
  }
}
