// An image view as the destination of the SVG importer's layers: the
// drawing's elements become the view's layers above a background of the
// drawing's size.
//
//   TIEViewSVGLayers dest(view);
//   TIESVGParser().ParseSVG(text, &dest, /*Append*/ false, /*ImproveLayout*/ true);
#pragma once

#include "imaging/documents/svg_import.h"

class TVazuzAdView;

class TIEViewSVGLayers : public TIESVGLayerView {
 public:
  // View must outlive the adapter.
  explicit TIEViewSVGLayers(TVazuzAdView& View) : fView(View) {}

  TIELayerOwner* SVGLayerOwner() override;
  // The background counts as a layer.
  int32_t SVGLayersCount() const override;
  void SVGLayersClear() override;
  void SVGSetBackground(int32_t Width, int32_t Height, TColor Colour) override;
  void SVGAddLayer(std::unique_ptr<TIELayer> Layer) override;
  void SVGSetLayersCropped(bool Value) override;
  void SVGUpdate() override;
  void SVGStartWork() override;
  // To the view's I/O component's OnProgress, with the view as sender.
  bool SVGProgress(int32_t Percent) override;

 private:
  TVazuzAdView& fView;
};
