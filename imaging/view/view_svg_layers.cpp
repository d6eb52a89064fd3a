#include "imaging/view/view_svg_layers.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/layer.h"
#include "imaging/view/vazuzad_view.h"

TIELayerOwner* TIEViewSVGLayers::SVGLayerOwner() { return &fView; }

int32_t TIEViewSVGLayers::SVGLayersCount() const { return fView.LayersCount(); }

void TIEViewSVGLayers::SVGLayersClear() { fView.LayersClear(false); }

void TIEViewSVGLayers::SVGSetBackground(int32_t Width, int32_t Height, TColor Colour) {
  // clNone as fill value: white under a fully transparent alpha channel.
  const double fill = Colour == clNone ? double(clNone) : double(Colour);
  fView.IEBitmap()->Allocate(Width, Height, ie24RGB, fill, 255);
  fView.Update();
}

void TIEViewSVGLayers::SVGAddLayer(std::unique_ptr<TIELayer> Layer) { fView.LayersAdd(std::move(Layer)); }

void TIEViewSVGLayers::SVGSetLayersCropped(bool Value) { fView.SetLayersCropped(Value); }

void TIEViewSVGLayers::SVGUpdate() { fView.Update(); }

void TIEViewSVGLayers::SVGStartWork() {
  if (TVazuzAdIO* io = fView.IO()) io->SetAborting(false);
}

bool TIEViewSVGLayers::SVGProgress(int32_t Percent) {
  TVazuzAdIO* io = fView.IO();
  if (io == nullptr) return true;
  if (io->OnProgress) io->OnProgress(&fView, Percent);
  return !io->Aborting();
}
