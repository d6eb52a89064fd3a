// What a layer needs of the view that owns it. The image view stands above
// the layer model, so it implements this interface; a layer without an owner
// is legal, and then every owner-dependent step is skipped.
#pragma once

#include "imaging/layers/layer_types.h"

#include <cstdint>

class TIELayer;
class TIEBitmap;

enum TIELayerTextRotateMode : uint8_t { iermTextOnly, iermShapeOnly, iermBoth };

class TIELayerOwner {
 public:
  virtual ~TIELayerOwner() = default;

  // Coordinate conversion between view client pixels and image pixels.
  virtual int32_t XScr2Bmp(int32_t X) const = 0;
  virtual int32_t YScr2Bmp(int32_t Y) const = 0;
  virtual int32_t XBmp2Scr(int32_t X) const = 0;
  virtual int32_t YBmp2Scr(int32_t Y) const = 0;
  virtual double ZoomX() const = 0;  // percent
  virtual double ZoomY() const = 0;

  // The ordered layer list; layer 0 is the background.
  virtual int32_t LayersCount() const = 0;
  virtual TIELayer* GetLayer(int32_t Index) const = 0;
  virtual int32_t IndexOfLayer(const TIELayer* Layer) const = 0;
  virtual void LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) = 0;
  virtual void LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool UserAction) = 0;
  virtual int32_t LayersCurrent() const = 0;

  // Layer options and settings.
  virtual bool AllowMultiSelect() const = 0;
  virtual bool ResizeOnRotate() const = 0;
  virtual TIELayerTextRotateMode LayersTextRotateMode() const = 0;
  virtual double LayersRotateStep() const = 0;
  virtual bool LayersCropped() const = 0;
  virtual int32_t MinBitmapSize() const = 0;
  virtual int32_t LayersCaching() const = 0;
  virtual bool PdfViewerTakesLayers() const = 0;
  virtual bool LayerEditing() const = 0;
  // The image's resolution times the view's scale on each axis, for
  // measuring in physical units; 0 when unknown.
  virtual double MeasureDpiX() const { return 0; }
  virtual double MeasureDpiY() const { return 0; }
  // The text layer being edited in place, or -1.
  virtual int32_t TextEditingLayer() const { return -1; }
  // The owner's in-place text editor opened on the text layer at Index. An
  // owner without one opens nothing.
  virtual void LayersActivateTextEditor(int32_t /*Index*/) {}
  // The view's convert command: the layer at Index replaced by one of
  // NewKind made from it. An owner without that command converts nothing.
  virtual void LayersConvertLayersEx(int32_t /*Index*/, TIELayerKind /*NewKind*/, double /*QualityFactor*/,
                                     bool /*CropAlpha*/, bool /*ConvertImages*/, bool /*DoSaveUndo*/,
                                     bool /*SmoothEdges*/, bool /*MakePolygons*/) {}

  // Notices from the layers.
  virtual void SetLayersChanged() = 0;
  virtual void Update() = 0;
  virtual void WaitForImageReady() = 0;
  virtual void LayerSelectionChanged(TIELayer* Layer) = 0;
  // After two image layers exchanged their bitmaps: the view's current image
  // pointed at From and now points at To.
  virtual void RepointCurrentImage(TIEBitmap* From, TIEBitmap* To) = 0;
};
