// The layers of a layered document as the codecs (PSD) read and write them:
// a layer's place, size, blend mode, opacity, name and flags, and the image
// layer that holds a bitmap of its own. The layer model (imaging/layers)
// stands above the codecs; its image layer moves a bitmap and these settings
// to and from this form (TIEImageLayer::FromDocLayer, ToDocLayer).
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <memory>
#include <vector>

class TIEBitmap;
class TIEDocImageLayer;

class TIEDocLayer {
 public:
  virtual ~TIEDocLayer() = default;
  TIEDocLayer(const TIEDocLayer&) = delete;
  TIEDocLayer& operator=(const TIEDocLayer&) = delete;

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
  virtual TIEDocImageLayer* AsImageLayer() { return nullptr; }
  // A new document image layer showing this one, at its size times QualityFactor
  // (1 below a million pixels), properties copied, fully transparent borders
  // cropped with CropAlpha.
  virtual std::unique_ptr<TIEDocImageLayer> RenderAsImageLayer(double QualityFactor, bool CropAlpha) = 0;

 protected:
  TIEDocLayer() = default;
  int32_t fWidth = 0, fHeight = 0;
};

class TIEDocImageLayer : public TIEDocLayer {
 public:
  // An image layer with an empty bitmap and no owner.
  TIEDocImageLayer();
  ~TIEDocImageLayer() override;

  TIEBitmap* GetBitmap() const { return fBitmap.get(); }
  TIEBitmap* Bitmap() const { return fBitmap.get(); }

  int32_t Width() const override;
  int32_t Height() const override;
  TIEDocImageLayer* AsImageLayer() override { return this; }
  // A copy of this layer (cropping is left to the layer model).
  std::unique_ptr<TIEDocImageLayer> RenderAsImageLayer(double QualityFactor, bool CropAlpha) override;
  // Exchanges bitmaps and properties with Other.
  void Swap(TIEDocImageLayer& Other);

 private:
  std::unique_ptr<TIEBitmap> fBitmap;
};

using TIEDocLayerList = std::vector<std::unique_ptr<TIEDocLayer>>;
