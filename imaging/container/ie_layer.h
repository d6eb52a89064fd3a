// The layers of an edited image, as far as the layered-document codecs need
// them: a layer's place, size, blend mode, opacity, name and flags, and the
// image layer that holds a bitmap of its own. A richer layer model (shape,
// text and line layers) derives from TIELayer and renders itself into an
// image layer when a codec asks (RenderAsImageLayer).
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <memory>
#include <vector>

class TIEBitmap;
class TIEImageLayer;

class TIELayer {
 public:
  virtual ~TIELayer() = default;
  TIELayer(const TIELayer&) = delete;
  TIELayer& operator=(const TIELayer&) = delete;

  int32_t PosX = 0, PosY = 0;  // top-left corner in the document
  TIERenderOperation Operation = ielNormal;
  double Opacity = 1.0;  // 0 to 1
  String Name;
  bool Visible = true;
  bool IsMask = false;
  bool Cropped = false;
  bool UseResampleFilter = false;
  TResampleFilter ResampleFilter = rfNone;

  // Display size; an image layer without a size of its own shows its
  // bitmap's (SetWidth/SetHeight with 0 or less return to that).
  virtual int32_t Width() const { return fWidth; }
  virtual int32_t Height() const { return fHeight; }
  void SetWidth(int32_t Value) { fWidth = Value; }
  void SetHeight(int32_t Value) { fHeight = Value; }

  // The image layer itself, or null for a layer of another kind.
  virtual TIEImageLayer* AsImageLayer() { return nullptr; }
  // A new image layer showing this one, at its size times QualityFactor
  // (1 below a million pixels), properties copied, fully transparent borders
  // cropped with CropAlpha.
  virtual std::unique_ptr<TIEImageLayer> RenderAsImageLayer(double QualityFactor, bool CropAlpha) = 0;

 protected:
  TIELayer() = default;
  int32_t fWidth = 0, fHeight = 0;
};

class TIEImageLayer : public TIELayer {
 public:
  // An image layer with an empty bitmap and no owner.
  TIEImageLayer();
  ~TIEImageLayer() override;

  TIEBitmap* GetBitmap() const { return fBitmap.get(); }
  TIEBitmap* Bitmap() const { return fBitmap.get(); }

  int32_t Width() const override;
  int32_t Height() const override;
  TIEImageLayer* AsImageLayer() override { return this; }
  // A copy of this layer (cropping is left to the layer model).
  std::unique_ptr<TIEImageLayer> RenderAsImageLayer(double QualityFactor, bool CropAlpha) override;
  // Exchanges bitmaps and properties with Other.
  void Swap(TIEImageLayer& Other);

 private:
  std::unique_ptr<TIEBitmap> fBitmap;
};

using TIELayerList = std::vector<std::unique_ptr<TIELayer>>;
