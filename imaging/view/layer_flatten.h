// Flattening a list of layers, bottom first, into one picture at the size of
// its background (layer 0), and a windowless owner for such a list.
#pragma once

#include "imaging/layers/layer.h"

#include <cstdint>
#include <functional>

class TIEBitmap;

// A layer was rendered for drawing or output; the handler may change Dest.
using TIEBeforeDrawLayerEvent = std::function<void(TObject* Sender, TIEBitmap* Dest, int32_t LayerIndex)>;

// Layers 0 .. Last of Layers flattened into Dest with every layer's blend
// mode, transparency, opacity and mask (a mask layer shapes the layer under
// it and is not drawn), cropped to layer 0, so that Background never shows;
// an opaque result has no alpha channel. With Hook, each visible layer above
// the background is rendered first and handed to it (with Sender) before it
// is merged. Layer 0 must be an image layer.
void IEFlattenLayers(TIELayerList& Layers, int32_t Last, TIEBitmap& Dest, TColor Background,
                     const TIEBeforeDrawLayerEvent& Hook = {}, TObject* Sender = nullptr);

// The layer at Index of Layers, null out of range; and the index of Layer,
// -1 when it is not in the list.
TIELayer* IELayerAt(const TIELayerList& Layers, int32_t Index);
int32_t IEIndexOfLayer(const TIELayerList& Layers, const TIELayer* Layer);

// The owner of layers that are read or merged without a view: bitmap and
// screen pixels are the same, nothing is shown and nothing is edited.
class TIEPlainLayerOwner : public TIELayerOwner {
 public:
  TIELayerList Layers;

  int32_t XScr2Bmp(int32_t X) const override { return X; }
  int32_t YScr2Bmp(int32_t Y) const override { return Y; }
  int32_t XBmp2Scr(int32_t X) const override { return X; }
  int32_t YBmp2Scr(int32_t Y) const override { return Y; }
  double ZoomX() const override { return 100; }
  double ZoomY() const override { return 100; }
  int32_t LayersCount() const override { return int32_t(Layers.size()); }
  TIELayer* GetLayer(int32_t Index) const override { return IELayerAt(Layers, Index); }
  int32_t IndexOfLayer(const TIELayer* Layer) const override { return IEIndexOfLayer(Layers, Layer); }
  void LayersArrange(int32_t, int32_t, bool) override {}
  void LayersSelectByGroupIndex(int32_t, bool, bool) override {}
  int32_t LayersCurrent() const override { return 0; }
  bool AllowMultiSelect() const override { return false; }
  bool ResizeOnRotate() const override { return false; }
  TIELayerTextRotateMode LayersTextRotateMode() const override { return iermBoth; }
  double LayersRotateStep() const override { return 45; }
  bool LayersCropped() const override { return false; }
  int32_t MinBitmapSize() const override { return 1; }
  int32_t LayersCaching() const override { return -1; }
  bool PdfViewerTakesLayers() const override { return false; }
  bool LayerEditing() const override { return false; }
  void SetLayersChanged() override {}
  void Update() override {}
  void WaitForImageReady() override {}
  void LayerSelectionChanged(TIELayer*) override {}
  void RepointCurrentImage(TIEBitmap*, TIEBitmap*) override {}
};
