// TIEShapeLayer: one of the predefined vector shapes filling the layer
// rectangle, with a border, a plain or gradient fill and the layer's
// rotation. It holds no pixels: its content is drawn when asked.
#pragma once

#include "imaging/layers/layer.h"

class TIEShapeLayer : public TIELayer {
 public:
  explicit TIEShapeLayer(TIELayerOwner* Owner);

  TIEShape Shape() const { return fShape; }
  // Each setter drops the cached content, even for the value already held.
  void SetShape(TIEShape V) { fShape = V, LayerChanged(true, true); }
  int32_t ShapeModifier() const { return fShapeModifier; }
  void SetShapeModifier(int32_t V) { fShapeModifier = V, LayerChanged(true, true); }
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t V) { fAutoCurving = V, LayerChanged(true, true); }

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  double PreferredAspectRatio() const override;
  String GetDescription() const override;

  // The shape at Width x Height (0 or less: the layer's size) into Dest:
  // 32-bit with alpha (transparent around the shape) or 24-bit on white.
  // Purposes 2 (measure) and 3 (geometry) draw nothing.
  void RenderContent(TIEBitmap& Dest, int32_t Width, int32_t Height, bool EnableAlpha, bool UseDisplayAR,
                     int32_t Purpose);
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void Update(bool ForceUpdate) {
    if (ForceUpdate) LayerChanged(true, true);
  }
  // Whether the point lies inside the shape's outline at the layer's place.
  bool PointInShape(int32_t X, int32_t Y, TIEPointBase PointBase) const;

 protected:
  void SetKindDefaults() override;
  void AssignKind(const TIELayer& Source) override;
  void SwapKind(TIELayer& Other) override;
  String DefaultNameDescription() const override;
  void GetKindProperties(TStrings& Props) const override;
  bool SetKindProperty(const String& Key, const String& Value) override;
  void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) override;
  void ReadKindPart(TIELayerReader& R, int32_t Version) override;
  // The aspect ratio the outline follows: 0 unless the ratio is locked.
  double OutlineAspectRatio() const;

 private:
  TIEShape fShape = iesRectangle;
  int32_t fShapeModifier = 0;
  int32_t fAutoCurving = 0;
};
